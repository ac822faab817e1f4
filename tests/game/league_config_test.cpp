// The league configuration: INTERBBS.CFG texts in a temporary game folder
// and the league number, link table, switches and settings they give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../common/game_folder.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"

namespace {

constexpr char kOwnName[] = "Home Port BBS";

class LeagueConfigTest : public GameFolderFixture {
 protected:
  LeagueConfigTest() : GameFolderFixture("league") {}

  void SetUp() override {
    game_folder = ".\\";
    game_settings = GameSettings{};
    game_settings.this_bbs_address = "1:2/3";
    game_settings.league_id = "042";
    game_settings.tournament_length = 10;
    league_config = LeagueConfig{};
    // Stale values that every load must reset.
    this_bbs_number = -1;
    Use_Wagon_Wheel = true;
    Check_For_Dupes = false;
    od_control.system_name = kOwnName;
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    doorkit::TakeOutput();
  }

  static void Load(const std::string& text) {
    std::ofstream("INTERBBS.CFG", std::ios::binary) << text;
    LoadLeagueConfig();
  }

  // One line per entry: address|number|name|direct.
  static std::string Links() {
    std::string out;
    for (const LinkEntry& e : league_config.links)
      out += e.address + "|" + std::to_string(e.bbs_number) + "|" + e.name + "|" + std::to_string(e.direct) + "\n";
    return out;
  }

  static std::string DirectFlags() {
    std::string out;
    for (const LinkEntry& e : league_config.links) out += static_cast<char>('0' + e.direct);
    return out;
  }
};

TEST_F(LeagueConfigTest, MissingFileForcesALocalGame) {
  league_config.links.push_back(LinkEntry{"9:9/9", 9, "Stale", 1});

  LoadLeagueConfig();

  EXPECT_EQ(doorkit::TakeOutput(), "Unable to open .\\INTERBBS.CFG, forcing local game.\n\r");
  EXPECT_EQ(this_bbs_number, 0);
  EXPECT_TRUE(league_config.links.empty());
  EXPECT_FALSE(Use_Wagon_Wheel);
  EXPECT_TRUE(Check_For_Dupes);
  EXPECT_EQ(game_settings.tournament_length, 10);
  EXPECT_EQ(league_config.address, "1:2/3");
  EXPECT_EQ(league_config.league_name, "ZEP_BJ League 042");
  EXPECT_EQ(BbsNameByNumber(0), kOwnName);
  EXPECT_EQ(BbsNameByNumber(5), "BBS 5 (Unknown)");
}

TEST_F(LeagueConfigTest, FindsThisBbsByTheLinkNumberAfterItsAddress) {
  struct Case {
    const char* address;
    std::string text;
    int16_t number;
  };
  const Case cases[] = {
      {"1:2/3", "LinkWith 1:2/3\nLinkNumber 3\n", 3},
      {"1:2/3", "linkwith 1:2/3\r\n\r\n  linkname Home\r\n  linknumber 12\r\n", 12},
      // A whole address, not a substring: 1:2/30 and 11:2/3 are other BBSs.
      {"1:2/3", "LinkWith 1:2/30\nLinkNumber 7\nLinkWith 1:2/3\nLinkNumber 9\n", 9},
      {"1:2/3", "LinkWith 11:2/3\nLinkNumber 7\n", 0},
      {"1:2/3", "LinkWith 1:2/3@fidonet\nLinkNumber 4\n", 4},
      {"", "LinkWith 1:1/1\nLinkNumber 1\n", 0},
      // Comment lines are skipped in either role.
      {"1:2/3", ";LinkWith 1:2/3\nLinkNumber 2\n", 0},
      {"1:2/3", "LinkWith 1:2/3\n;LinkNumber 2\nLinkNumber 5\n", 5},
      // The first LinkNumber after the address decides, even when it is 0.
      {"1:2/3", "LinkWith 1:2/3\nLinkNumber 0\nLinkWith 1:1/1\nLinkNumber 1\n", 0},
      {"1:2/3", "LinkWith 1:2/3\n", 0},
      // Only the first 83 characters of a line count, but a long line is one
      // line: its tail is no LinkNumber line.
      {"1:2/3", "LinkWith" + std::string(80, ' ') + "1:2/3\nLinkNumber 6\n", 0},
      {"1:2/3", "LinkWith 1:2/3\nLinkName " + std::string(80, 'x') + "LinkNumber 8\nLinkNumber 5\n", 5},
      {"1:2/3", "LinkWith 1:2/3\nLinkNumber 70000\n", 4464},  // low 16 bits
  };
  for (const Case& c : cases) {
    game_settings.this_bbs_address = c.address;
    Load(c.text);
    EXPECT_EQ(this_bbs_number, c.number) << c.text;
  }
}

TEST_F(LeagueConfigTest, BuildsTheLinkTableInFileOrder) {
  Load(
      "LinkName Before Any Link\n"
      "LinkNumber 99\n"
      "LinkHost 3\n"
      "LinkWith 1:1/1 ; the hub\n"
      "LinkName Hub Board\n"
      "LinkLocation Somewhere, Earth\n"
      "LinkNumber 1\n"
      "linkwith\t1:2/3\n"
      "linkname Home Port  \n"
      "linknumber 3\n"
      "LinkWith 123456789012345678901234567890\n"
      "LinkName An Extremely Long Board Name\n"
      "LinkNumber 2\n"
      "LinkWith\n"
      "LinkNumber 5\n");

  EXPECT_EQ(doorkit::TakeOutput(), "");
  EXPECT_EQ(Links(),
            "1:1/1|1|Hub Board|0\n"
            "1:2/3|3|Home Port|0\n"
            "12345678901234567890123|2|An Extremely Long Bo|0\n"
            "|5||0\n");
  EXPECT_EQ(this_bbs_number, 3);
}

TEST_F(LeagueConfigTest, RoutingSwitchesAreTrueOnlyForTrue) {
  struct Case {
    const char* text;
    bool wagon_wheel;
    bool check_dupes;
  };
  const Case cases[] = {
      {"LinkWith 1:1/1\n", false, true},
      {"Use_Wagon_Wheel Yes\n", false, true},
      {"use_wagon_wheel true\n", true, true},
      {"USE_WAGON_WHEEL TRUE ; route through the hub\n", true, true},
      {"Check_For_Dupes FALSE\n", false, false},
      {"Check_For_Dupes\n", false, false},
      {"Check_For_Dupes True\n", false, true},
      {"Use_Wagon_Wheel TRUE\nUse_Wagon_Wheel no\n", false, true},  // the last line wins
  };
  for (const Case& c : cases) {
    Use_Wagon_Wheel = !c.wagon_wheel;
    Check_For_Dupes = !c.check_dupes;
    Load(c.text);
    EXPECT_EQ(Use_Wagon_Wheel, c.wagon_wheel) << c.text;
    EXPECT_EQ(Check_For_Dupes, c.check_dupes) << c.text;
  }
}

TEST_F(LeagueConfigTest, DirectWhenEitherSideNamesTheOther) {
  struct Case {
    const char* text;
    const char* direct;  // per entry, in file order
  };
  const Case cases[] = {
      // Entry 2 names us (3); our own line names 4, which marks both 4s.
      {"LinkWith 1:1/1\nLinkNumber 1\nLinkHost 2 4\n"
       "LinkWith 1:1/2\nLinkNumber 2\nLinkHost 1 3\n"
       "LinkWith 1:2/3\nLinkNumber 3\nLinkHost 4\n"
       "LinkWith 1:1/4\nLinkNumber 4\nLinkHost 1\n"
       "LinkWith 1:1/5\nLinkNumber 4\n"
       "LinkWith 1:1/6\nLinkNumber 6\nLinkHost\n",
       "010110"},
      // A later LinkHost line of our own replaces the earlier one.
      {"LinkWith 1:2/3\nLinkNumber 3\nLinkHost 1\nLinkHost 2\n"
       "LinkWith 1:1/1\nLinkNumber 1\nLinkWith 1:1/2\nLinkNumber 2\n",
       "001"},
      // LinkHost before LinkNumber: the entry is number 0 then, never our
      // own, so its line counts only when it names us.
      {"LinkWith 1:1/1\nLinkHost 3\nLinkNumber 1\n"
       "LinkWith 1:2/3\nLinkHost 1\nLinkNumber 3\n",
       "10"},
      // Outside the league (we are 0): another entry's early LinkHost is
      // not taken for our own list.
      {"LinkWith 1:1/1\nLinkHost 2\nLinkNumber 1\n"
       "LinkWith 1:1/2\nLinkNumber 2\n",
       "00"},
  };
  for (const Case& c : cases) {
    Load(c.text);
    EXPECT_EQ(DirectFlags(), c.direct) << c.text;
  }
}

TEST_F(LeagueConfigTest, GameKeywordsOverrideTheSettingsWithTheirWidths) {
  game_settings.total_decks = game_settings.shoe_decks = 6;
  game_settings.min_bet = 100;
  game_settings.max_bet = 10000;
  game_settings.default_bet = 200;
  game_settings.start_money = 10000;
  game_settings.daily_money = 500;

  Load(
      "Length 30\n"
      "total_decks 260\n"
      "Min_bet 70000\n"
      "Start_Money 40000\n"
      "DAILY_MONEY -5\n");

  EXPECT_EQ(game_settings.tournament_length, 30);
  EXPECT_EQ(game_settings.total_decks, 4);
  EXPECT_EQ(game_settings.shoe_decks, 4);
  EXPECT_EQ(game_settings.min_bet, 4464);
  EXPECT_EQ(game_settings.max_bet, 10000);
  EXPECT_EQ(game_settings.default_bet, 200);
  EXPECT_EQ(game_settings.start_money, -25536);
  EXPECT_EQ(game_settings.daily_money, -5);
}

TEST_F(LeagueConfigTest, NetmailSettingsAreCutToTheirFieldsAndACutFolderIsLogged) {
  od_control.od_logfile = true;
  od_control.od_logfile_name = "ZEP0.LOG";
  game_settings.this_bbs_address = "1:2/3.4567890123456789012345";
  game_settings.crash_all = 1;
  game_settings.hold_all = 0;
  game_settings.erase_on_send = 1;

  struct Case {
    size_t folder_length;
    bool logged;
  };
  for (const Case& c : {Case{80, false}, Case{120, true}}) {
    std::filesystem::remove("ZEP0.LOG");
    game_settings.netmail_dir = std::string(c.folder_length, 'N');
    LoadLeagueConfig();

    EXPECT_EQ(league_config.netmail_folder, std::string(80, 'N'));
    std::ifstream log("ZEP0.LOG");
    std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged.find("NetMailDir longer than 80 characters; cut") != std::string::npos, c.logged)
        << c.folder_length;
  }
  EXPECT_EQ(league_config.address, "1:2/3.45678901234567890");
  EXPECT_EQ(league_config.crash, 1);
  EXPECT_EQ(league_config.hold, 0);
  EXPECT_EQ(league_config.kill_sent, 1);
}

TEST_F(LeagueConfigTest, NamesByNumber) {
  Load(
      "LinkWith 1:1/1\nLinkNumber 1\nLinkName Hub Board\n"
      "LinkWith 1:2/3\nLinkNumber 3\nLinkName Our Entry\n"
      "LinkWith 1:1/2\nLinkNumber 2\nLinkName Second\n"
      "LinkWith 1:1/9\nLinkNumber 2\nLinkName Duplicate\n");
  ASSERT_EQ(this_bbs_number, 3);

  EXPECT_EQ(BbsNameByNumber(3), kOwnName);  // the drop file's name, not the entry's
  EXPECT_EQ(BbsNameByNumber(1), "Hub Board");
  EXPECT_EQ(BbsNameByNumber(2), "Second");  // the first entry with the number
  EXPECT_EQ(BbsNameByNumber(0), "BBS 0 (Unknown)");
  EXPECT_EQ(BbsNameByNumber(-2), "BBS -2 (Unknown)");
}

// What makes a file that is there no league for this BBS, and what does
// not: each text with the start of the reason given, or "" for a league.
TEST_F(LeagueConfigTest, AFileThatCannotBeReadAsALeagueSaysWhy) {
  const std::string league = "LinkWith 1:1/1\nLinkNumber 1\nLinkWith 1:2/3\nLinkNumber 3\n";
  struct Case {
    std::string text;
    const char* address;
    std::string fault;
  };
  const Case cases[] = {
      {league, "1:2/3", ""},
      {"; the league\r\nLinkWith 1:2/3@fidonet ; us\r\nLinkNumber 2\r\n", "1:2/3", ""},
      {"", "1:2/3", "it has no LinkWith line"},
      {"; LinkWith 1:2/3\nLinkNumber 3\n", "1:2/3", "it has no LinkWith line"},
      {"\n\n" + std::string(3, '\0') + league, "1:2/3", "it holds NUL bytes"},
      {league + std::string(9000, 'x') + '\0', "1:2/3", "it holds NUL bytes"},  // far into a long line
      {league + "LinkWith\nLinkNumber 4\n", "1:2/3", "the LinkWith line \"(nothing)\" holds no address"},
      {league + "LinkWith 1:1/4 Fourth Board\n", "1:2/3",
       "the LinkWith line \"1:1/4 Fourth Board\" holds no address of at most 23 characters"},
      {league + "LinkWith " + std::string(24, '4') + "\n", "1:2/3", "the LinkWith line \"444444444444444444444444\""},
      {league + "LinkWith \x01\x02" + std::string(40, 'z') + "\n", "1:2/3",
       "the LinkWith line \"??zzzzzzzzzzzzzzzzzzzzzzzzzzzz...\""},
      {league, "", "ZEP_BJ.CFG gives no ThisBBSAddress to find this BBS by"},
      {league, "1:2/4", "no LinkWith line names this BBS's address 1:2/4 (ThisBBSAddress in ZEP_BJ.CFG)"},
      {"LinkWith 1:1/1\nLinkNumber 1\nLinkWith 1:2/3\n", "1:2/3",
       "no LinkNumber line follows this BBS's LinkWith line 1:2/3"},
      {"LinkWith 1:2/3\nLinkNumber 0\n", "1:2/3", "this BBS's LinkWith line 1:2/3 has the LinkNumber 0"},
      {"LinkWith 1:2/3\nLinkNumber -2\n", "1:2/3", "this BBS's LinkWith line 1:2/3 has the LinkNumber -2"},
  };
  for (const Case& c : cases) {
    game_settings.this_bbs_address = c.address;
    Load(c.text);
    const std::string fault = LeagueFileFault(".\\INTERBBS.CFG");
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "") << c.text;
    } else {
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.text << "\n" << fault;
    }
    EXPECT_EQ(league_file_fault, fault) << c.text;  // what the load found
  }

  // No file at all is a local game, not a damaged league.
  std::filesystem::remove("INTERBBS.CFG");
  league_file_fault = "stale";
  LoadLeagueConfig();
  EXPECT_EQ(league_file_fault, "");
  EXPECT_EQ(LeagueFileFault(".\\INTERBBS.CFG").rfind("it cannot be opened", 0), 0u);
}

// The example the README shows reads as the league it describes, for each
// of its members: the coordinator is the hub, and nothing is damaged.
TEST_F(LeagueConfigTest, TheExampleLeagueFileReadsAsALeagueForEachMember) {
  std::ifstream example(std::string(TABLEWIN_SOURCE_DIR) + "/examples/INTERBBS.CFG", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  for (int member = 1; member <= 3; ++member) {
    game_settings.this_bbs_address = "1:100/" + std::to_string(member);
    game_settings.tournament_length = 10;
    Load(text);
    EXPECT_EQ(league_file_fault, "") << member;
    EXPECT_EQ(this_bbs_number, member);
    EXPECT_TRUE(Use_Wagon_Wheel);
    EXPECT_TRUE(Check_For_Dupes);
    EXPECT_EQ(Links(),
              "1:100/1|1|First Board|0\n"
              "1:100/2|2|Second Board|0\n"
              "1:100/3|3|Third Board|0\n");
    EXPECT_EQ(game_settings.tournament_length, 10) << "a commented-out game keyword was applied";
  }
}

// Records the handler's calls as index[value].
void Record(int index, const char* value, void* context) {
  *static_cast<std::string*>(context) += std::to_string(index) + "[" + value + "]";
}

TEST_F(LeagueConfigTest, KeywordReaderSplitsLinesIntoKeywordAndValue) {
  const std::string long_keyword(32, 'K');
  const char* const keywords[] = {"Alpha", "Beta", long_keyword.c_str(), "beta"};
  struct Case {
    std::string text;
    std::string calls;
  };
  const Case cases[] = {
      {"  alpha \t value  with blanks \t\r\n", "0[value  with blanks]"},
      {"ALPHA\n", "0[]"},
      {"Alpha 1 ; comment\nAlpha;2\n", "0[1]0[]"},
      {"; Alpha 1\n\n \t \r\nGamma 3\nAlphaBeta 4\n", ""},
      {"Beta x\n", "1[x]3[x]"},  // every equal table entry is called
      {"Alpha\tno line end", "0[no line end]"},
      // Only 32 characters of a keyword are kept.
      {long_keyword + "ZZZ value\n", "2[value]"},
      // A line over 128 characters is read in pieces, each a line.
      {"Alpha " + std::string(122, 'x') + "Beta 2\n", "0[" + std::string(122, 'x') + "]1[2]3[2]"},
  };
  for (const Case& c : cases) {
    std::ofstream("KEYS.CFG", std::ios::binary) << c.text;
    std::string calls;
    EXPECT_EQ(ReadKeywordFile(".\\KEYS.CFG", keywords, 4, Record, &calls), 1);
    EXPECT_EQ(calls, c.calls) << c.text;
  }

  std::string calls;
  EXPECT_EQ(ReadKeywordFile(".\\MISSING.CFG", keywords, 4, Record, &calls), 0);
  EXPECT_EQ(calls, "");
}

}  // namespace
