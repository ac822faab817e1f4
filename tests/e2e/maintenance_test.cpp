// Daily maintenance through the real program: MAINTAIN in a new game
// folder, sysop jobs that find a new day at the same moment, the tournament
// that ends with its length, and the last bulletins as a terminal shows
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../common/records.h"
#include "harness.h"
#include "tournament/players.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr int kWaitMs = 15000;

std::string Players(const std::vector<std::pair<const char*, uint32_t>>& players) {
  std::string bytes;
  for (size_t i = 0; i < players.size(); ++i) {
    PlayerRecord record;
    record.SetHandle(players[i].first);
    record.SetRealName(std::string(players[i].first) + " Caller");
    record.wealth = players[i].second;
    record.account = static_cast<int16_t>(i);
    bytes += PlayerRecordBytes(record);
  }
  return bytes;
}

// A game folder whose settings give the tournament a length.
void MakeFolder(const TempFolder& folder, int length) {
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 4, 10, "Test BBS"));
  std::string settings = folder.Read("ZEP_BJ.CFG");
  const size_t at = settings.find("Length 0\n");
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, 9, "Length " + std::to_string(length) + "\n");
  ASSERT_TRUE(folder.Write("ZEP_BJ.CFG", settings));
}

TEST(Maintenance, MaintainInANewFolderStartsDayOne) {
  TempFolder folder;
  MakeFolder(folder, 0);
  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Advancing current day to 1."), std::string::npos) << run.output;
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(1));
  EXPECT_EQ(folder.Read("ZEP_BJ_D.DAT"), Today() + "\n");
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Running Maintenance"), std::string::npos);

  // MAINTAIN runs whatever the marker says.
  run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(2));
}

// Four jobs that check for a new day first, started together on the day a
// tournament of 20,000 players ends: one of them runs maintenance (and the
// reset, which takes long enough for the others to arrive meanwhile); the
// others wait for it, and every job does its own work.
TEST(Maintenance, JobsStartedTogetherOnANewDayAdvanceItOnce) {
  TempFolder folder;
  MakeFolder(folder, 4);
  ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", "01/01/20\n"));
  ASSERT_TRUE(folder.Write("CURRENT.DAY", Day(4)));
  std::vector<std::pair<const char*, uint32_t>> many(20000, {"Player", 100});
  many[123] = {"Alice", 900};
  ASSERT_TRUE(folder.Write("PLAYER.DAT", Players(many)));

  std::vector<std::unique_ptr<PtyProcess>> jobs;
  for (int node = 1; node <= 4; ++node)
    jobs.push_back(std::make_unique<PtyProcess>(
        std::vector<std::string>{TABLEWIN_BINARY, "-N", std::to_string(node), "BULLETINS"}, folder.path()));
  // Read every job's output while waiting, so that none blocks on a full
  // terminal (the one that runs the reset prints a dot per player).
  std::vector<int> codes(jobs.size(), -1);
  std::vector<bool> ended(jobs.size(), false);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::count(ended.begin(), ended.end(), false) > 0 && std::chrono::steady_clock::now() < give_up) {
    for (size_t i = 0; i < jobs.size(); ++i)
      if (!ended[i]) ended[i] = jobs[i]->WaitExit(20, &codes[i]);
  }
  int advanced = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const auto& job = jobs[i];
    ASSERT_TRUE(ended[i]) << job->Screen();
    EXPECT_EQ(codes[i], 0) << job->Screen();
    EXPECT_NE(job->Text().find("All finished creating score files"), std::string::npos) << job->Text();
    if (job->Text().find("Advancing current day to") != std::string::npos) ++advanced;
  }
  EXPECT_EQ(advanced, 1);
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(0));
  EXPECT_EQ(folder.Read("ZEP_BJ_D.DAT"), Today() + "\n");
  EXPECT_NE(folder.Read("LST15PLY.ASC").find("    1   Alice "), std::string::npos);
  EXPECT_TRUE(folder.Exists("TOP15PLY.ASC"));
}

// A caller who is the first of a new day is told, before sign-on; the next
// caller of the day is not.
TEST(Maintenance, TheFirstCallerOfTheDayRunsItBeforeSignOn) {
  TempFolder folder;
  MakeFolder(folder, 0);
  ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", "01/01/20\n"));
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first caller" : "second caller");
    PtyProcess door({TABLEWIN_BINARY, "-L", "-N", "1"}, folder.path());
    ASSERT_TRUE(door.WaitForText("Please enter your name:", kWaitMs)) << door.Screen();
    door.Type("Jane Doe\r");
    ASSERT_TRUE(door.WaitForText("Would you like to join the Tournament", kWaitMs)) << door.Screen();
    const size_t told = door.Text().find("Please wait, doing daily maintenance...");
    EXPECT_EQ(told != std::string::npos, first) << door.Text();
    if (first) {
      const size_t advanced = door.Text().find("Advancing current day to 1.");
      EXPECT_NE(advanced, std::string::npos);
      EXPECT_LT(told, advanced);
      EXPECT_LT(advanced, door.Text().find("Would you like to join the Tournament"));
    }
    door.HangUp();
    int code = -1;
    door.WaitExit(kWaitMs, &code);
    EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(1));
  }
}

// INBOUND runs the day's maintenance first (whose own inbound run finds
// nothing here), then its inbound run, and succeeds.
TEST(Maintenance, InboundChecksTheDayFirst) {
  TempFolder folder;
  MakeFolder(folder, 0);
  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "inbound"}, folder.path(), kWaitMs);
  // A new game folder has no marker yet: said, and made.
  EXPECT_NE(run.output.find("ERROR .\\ZEP_BJ_D.DAT does not exist"), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const size_t advanced = run.output.find("Advancing current day to 1.");
  EXPECT_NE(advanced, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Processing Incoming", advanced), std::string::npos) << run.output;
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Receiving inbound information"), std::string::npos);
  EXPECT_EQ(folder.Read("ZEP_BJ_D.DAT"), Today() + "\n");
}

// ROUTE checks the day first too, then writes the routing report and
// succeeds.
TEST(Maintenance, RouteChecksTheDayFirstAndWritesTheReport) {
  TempFolder folder;
  MakeFolder(folder, 0);
  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "route"}, folder.path(), kWaitMs);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Advancing current day to 1."), std::string::npos) << run.output;
  EXPECT_FALSE(folder.Read("BBSTIMES.ASC").empty());
  EXPECT_FALSE(folder.Read("BBSTIMES.ANS").empty());
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Creating routing report"), std::string::npos);
}

// Length 2: days 1 and 2 are played; the third maintenance ends the
// tournament, writes the last bulletins and wipes the players.
TEST(Maintenance, TheThirdMaintenanceOfATwoDayTournamentResetsIt) {
  TempFolder folder;
  MakeFolder(folder, 2);
  for (int day = 1; day <= 2; ++day) {
    e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_EQ(folder.Read("CURRENT.DAY"), Day(day));
  }
  ASSERT_TRUE(folder.Write("PLAYER.DAT", Players({{"Alice", 900}, {"Deleted", 0}, {"Carol", 1500}})));
  for (const char* mailbox : {"0.MSG", "1.MSG", "2.MSG"}) ASSERT_TRUE(folder.Write(mailbox, "mail"));

  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("FINISHED resetting."), std::string::npos) << run.output;
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(0));
  for (const char* gone : {"PLAYER.DAT", "0.MSG", "1.MSG", "2.MSG"}) EXPECT_FALSE(folder.Exists(gone)) << gone;
  for (const char* name : {"LST15PLY.ASC", "LST15PLY.ANS", "LST15BBS.ASC", "LST15BBS.ANS"})
    EXPECT_TRUE(folder.Exists(name)) << name;
  EXPECT_NE(folder.Read("LST15PLY.ASC").find("    1   Carol                $      1500"), std::string::npos)
      << folder.Read("LST15PLY.ASC");
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Tournament end, game automatically reset."), std::string::npos);

  // The ANSI bulletin as a caller's terminal shows it: the banner's box on
  // rows 1 to 5, the rows below it, none wrapped. libvterm reads "\e[s" as
  // setting left and right margins, not as saving the cursor, so the
  // banner's line breaks (which leave the drawing in place on BBS
  // terminals) are taken out before it draws.
  std::string shown = folder.Read("LST15PLY.ANS");
  const std::string line_break = "\x1b[s\r\n\x1b[u";
  for (size_t at = shown.find(line_break); at != std::string::npos; at = shown.find(line_break))
    shown.erase(at, line_break.size());
  ASSERT_TRUE(folder.Write("SHOWN.ANS", shown));
  PtyProcess cat({"/bin/cat", folder.Path("SHOWN.ANS")}, folder.path());
  int code = -1;
  ASSERT_TRUE(cat.WaitExit(kWaitMs, &code));
  EXPECT_EQ(
      cat.Row(1), " \u2554" +
                      [] {
                        std::string line;
                        for (int i = 0; i < 75; ++i) line += "\u2550";
                        return line;
                      }() +
                      "\u2557")
      << cat.Screen();
  EXPECT_NE(cat.Row(3).find("T\u00b7A\u00b7B\u00b7L\u00b7E\u00b7W\u00b7I\u00b7N \u25a0 T\u00b7O\u00b7P \u25a0 1\u00b75 "
                            "\u25a0 P\u00b7L\u00b7A\u00b7Y\u00b7E\u00b7R\u00b7S"),
            std::string::npos)
      << cat.Screen();
  EXPECT_EQ(cat.Row(5).rfind(" \u255a", 0), 0u) << cat.Screen();
  EXPECT_EQ(cat.At(5, 78), "\u255d") << cat.Screen();
  EXPECT_EQ(cat.Row(7), "     *** Top 15 Players of the Last Tablewin v2.30 Game ***") << cat.Screen();
  EXPECT_EQ(cat.Row(12).rfind("    1   Carol                $      1500   Test BBS", 0), 0u) << cat.Screen();
  EXPECT_EQ(cat.Row(13).rfind("    2   Alice                $       900   Test BBS", 0), 0u) << cat.Screen();
  EXPECT_EQ(cat.Row(14), "") << cat.Screen();
}

}  // namespace
