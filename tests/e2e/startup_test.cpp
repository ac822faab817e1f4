// Start-up of the real program: local mode's name prompt, sysop jobs run
// without a terminal, keyword selection, a remote caller's drop file, the
// clean-up on a dropped caller or SIGTERM, and an idle prompt that does not
// spin.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr const char* kBanner = "Tablewin v2.30";
constexpr const char* kNamePrompt = "Please enter your name:";
// Start-up shows the banner for a second before anything else: leave room
// for a loaded machine.
constexpr int kStartMs = 10000;

// A caller's DOOR32.SYS: local comm type (the door talks on standard I/O),
// John Caller alias Johnny, ANSI, node 2.
std::string Door32Sys() {
  const char* lines[] = {"0", "0", "38400", "Test BBS 1.0", "1", "John Caller", "Johnny", "100", "60", "1", "2"};
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// Control bytes made visible, for failure messages.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The door in local mode on node 1.
std::unique_ptr<PtyProcess> StartLocal(const TempFolder& folder, const std::vector<std::string>& env = {}) {
  EXPECT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  return std::make_unique<PtyProcess>(std::vector<std::string>{TABLEWIN_BINARY, "-L", "-N", "1"}, folder.path(), env);
}

// Local mode: the banner, then the LOCAL line and the name prompt; a blank
// name ends the visit at once, successfully, with nothing written.
TEST(Startup, LocalModeBlankNameEndsVisit) {
  const std::string names[] = {"", std::string(15, ' ')};
  for (const std::string& name : names) {
    SCOPED_TRACE("name of " + std::to_string(name.size()) + " spaces");
    TempFolder folder;
    auto door = StartLocal(folder);
    ASSERT_TRUE(door->WaitForText(kNamePrompt, kStartMs)) << door->Screen();
    EXPECT_TRUE(door->WaitForText("Running Tablewin v2.30 in LOCAL mode.", 1000)) << door->Screen();
    // The banner comes first, before the screen is cleared for the prompt.
    const std::string& raw = door->Raw();
    size_t banner = raw.find(kBanner);
    size_t running = raw.find("Running");
    EXPECT_NE(banner, std::string::npos) << Printable(raw);
    EXPECT_LT(banner, running) << Printable(raw);

    ASSERT_TRUE(door->Type(name + "\r"));
    int code = -1;
    ASSERT_TRUE(door->WaitExit(5000, &code)) << door->Screen();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(folder.Exists("ONLINE.1"));
  }
}

// A sysop job from cron: no terminal, keyword in any letter case; it makes
// the working folders, drops the stale league marker and does its work.
TEST(Startup, SysopJobRunsWithoutTerminal) {
  for (const char* keyword : {"MAINTAIN", "maintain"}) {
    SCOPED_TRACE(keyword);
    TempFolder folder;
    ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
    ASSERT_TRUE(folder.Write("FROMBBS.DAT", "league marker\r\n"));
    e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, keyword}, folder.path(), 5000);
    EXPECT_FALSE(run.timed_out) << run.output;
    for (const char* sub : {"IN", "OUT", "OUTBOUND"}) EXPECT_TRUE(folder.IsFolder(sub)) << sub;
    EXPECT_FALSE(folder.Exists("FROMBBS.DAT"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Advancing current day to 1."), std::string::npos) << run.output;
    EXPECT_NE(folder.Read("ZEP0.LOG").find("Running Maintenance"), std::string::npos) << folder.Read("ZEP0.LOG");
  }
}

// The help and the version need no drop file and no game folder: they are
// printed, the program ends with 0, and the folder it ran in stays empty
// (no log line, no working folders), with or without a keyword beside them.
TEST(Startup, HelpAndVersionLeaveNothingBehind) {
  const struct {
    std::vector<std::string> args;
    const char* first_line;
  } cases[] = {
      {{"--help"}, "Tablewin v2.30\n\nUsage: tablewin [switches] [keyword]\n"},
      {{"-?"}, "Tablewin v2.30\n\nUsage: tablewin [switches] [keyword]\n"},
      {{"MAINTAIN", "--help"}, "Tablewin v2.30\n\nUsage: tablewin [switches] [keyword]\n"},
      {{"--version"}, "Tablewin v2.30\n"},
      {{"-V", "MAINTAIN"}, "Tablewin v2.30\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempFolder folder;
    std::vector<std::string> argv = {TABLEWIN_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const e2e::RunResult run = e2e::RunWithoutTerminal(argv, folder.path(), 5000);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.rfind(c.first_line, 0), 0u) << run.output;
    if (c.args[0] == "--version" || c.args[0] == "-V") {
      EXPECT_EQ(run.output, c.first_line);
    }
    EXPECT_EQ(folder.List(), std::vector<std::string>{}) << "files written";
  }
}

// A keyword inside the drop-file path is the BBS's folder name, not a sysop
// job: a caller in /bbs/config/ must get a visit, not the configuration editor.
TEST(Startup, KeywordInDropFilePathRunsCallersVisit) {
  TempFolder folder;
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  ASSERT_TRUE(folder.Write("config/door32.sys", Door32Sys()));
  // The visit's clean-up deletes its node's presence and chat files; the
  // configuration editor never installs that clean-up.
  ASSERT_TRUE(folder.Write("ONLINE.2", "someone"));
  ASSERT_TRUE(folder.Write("CHATLINE.2", ""));

  PtyProcess door({TABLEWIN_BINARY, "-D", folder.Path("config/door32.sys")}, folder.path());
  // A new caller reaches the join question; then the line drops.
  ASSERT_TRUE(door.WaitForText("WELCOME!", kStartMs)) << door.Screen();
  door.HangUp();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kStartMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0) << door.Screen();
  EXPECT_NE(door.Raw().find(kBanner), std::string::npos) << Printable(door.Raw());
  for (const std::string& name : folder.List()) {
    if (name.rfind("ZEP", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".LOG") {
      EXPECT_EQ(folder.Read(name).find("Configuring Program"), std::string::npos) << name;
    }
  }
  EXPECT_FALSE(folder.Exists("ONLINE.2"));
  EXPECT_FALSE(folder.Exists("CHATLINE.2"));
}

// A remote ANSI caller handed over on standard I/O gets the banner in colour,
// and a new caller is asked to join.
TEST(Startup, RemoteCallerOnStandardIo) {
  TempFolder folder;
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  ASSERT_TRUE(folder.Write("door32.sys", Door32Sys()));
  PtyProcess door({TABLEWIN_BINARY, "-D", folder.Path("door32.sys")}, folder.path());
  ASSERT_TRUE(door.WaitForText("WELCOME!", kStartMs)) << door.Screen();
  door.HangUp();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kStartMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0) << door.Screen();
  const std::string& raw = door.Raw();
  size_t banner = raw.find(kBanner);
  ASSERT_NE(banner, std::string::npos) << Printable(raw);
  EXPECT_TRUE(std::regex_search(raw.substr(0, banner), std::regex("\x1b\\[[0-9;]*m")))
      << "no colour before the banner: " << Printable(raw);
}

// The wrapper for BBSs that start doors through a shell: started from
// another folder, it runs the door in the game folder with the drop file's
// folder and the node it is given; node 2 logs into ZEP2.LOG there.
TEST(Startup, TheDoorWrapperStartsTheDoorInItsGameFolder) {
  TempFolder folder;
  TempFolder node_folder;
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  ASSERT_TRUE(node_folder.Write("DOOR32.SYS", Door32Sys()));
  ASSERT_EQ(symlink(TABLEWIN_BINARY, folder.Path("tablewin").c_str()), 0);
  PtyProcess door({"/bin/sh", std::string(TABLEWIN_SOURCE_DIR) + "/examples/tablewin-door.sh", folder.path(),
                   node_folder.path(), "2"},
                  node_folder.path());
  ASSERT_TRUE(door.WaitForText("WELCOME!", kStartMs)) << door.Screen();
  door.HangUp();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kStartMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0) << door.Screen();
  EXPECT_NE(folder.Read("ZEP2.LOG").find("from drop file"), std::string::npos) << folder.Read("ZEP2.LOG");
}

// A remote run whose drop file is missing ends with a failure the sysop can read.
TEST(Startup, MissingDropFileEndsWithMessage) {
  TempFolder folder;
  PtyProcess door({TABLEWIN_BINARY, "-D", folder.Path("nowhere/door32.sys")}, folder.path());
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kStartMs, &code)) << door.Screen();
  EXPECT_EQ(code, 1) << door.Screen();
  EXPECT_NE(Lower(door.Raw()).find("drop file"), std::string::npos) << Printable(door.Raw());
}

// A caller dropping the line, or the BBS sending SIGTERM, ends the door
// through its clean-up, and the terminal is left as it was found.
TEST(Startup, DroppedCallerRunsCleanUp) {
  enum class End { kHangUp, kTerminate };
  for (End end : {End::kHangUp, End::kTerminate}) {
    SCOPED_TRACE(end == End::kHangUp ? "hang-up" : "SIGTERM");
    TempFolder folder;
    ASSERT_TRUE(folder.Write("ONLINE.1", "someone"));
    ASSERT_TRUE(folder.Write("CHATLINE.1", "chat"));
    auto door = StartLocal(folder);
    ASSERT_TRUE(door->WaitForText(kNamePrompt, kStartMs)) << door->Screen();

    const tcflag_t cooked = ICANON | ECHO;
    EXPECT_EQ(door->termios_at_start().c_lflag & cooked, cooked);
    struct termios waiting {};
    ASSERT_TRUE(door->Termios(&waiting));
    EXPECT_EQ(waiting.c_lflag & cooked, 0u) << "the prompt should read raw keys";

    if (end == End::kHangUp) {
      door->HangUp();
    } else {
      ASSERT_EQ(kill(door->pid(), SIGTERM), 0);
    }
    int code = -1;
    ASSERT_TRUE(door->WaitExit(2000, &code)) << "still running 2 s after the " << door->Screen();
    EXPECT_FALSE(folder.Exists("ONLINE.1"));
    EXPECT_FALSE(folder.Exists("CHATLINE.1"));
    if (end == End::kTerminate) {
      struct termios after {};
      ASSERT_TRUE(door->Termios(&after));
      EXPECT_EQ(after.c_lflag & cooked, cooked) << "terminal left in raw mode";
    }
  }
}

// Waiting for a key must block, not poll in a loop: nodes share one machine.
TEST(Startup, NamePromptWaitsWithoutSpinning) {
  TempFolder folder;
  auto door = StartLocal(folder, {e2e::kRealClock});
  ASSERT_TRUE(door->WaitForText(kNamePrompt, kStartMs)) << door->Screen();
  int64_t cpu_before = e2e::ProcessCpuMs(door->pid());
  auto wall_before = std::chrono::steady_clock::now();
  door->ReadFor(3000);
  int64_t cpu_after = e2e::ProcessCpuMs(door->pid());
  auto wall_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall_before).count();
  ASSERT_GE(cpu_before, 0);
  ASSERT_GE(cpu_after, 0);
  double percent = 100.0 * static_cast<double>(cpu_after - cpu_before) / static_cast<double>(wall_ms);
  std::cout << "CPU at the name prompt: " << (cpu_after - cpu_before) << " ms in " << wall_ms << " ms = " << percent
            << "% of a core\n";
  RecordProperty("cpu_percent_at_prompt", std::to_string(percent));
  EXPECT_LT(percent, 1.0);
}

}  // namespace
