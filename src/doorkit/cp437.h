// CP437, the character set of the game's text and art, and its Unicode
// glyphs for terminals that speak UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/ansi_parser.h"

namespace doorkit {

// The Unicode code point of a CP437 byte drawn as a glyph. Bytes 1 to 31
// and 127 are the PC's picture glyphs (3 to 6 are the card suits).
char32_t Cp437Glyph(uint8_t byte);

// The CP437 byte that shows a Unicode code point: the code itself below
// 128, one of 128 to 255 for the letters, signs, lines and blocks; -1 when
// CP437 has none (its picture glyphs 1 to 31 and 127 are not looked up:
// as input those bytes are control keys).
int Cp437ByteOf(char32_t code);

// CP437 text to UTF-8. Terminal controls (IsTerminalControl) pass unchanged,
// and so does every byte of an escape sequence as doorkit/ansi_parser.h
// reads it; every other byte becomes its glyph.
std::string Cp437ToUtf8(std::string_view text);

// The same as a stream: a sequence may be split across calls.
class Utf8Translator {
 public:
  std::string Translate(std::string_view text);

 private:
  AnsiParser parser_;  // where the escape sequences are
};

}  // namespace doorkit
