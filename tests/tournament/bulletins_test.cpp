// The top-15 bulletins byte for byte: the banners' size and line breaks,
// the rows of the players' and the BBSs' files with CR LF line ends, the
// cut at 15, the two choices apart, and a file that cannot be made.
#include "tournament/bulletins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/league_config.h"
#include "game_folder_fixture.h"
#include "platform/platform.h"
#include "tournament/listings.h"

namespace {

const std::string kRule = std::string(79, '-') + "\r\n";
const std::string kAnsiRule = "\x1b[0;36m" + std::string(79, '\xC4') + "\r\n";
// Both headings open with two spaces. The .ANS checks cut these off with substr(2), because there
// the colour sequence stands between the indent and the text.
const std::string kPlayersHeading = "  Rank  Player's Handle        Wealth        BBS Name                      \r\n";
const std::string kBbssHeading = "  Rank  BBS Name                            Total Players   Average Wealth \r\n";

// The search resumes one byte after each hit, not after the whole part, so overlapping matches
// count too: "AA" occurs twice in "AAA".
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Saves the global league links and BBS number around each test, so that a test may rewrite both
// without affecting the next one.
class BulletinsTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    saved_links_ = league_config.links;
    saved_number_ = this_bbs_number;
    // Each test starts outside any league, with number 0; those that need members call League.
    league_config.links.clear();
    this_bbs_number = 0;
    // Rows for this BBS are expected to show this name and not the one in its link entry: with
    // League(3), number 1 appears as "Home Board", not "Board 1".
    od_control.system_name = "Home Board";
  }
  void TearDown() override {
    league_config.links = saved_links_;
    this_bbs_number = saved_number_;
    GameFolderTest::TearDown();
  }

  // This BBS is number 1; the others are "Board <n>".
  static void League(int members) {
    // Members are appended to the links already there, so a caller that wants exactly this many
    // must start from an empty list.
    for (int16_t number = 1; number <= members; ++number) {
      LinkEntry link;
      link.bbs_number = number;
      link.name = "Board " + std::to_string(number);
      league_config.links.push_back(link);
    }
    this_bbs_number = 1;
  }

 private:
  std::vector<LinkEntry> saved_links_;
  int16_t saved_number_ = 0;
};

TEST(BulletinBanners, HaveTheirSizeColoursAndShortLines) {
  for (const auto& [banner, size] : {std::pair{PlayersBanner(), kPlayersBannerSize}, {BbssBanner(), kBbssBannerSize}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(banner.size(), size);
    // rfind with position 0 can match only at the very start, which makes this a prefix check.
    EXPECT_EQ(banner.rfind("\x1b[40m\x1b[2J", 0), 0u);
    EXPECT_EQ(banner.substr(banner.size() - 6), "\x1b[0m\r\n");
    // Every line of the file but the last ends in the break that keeps the
    // drawing in place, and none is much longer than 250 bytes.
    size_t start = 0;
    int lines = 0;
    // Each round handles one line, from start up to its CR LF; start then moves two bytes on, past
    // the break.
    for (size_t end = banner.find("\r\n"); end != std::string::npos; end = banner.find("\r\n", start)) {
      const bool last = end + 2 == banner.size();
      if (!last) {
        // The cursor position is saved just before the break and restored just after it, so the
        // line break in the file does not shift the drawing on the screen.
        EXPECT_EQ(banner.substr(end - 3, 3), "\x1b[s");
        EXPECT_EQ(banner.substr(end + 2, 3), "\x1b[u");
      }
      // The length leaves out CR LF but includes the save and restore sequences at the line's
      // ends.
      EXPECT_LE(end - start, 265u);
      start = end + 2;
      ++lines;
    }
    EXPECT_GE(lines, 4);
    // The loop counted CR LF pairs; an equal number of LF bytes means that none stands without its
    // CR.
    EXPECT_EQ(Count(banner, "\n"), lines);
    // Cyan and bright cyan on blue, five rows placed from column 2.
    std::string rest = banner;
    // Deletes every permitted sequence together with its escape byte. Any escape byte still left
    // afterwards must belong to a sequence that is not in this list.
    for (const char* code : {"\x1b[40m", "\x1b[2J", "\x1b[0m", "\x1b[0;36;44m", "\x1b[1;36;44m", "\x1b[s", "\x1b[u",
                             "\x1b[1;2H", "\x1b[2;2H", "\x1b[3;2H", "\x1b[4;2H", "\x1b[5;2H"}) {
      for (size_t at = rest.find(code); at != std::string::npos; at = rest.find(code))
        rest.erase(at, std::strlen(code));
    }
    EXPECT_EQ(rest.find('\x1b'), std::string::npos) << "another control sequence";
    for (char corner : {'\xC9', '\xBB', '\xC8', '\xBC'}) EXPECT_EQ(Count(banner, std::string(1, corner)), 1);
  }
}

// Ties keep the later record first; a BBS outside the league shows as
// unknown; the BBSs rank by their players' average wealth.
TEST_F(BulletinsTest, TheFilesHoldTheRowsAsTheBbsShowsThem) {
  League(3);
  // Alice and Carol tie at 900, and Carol, written later, comes first. BBS 1 averages (900 + 900)
  // / 2 = 900 over two players and Board 3 has none, so it shows 0. Dave's BBS 7 is not a member:
  // he gets a player row, but his BBS gets no row in the ranking.
  WritePlayers({Player("Alice", 900, 1), Player("Bob", 300, 2), Player("Carol", 900, 1), Player("Dave", 50, 7)});
  WriteTop15Bulletins(kCurrentBulletins);

  const std::string title = "     *** Top 15 Players of the Current Tablewin v2.30 Game ***\r\n\r\n";
  EXPECT_EQ(ReadFile("TOP15PLY.ASC"),
            "\r\n\r\n" + title + kPlayersHeading + kRule +
                "    1   Carol                $       900   Home Board                         \r\n"
                "    2   Alice                $       900   Home Board                         \r\n"
                "    3   Bob                  $       300   Board 2                            \r\n"
                "    4   Dave                 $        50   BBS 7 (Unknown)                    \r\n");
  EXPECT_EQ(ReadFile("TOP15PLY.ANS"),
            PlayersBanner() + "\r\n" + title + "\r\n  \x1b[0;1;37m" + kPlayersHeading.substr(2) + kAnsiRule +
                "  \x1b[0;1;37m  1   \x1b[0;36mCarol                \x1b[0;1;34m$\x1b[0;36m       900   "
                "\x1b[0;34mHome Board                         \r\n"
                "  \x1b[0;1;37m  2   \x1b[0;36mAlice                \x1b[0;1;34m$\x1b[0;36m       900   "
                "\x1b[0;34mHome Board                         \r\n"
                "  \x1b[0;1;37m  3   \x1b[0;36mBob                  \x1b[0;1;34m$\x1b[0;36m       300   "
                "\x1b[0;34mBoard 2                            \r\n"
                "  \x1b[0;1;37m  4   \x1b[0;36mDave                 \x1b[0;1;34m$\x1b[0;36m        50   "
                "\x1b[0;34mBBS 7 (Unknown)                    \r\n");

  const std::string bbs_title = "     *** Top 15 BBSs of the Current Tablewin v2.30 Game ***\r\n\r\n";
  EXPECT_EQ(ReadFile("TOP15BBS.ASC"),
            "\r\n\r\n" + bbs_title + kBbssHeading + kRule +
                "    1   Home Board                                   2        $       900 \r\n"
                "    2   Board 2                                      1        $       300 \r\n"
                "    3   Board 3                                      0        $         0 \r\n");
  // The colours differ from the players' file: here the rank and the dollar sign are not bright
  // (0;37 and 0;34), where the player rows use 0;1;37 and 0;1;34.
  EXPECT_EQ(ReadFile("TOP15BBS.ANS"),
            BbssBanner() + "\r\n" + bbs_title + "\r\n  \x1b[0;1;37m" + kBbssHeading.substr(2) + kAnsiRule +
                "  \x1b[0;37m  1   \x1b[0;36mHome Board                                   2        "
                "\x1b[0;34m$\x1b[0;36m       900 \r\n"
                "  \x1b[0;37m  2   \x1b[0;36mBoard 2                                      1        "
                "\x1b[0;34m$\x1b[0;36m       300 \r\n"
                "  \x1b[0;37m  3   \x1b[0;36mBoard 3                                      0        "
                "\x1b[0;34m$\x1b[0;36m         0 \r\n");

  // What the sysop saw: one dot per row.
  const std::string screen = doorkit::TakeOutput();
  // Four player rows go with six dots here and three BBS rows with five below. Screen lines end in
  // LF CR, the reverse of the files' CR LF.
  EXPECT_NE(screen.find("Writing player score files ......\n\r"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Writing new BBS score files .....\n\r"), std::string::npos) << screen;
  const std::string end = ".....\n\rClosing all files...\n\rAll finished creating score files\n\r";
  // Must stop the test on failure: with a shorter screen the unsigned subtraction below would wrap
  // and substr would throw.
  ASSERT_GE(screen.size(), end.size());
  EXPECT_EQ(screen.substr(screen.size() - end.size()), end) << screen;
}

TEST_F(BulletinsTest, AtMost15RowsAndHeadingsAlone) {
  struct Case {
    const char* what;
    int players;
    int league;  // members; 0: no league
    int player_rows;
    int bbs_rows;
  };
  // In the last case all 20 players belong to BBS 1, so the other BBSs reach the 15 rows without a
  // single player. Without a league there are no BBS rows, even with 7 players.
  const Case cases[] = {
      {"no players, no league", 0, 0, 0, 0},
      {"7 players, no league", 7, 0, 7, 0},
      {"exactly 15", 15, 2, 15, 2},
      {"20 players, 18 BBSs", 20, 18, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // League only appends, so the members of the previous case have to go first.
    league_config.links.clear();
    this_bbs_number = 0;
    if (c.league > 0) League(c.league);
    std::vector<PlayerRecord> players;
    // Wealth rises with the index, so the last record written is the richest: of 20 players, P19
    // with 119 must take rank 1.
    for (int i = 0; i < c.players; ++i) players.push_back(Player("P" + std::to_string(i), 100 + i, 1));
    // WritePlayers is skipped when there are no players, so that case runs with no PLAYER.DAT at
    // all.
    std::filesystem::remove("PLAYER.DAT");
    if (c.players > 0) WritePlayers(players);
    WriteTop15Bulletins(kCurrentBulletins);
    // Each row holds exactly one dollar sign, and banner, title and heading hold none, so counting
    // them counts the rows.
    for (const char* name : {"TOP15PLY.ASC", "TOP15PLY.ANS"})
      EXPECT_EQ(Count(ReadFile(name), "$"), c.player_rows) << name;
    for (const char* name : {"TOP15BBS.ASC", "TOP15BBS.ANS"}) EXPECT_EQ(Count(ReadFile(name), "$"), c.bbs_rows) << name;
    EXPECT_NE(ReadFile("TOP15PLY.ASC").find(kPlayersHeading + kRule), std::string::npos);
    EXPECT_NE(ReadFile("TOP15BBS.ASC").find(kBbssHeading + kRule), std::string::npos);
    // The richest first.
    if (c.players > 0) {
      // The space after the name makes it match in full; without it, P1 would also be found in
      // P14.
      EXPECT_NE(ReadFile("TOP15PLY.ASC").find("    1   P" + std::to_string(c.players - 1) + " "), std::string::npos);
    }
  }
}

TEST_F(BulletinsTest, CurrentAndLastLeaveEachOtherAlone) {
  WritePlayers({Player("Alice", 900)});
  const std::vector<std::string> last = {"LST15PLY.ASC", "LST15PLY.ANS", "LST15BBS.ASC", "LST15BBS.ANS"};
  const std::vector<std::string> current = {"TOP15PLY.ASC", "TOP15PLY.ANS", "TOP15BBS.ASC", "TOP15BBS.ANS"};
  // The 7 checks a value other than the two constants: it is expected to write the current set, as
  // only kLastBulletins selects the other.
  for (const int choice : {kCurrentBulletins, 7, kLastBulletins}) {
    SCOPED_TRACE(choice);
    const bool writes_last = choice == kLastBulletins;
    // All eight files get a marker text; one that still reads "before" after the run was not
    // written.
    for (const std::string& name : last) WriteFile(name, "before");
    for (const std::string& name : current) WriteFile(name, "before");
    EXPECT_EQ(WriteTop15Bulletins(choice), 0);
    for (const std::string& name : last) EXPECT_EQ(ReadFile(name) == "before", !writes_last) << name;
    for (const std::string& name : current) EXPECT_EQ(ReadFile(name) == "before", writes_last) << name;
    const std::string which = writes_last ? "Last" : "Current";
    EXPECT_NE(ReadFile(writes_last ? "LST15BBS.ASC" : "TOP15BBS.ASC").find("Top 15 BBSs of the " + which + " Tablewin"),
              std::string::npos);
  }
}

// A bulletin that cannot be made (here a folder stands in its place) is
// reported and left out; the other three are written.
TEST_F(BulletinsTest, AFileThatCannotBeMadeIsReportedAndLeftOut) {
  WritePlayers({Player("Alice", 900)});
  for (const char* blocked : {"TOP15PLY.ANS", "TOP15BBS.ASC"}) {
    SCOPED_TRACE(blocked);
    // Removes the files of the previous round, so that those found later come from this run, and
    // frees the blocked name for the folder.
    for (const char* name : {"TOP15PLY.ASC", "TOP15PLY.ANS", "TOP15BBS.ASC", "TOP15BBS.ANS"})
      std::filesystem::remove(name);
    std::filesystem::create_directory(blocked);
    // Drops output from before this run, so that the messages checked below belong to it.
    doorkit::TakeOutput();
    EXPECT_EQ(WriteTop15Bulletins(kCurrentBulletins), -1);  // the job ends with an error
    const std::string screen = doorkit::TakeOutput();
    EXPECT_NE(screen.find(std::string("ERROR CREATING .\\") + blocked + "\n\r"), std::string::npos) << screen;
    EXPECT_NE(Log().find(std::string("ERROR Creating: .\\") + blocked), std::string::npos) << Log();
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // The folder must survive and stay empty: the failed bulletin may neither replace it nor leave
    // anything inside.
    EXPECT_TRUE(std::filesystem::is_empty(blocked));
    for (const char* name : {"TOP15PLY.ASC", "TOP15PLY.ANS", "TOP15BBS.ASC", "TOP15BBS.ANS"}) {
      if (std::string(name) == blocked) continue;
      EXPECT_NE(ReadFile(name).find("Top 15"), std::string::npos) << name;
    }
    EXPECT_NE(ReadFile("TOP15PLY.ASC").find("Alice"), std::string::npos);
    EXPECT_NE(screen.find("All finished creating score files"), std::string::npos);
    // Frees the name again, so that the next round can write this bulletin while the other one is
    // blocked.
    std::filesystem::remove(blocked);
  }
}

}  // namespace
