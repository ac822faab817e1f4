// The score listings on a plain caller's screen: paging every 15 rows, the
// top listing that stops at 15, one BBS's players, the standings' order,
// ties and rounding, and the View Scores menu's BBS choice.
#include "tournament/listings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "game/league_config.h"
#include "game_folder_fixture.h"
#include "tournament/bulletins.h"

namespace {

class ListingsTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    saved_links_ = league_config.links;
    saved_number_ = this_bbs_number;
  }
  void TearDown() override {
    league_config.links = saved_links_;
    this_bbs_number = saved_number_;
    GameFolderTest::TearDown();
  }

  // A league of the given BBS numbers, named "BBS <n>", this BBS the first.
  static void League(const std::vector<int16_t>& numbers) {
    league_config.links.clear();
    for (int16_t number : numbers) {
      LinkEntry link;
      link.bbs_number = number;
      link.name = "Board " + std::to_string(number);
      league_config.links.push_back(link);
    }
    this_bbs_number = numbers.empty() ? 0 : numbers.front();
  }

  // n players of one BBS, richest first: wealth 1000 + n - i.
  static std::vector<PlayerRecord> Players(int n, int16_t home_bbs) {
    std::vector<PlayerRecord> players;
    for (int i = 0; i < n; ++i) players.push_back(Player("P" + std::to_string(i), 1000 + n - i, home_bbs));
    return players;
  }

  static int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  // A listing as the caller sees it, with a key for every pause.
  static std::string Listing(int selector) {
    doorkit::TypeKeys(std::string(10, ' '));
    doorkit::TakeOutput();
    ShowPlayerListing(selector);
    return doorkit::TakeOutput();
  }

 private:
  std::vector<LinkEntry> saved_links_;
  int16_t saved_number_ = 0;
};

TEST_F(ListingsTest, PlayerListingsPageEvery15RowsAndTheTopListingStopsThere) {
  struct Case {
    const char* what;
    int players;
    int selector;
    int rows;      // rows shown
    int pauses;    // "Press any key" inside the listing
    int headings;  // column headings shown
  };
  const Case cases[] = {
      {"all, exactly 15: a pause and an empty continuation page", 15, kAllPlayers, 15, 1, 2},
      {"all, 16", 16, kAllPlayers, 16, 1, 2},
      {"top, fewer than 15: no pause", 7, kTopPlayers, 7, 0, 1},
      {"top, 20: the first 15 only", 20, kTopPlayers, 15, 1, 1},
      {"a BBS with no players: the headings only", 5, 9, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePlayers(Players(c.players, 0));
    const std::string out = Listing(c.selector);
    EXPECT_EQ(Count(out, "$"), c.rows) << out;
    EXPECT_EQ(Count(out, "Press any key"), c.pauses) << out;
    EXPECT_EQ(Count(out, "Player's Handle"), c.headings) << out;
  }
}

TEST_F(ListingsTest, RowsAreRankedRichestFirstWithTheirBbsName) {
  League({1, 2});
  od_control.system_name = "Home BBS";  // our own number takes our own name
  WritePlayers({Player("Poor", 10, 1), Player("Rich", 900, 2), Player("Middle", 50, 1)});
  const std::string out = Listing(kAllPlayers);
  EXPECT_NE(out.find("Listing of all Players in this Tournament."), std::string::npos) << out;
  const size_t rich = out.find("    1   Rich                 $       900   Board 2");
  const size_t middle = out.find("    2   Middle               $        50   Home BBS");
  const size_t poor = out.find("    3   Poor                 $        10   Home BBS");
  EXPECT_NE(rich, std::string::npos) << out;
  EXPECT_LT(rich, middle);
  EXPECT_LT(middle, poor);
  EXPECT_NE(out.find(std::string(79, '-')), std::string::npos);

  // One BBS: its players only, ranked among themselves.
  const std::string board1 = Listing(1);
  EXPECT_NE(board1.find("Player Scores Listing for this BBS"), std::string::npos) << board1;
  EXPECT_NE(board1.find("    1   Middle"), std::string::npos) << board1;
  EXPECT_EQ(board1.find("Rich"), std::string::npos) << board1;
  EXPECT_NE(Listing(2).find("Listing of all Players on Board 2."), std::string::npos);
}

TEST_F(ListingsTest, StandingsOrderTiesAndRounding) {
  // Board 1: 10 + 10 + 11 (average 10, total 31); board 2: 31 alone (average
  // and total 31); board 3: nobody; board 4: 10 alone. Players of board 7
  // are in no link and count nowhere.
  League({1, 2, 3, 4});
  WritePlayers({Player("A", 10, 1), Player("B", 10, 1), Player("C", 11, 1), Player("D", 31, 2), Player("E", 10, 4),
                Player("F", 500, 7)});
  LoadPlayerList(PlayerOrder::kByBbs);
  struct Case {
    int mode;
    std::vector<int16_t> order;
    std::vector<uint32_t> values;
  };
  const Case cases[] = {
      // Equal values: the later link first; the empty BBS last.
      {kByAverage, {2, 4, 1, 3}, {31, 10, 10, 0}},
      {kByTotal, {2, 1, 4, 3}, {31, 31, 10, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<BbsStanding> standings = BuildBbsStandings(c.mode);
    std::vector<int16_t> order;
    std::vector<uint32_t> values;
    for (const BbsStanding& standing : standings) {
      order.push_back(standing.bbs_number);
      values.push_back(standing.value);
    }
    EXPECT_EQ(order, c.order) << "mode " << c.mode;
    EXPECT_EQ(values, c.values) << "mode " << c.mode;
    EXPECT_EQ(standings.back().player_count, 0u) << "mode " << c.mode;
  }

  League({});
  EXPECT_TRUE(BuildBbsStandings(kByTotal).empty());
}

TEST_F(ListingsTest, WithoutALeagueTheBbsScreensSaySo) {
  League({});
  WritePlayers(Players(3, 0));
  for (int mode : {kByAverage, kByTotal}) {
    doorkit::TakeOutput();
    ShowBbsStandings(mode);
    EXPECT_NE(doorkit::TakeOutput().find("This Tournament Game has NOT been setup for Inter-BBS"), std::string::npos);
  }
  ShowCompetingBbss();
  EXPECT_NE(doorkit::TakeOutput().find("This Tournament Game has NOT been setup for Inter-BBS"), std::string::npos);
  // Players of no league are this BBS's.
  EXPECT_EQ(Count(Listing(this_bbs_number), "$"), 3);
}

TEST_F(ListingsTest, CompetingBbssInTwoNumberedColumns) {
  League({5, 8, 9});
  doorkit::TakeOutput();
  ShowCompetingBbss();
  const std::string out = doorkit::TakeOutput();
  const std::string pad(25 - 7, ' ');  // the names are 7 characters in columns of 25
  EXPECT_NE(out.find("     1) - Board 5" + pad + "    2) - Board 8" + pad + "\n\r"), std::string::npos) << out;
  EXPECT_NE(out.find("     3) - Board 9" + pad + "  \n\r"), std::string::npos) << out;
  EXPECT_EQ(out.find("  4) - "), std::string::npos) << out;
}

// Key 6 takes a place in the list just shown; 0, nothing or a place past
// the list goes back to the menu without a listing.
TEST_F(ListingsTest, ScoresOfOneBbsByItsPlaceInTheList) {
  League({1, 2});
  WritePlayers({Player("One", 10, 1), Player("Two", 20, 2)});
  struct Case {
    const char* typed;
    bool listed;
  };
  const Case cases[] = {{"2\r", true}, {"0\r", false}, {"\r", false}, {"3\r", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    doorkit::TypeKeys(std::string("6") + c.typed + "  q");
    doorkit::TakeOutput();
    ViewScoresMenu();
    const std::string out = doorkit::TakeOutput();
    EXPECT_NE(out.find("Enter the BBS number you wish to see scores for:"), std::string::npos) << out;
    if (c.listed) {
      EXPECT_NE(out.find("Listing of all Players on Board 2."), std::string::npos) << out;
      EXPECT_NE(out.find("    1   Two"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("Listing of all Players on"), std::string::npos) << out;
      EXPECT_EQ(out.find("$"), std::string::npos) << out;
    }
  }
}

}  // namespace

namespace {

// The widest row of a text as the caller sees it: colour codes take no room.
size_t WidestRow(const std::string& text) {
  size_t widest = 0;
  size_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\x1b') {
      while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    } else if (c == '\r' || c == '\n') {
      width = 0;
    } else {
      widest = std::max(widest, ++width);
    }
  }
  return widest;
}

// A BBS name as long as the settings take (80) is cut where a row shows
// it, so that no row of the standings (V 4 and 5) or the bulletins runs
// past column 79; the name itself is kept whole.
TEST_F(ListingsTest, ALongBbsNameIsCutWhereItIsShown) {
  League({1, 2});
  const std::string long_name = std::string(40, 'N') + std::string(40, 'M');
  od_control.system_name = long_name;
  WritePlayers({Player("Rich", 900, 1), Player("Poor", 10, 2)});
  for (int mode : {kByAverage, kByTotal}) {
    SCOPED_TRACE(mode);
    doorkit::TypeKeys(" ");
    doorkit::TakeOutput();
    ShowBbsStandings(mode);
    const std::string out = doorkit::TakeOutput();
    EXPECT_NE(out.find("    1   " + std::string(35, 'N') + " "), std::string::npos) << out;
    EXPECT_LE(WidestRow(out), 79u) << out;
  }
  WriteTop15Bulletins(0);
  for (const char* file : {"TOP15BBS.ASC", "TOP15BBS.ANS", "TOP15PLY.ASC", "TOP15PLY.ANS"}) {
    SCOPED_TRACE(file);
    std::string bytes = ReadFile(file);
    // The banner's drawing is not a row of the table.
    if (const size_t heading = bytes.find("Rank"); heading != std::string::npos) bytes = bytes.substr(heading);
    EXPECT_LE(WidestRow(bytes), 79u) << bytes;
    EXPECT_NE(bytes.find(std::string(35, 'N')), std::string::npos) << bytes;
  }
  EXPECT_EQ(BbsNameByNumber(1), long_name);
}

}  // namespace
