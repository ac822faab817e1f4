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
