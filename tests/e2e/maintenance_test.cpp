// Daily maintenance through the real program: MAINTAIN in a new game
// folder and on a day whose maintenance has run, sysop jobs and callers that
// find a new day at the same moment, the tournament that ends with its
// length, the last bulletins as a terminal shows them, and the jobs whose
// bulletins cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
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

// A player of account 0 who last played on `day`.
std::string PlayerBytes(const char* handle, const char* real_name, int16_t day, uint32_t wealth, int16_t account) {
  PlayerRecord record;
  record.SetHandle(handle);
  record.SetRealName(real_name);
  record.day_last_played = day;
  record.wealth = wealth;
  record.account = account;
  return PlayerRecordBytes(record);
}

PlayerRecord RecordAt(const TempFolder& folder, int account) { return RecordIn(folder.Read("PLAYER.DAT"), account); }

// A remote plain-text caller on a node, with a drop file of its own.
std::unique_ptr<PtyProcess> StartCaller(const TempFolder& folder, int node, const std::string& real_name) {
  const std::string drop = "node" + std::to_string(node) + "/door32.sys";
  folder.Write(drop, "0\r\n0\r\n38400\r\nTest BBS 1.0\r\n7\r\n" + real_name + "\r\n\r\n100\r\n60\r\n0\r\n" +
                         std::to_string(node) + "\r\n");
  return std::make_unique<PtyProcess>(
      std::vector<std::string>{TABLEWIN_BINARY, "-N", std::to_string(node), "-D", folder.Path(drop)}, folder.path());
}

// Q from the main menu, and the door's end.
void QuitFromMenu(PtyProcess& door) {
  door.Type("q");
  ASSERT_TRUE(door.WaitForText("Thanks for playing!", kWaitMs)) << door.Screen();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
}

// A visit of a returning player from sign-on to the main menu and out;
// what the door printed.
std::string Visit(const TempFolder& folder, const std::string& real_name) {
  auto door = StartCaller(folder, 1, real_name);
  EXPECT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  QuitFromMenu(*door);
  return door->Text();
}

// MAINTAIN on a day that starts now: the marker says an earlier day.
// A new day as the game sees it: the marker of another date, and no record
// of an advance made today (the test's clock stays on one date).
e2e::RunResult MaintainOnANewDay(const TempFolder& folder) {
  EXPECT_TRUE(folder.Write("ZEP_BJ_D.DAT", "01/01/20\n"));
  std::filesystem::remove(folder.Path("ZEP_BJ.ADV"));
  return e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
}

const char kAlreadyRun[] = "Maintenance has already run today; MAINTAIN FORCE runs it again.";

// A new game folder has no marker: MAINTAIN runs (without the marker's
// error line, which is the callers' and the other jobs' concern) and makes
// it; a second MAINTAIN that day finds the day's run done.
TEST(Maintenance, MaintainInANewFolderStartsDayOne) {
  TempFolder folder;
  MakeFolder(folder, 0);
  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Advancing current day to 1."), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("does not exist"), std::string::npos) << run.output;
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(1));
  EXPECT_EQ(folder.Read("ZEP_BJ_D.DAT"), Today() + "\n");
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Running Maintenance"), std::string::npos);

  run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find(kAlreadyRun), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Advancing"), std::string::npos) << run.output;
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(1));
}

// One day is one day. The first caller after midnight runs the day's
// maintenance and gets the daily money; the cron MAINTAIN a few minutes
// later finds the day's run done, says so and does nothing more; the same
// player calling again that day gets no second daily money. MAINTAIN FORCE
// runs it whatever the marker says.
TEST(Maintenance, MaintainAfterTheFirstCallerOfTheDayAdvancesNothing) {
  TempFolder folder;
  MakeFolder(folder, 0);
  ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", "01/01/20\n"));
  ASSERT_TRUE(folder.Write("CURRENT.DAY", Day(3)));
  ASSERT_TRUE(folder.Write("PLAYER.DAT", PlayerBytes("Janie", "Jane Doe", 3, 1000, 0)));

  const std::string first = Visit(folder, "Jane Doe");
  EXPECT_NE(first.find("Please wait, doing daily maintenance..."), std::string::npos) << first;
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(4));
  EXPECT_EQ(RecordAt(folder, 0).wealth, 1500u);

  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find(kAlreadyRun), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Advancing"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Processing Incoming"), std::string::npos) << run.output;
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(4));
  const std::string log = folder.Read("ZEP0.LOG");
  EXPECT_NE(log.find("Running Maintenance"), std::string::npos) << log;
  EXPECT_NE(log.find("Maintenance has already run today; nothing done"), std::string::npos) << log;

  const std::string again = Visit(folder, "Jane Doe");
  EXPECT_EQ(again.find("Please wait, doing daily maintenance..."), std::string::npos) << again;
  EXPECT_EQ(RecordAt(folder, 0).wealth, 1500u);
  EXPECT_EQ(RecordAt(folder, 0).day_last_played, 4);

  int day = 4;
  for (const char* force : {"FORCE", "force"}) {
    SCOPED_TRACE(force);
    ++day;
    run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN", force}, folder.path(), kWaitMs);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Advancing current day to " + std::to_string(day) + "."), std::string::npos)
        << run.output;
    EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(day));
  }
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Maintenance forced: it had already run today"), std::string::npos)
      << folder.Read("ZEP0.LOG");
}

// Four MAINTAIN jobs from cron and four first callers of the day, started
// together: the day moves on by one, whoever runs it; every job ends with
// 0, and every caller gets the daily money once.
TEST(Maintenance, MaintainJobsRacingFirstCallersAdvanceTheDayOnce) {
  constexpr int kEach = 4;
  TempFolder folder;
  MakeFolder(folder, 0);
  ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", "01/01/20\n"));
  ASSERT_TRUE(folder.Write("CURRENT.DAY", Day(2)));
  const char* const names[kEach] = {"Ann Caller", "Bob Caller", "Cid Caller", "Dee Caller"};
  std::string players;
  for (int i = 0; i < kEach; ++i)
    players += PlayerBytes(std::string(names[i]).substr(0, 3).c_str(), names[i], 2, 1000, static_cast<int16_t>(i));
  ASSERT_TRUE(folder.Write("PLAYER.DAT", players));

  std::vector<std::unique_ptr<PtyProcess>> jobs, callers;
  for (int i = 0; i < kEach; ++i) {
    jobs.push_back(std::make_unique<PtyProcess>(std::vector<std::string>{TABLEWIN_BINARY, "MAINTAIN"}, folder.path()));
    callers.push_back(StartCaller(folder, i + 1, names[i]));
  }
  std::vector<int> codes(jobs.size(), -1);
  std::vector<bool> ended(jobs.size(), false);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::count(ended.begin(), ended.end(), false) > 0 && std::chrono::steady_clock::now() < give_up) {
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (!ended[i]) ended[i] = jobs[i]->WaitExit(20, &codes[i]);
      callers[i]->ReadFor(0);
    }
  }
  // Each MAINTAIN either ran the day's maintenance or said it had run.
  int advanced = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    ASSERT_TRUE(ended[i]) << jobs[i]->Screen();
    EXPECT_EQ(codes[i], 0) << jobs[i]->Text();
    const bool ran = jobs[i]->Text().find("Advancing current day to") != std::string::npos;
    EXPECT_NE(ran, jobs[i]->Text().find(kAlreadyRun) != std::string::npos) << jobs[i]->Text();
    if (ran) ++advanced;
  }
  for (const auto& caller : callers) {
    ASSERT_TRUE(caller->WaitForText("Which:", kWaitMs)) << caller->Screen();
    if (caller->Text().find("Advancing current day to") != std::string::npos) ++advanced;
    QuitFromMenu(*caller);
  }
  EXPECT_EQ(advanced, 1);
  EXPECT_EQ(folder.Read("CURRENT.DAY"), Day(3));
  for (int i = 0; i < kEach; ++i) EXPECT_EQ(RecordAt(folder, i).wealth, 1500u) << names[i];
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

// ROUTE and BULLETINS whose bulletins cannot be written (a folder stands
// where a file must go) say why on their output and in the log, and end
// with exit code 255, so that cron reports the job not done.
TEST(Maintenance, RouteAndBulletinsThatCannotWriteEndWithAnError) {
  struct Case {
    const char* job;
    const char* blocked;
    const char* told;
    const char* logged;
    const char* job_line;
  };
  const Case cases[] = {
      {"ROUTE", "ROUTEINF.DAT", "ERROR OPENING .\\ROUTEINF.DAT", "ERROR Opening: ROUTEINF.DAT file",
       "Creating routing report"},
      {"ROUTE", "BBSTIMES.ANS", "ERROR OPENING .\\BBSTIMES.ANS", "ERROR Opening: .\\BBSTIMES.ANS",
       "Creating routing report"},
      {"BULLETINS", "TOP15PLY.ANS", "ERROR CREATING .\\TOP15PLY.ANS", "ERROR Creating: .\\TOP15PLY.ANS",
       "Creating top 15 bulletins"},
      {"BULLETINS", "TOP15BBS.ASC", "ERROR CREATING .\\TOP15BBS.ASC", "ERROR Creating: .\\TOP15BBS.ASC",
       "Creating top 15 bulletins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.job) + " with " + c.blocked);
    TempFolder folder;
    MakeFolder(folder, 0);
    ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", Today() + "\n"));  // no maintenance first
    ASSERT_TRUE(folder.Write("PLAYER.DAT", Players({{"Alice", 900}})));
    ASSERT_TRUE(folder.Write(std::string(c.blocked) + "/kept", "x"));
    e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, c.job}, folder.path(), kWaitMs);
    EXPECT_EQ(run.exit_code, 255) << run.output;
    EXPECT_NE(run.output.find(c.told), std::string::npos) << run.output;
    const std::string log = folder.Read("ZEP0.LOG");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find(c.job_line), std::string::npos) << log;
    EXPECT_TRUE(folder.IsFolder(c.blocked));

    // The same job with the way clear does its work and ends with 0.
    ASSERT_TRUE(std::filesystem::remove_all(folder.Path(c.blocked)) > 0);
    run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, c.job}, folder.path(), kWaitMs);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(folder.Exists(c.blocked)) << c.blocked;
  }
}

// Jobs as cron runs them, without the tests' request for their progress:
// MAINTAIN that did its work prints nothing at all; BULLETINS that cannot
// write a bulletin prints only its failure, a line on standard error, and
// ends with 255. The log keeps everything either way.
TEST(Maintenance, JobsUnderCronPrintOnlyTheirFailures) {
  const std::vector<std::string> cron = {"TABLEWIN_JOB_OUTPUT="};
  TempFolder folder;
  MakeFolder(folder, 0);
  ASSERT_TRUE(folder.Write("PLAYER.DAT", Players({{"Alice", 900}})));
  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs, cron);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Running Maintenance"), std::string::npos);
  EXPECT_EQ(folder.Read("CURRENT.DAY"), std::string("\x01\x00", 2));

  ASSERT_TRUE(folder.Write("TOP15PLY.ANS/kept", "x"));
  run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "BULLETINS"}, folder.path(), kWaitMs, cron);
  EXPECT_EQ(run.exit_code, 255) << run.output;
  EXPECT_EQ(run.output, "ERROR Creating: .\\TOP15PLY.ANS\n");
  EXPECT_NE(folder.Read("ZEP0.LOG").find("ERROR Creating: .\\TOP15PLY.ANS"), std::string::npos);
}

// Length 2: days 1 and 2 are played; the third maintenance ends the
// tournament, writes the last bulletins and wipes the players.
TEST(Maintenance, TheThirdMaintenanceOfATwoDayTournamentResetsIt) {
  TempFolder folder;
  MakeFolder(folder, 2);
  for (int day = 1; day <= 2; ++day) {
    e2e::RunResult run = MaintainOnANewDay(folder);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_EQ(folder.Read("CURRENT.DAY"), Day(day));
  }
  ASSERT_TRUE(folder.Write("PLAYER.DAT", Players({{"Alice", 900}, {"Deleted", 0}, {"Carol", 1500}})));
  for (const char* mailbox : {"0.MSG", "1.MSG", "2.MSG"}) ASSERT_TRUE(folder.Write(mailbox, "mail"));

  e2e::RunResult run = MaintainOnANewDay(folder);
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
