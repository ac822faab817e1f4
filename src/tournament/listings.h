// How the tournament stands: the paged player listings, the standings of
// the league's BBSs, the list of competing BBSs, and the View Scores menu
// that leads to them and to the last tournament's bulletins.
#pragma once

#include <cstdint>
#include <vector>

// ShowPlayerListing's selector: a BBS number (0 and up) lists that BBS's
// players; these two list everybody, or the top 15 of the league.
inline constexpr int kAllPlayers = -1;
inline constexpr int kTopPlayers = -2;

// One BBS of the standings.
struct BbsStanding {
  int16_t bbs_number = 0;
  uint32_t value = 0;         // total wealth of its players, or their average (rounded down)
  uint32_t player_count = 0;  // players whose home BBS it is
};

// Standings modes.
inline constexpr int kByTotal = 0;
inline constexpr int kByAverage = 1;

// One paged listing; the caller calls PressAnyKey after it.
void ShowPlayerListing(int selector);
// The standings of the league's BBSs from player_list and the link table,
// highest value first: of two BBSs with equal values, the one later in the
// link table comes first.
std::vector<BbsStanding> BuildBbsStandings(int mode);
// One paged standings display; the caller calls PressAnyKey after it.
void ShowBbsStandings(int mode);
// The league's BBSs in two numbered columns.
void ShowCompetingBbss();
// The menu loop; returns to the main menu on Q or Enter.
void ViewScoresMenu();
