// CP437, the PC character set of the game's text and art, and its
// translation to UTF-8 for terminals that expect Unicode.
//
// Bytes 1 to 31 and 127 are drawn by the PC as picture glyphs (smileys, card
// suits, arrows), 32 to 126 are ASCII, and 128 to 255 hold accented letters,
// box drawing, blocks, Greek letters and mathematical signs. Byte 0 is drawn
// as a blank. The translator keeps terminal controls and escape sequences as
// they are, so that ANSI colour and cursor codes still work after it.
#include "doorkit/cp437.h"

#include <array>
#include <utility>

namespace doorkit {
namespace {

// Glyphs of bytes 0 to 31 (0 drawn as a blank). 32 to 126 are ASCII and 127
// is the house, handled in Cp437Glyph.
// clang-format off
constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on

// Glyphs of bytes 128 to 255.
// clang-format off
constexpr std::array<char16_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Appends one code point (all of CP437's lie below 0x10000) as UTF-8.
void AppendUtf8(std::string* out, char32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xc0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out->push_back(static_cast<char>(0xe0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

// Gathers the translation of one call. The parser's text runs are views
// into the bytes given, so whatever lies between two runs (controls and
// escape sequences, whole or in part) is copied as it stands.
class Translation : public AnsiEvents {
 public:
  explicit Translation(std::string_view text) : text_(text), copied_to_(text.data()) { out_.reserve(text.size()); }

  void Text(std::string_view glyphs) override {
    CopyUpTo(glyphs.data());
    for (char c : glyphs) AppendUtf8(&out_, Cp437Glyph(static_cast<uint8_t>(c)));
    copied_to_ = glyphs.data() + glyphs.size();
  }

  std::string Finish() {
    CopyUpTo(text_.data() + text_.size());
    return std::move(out_);
  }

 private:
  void CopyUpTo(const char* end) { out_.append(copied_to_, end); }

  std::string_view text_;
  const char* copied_to_;
  std::string out_;
};

}  // namespace

char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte == 0x7f) return 0x2302;  // house
  if (byte < 0x80) return byte;
  return kHighGlyphs[byte - 0x80];
}

int Cp437ByteOf(char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  for (size_t i = 0; i < kHighGlyphs.size(); ++i) {
    if (kHighGlyphs[i] == code) return static_cast<int>(0x80 + i);
  }
  return -1;
}

std::string Cp437ToUtf8(std::string_view text) {
  Utf8Translator translator;
  return translator.Translate(text);
}

// ANSI codes only: AVATAR terminals get no UTF-8.
std::string Utf8Translator::Translate(std::string_view text) {
  Translation translation(text);
  parser_.Feed(text, false, translation);
  return translation.Finish();
}

}  // namespace doorkit
