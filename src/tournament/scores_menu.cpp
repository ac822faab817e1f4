// The View Scores menu: the player listings, the BBS standings, one BBS's
// players, and the bulletins of the last tournament.
#include <string>

#include "doorkit/opendoor.h"
#include "game/league_config.h"
#include "game/screens.h"
#include "tournament/listings.h"

namespace {

// Key 6: one BBS's players, chosen by its place in the list just shown.
void ScoresOfOneBbs() {
  ShowCompetingBbss();
  // Outside a league there is no BBS to pick, so the visit ends after a pause; without it the
  // menu's clear would wipe the screen at once.
  if (this_bbs_number == 0) {
    PressAnyKey();
    return;
  }
  od_printf("`cyan`Enter the BBS number you wish to see scores for: `bright cyan`");
  const std::string typed = od_input_str(5, '0', '9');
  // Input is limited to five digits, so the value is at most 99999 and std::stoul cannot overflow.
  // Enter alone gives an empty string, on which std::stoul would throw, so it becomes 0.
  const size_t place = typed.empty() ? 0 : std::stoul(typed);
  // Places count from 1. With 4 links, 0 and 5 both go straight back to the menu, while 3 picks
  // links[2], whose bbs_number need not be 3.
  if (place == 0 || place > league_config.links.size()) return;
  ShowPlayerListing(league_config.links[place - 1].bbs_number);
  PressAnyKey();
}

// A bulletin of the last tournament, or the line saying there is none.
void ShowLastBulletin(const char* name, const char* missing) {
  od_clr_scr();
  // A result of 0 from ShowScreen is taken to mean that no such bulletin was shown.
  if (ShowScreen(name) == 0) od_disp_str(missing);
  if (od_caller_has_ansi()) od_printf("\n\r");
  PressAnyKey();
}

}  // namespace

void ViewScoresMenu() {
  // Each pass clears the screen and draws the menu afresh, so a choice must wait for a key before
  // it comes back here.
  for (;;) {
    od_clr_scr();
    ShowScreen("ZEP_6");
    if (od_caller_has_ansi()) od_printf("\n\r");
    od_printf("          `bright cyan`1`bright blue`) All player scores for this tournament\r\n");
    od_printf("          `bright cyan`2`bright blue`) Player scores on this BBS\r\n");
    od_printf("          `bright cyan`3`bright blue`) Top 15 players on all BBS's for this tournament\r\n");
    od_printf("          `bright cyan`4`bright blue`) Average BBSs scores for this tournament\r\n");
    od_printf("          `bright cyan`5`bright blue`) Total BBSs scores for this tournament\r\n");
    od_printf("          `bright cyan`6`bright blue`) Scores for all players on a BBS\n\r\n\r");
    od_printf("          `bright cyan`L`bright blue`)ast tournaments top 15 BBSs and top 15 players\r\n");
    od_printf("\n\r          `bright red`Q`bright blue`)uit to main menu\r\n");
    od_printf("\r\n          `Bright Yellow`Which [`bright white`Q`bright yellow`]: ``");
    // Letters come back in the case listed here, so the cases below need only capitals.
    switch (od_get_answer("123456QL\r")) {
      case '1':
        ShowPlayerListing(kAllPlayers);
        PressAnyKey();
        break;
      case '2':
        ShowPlayerListing(this_bbs_number);
        PressAnyKey();
        break;
      case '3':
        ShowPlayerListing(kTopPlayers);
        PressAnyKey();
        break;
      case '4':
        ShowBbsStandings(kByAverage);
        PressAnyKey();
        break;
      case '5':
        ShowBbsStandings(kByTotal);
        PressAnyKey();
        break;
      case '6':
        ScoresOfOneBbs();
        break;
      case 'L':
        // Each bulletin clears the screen and waits for its own key, so the players follow once
        // the BBSs have been read.
        ShowLastBulletin(
            "LST15BBS", "`Bright cyan`\n\r\n\rThere is no record of the top BBSs for the previous tournament.\n\r\n\r");
        ShowLastBulletin(
            "LST15PLY",
            "`bright cyan`\n\r\n\rThere is no record of the top players for the previous tournament.\n\r\n\r");
        break;
      default:  // Q or Enter
        return;
    }
  }
}
