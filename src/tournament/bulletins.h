// The top-15 bulletins: the tournament's 15 richest players and its 15 best
// BBSs (by their players' average wealth), each as a plain ASCII file and an
// ANSI file with a banner, for the BBS to show outside the door.
#pragma once

#include <cstddef>
#include <string>

// WriteTop15Bulletins' choice: the ended tournament's files (LST15*) or the
// running one's (TOP15*). Any value but kLastBulletins means the current.
inline constexpr int kCurrentBulletins = 0;
inline constexpr int kLastBulletins = 1;

// Replaces the four files of the choice, telling the caller (or sysop) how
// it goes. A file that cannot be made is reported and left out; the others
// are written. 0 when all four were written, -1 otherwise.
int WriteTop15Bulletins(int choice);

// The banners the ANSI files start with: the screen cleared to black, a
// five-row box in cyan and bright cyan on blue, ending with "\e[0m" CR LF.
// Exactly kPlayersBannerSize and kBbssBannerSize bytes.
inline constexpr size_t kPlayersBannerSize = 1292;
inline constexpr size_t kBbssBannerSize = 1117;
const std::string& PlayersBanner();
const std::string& BbssBanner();
