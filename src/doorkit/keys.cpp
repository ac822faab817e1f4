// Key decoding: the caller's bytes in, keys out.
//
// Terminals send the keys that have no byte of their own as escape
// sequences: CSI (ESC [ parameters final), SS3 (ESC O final) and the Linux
// console's ESC [ [ letter for F1 to F5. partial_ holds the start of such a
// sequence until it is complete; a complete one is looked up in kSequences,
// and one that is not there is dropped whole, so that no part of it reaches
// the game as typed text.
//
// A caller whose terminal speaks UTF-8 sends the letters beyond ASCII as
// two to four bytes: they are gathered and become the CP437 byte of the
// character. A character CP437 lacks among its letters and signs (128 to
// 255; its picture glyphs 1 to 31 are control keys here) is no key, and
// neither is a broken sequence.
//
// What is not a sequence is taken as typed. Enter arrives as CR, CR LF, CR
// NUL or a lone LF and always becomes one 13. ESC followed by a byte that
// cannot continue a sequence is the Escape key and then that byte.
//
// When the caller stops typing with a sequence unfinished (Flush), ESC alone
// or with only its introducer ("ESC [", "ESC O") is what a person gets by
// pressing Escape and then that key, so it becomes those keys. Anything
// longer ("ESC [ 1") is the cut-off tail of a terminal's sequence and is
// dropped.
#include "doorkit/keys.h"

#include <string_view>

#include "doorkit/ansi_parser.h"
#include "doorkit/control_keys.h"
#include "doorkit/cp437.h"

namespace doorkit {
namespace {

// No known sequence is nearly this long; longer ones are dropped unbuffered.
constexpr size_t kMaxSequence = 16;
// Escape and its introducer: short enough to have been typed by hand.
constexpr size_t kTypedPrefix = 2;

struct Sequence {
  std::string_view bytes;  // after the ESC
  int key;
};

// clang-format off
constexpr Sequence kSequences[] = {
    {"[A", OD_KEY_UP},      {"[B", OD_KEY_DOWN},    {"[C", OD_KEY_RIGHT},   {"[D", OD_KEY_LEFT},
    {"OA", OD_KEY_UP},      {"OB", OD_KEY_DOWN},    {"OC", OD_KEY_RIGHT},   {"OD", OD_KEY_LEFT},
    {"[H", OD_KEY_HOME},    {"[1~", OD_KEY_HOME},   {"[7~", OD_KEY_HOME},   {"OH", OD_KEY_HOME},
    {"[F", OD_KEY_END},     {"[4~", OD_KEY_END},    {"[8~", OD_KEY_END},    {"OF", OD_KEY_END},
    {"[K", OD_KEY_END},  // SyncTERM's End
    {"[2~", OD_KEY_INSERT}, {"[@", OD_KEY_INSERT},  {"[3~", OD_KEY_DELETE},
    {"[5~", OD_KEY_PGUP},   {"[V", OD_KEY_PGUP},    {"[6~", OD_KEY_PGDN},   {"[U", OD_KEY_PGDN},
    {"OP", OD_KEY_F1},      {"OQ", OD_KEY_F2},      {"OR", OD_KEY_F3},      {"OS", OD_KEY_F4},
    {"[11~", OD_KEY_F1},    {"[12~", OD_KEY_F2},    {"[13~", OD_KEY_F3},    {"[14~", OD_KEY_F4},
    {"[15~", OD_KEY_F5},    {"[[A", OD_KEY_F1},     {"[[B", OD_KEY_F2},     {"[[C", OD_KEY_F3},
    {"[[D", OD_KEY_F4},     {"[[E", OD_KEY_F5},     {"[17~", OD_KEY_F6},    {"[18~", OD_KEY_F7},
    {"[19~", OD_KEY_F8},    {"[20~", OD_KEY_F9},    {"[21~", OD_KEY_F10},   {"[23~", OD_KEY_F11},
    {"[24~", OD_KEY_F12},
};
// clang-format on

enum class Shape { kIncomplete, kComplete, kBroken };

// Whether the bytes after ESC form an unfinished, a finished or an
// impossible sequence, by its syntax alone. Input is not read with the
// output parser (doorkit/ansi_parser.h): keys come as SS3 (ESC O P) and as
// the console's ESC [ [ A, which that parser takes for a two-byte sequence
// and a CSI ending in '[', and ESC before any other byte is the Escape key
// rather than a sequence. They share the CSI byte classes.
Shape ShapeOf(std::string_view body) {
  if (body.empty()) return Shape::kIncomplete;
  const auto introducer = static_cast<unsigned char>(body[0]);
  if (introducer == 'O' || (introducer == '[' && body.size() >= 2 && body[1] == '[')) {
    // SS3 and the console's ESC [ [: one final byte after the introducer.
    const size_t final_at = introducer == 'O' ? 1 : 2;
    if (body.size() <= final_at) return Shape::kIncomplete;
    return IsCsiFinal(static_cast<unsigned char>(body[final_at])) ? Shape::kComplete : Shape::kBroken;
  }
  if (introducer != '[') return Shape::kBroken;
  for (size_t i = 1; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (IsCsiMiddle(c)) continue;
    return IsCsiFinal(c) && i + 1 == body.size() ? Shape::kComplete : Shape::kBroken;
  }
  return Shape::kIncomplete;
}

// The key a complete sequence stands for, or 0 when it is not one we know.
int LookUp(std::string_view body) {
  for (const Sequence& s : kSequences) {
    if (s.bytes == body) return s.key;
  }
  return 0;
}

// Decodes a byte that is not part of a sequence: Enter in its forms, the
// start of a sequence, or a key of its own.
void TakeByte(char c, std::string* partial, std::deque<int>* keys, bool* after_cr) {
  const auto byte = static_cast<unsigned char>(c);
  const bool follows_cr = *after_cr;
  *after_cr = false;
  switch (byte) {
    case kEscape:
      partial->push_back(c);
      break;
    case kEnter:
      keys->push_back(kEnter);
      *after_cr = true;
      break;
    case kLineFeed:
      if (!follows_cr) keys->push_back(kEnter);  // CR LF is one Enter
      break;
    case 0:
      break;  // CR NUL is one Enter; a NUL on its own is no key
    default:
      keys->push_back(byte);
      break;
  }
}

}  // namespace

// A byte of a UTF-8 character: true when it was taken as one.
bool KeyDecoder::TakeUtf8(unsigned char byte) {
  if (byte < 0x80) {
    utf8_needed_ = 0;  // an unfinished character before it is dropped
    return false;
  }
  if (byte < 0xc0) {                     // a continuation byte
    if (utf8_needed_ == 0) return true;  // a stray one is dropped
    utf8_code_ = (utf8_code_ << 6) | (byte & 0x3f);
    if (--utf8_needed_ > 0) return true;
    const int cp437 = Cp437ByteOf(utf8_code_);
    if (cp437 >= 0x80) {
      if (!partial_.empty()) Flush();
      keys_.push_back(cp437);
      after_cr_ = false;
    }
    return true;
  }
  // A lead byte, which also drops an unfinished character before it.
  if (byte >= 0xc2 && byte <= 0xdf) {
    utf8_needed_ = 1;
    utf8_code_ = byte & 0x1f;
  } else if (byte >= 0xe0 && byte <= 0xef) {
    utf8_needed_ = 2;
    utf8_code_ = byte & 0x0f;
  } else if (byte >= 0xf0 && byte <= 0xf4) {
    utf8_needed_ = 3;
    utf8_code_ = byte & 0x07;
  } else {
    utf8_needed_ = 0;  // never a lead byte
  }
  return true;
}

void KeyDecoder::Feed(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (utf8_ && TakeUtf8(static_cast<unsigned char>(c))) continue;
    if (partial_.empty()) {
      TakeByte(c, &partial_, &keys_, &after_cr_);
      continue;
    }
    std::string next = partial_.substr(1);  // the sequence after its ESC
    next.push_back(c);
    switch (ShapeOf(next)) {
      case Shape::kIncomplete:
        // An overlong sequence stops growing but is still followed to its end.
        if (partial_.size() < kMaxSequence) partial_.push_back(c);
        break;
      case Shape::kComplete: {
        const int key = partial_.size() < kMaxSequence ? LookUp(next) : 0;
        if (key != 0) keys_.push_back(key);
        partial_.clear();
        break;
      }
      case Shape::kBroken:
        // The byte cannot continue the sequence: what came before is taken
        // as typed (or dropped), then the byte is decoded on its own.
        Flush();
        TakeByte(c, &partial_, &keys_, &after_cr_);
        break;
    }
  }
}

bool KeyDecoder::Next(int* key) {
  if (keys_.empty()) return false;
  *key = keys_.front();
  keys_.pop_front();
  return true;
}

void KeyDecoder::Flush() {
  if (partial_.size() <= kTypedPrefix) {
    for (char c : partial_) keys_.push_back(static_cast<unsigned char>(c));
  }
  partial_.clear();
}

void KeyDecoder::Clear() {
  partial_.clear();
  keys_.clear();
  after_cr_ = false;
  utf8_needed_ = 0;
}

}  // namespace doorkit
