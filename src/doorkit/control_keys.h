// The control keys by name: the bytes a caller's terminal sends for them,
// as od_get_key hands them on (the decoded keys, OD_KEY_*, are in keys.h).
// The kit's inputs, menus and editors and the game's own key handling test
// for these names, not for bare numbers.
#pragma once

namespace doorkit {

inline constexpr int kCtrlA = 1;
inline constexpr int kCtrlC = 3;
inline constexpr int kBackspace = 8;  // Ctrl-H
inline constexpr int kTab = 9;
inline constexpr int kLineFeed = 10;
inline constexpr int kCtrlK = 11;
inline constexpr int kEnter = 13;  // the decoder makes CR, CR LF, CR NUL and a lone LF this one key
inline constexpr int kCtrlZ = 26;
inline constexpr int kEscape = 27;
inline constexpr int kDelete = 127;  // DEL: what PuTTY and the Linux console send for Backspace

}  // namespace doorkit
