// The daily run on a fixed date (4 July 2026): the marker's verdict,
// the day counter's advance, the tournament's end by its length, the reset
// and what it leaves alone, and nodes that find a new day at the same
// moment.
#include "shell/daily_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/records.h"
#include "../tournament/game_folder_fixture.h"
#include "game/game_files.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "platform/platform.h"
#include "tournament/days.h"

namespace {

const std::string kToday = "07/04/26";

int64_t FourthOfJuly() { return LocalNoon(2026, 7, 4); }

class MaintenanceTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    platform::SetWallClockForTests(FourthOfJuly);
    saved_links_ = league_config.links;
    saved_number_ = this_bbs_number;
    league_config.links.clear();
    this_bbs_number = 0;
    game_settings.tournament_length = 0;
    std::filesystem::create_directory("OUT");
  }
  void TearDown() override {
    platform::SetWallClockForTests(nullptr);
    league_config.links = saved_links_;
    this_bbs_number = saved_number_;
    GameFolderTest::TearDown();
  }

  static void League(int members) {
    for (int16_t number = 1; number <= members; ++number) {
      LinkEntry link;
      link.bbs_number = number;
      link.name = "Board " + std::to_string(number);
      league_config.links.push_back(link);
    }
    this_bbs_number = members > 0 ? 1 : 0;
  }

 private:
  std::vector<LinkEntry> saved_links_;
  int16_t saved_number_ = 0;
};

TEST_F(MaintenanceTest, MarkerDateIsMonthDayAndTwoDigitYear) { EXPECT_EQ(MarkerDate(), kToday); }

TEST_F(MaintenanceTest, IsNewDayComparesTheMarkersFirstWordWithToday) {
  struct Case {
    const char* what;
    bool marker;  // the file is there
    const char* content;
    bool new_day;
  };
  const Case cases[] = {
      {"today", true, "07/04/26\n", false},
      {"today, DOS line end", true, "07/04/26\r\n", false},
      {"today, blanks before and words after", true, "  07/04/26 done\n", false},
      {"yesterday", true, "07/03/26\n", true},
      {"a year ago", true, "07/04/25\n", true},
      {"a later date: the clock went back", true, "12/31/26\n", true},
      {"the year in four digits", true, "07/04/2026\n", true},
      {"empty", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("ZEP_BJ_D.DAT", c.content);
    doorkit::TakeOutput();
    EXPECT_EQ(IsNewDay(), c.new_day);
    EXPECT_EQ(doorkit::TakeOutput(), "");
    EXPECT_EQ(ReadFile("ZEP_BJ_D.DAT"), c.content);  // only looked at
  }
}

TEST_F(MaintenanceTest, IsNewDayWithoutMarkerSaysSoAndMakesIt) {
  doorkit::TakeOutput();
  EXPECT_TRUE(IsNewDay());
  EXPECT_EQ(doorkit::TakeOutput(), "ERROR .\\ZEP_BJ_D.DAT does not exist\n\r");
  EXPECT_NE(Log().find("ERROR: ZEP_BJ_D.DAT does not exist file"), std::string::npos) << Log();
  EXPECT_EQ(ReadFile("ZEP_BJ_D.DAT"), kToday + "\n");
  EXPECT_FALSE(IsNewDay());
}

TEST_F(MaintenanceTest, MaintenanceAdvancesTheDayByOneAndSetsTheMarker) {
  struct Case {
    const char* what;
    bool file;
    std::string content;
    int16_t day;  // after the run
    std::string file_after;
  };
  const Case cases[] = {
      {"no CURRENT.DAY", false, "", 1, Day(1)},
      {"empty", true, "", 1, Day(1)},
      {"one byte", true, std::string(1, '\x09'), 1, Day(1)},
      {"day 5", true, Day(5), 6, Day(6)},
      {"day 299, more bytes after", true, Day(299) + "xyz", 300, Day(300) + "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("CURRENT.DAY");
    if (c.file) WriteFile("CURRENT.DAY", c.content);
    WriteFile("ZEP_BJ_D.DAT", "01/01/26\n");
    doorkit::TakeOutput();
    RunMaintenance();
    EXPECT_EQ(current_day, c.day);
    EXPECT_EQ(ReadFile("CURRENT.DAY"), c.file_after);
    // The league's inbound run comes first; without a league nothing follows the day.
    const std::string out = doorkit::TakeOutput();
    EXPECT_LT(out.find("Processing Incoming"), out.find("Advancing"));
    EXPECT_EQ(out.substr(std::min(out.size(), out.find("Advancing"))),
              "Advancing current day to " + std::to_string(c.day) + ".\n\r");
    EXPECT_EQ(ReadFile("ZEP_BJ_D.DAT"), kToday + "\n");
  }
}

// The largest day stays: one further would wrap to -32768, below every
// player's stamp. Literal bytes of CURRENT.DAY (little-endian).
TEST_F(MaintenanceTest, TheDayStopsAtItsLargestValue) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    int16_t day;
    bool stays;  // shown and logged
  };
  const Case cases[] = {
      {"32766 becomes the largest", std::string("\xfe\x7f", 2), std::string("\xff\x7f", 2), 32767, false},
      {"32767 stays", std::string("\xff\x7f", 2), std::string("\xff\x7f", 2), 32767, true},
      {"32767 stays, bytes after kept", std::string("\xff\x7fzz", 4), std::string("\xff\x7fzz", 4), 32767, true},
      {"-1 becomes 0", std::string("\xff\xff", 2), std::string("\0\0", 2), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("CURRENT.DAY", c.before);
    const size_t log_start = Log().size();
    doorkit::TakeOutput();
    platform::RemoveFile("ZEP_BJ.ADV");
    AdvanceDay(kToday);
    EXPECT_EQ(ReadFile("CURRENT.DAY"), c.after);
    EXPECT_EQ(current_day, c.day);
    const std::string screen = doorkit::TakeOutput();
    EXPECT_EQ(screen, c.stays ? "The current day stays at 32767, the largest it can hold.\n\r"
                              : "Advancing current day to " + std::to_string(c.day) + ".\n\r");
    EXPECT_EQ(Log().substr(log_start).find(".\\CURRENT.DAY is at its largest day, 32767; the day is not advanced") !=
                  std::string::npos,
              c.stays)
        << Log().substr(log_start);
  }
}

// A maintenance killed after its day's advance and run again (its marker
// not written) does not advance the day a second time; one killed after the
// record of the advance but before the counter's write does advance it;
// another date, or MAINTAIN FORCE, advances again.
TEST_F(MaintenanceTest, TheDayAdvancesOnceForADateWhereverARunWasKilled) {
  struct Case {
    const char* what;
    std::string record;  // ZEP_BJ.ADV before the run; "" for none
    bool again;
    int16_t day;  // after the run, from 3
  };
  const Case cases[] = {
      {"no record", "", false, 4},
      {"advanced to 3 today by a run that did not end", kToday + " 2 3\n", false, 3},
      {"recorded, the counter not written yet", kToday + " 3 4\n", false, 4},
      {"advanced to 3 on another date", "01/01/20 2 3\n", false, 4},
      {"advanced to 3 today, forced again", kToday + " 2 3\n", true, 4},
      {"a damaged record", "garbage", false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("CURRENT.DAY", std::string("\x03\x00", 2));
    platform::RemoveFile("ZEP_BJ.ADV");
    if (!c.record.empty()) WriteFile("ZEP_BJ.ADV", c.record);
    AdvanceDay(kToday, c.again);
    EXPECT_EQ(current_day, c.day);
    EXPECT_EQ(ReadFile("CURRENT.DAY"), std::string(1, static_cast<char>(c.day)) + std::string(1, '\0'));
    if (c.day == 4) {
      EXPECT_EQ(ReadFile("ZEP_BJ.ADV"), kToday + " 3 4\n");
    }
  }
  // Twice in a row for one date, as a rerun after a kill: once.
  AdvanceDay(kToday);
  EXPECT_EQ(current_day, 4);
}

// MAINTAIN's decision, under the lock with the marker: on a day whose
// maintenance has run it says so and does nothing more, unless forced; a
// marker of another day, or none, lets it run (the missing marker without
// the callers' error line).
TEST_F(MaintenanceTest, MaintainRunsOnceADayUnlessForced) {
  struct Case {
    const char* what;
    const char* marker;  // nullptr: no marker
    MaintainAsk ask;
    bool runs;
    const char* logged;  // "" for nothing beyond the run
  };
  const Case cases[] = {
      {"yesterday's marker", "07/03/26\n", MaintainAsk::kWhenDue, true, ""},
      {"no marker", nullptr, MaintainAsk::kWhenDue, true, ""},
      {"today's marker", "07/04/26\n", MaintainAsk::kWhenDue, false, "Maintenance has already run today; nothing done"},
      {"today's marker, forced", "07/04/26\n", MaintainAsk::kForced, true,
       "Maintenance forced: it had already run today"},
      {"yesterday's marker, forced", "07/03/26\n", MaintainAsk::kForced, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("ZEP_BJ_D.DAT");
    if (c.marker) WriteFile("ZEP_BJ_D.DAT", c.marker);
    WriteFile("CURRENT.DAY", Day(9));
    const size_t log_start = Log().size();
    doorkit::TakeOutput();
    EXPECT_TRUE(RunMaintainJob(c.ask));
    const std::string screen = doorkit::TakeOutput();
    EXPECT_EQ(ReadFile("CURRENT.DAY"), Day(c.runs ? 10 : 9));
    EXPECT_EQ(ReadFile("ZEP_BJ_D.DAT"), kToday + "\n");
    if (c.runs) {
      EXPECT_NE(screen.find("Advancing current day to 10."), std::string::npos) << screen;
      EXPECT_EQ(screen.find("ERROR"), std::string::npos) << screen;
    } else {
      EXPECT_EQ(screen, "Maintenance has already run today; MAINTAIN FORCE runs it again.\n\r");
    }
    if (*c.logged) {
      EXPECT_NE(Log().substr(log_start).find(c.logged), std::string::npos) << Log().substr(log_start);
    } else {
      EXPECT_EQ(Log().substr(log_start).find("Maintenance"), std::string::npos) << Log().substr(log_start);
    }
  }
}

// The tournament ends with the maintenance that takes the day past its
// length; a length of 0 never ends it.
TEST_F(MaintenanceTest, TheTournamentEndsWhenTheDayPassesItsLength) {
  struct Case {
    const char* what;
    int16_t length;
    int16_t first_day;  // in CURRENT.DAY before the runs; -1: no file
    int runs;
    int reset_on_run;  // 0: never
  };
  const Case cases[] = {
      {"length 0", 0, 400, 3, 0},
      {"length 30: day 30 is still played", 30, 29, 1, 0},
      {"length 30: the run that makes day 31", 30, 30, 1, 1},
      {"length 2 from a new game folder: the third run", 2, -1, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_settings.tournament_length = c.length;
    std::filesystem::remove("CURRENT.DAY");
    if (c.first_day >= 0) WriteFile("CURRENT.DAY", Day(c.first_day));
    int16_t expected = c.first_day < 0 ? 0 : c.first_day;
    for (int run = 1; run <= c.runs; ++run) {
      WritePlayers({Player("Alice", 700)});
      // Each run on a day of its own: the test's clock stays on one date.
      platform::RemoveFile("ZEP_BJ.ADV");
      RunMaintenance();
      expected = run == c.reset_on_run ? 0 : static_cast<int16_t>(expected + 1);
      EXPECT_EQ(current_day, expected) << "run " << run;
      EXPECT_EQ(ReadFile("CURRENT.DAY"), Day(expected)) << "run " << run;
      EXPECT_EQ(platform::FileExists("PLAYER.DAT"), run != c.reset_on_run) << "run " << run;
    }
  }
}

// The wiped tournament: players, every mailbox (also of deleted players and
// across the gaps they leave), the league's outbound message files; the
// last bulletins written; everything else as it was.
TEST_F(MaintenanceTest, TheResetWipesTheTournamentAndNothingElse) {
  League(5);
  game_settings.tournament_length = 4;
  current_day = 5;
  std::vector<PlayerRecord> players = {Player("Alice", 900, 1), Player("deleted"), Player("Bob", 300, 2),
                                       Player("DELETED"),       Player("Deleted"), Player("Carol", 500, 1)};
  WritePlayers(players);
  WriteFile("CURRENT.DAY", Day(5));
  const std::vector<std::string> gone = {"0.MSG",          "1.MSG",          "2.MSG",          "4.MSG",
                                         "5.MSG",          "PLAYER.DAT",     "OUT/ZEP_BJ_M.1", "OUT/ZEP_BJ_M.2",
                                         "OUT/ZEP_BJ_M.3", "OUT/ZEP_BJ_M.4", "OUT/ZEP_BJ_M.5"};
  const std::vector<std::string> kept = {"6.MSG",        "0.TMP",          "NOTES.MSG",        "ZEP_BJ_D.DAT",
                                         "TOP15PLY.ASC", "OUT/ZEP_BJ_M.6", "OUT/ZEP_BJ_P.DAT", "IN/ZEP_BJ_M.1",
                                         "INTERBBS.CFG"};
  std::filesystem::create_directory("IN");
  for (const std::string& name : gone)
    if (name != "PLAYER.DAT") WriteFile(name, "x");
  for (const std::string& name : kept) WriteFile(name, "kept");

  doorkit::TakeOutput();
  CheckTournamentEnd(TournamentEnd::kByLength);

  for (const std::string& name : gone) EXPECT_FALSE(platform::FileExists(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(name), "kept") << name;
  for (const char* name : {"LST15PLY.ASC", "LST15PLY.ANS", "LST15BBS.ASC", "LST15BBS.ANS"})
    EXPECT_TRUE(platform::FileExists(name)) << name;
  EXPECT_NE(ReadFile("LST15PLY.ASC").find("Carol"), std::string::npos);
  EXPECT_EQ(ReadFile("CURRENT.DAY"), Day(0));
  EXPECT_EQ(current_day, 0);
  EXPECT_TRUE(player_list.empty());
  EXPECT_NE(Log().find("Tournament end, game automatically reset."), std::string::npos) << Log();

  // One dot per remaining player, one per league member.
  const std::string screen = doorkit::TakeOutput();
  const std::string wipe =
      "Removing player message files.....\n\r"
      "\n\rRemoving Outbound Inter-BBS Message Files.......\n\r"
      "Removing player data file...\n\r"
      "Resetting the current day file...\n\r"
      "FINISHED resetting.\n\r";
  EXPECT_EQ(screen.rfind("The Tablewin v2.30 game has ended, the game will be reset.\n\r\n\r"
                         "Creating Top 15 Bulletins for the Tournament.\n\r\n\r",
                         0),
            0u)
      << screen;
  ASSERT_GE(screen.size(), wipe.size());
  EXPECT_EQ(screen.substr(screen.size() - wipe.size()), wipe) << screen;
}

// Several nodes whose first callers of a new day arrive together: one of
// them runs maintenance, the others wait for it and go on. Also when the
// marker is missing, which the first to look reports and makes.
TEST_F(MaintenanceTest, NodesArrivingTogetherRunOneMaintenance) {
  constexpr int kNodes = 6;
  for (const bool marker : {true, false}) {
    SCOPED_TRACE(marker ? "yesterday's marker" : "no marker");
    std::filesystem::remove("ZEP_BJ_D.DAT");
    if (marker) WriteFile("ZEP_BJ_D.DAT", "07/03/26\n");
    WriteFile("CURRENT.DAY", Day(7));

    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> nodes;
    for (int node = 0; node < kNodes; ++node) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(go[1]);
        char ignored;
        (void)!read(go[0], &ignored, 1);  // all start when the pipe closes
        _exit(RunDailyMaintenanceIfDue(false) ? 1 : 0);
      }
      ASSERT_GT(pid, 0);
      nodes.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    int ran = 0;
    for (pid_t pid : nodes) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      ran += WEXITSTATUS(status);
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ReadFile("CURRENT.DAY"), Day(8));
    EXPECT_EQ(ReadFile("ZEP_BJ_D.DAT"), kToday + "\n");
  }
}

// Another node's maintenance: it holds the lock for hold_ms and, when it
// finishes, advances the day and sets the marker just before it lets go;
// otherwise it ends without either (as a node that died).
pid_t OtherNodesMaintenance(int hold_ms, bool finishes, const std::string& day_after) {
  int locked[2];
  if (pipe(locked) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(locked[0]);
    const int fd = platform::OpenShared(MaintenanceLockFileName(), true);
    const char took = platform::LockWholeFile(fd) ? '1' : '0';
    (void)!write(locked[1], &took, 1);
    usleep(hold_ms * 1000);
    if (finishes) {
      ScratchGameFolder::WriteFile("CURRENT.DAY", day_after);
      ScratchGameFolder::WriteFile("ZEP_BJ_D.DAT", kToday + "\n");
    }
    _exit(0);  // the system lets go of the lock
  }
  close(locked[1]);
  char took = '0';
  const bool holding = pid > 0 && read(locked[0], &took, 1) == 1 && took == '1';
  close(locked[0]);
  return holding ? pid : -1;
}

// A node that finds maintenance running waits for it, and then does not run
// it again; a holder that ends without finishing leaves the lock free, and
// the waiting node runs it.
TEST_F(MaintenanceTest, ANodeWaitsForARunningMaintenance) {
  constexpr int kHoldMs = 400;
  for (const bool finishes : {true, false}) {
    SCOPED_TRACE(finishes ? "the other node finishes the run" : "the other node ends without finishing");
    WriteFile("ZEP_BJ_D.DAT", "07/03/26\n");
    WriteFile("CURRENT.DAY", Day(3));
    doorkit::TakeOutput();
    const pid_t other = OtherNodesMaintenance(kHoldMs, finishes, Day(4));
    ASSERT_GT(other, 0);
    const auto start = std::chrono::steady_clock::now();
    const bool ran = RunDailyMaintenanceIfDue(true);
    const auto waited = std::chrono::steady_clock::now() - start;
    waitpid(other, nullptr, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(kHoldMs / 2));
    EXPECT_EQ(ran, !finishes);
    EXPECT_EQ(ReadFile("CURRENT.DAY"), Day(4));
    EXPECT_EQ(ReadFile("ZEP_BJ_D.DAT"), kToday + "\n");
    const std::string screen = doorkit::TakeOutput();
    EXPECT_EQ(screen.find("Please wait, doing daily maintenance...\n\r") != std::string::npos, !finishes) << screen;
  }
}

}  // namespace
