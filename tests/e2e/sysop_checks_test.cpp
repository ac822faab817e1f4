// What the sysop is told when the door cannot run as set up: settings that
// are missing, empty or out of range, a node without a seat, a socket
// handle that is no socket; and the log named after the node in use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/records.h"
#include "harness.h"
#include "tournament/players.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr int kWaitMs = 10000;

// The settings file the test folders start from, with one line replaced.
std::string SettingsWith(const std::string& keyword, const std::string& value) {
  TempFolder scratch;
  EXPECT_TRUE(e2e::WriteGameFolder(scratch, 2, 10, "Test BBS"));
  std::string text = scratch.Read("ZEP_BJ.CFG");
  const size_t at = text.find("\n" + keyword + " ");
  EXPECT_NE(at, std::string::npos) << keyword;
  const size_t end = text.find('\n', at + 1);
  return text.substr(0, at + 1) + keyword + " " + value + text.substr(end);
}

std::string Door32Sys(int comm_type, int handle, int node) {
  return std::to_string(comm_type) + "\r\n" + std::to_string(handle) +
         "\r\n38400\r\nTest BBS 1.0\r\n7\r\nJane Doe\r\nJane\r\n100\r\n60\r\n1\r\n" + std::to_string(node) + "\r\n";
}

// A job from cron in a folder whose settings cannot be used ends at once with
// exit code 1, the reason on its output and in the log, and nothing else done.
TEST(SysopChecks, UnusableSettingsEndEveryJobWithTheirReason) {
  struct Case {
    const char* what;
    bool write;            // a settings file is there at all
    std::string settings;  // its content
    const char* told;      // on the output and in the log
  };
  const Case cases[] = {
      {"missing", false, "", "ZEP_BJ.CFG is missing"},
      {"empty", true, "", "ZEP_BJ.CFG is empty"},
      {"only comments", true, "; nothing here\r\n\r\n", "ZEP_BJ.CFG is empty"},
      {"Max_Bet", true, SettingsWith("Max_Bet", "70000"),
       "Max_Bet 70000 in ZEP_BJ.CFG is out of range: it must lie between 0 and 65535."},
      {"Start_money", true, SettingsWith("Start_money", "-5"),
       "Start_money -5 in ZEP_BJ.CFG is out of range: it must lie between 0 and 32767."},
      {"Total_Nodes", true, SettingsWith("Total_Nodes", "300"),
       "Total_Nodes 300 in ZEP_BJ.CFG is out of range: it must lie between 1 and 255."},
      {"Total_Nodes -1", true, SettingsWith("Total_Nodes", "-1"),
       "Total_Nodes -1 in ZEP_BJ.CFG is out of range: it must lie between 1 and 255."},
      // Settings no table can be played with, in the table's own words.
      {"Total_Decks 0", true, SettingsWith("Total_Decks", "0"), "Invalid number of decks in ZEP_BJ.CFG"},
      {"Total_Decks 101", true, SettingsWith("Total_Decks", "101"), "Invalid number of decks in ZEP_BJ.CFG"},
      {"Max_Bet 0", true, SettingsWith("Max_Bet", "0"), "Invalid max bet in ZEP_BJ.CFG"},
      {"Min_Bet above Max_Bet", true, SettingsWith("Min_Bet", "20000"), "Invalid min bet in ZEP_BJ.CFG"},
      {"Default_Bet below Min_Bet", true, SettingsWith("Default_Bet", "99"), "Invalid default bet in ZEP_BJ.CFG"},
      {"Default_Bet above Max_Bet", true, SettingsWith("Default_Bet", "10001"), "Invalid default bet in ZEP_BJ.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (c.write) {
      ASSERT_TRUE(folder.Write("ZEP_BJ.CFG", c.settings));
    }
    e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find(c.told), std::string::npos) << run.output;
    const std::string log = folder.Read("ZEP0.LOG");
    EXPECT_NE(log.find(c.told), std::string::npos) << log;
    EXPECT_EQ(log.find("Running Maintenance"), std::string::npos) << log;
    if (!c.write) {
      // Where it looked and how to make one.
      EXPECT_NE(run.output.find(folder.path()), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("\"tablewin CONFIG\""), std::string::npos) << run.output;
    }
  }
}

// A caller is told before sign-on: no player is created.
TEST(SysopChecks, ACallerIsToldBeforeSignOn) {
  TempFolder folder;
  ASSERT_TRUE(folder.Write("door32.sys", Door32Sys(0, 0, 1)));
  PtyProcess door({TABLEWIN_BINARY, "-D", folder.Path("door32.sys")}, folder.path());
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 1);
  EXPECT_NE(door.Text().find("The settings file ZEP_BJ.CFG is missing."), std::string::npos) << door.Screen();
  EXPECT_EQ(door.Text().find("WELCOME"), std::string::npos) << door.Screen();
  EXPECT_FALSE(folder.Exists("PLAYER.DAT"));
  EXPECT_NE(folder.Read("ZEP1.LOG").find("ZEP_BJ.CFG is missing"), std::string::npos);
}

// Table settings no table can be played with stop a caller before sign-on,
// with no key to wait for, and the log says why; every sysop job refuses them
// too, and CONFIG opens on them so that the sysop can mend them there.
TEST(SysopChecks, UnplayableTableSettingsAreRefusedAtStart) {
  TempFolder folder;
  ASSERT_TRUE(folder.Write("ZEP_BJ.CFG", SettingsWith("Default_Bet", "99")));
  ASSERT_TRUE(folder.Write("door32.sys", Door32Sys(0, 0, 1)));
  {
    PtyProcess door({TABLEWIN_BINARY, "-D", folder.Path("door32.sys")}, folder.path());
    int code = -1;
    ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
    EXPECT_EQ(code, 1);
    EXPECT_NE(door.Text().find("Invalid default bet in ZEP_BJ.CFG\r\n"), std::string::npos) << door.Screen();
    EXPECT_EQ(door.Text().find("WELCOME"), std::string::npos) << door.Screen();
  }
  EXPECT_FALSE(folder.Exists("PLAYER.DAT"));
  EXPECT_FALSE(folder.Exists("ZEP_BJ.DAT"));
  EXPECT_NE(folder.Read("ZEP1.LOG").find("Invalid default bet in ZEP_BJ.CFG\n"), std::string::npos)
      << folder.Read("ZEP1.LOG");

  for (const char* job : {"INBOUND", "OUTBOUND", "BULLETINS", "ROUTE", "RESET"}) {
    SCOPED_TRACE(job);
    e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, job}, folder.path(), kWaitMs);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("Invalid default bet in ZEP_BJ.CFG"), std::string::npos) << run.output;
  }

  // CONFIG, where the sysop mends it, opens on the file; it does not save
  // it as it is, and saves it mended, and the jobs then start.
  {
    PtyProcess config({TABLEWIN_BINARY, "CONFIG"}, folder.path());
    ASSERT_TRUE(config.WaitForText("Press the key corresponding to the option of your choice:", kWaitMs))
        << config.Screen();
    EXPECT_EQ(config.Text().find("Invalid"), std::string::npos) << config.Screen();
    config.Type("Q\r");
    ASSERT_TRUE(config.WaitForText("Default_Bet 99 lies outside Min_Bet 100 to Max_Bet 10000.", kWaitMs))
        << config.Screen();
    EXPECT_NE(folder.Read("ZEP_BJ.CFG").find("\nDefault_Bet 99\n"), std::string::npos);
    config.Type(" K100\rQ\r");
    int code = -1;
    ASSERT_TRUE(config.WaitExit(kWaitMs, &code)) << config.Screen();
    EXPECT_EQ(code, 0);
  }
  EXPECT_EQ(folder.Read("ZEP_BJ.CFG"), SettingsWith("Default_Bet", "100"));
  e2e::RunResult maintain = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
  EXPECT_EQ(maintain.exit_code, 0) << maintain.output;
}

// CONFIG in a new folder makes the settings file the other jobs need: the
// sysop saves the editor's defaults at once.
TEST(SysopChecks, ConfigMakesTheMissingSettingsFile) {
  TempFolder folder;
  {
    PtyProcess config({TABLEWIN_BINARY, "CONFIG"}, folder.path());
    ASSERT_TRUE(config.WaitForText("Press the key corresponding to the option of your choice:", kWaitMs))
        << config.Screen();
    config.Type("Q\r");
    int code = -1;
    ASSERT_TRUE(config.WaitExit(kWaitMs, &code)) << config.Screen();
    EXPECT_EQ(code, 0);
  }
  EXPECT_NE(folder.Read("ZEP_BJ.CFG").find("Max_Bet 10000\n"), std::string::npos);

  // The settings made are usable: a job now gets past them.
  e2e::RunResult maintain = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, folder.path(), kWaitMs);
  EXPECT_EQ(maintain.output.find("ZEP_BJ.CFG"), std::string::npos) << maintain.output;
  EXPECT_EQ(maintain.exit_code, 0) << maintain.output;
  EXPECT_NE(maintain.output.find("Advancing current day to 1."), std::string::npos) << maintain.output;
}

// Node 3 on a table of two seats: J says why and logs it, then the menu is back.
TEST(SysopChecks, ANodeWithoutASeatIsToldSo) {
  TempFolder folder;
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  PlayerRecord jane;
  jane.SetHandle("Jane");
  jane.SetRealName("Jane Doe");
  jane.wealth = 5000;
  ASSERT_TRUE(folder.Write("PLAYER.DAT", PlayerRecordBytes(jane)));

  PtyProcess door({TABLEWIN_BINARY, "-L", "-N", "3"}, folder.path());
  ASSERT_TRUE(door.WaitForText("Please enter your name:", kWaitMs)) << door.Screen();
  door.Type("Jane Doe\r");
  ASSERT_TRUE(door.WaitForText("Which:", kWaitMs)) << door.Screen();

  door.Type("j");
  ASSERT_EQ(door.WaitForAny({"This node (node 3) has no seat at the table."}, 0, kWaitMs), 0) << door.Screen();
  ASSERT_TRUE(door.WaitForText("Press any key", kWaitMs)) << door.Screen();
  // On a screen of their own, not over the menu's art.
  // The caller reads no sysop wording; the log has it.
  EXPECT_EQ(door.Row(1), "This node (node 3) has no seat at the table.") << door.Screen();
  EXPECT_EQ(door.Row(3), "") << door.Screen();
  EXPECT_EQ(door.Screen().find("ZEP_BJ.CFG"), std::string::npos) << door.Screen();
  EXPECT_NE(folder.Read("ZEP3.LOG")
                .find("Node 3 has no seat at the table (Total_Nodes 2 in ZEP_BJ.CFG gives seats to nodes 1 to 2)"),
            std::string::npos);
  const size_t from = door.Text().size();
  door.Type(" ");
  EXPECT_EQ(door.WaitForAny({"Which:"}, from, kWaitMs), 0) << door.Screen();
}

// A drop file that names a socket the BBS did not pass: a clear error, not a
// caller who seems to have hung up.
TEST(SysopChecks, ASocketHandleThatIsNoSocketEndsTheRun) {
  TempFolder folder;
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  ASSERT_TRUE(folder.Write("door32.sys", Door32Sys(2, 57, 1)));
  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "-D", folder.Path("door32.sys")}, folder.path(),
                                               kWaitMs);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("socket handle 57"), std::string::npos) << run.output;
  EXPECT_NE(folder.Read("ZEP1.LOG").find("socket handle 57"), std::string::npos);
  EXPECT_FALSE(folder.Exists("PLAYER.DAT"));
}

// The log takes the node the door runs as, also when the BBS's environment
// names another one.
TEST(SysopChecks, TheLogIsNamedAfterTheNodeInUse) {
  TempFolder folder;
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 8, 10, "Test BBS"));
  ASSERT_TRUE(folder.Write("door32.sys", Door32Sys(0, 0, 5)));
  PtyProcess door({TABLEWIN_BINARY, "-D", folder.Path("door32.sys")}, folder.path(), {"SBBSNNUM=14"});
  ASSERT_TRUE(door.WaitForText("WELCOME!", kWaitMs)) << door.Screen();
  door.HangUp();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_NE(folder.Read("ZEP5.LOG").find("started on node 5"), std::string::npos) << folder.Read("ZEP5.LOG");
  EXPECT_FALSE(folder.Exists("ZEP14.LOG"));
}

}  // namespace
