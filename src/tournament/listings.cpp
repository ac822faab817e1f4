// The score listings: players ranked by wealth (all, the league's top 15,
// one BBS's), the BBSs of the league ranked by their players' total or
// average wealth, and the list of competing BBSs. Listings page every 15
// rows; each row reads its player's record afresh from PLAYER.DAT.
#include "tournament/listings.h"

#include <string>
#include <unordered_map>

#include "doorkit/opendoor.h"
#include "game/league_config.h"
#include "game/screens.h"
#include "tournament/players.h"

namespace {

constexpr int kRowsPerPage = 15;
constexpr int kRuleWidth = 79;
// The right column's number at which the competing BBSs pause.
constexpr int kBbssPerPage = 24;

constexpr char kNotInLeague[] = "\n\r`bright cyan`This Tournament Game has NOT been setup for Inter-BBS\n\r";

// The rule under a column heading: box characters where the terminal has them.
void PrintRule() {
  od_printf("`dark cyan`");
  od_repeat(od_caller_has_ansi_or_avatar() ? 196 : '-', kRuleWidth);
  od_printf("\n\r");
}

void PlayerListingHeading(int selector) {
  if (selector == kAllPlayers) {
    ShowScreen("ZEP_4");
    od_printf(od_caller_has_ansi() ? "\n\r" : "\n\r`bright white`Listing of all Players in this Tournament.\n\r");
  } else if (selector == kTopPlayers) {
    ShowScreen("ZEP_12");
    od_printf(od_caller_has_ansi() ? "\n\r" : "\n\r\n\r`Bright white`Inter-BBS Top Player Scores Listing\n\r");
  } else if (selector == this_bbs_number) {
    ShowScreen("ZEP_10");
    od_printf(od_caller_has_ansi() ? "\n\r" : "\n\r\n\r`Bright white`Player Scores Listing for this BBS\n\r");
  } else {
    ShowScreen("ZEP_10");
    if (od_caller_has_ansi()) {
      od_printf("\n\r");
    } else {
      od_printf("`bright white`Listing of all Players on `bright cyan`%s.\n\r",
                BbsNameByNumber(static_cast<int16_t>(selector)).c_str());
    }
  }
  od_printf("  `bright white`%-5s %-20s %-10s %-35s\n\r", "Rank", "Player's Handle", "  Wealth", "     BBS Name");
  PrintRule();
}

void StandingsHeading(int mode) {
  ShowScreen("ZEP_13");
  od_printf(od_caller_has_ansi() ? "\n\r" : "\n\r\n\r`Bright white`Participating BBSs Listing\n\r");
  od_printf("  `bright white`%-5s %-35s %-15s %-15s\n\r", "Rank", "BBS Name", "Total Players",
            mode == kByAverage ? "Average Wealth" : "Total Wealth");
  PrintRule();
}

void CompetingBbssHeading() {
  ShowScreen("ZEP_3");
  if (od_caller_has_ansi()) od_printf("\n\r");
}

}  // namespace

void ShowPlayerListing(int selector) {
  LoadPlayerList(PlayerOrder::kByWealth);
  od_clr_scr();
  PlayerListingHeading(selector);
  int shown = 0;
  for (const PlayerListEntry& entry : player_list) {
    if (selector >= 0 && entry.home_bbs != selector) continue;
    // The row is the record as it stands now; the list only ordered it.
    PlayerRecord record;
    if (ReadPlayerRecord(&record, entry.account, RecordFile::kPlayerFile) != 0) {
      record.SetHandle(entry.handle);
      record.wealth = entry.wealth;
      record.home_bbs = entry.home_bbs;
    }
    ++shown;
    od_printf("  `bright white`%3d   `cyan`%-20s `bright blue`$`cyan`%10lu   `bright blue`%-35.35s\n\r", shown,
              record.Handle().c_str(), static_cast<unsigned long>(record.wealth),
              BbsNameByNumber(record.home_bbs).c_str());
    if (shown % kRowsPerPage != 0) continue;
    PressAnyKey();
    od_clr_scr();
    if (selector == kTopPlayers) return;
    PlayerListingHeading(selector);
  }
}

std::vector<BbsStanding> BuildBbsStandings(int mode) {
  std::vector<BbsStanding> standings;
  // One pass over the players for every BBS at once: a league of 255
  // members and 32,000 players would otherwise walk the list 255 times.
  struct Tally {
    uint32_t sum = 0;  // unsigned 32-bit: a league's total wraps as the stored sum always did
    uint32_t count = 0;
  };
  std::unordered_map<int16_t, Tally> tallies;
  for (const LinkEntry& link : league_config.links) tallies.emplace(link.bbs_number, Tally{});
  for (const PlayerListEntry& entry : player_list) {
    auto found = tallies.find(entry.home_bbs);
    if (found == tallies.end()) continue;  // a BBS outside the link table counts nowhere
    found->second.sum += entry.wealth;
    ++found->second.count;
  }
  for (const LinkEntry& link : league_config.links) {
    const Tally& tally = tallies[link.bbs_number];
    BbsStanding standing;
    standing.bbs_number = link.bbs_number;
    standing.player_count = tally.count;
    standing.value = mode == kByAverage ? (tally.count == 0 ? 0 : tally.sum / tally.count) : tally.sum;
    // Before the first entry that is not greater: a later BBS of equal value
    // goes in front of an earlier one.
    auto at = standings.begin();
    while (at != standings.end() && at->value > standing.value) ++at;
    standings.insert(at, standing);
  }
  return standings;
}

void ShowBbsStandings(int mode) {
  LoadPlayerList(PlayerOrder::kByBbs);
  const std::vector<BbsStanding> standings = BuildBbsStandings(mode);
  od_clr_scr();
  StandingsHeading(mode);
  if (this_bbs_number == 0) {
    od_disp_str(kNotInLeague);
    return;
  }
  int rank = 0;
  for (const BbsStanding& standing : standings) {
    ++rank;
    od_printf("  `bright white`%3d   `cyan`%-35.35s %10ld        `bright blue`$`cyan`%10lu\n\r", rank,
              BbsNameByNumber(standing.bbs_number).c_str(), static_cast<long>(standing.player_count),
              static_cast<unsigned long>(standing.value));
    if (rank % kRowsPerPage != 0) continue;
    PressAnyKey();
    od_clr_scr();
    StandingsHeading(mode);
  }
}

void ShowCompetingBbss() {
  od_clr_scr();
  CompetingBbssHeading();
  if (this_bbs_number == 0) {
    od_disp_str(kNotInLeague);
    return;
  }
  const std::vector<LinkEntry>& links = league_config.links;
  for (size_t left = 0; left < links.size(); left += 2) {
    const int number = static_cast<int>(left) + 1;
    od_printf("   `bright cyan`%3d`cyan`) - `bright white`%-25.25s  ", number, links[left].name.c_str());
    if (left + 1 < links.size()) {
      od_printf("`bright cyan`%3d`cyan`) - `bright white`%-25.25s\n\r", number + 1, links[left + 1].name.c_str());
    } else {
      od_printf("\n\r");
    }
    if ((number + 1) % kBbssPerPage != 0) continue;
    PressAnyKey();
    od_clr_scr();
    CompetingBbssHeading();
  }
  od_printf("\n\r");
}
