// The control codes each kind of caller terminal understands: ANSI-BBS,
// AVATAR/0, or plain text that has none.
#pragma once

#include <cstdint>
#include <string>

namespace doorkit {

enum class Emulation { kPlain, kAnsi, kAvatar };

// Codes that change the terminal's attribute from `from` to `to`, sending
// only what changed. `from` of -1 means unknown: everything is sent. Plain
// terminals get nothing.
std::string AttributeCodes(Emulation emulation, int from, uint8_t to);

// Cursor to a 1-based row and column. Plain: nothing.
std::string CursorCodes(Emulation emulation, int row, int column);

// Clear the screen and home the cursor. Plain: a form feed.
std::string ClearScreenCodes(Emulation emulation);

// Clear from the cursor to the end of the line. Plain terminals get spaces
// up to column 80 and as many backspaces, from the given 1-based column.
std::string ClearLineCodes(Emulation emulation, int column);

// A character repeated count times (AVATAR compresses it).
std::string RepeatCodes(Emulation emulation, uint8_t ch, int count);

}  // namespace doorkit
