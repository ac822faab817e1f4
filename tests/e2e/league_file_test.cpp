// A league file that cannot be read as a league, on member BBS 3 of a wagon
// wheel whose hub is the coordinator: whatever the damage, a local player
// signs on as himself and nobody is turned away as a duplicate, the screen
// and the log name INTERBBS.CFG and why, and the league's jobs do nothing
// and end with a non-zero exit code. A damaged copy that the coordinator
// ships never takes the place of the member's good one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../common/records.h"
#include "harness.h"
#include "platform/platform.h"
#include "tournament/players.h"

namespace {

namespace fs = std::filesystem;
using e2e::PtyProcess;
using e2e::TempFolder;

constexpr int kWaitMs = 15000;

// The league as BBS 3 holds it: the coordinator 1:100/1 is the hub.
std::string GoodLeagueFile() {
  return "; the league of the tests\n"
         "Use_Wagon_Wheel TRUE\n"
         "Check_For_Dupes TRUE\n"
         "LinkWith 1:100/1\nLinkName First Board\nLinkLocation Loopback\nLinkNumber 1\n"
         "LinkWith 1:100/2\nLinkName Second Board\nLinkLocation Loopback\nLinkNumber 2\n"
         "LinkWith 1:100/3\nLinkName Third Board\nLinkLocation Loopback\nLinkNumber 3\n";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Bytes as a disk or a transfer gone wrong leaves them: the raw output of a
// generator whose sequence the language fixes, so every run sees the same.
std::string RandomBytes(size_t count) {
  std::mt19937 generator(19);
  std::string bytes;
  while (bytes.size() < count) bytes += static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Jane is BBS 3's own player; Bob plays on the coordinator.
std::string Players() {
  PlayerRecord jane;
  jane.SetHandle("Janie");
  jane.SetRealName("Jane Doe");
  jane.home_bbs = 3;
  jane.wealth = 5000;
  jane.account = 0;
  PlayerRecord bob;
  bob.SetHandle("Bobby");
  bob.SetRealName("Bob Smith");
  bob.home_bbs = 1;
  bob.wealth = 7000;
  bob.account = 1;
  return PlayerRecordBytes(jane) + PlayerRecordBytes(bob);
}

// Member BBS 3's game folder, its inbound and netmail folders inside it.
struct Member {
  TempFolder folder;

  void Make() {
    ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 4, "Third Board"));
    std::string settings = folder.Read("ZEP_BJ.CFG");
    settings = Replaced(settings, "League 000\n", "League 001\n");
    settings = Replaced(settings, "ThisBBSAddress 1:1/0\n", "ThisBBSAddress 1:100/3\n");
    settings = Replaced(settings, "NetMailDir C:\\FD\\NETMAIL\\\n", "NetMailDir " + folder.Path("NETMAIL") + "/\n");
    settings = Replaced(settings, "InboundDir C:\\FD\\inbound\\\n", "InboundDir " + folder.Path("INBOUND") + "/\n");
    ASSERT_TRUE(folder.Write("ZEP_BJ.CFG", settings));
    fs::create_directories(folder.Path("NETMAIL"));
    fs::create_directories(folder.Path("INBOUND"));
    ASSERT_TRUE(folder.Write("PLAYER.DAT", Players()));
    ASSERT_TRUE(folder.Write("CURRENT.DAY", Day(4)));
    // Today's maintenance is done: a caller goes straight to sign-on.
    ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", Today() + "\n"));
  }

  std::unique_ptr<PtyProcess> Caller(const std::string& real_name) const {
    folder.Write("door32.sys",
                 "0\r\n0\r\n38400\r\nLoopback BBS 1.0\r\n7\r\n" + real_name + "\r\n\r\n100\r\n60\r\n0\r\n1\r\n");
    return std::make_unique<PtyProcess>(
        std::vector<std::string>{TABLEWIN_BINARY, "-N", "1", "-D", folder.Path("door32.sys")}, folder.path());
  }

  e2e::RunResult Job(const std::string& keyword) const {
    return e2e::RunWithoutTerminal({TABLEWIN_BINARY, keyword}, folder.path(), kWaitMs);
  }
};

// The damaged files, and the reason each is refused for (empty: none, the
// file reads as a league).
struct Damage {
  const char* what;
  std::string league_file;
  const char* reason = "";
};

std::vector<Damage> Damages() {
  const std::string good = GoodLeagueFile();
  return {
      {"empty", "", "it has no LinkWith line"},
      {"only comments", "; nothing here yet\n\n", "it has no LinkWith line"},
      {"random bytes", RandomBytes(4096), "it holds NUL bytes"},
      {"NULs in front", std::string(512, '\0') + good, "it holds NUL bytes"},
      {"50 KB LinkWith line of the hub",
       Replaced(good, "LinkWith 1:100/1\n", "LinkWith 1:100/1" + std::string(50000, 'x') + "\n"),
       "the LinkWith line \"1:100/1xxxxxxxxxxxxxxxxxxxxxxx...\" holds no address of at most 23 characters"},
      {"50 KB LinkWith line of its own",
       Replaced(good, "LinkWith 1:100/3\n", "LinkWith " + std::string(50000, '3') + "\n"),
       "the LinkWith line \"333333333333333333333333333333...\" holds no address of at most 23 characters"},
      {"its own address changed", Replaced(good, "LinkWith 1:100/3\n", "LinkWith 1:100/30\n"),
       "no LinkWith line names this BBS's address 1:100/3 (ThisBBSAddress in ZEP_BJ.CFG)"},
      {"its own LinkNumber gone", Replaced(good, "LinkNumber 3\n", ""),
       "no LinkNumber line follows this BBS's LinkWith line 1:100/3"},
  };
}

void Install(const Member& bbs, const Damage& damage) {
  ASSERT_TRUE(bbs.folder.Write("INTERBBS.CFG", damage.league_file));
}

// Every way a league file can be damaged, and none: Jane signs on as
// herself, and Bob, who plays on the coordinator, is turned away only when
// the league file says who plays where.
TEST(LeagueFile, ADamagedLeagueFileTurnsNoCallerAway) {
  std::vector<Damage> damages = Damages();
  damages.insert(damages.begin(), Damage{"intact", GoodLeagueFile()});
  damages.push_back(Damage{"missing", ""});  // a local game
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    Member bbs;
    ASSERT_NO_FATAL_FAILURE(bbs.Make());
    if (std::string(damage.what) != "missing") {
      ASSERT_NO_FATAL_FAILURE(Install(bbs, damage));
    }
    const bool damaged = *damage.reason != '\0';

    {
      auto jane = bbs.Caller("Jane Doe");
      ASSERT_EQ(jane->WaitForAny({"Which:", "Duplicate player name", "Would you like to join"}, 0, kWaitMs), 0)
          << jane->Screen();
      const std::string told = "INTERBBS.CFG cannot be read as a league: " + std::string(damage.reason);
      EXPECT_EQ(jane->Text().find(told) != std::string::npos, damaged) << jane->Text();
      jane->Type("q");
      ASSERT_TRUE(jane->WaitForText("Thanks for playing!", kWaitMs)) << jane->Screen();
      int code = -1;
      ASSERT_TRUE(jane->WaitExit(kWaitMs, &code));
      EXPECT_EQ(code, 0);
      const std::string log = bbs.folder.Read("ZEP1.LOG");
      EXPECT_EQ(log.find(told) != std::string::npos, damaged) << log;
      EXPECT_EQ(log.find("rejected from playing here"), std::string::npos) << log;
    }
    // Jane played her own record: still two players, hers of BBS 3.
    const std::string players = bbs.folder.Read("PLAYER.DAT");
    ASSERT_EQ(players.size(), 2 * kPlayerRecordSize);
    EXPECT_EQ(RecordIn(players, 0).RealName(), "Jane Doe");
    EXPECT_EQ(RecordIn(players, 0).home_bbs, 3);

    auto bob = bbs.Caller("Bob Smith");
    const int seen = bob->WaitForAny({"Duplicate player name", "Which:", "Would you like to join"}, 0, kWaitMs);
    if (std::string(damage.what) == "intact") {
      EXPECT_EQ(seen, 0) << bob->Screen();
      EXPECT_TRUE(bob->WaitForText("First Board", kWaitMs)) << bob->Screen();
      EXPECT_NE(bbs.folder.Read("ZEP1.LOG").find("Bob Smith was found playing on BBS First Board"), std::string::npos);
    } else {
      EXPECT_GT(seen, 0) << bob->Screen();
    }
  }
}

// The league's jobs on a damaged league file: each says so and ends with a
// non-zero exit code, and none merges, sends or resets anything; an
// archive in the inbound folder waits there for the file to be mended.
// MAINTAIN advances the tournament's own day and leaves the exchange out.
TEST(LeagueFile, TheLeagueJobsRefuseADamagedLeagueFile) {
  const std::string waiting = "BJ031234.001";
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    Member bbs;
    ASSERT_NO_FATAL_FAILURE(bbs.Make());
    ASSERT_NO_FATAL_FAILURE(Install(bbs, damage));
    ASSERT_TRUE(bbs.folder.Write("INBOUND/" + waiting, "an archive from the hub"));
    ASSERT_TRUE(bbs.folder.Write("OUT/ZEP_BJ_M.2", "a message waiting for BBS 2"));

    for (const char* job : {"INBOUND", "OUTBOUND", "ROUTE", "SENDALL", "RESET"}) {
      SCOPED_TRACE(job);
      const e2e::RunResult run = bbs.Job(job);
      EXPECT_EQ(run.exit_code, 1) << run.output;
      EXPECT_NE(run.output.find(std::string(job) + " does not run while INTERBBS.CFG cannot be read as a league."),
                std::string::npos)
          << run.output;
      EXPECT_NE(run.output.find(damage.reason), std::string::npos) << run.output;
    }
    const std::string log = bbs.folder.Read("ZEP0.LOG");
    EXPECT_NE(log.find("INBOUND not run: INTERBBS.CFG cannot be read as a league"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("INTERBBS.CFG cannot be read as a league: ") + damage.reason), std::string::npos)
        << log;

    ASSERT_TRUE(bbs.folder.Write("ZEP_BJ_D.DAT", "01/01/20\n"));
    const e2e::RunResult maintain = bbs.Job("MAINTAIN");
    EXPECT_NE(maintain.exit_code, 0) << maintain.output;
    EXPECT_NE(maintain.output.find("Maintenance leaves out the league's exchange"), std::string::npos)
        << maintain.output;
    EXPECT_EQ(bbs.folder.Read("CURRENT.DAY"), Day(5)) << maintain.output;

    // Nothing merged, refused, sent or reset.
    EXPECT_EQ(bbs.folder.Read("INBOUND/" + waiting), "an archive from the hub");
    EXPECT_FALSE(bbs.folder.Exists("REFUSED"));
    EXPECT_EQ(bbs.folder.Read("OUT/ZEP_BJ_M.2"), "a message waiting for BBS 2");
    EXPECT_TRUE(fs::is_empty(bbs.folder.Path("NETMAIL")));
    EXPECT_EQ(bbs.folder.Read("PLAYER.DAT"), Players());
  }
}

// The same jobs on the intact file, as a check of the fixture: they run,
// and the waiting archive (no ZIP at all) is set aside as damaged, which
// INBOUND reports with its failure's 255; the others succeed.
TEST(LeagueFile, TheLeagueJobsRunOnTheIntactFile) {
  Member bbs;
  ASSERT_NO_FATAL_FAILURE(bbs.Make());
  ASSERT_TRUE(bbs.folder.Write("INTERBBS.CFG", GoodLeagueFile()));
  ASSERT_TRUE(bbs.folder.Write("INBOUND/BJ031234.001", "an archive from the hub"));
  for (const char* job : {"INBOUND", "OUTBOUND", "ROUTE"}) {
    SCOPED_TRACE(job);
    const e2e::RunResult run = bbs.Job(job);
    EXPECT_EQ(run.exit_code, std::string(job) == "INBOUND" ? 255 : 0) << run.output;
    EXPECT_EQ(run.output.find("INTERBBS.CFG"), std::string::npos) << run.output;
  }
  EXPECT_TRUE(bbs.folder.Exists("REFUSED/BJ031234.001"));
  ASSERT_TRUE(bbs.folder.Write("ZEP_BJ_D.DAT", "01/01/20\n"));
  const e2e::RunResult maintain = bbs.Job("MAINTAIN");
  EXPECT_EQ(maintain.exit_code, 0) << maintain.output;
  EXPECT_FALSE(fs::is_empty(bbs.folder.Path("NETMAIL"))) << "the day's players were not sent to the hub";
}

// The coordinator's archive brings a new INTERBBS.CFG: BBS 3 takes a good
// one, and keeps its own when the new one cannot be read as a league for
// it. Either way the rest of the archive is processed as always.
TEST(LeagueFile, AMemberKeepsItsGoodCopyWhenTheCoordinatorsIsDamaged) {
  const std::string renamed = Replaced(GoodLeagueFile(), "LinkName Second Board\n", "LinkName Second Board Renamed\n");
  struct Shipped {
    const char* what;
    std::string league_file;
    bool taken;
  };
  std::vector<Shipped> cases = {{"good", renamed, true}};
  for (const Damage& damage : Damages()) cases.push_back({damage.what, damage.league_file, false});

  for (const Shipped& shipped : cases) {
    SCOPED_TRACE(shipped.what);
    Member bbs;
    ASSERT_NO_FATAL_FAILURE(bbs.Make());
    ASSERT_TRUE(bbs.folder.Write("INTERBBS.CFG", GoodLeagueFile()));
    // The coordinator's archive as its outbound run makes it: FROMBBS.DAT
    // names BBS 1, and the league file beside it.
    TempFolder coordinator;
    ASSERT_TRUE(coordinator.Write("FROMBBS.DAT", "1:100/1\n"));
    ASSERT_TRUE(coordinator.Write("INTERBBS.CFG", shipped.league_file));
    ASSERT_EQ(platform::RunProgram({"zip", "-q", "-j", coordinator.Path("BJ035678.001"),
                                    coordinator.Path("FROMBBS.DAT"), coordinator.Path("INTERBBS.CFG")},
                                   true),
              0);
    fs::copy_file(coordinator.Path("BJ035678.001"), bbs.folder.Path("INBOUND/BJ035678.001"));

    const e2e::RunResult run = bbs.Job("INBOUND");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(bbs.folder.Read("INTERBBS.CFG"), shipped.taken ? renamed : GoodLeagueFile());
    EXPECT_FALSE(bbs.folder.Exists("IN/INTERBBS.CFG"));
    EXPECT_TRUE(fs::is_empty(bbs.folder.Path("INBOUND"))) << run.output;
    const std::string told = "The coordinator's new INTERBBS.CFG cannot be read as a league";
    EXPECT_EQ(run.output.find(told) != std::string::npos, !shipped.taken) << run.output;
    EXPECT_EQ(bbs.folder.Read("ZEP0.LOG").find(told) != std::string::npos, !shipped.taken);

    // The next run reads the league it kept, or the one it took.
    const e2e::RunResult next = bbs.Job("OUTBOUND");
    EXPECT_EQ(next.exit_code, 0) << next.output;
  }
}

}  // namespace
