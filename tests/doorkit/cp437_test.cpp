// CP437 glyphs and the CP437-to-UTF-8 translation, whole and as a stream.
#include "doorkit/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace doorkit {
namespace {

// A UTF-8 literal as the bytes the terminal receives.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(Cp437Glyph, PictureGlyphsLettersAndBoxes) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  // clang-format off
  const Case cases[] = {
      {0x01, U'☺'}, {0x03, U'♥'}, {0x04, U'♦'}, {0x05, U'♣'}, {0x06, U'♠'},
      {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x1F, U'▼'},
      {'A', U'A'},  {'~', U'~'},  {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'},
      {0xB3, U'│'}, {0xC4, U'─'}, {0xDA, U'┌'}, {0xD9, U'┘'}, {0xCD, U'═'},
      {0xBA, U'║'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE3, U'π'}, {0xFE, U'■'},
      {0xFF, 0x00A0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << "byte " << int(c.byte);
  }
}

// A slip in the table shows up as two bytes with one glyph, or as a byte
// outside ASCII drawn as ASCII.
TEST(Cp437Glyph, EveryByteHasItsOwnGlyph) {
  std::set<char32_t> seen;
  for (int byte = 1; byte <= 255; ++byte) {
    const char32_t glyph = Cp437Glyph(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " repeats a glyph";
    EXPECT_EQ(glyph < 0x80, byte >= 0x20 && byte < 0x7f) << "byte " << byte;
  }
}

// Back from Unicode: every byte from 128 has its glyph's code point and
// only that one; ASCII is itself; the picture glyphs of the low bytes and
// anything else CP437 lacks have none.
TEST(Cp437ByteOf, TheLettersAndSignsComeBackWhereTheyWere) {
  for (int byte = 0x80; byte <= 0xff; ++byte) EXPECT_EQ(Cp437ByteOf(Cp437Glyph(static_cast<uint8_t>(byte))), byte);
  EXPECT_EQ(Cp437ByteOf(U'a'), 'a');
  EXPECT_EQ(Cp437ByteOf(U'\u00e9'), 0x82);
  for (char32_t none : {U'\u2665', U'\u263a', U'\u2302', U'\u20ac', U'\u00e3', U'\U0001f600'})
    EXPECT_EQ(Cp437ByteOf(none), -1) << static_cast<unsigned>(none);
}

TEST(IsTerminalControl, ExactlyTheRealControls) {
  const std::set<int> controls = {0, 7, 8, 9, 10, 12, 13, 27};
  for (int byte = 0; byte <= 255; ++byte) {
    EXPECT_EQ(IsTerminalControl(static_cast<uint8_t>(byte)), controls.count(byte) == 1) << byte;
  }
}

TEST(Cp437ToUtf8, GlyphsControlsAndSequences) {
  struct Case {
    const char* cp437;
    std::string utf8;
  };
  // clang-format off
  const Case cases[] = {
      {"\x03\x04\x05\x06", U8(u8"♥♦♣♠")},
      {"\xda\xc4\xbf\r\n\xb3 \xb3\r\n\xc0\xc4\xd9", U8(u8"┌─┐\r\n│ │\r\n└─┘")},
      {"Stra\341e \2345", U8(u8"Straße £5")},
      {"\x07\x08\t\x0c", "\x07\x08\t\x0c"},
      // Escape sequences pass unchanged, whatever their bytes look like.
      {"\x1b[1;31m\x03\x1b[0m", U8(u8"\x1b[1;31m♥\x1b[0m")},
      {"\x1b[2J\x1b[H", "\x1b[2J\x1b[H"},
      {"\0337A", "\0337A"},
      {"\x1b\x1b[31m\x06", U8(u8"\x1b\x1b[31m♠")},
      // A byte that cannot belong to a sequence ends it and is translated,
      // so the output stays valid UTF-8.
      {"\x1b\xc4", U8(u8"\x1b─")},
      {"\x1b[1\xc4", U8(u8"\x1b[1─")},
      // After a sequence ends, '[' and letters are text again.
      {"\x1b[0m[A]\x04", U8(u8"\x1b[0m[A]♦")},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8) << '"' << c.cp437 << '"';
  }
}

TEST(Utf8Translator, SequencesSplitAcrossCalls) {
  const std::string text = "A\x1b[1;33m\x06\0337\xc4\x1b[2J\x1b[12;40H\x03\r\n";
  const std::string expected = U8(u8"A\x1b[1;33m♠\0337─\x1b[2J\x1b[12;40H♥\r\n");
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    Utf8Translator translator;
    std::string out = translator.Translate(text.substr(0, cut));
    out += translator.Translate(text.substr(cut));
    EXPECT_EQ(out, expected) << "cut at " << cut;
  }
  Utf8Translator bytewise;
  std::string out;
  for (char c : text) out += bytewise.Translate(std::string_view(&c, 1));
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace doorkit
