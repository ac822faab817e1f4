// The caller's terminal through the real program: its rows as the drop
// file or the terminal gives them, the time-left warning that leaves the
// screens alone, the terminal handed back clean at the end, UTF-8 typed by
// a UTF-8 caller, and Backspace as terminals send it.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../common/records.h"
#include "caller_steps.h"
#include "game/coding.h"
#include "harness.h"
#include "mail/message_record.h"
#include "tournament/players.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr int kWaitMs = 10000;

// Ace (Al Smith) and Bee (Bea Jones) play here; today's maintenance is done.
void MakeGameFolder(const TempFolder& folder) {
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  ASSERT_TRUE(
      folder.Write("PLAYER.DAT", PlayerBytes("Ace", "Al Smith", 5000, 0) + PlayerBytes("Bee", "Bea Jones", 5000, 1)));
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char today[16];
  strftime(today, sizeof today, "%m/%d/%y\n", &local);
  ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", today));
}

// A 52-line DOOR.SYS for a local-port caller on node 1 with ANSI (GR) or
// without (NG), the minutes left and the screen length of line 21.
std::string DoorSys(const std::string& name, int minutes, bool ansi, int screen_length) {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM0:";
  lines[1] = "38400";
  lines[2] = "8";
  lines[3] = "1";
  lines[9] = name;
  lines[10] = "Springfield";
  lines[14] = "100";
  lines[17] = std::to_string(minutes * 60);
  lines[18] = std::to_string(minutes);
  lines[19] = ansi ? "GR" : "NG";
  lines[20] = std::to_string(screen_length);
  lines[34] = "The Sysop";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct Terminal {
  int rows;           // the pseudo-terminal's rows
  int screen_length;  // DOOR.SYS line 21
};

std::unique_ptr<PtyProcess> StartDoorSysCaller(const TempFolder& folder, const std::string& name, int minutes,
                                               bool ansi, Terminal terminal,
                                               const std::vector<std::string>& args = {}) {
  folder.Write("door.sys", DoorSys(name, minutes, ansi, terminal.screen_length));
  std::vector<std::string> argv = {TABLEWIN_BINARY, "-N", "1", "-D", folder.Path("door.sys")};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<PtyProcess>(argv, folder.path(), std::vector<std::string>{}, terminal.rows);
}

// The escape code that last changed the colour, in what was sent after `from`.
std::string LastColourCode(const std::string& raw, size_t from) {
  std::string last;
  for (size_t at = raw.find("\x1b[", from); at != std::string::npos; at = raw.find("\x1b[", at + 2)) {
    size_t end = at + 2;
    while (end < raw.size() && ((raw[end] >= '0' && raw[end] <= '9') || raw[end] == ';')) ++end;
    if (end < raw.size() && raw[end] == 'm') last = raw.substr(at, end - at + 1);
  }
  return last;
}

// A new caller with 3 minutes left sees the sign-on screens exactly as one
// with an hour does (the warning is not written into the art, and does not
// scroll it, on 25 rows or on 24); the warning comes at the first prompt,
// over the prompt's row alone, and the row is back once the key is typed.
TEST(CallerTerminal, TheTimeLeftWarningLeavesTheSignOnArtAlone) {
  for (const Terminal terminal : {Terminal{25, 25}, Terminal{24, 24}}) {
    SCOPED_TRACE(std::to_string(terminal.rows) + " rows");
    std::vector<std::string> screens;
    for (const int minutes : {60, 3}) {
      SCOPED_TRACE(std::to_string(minutes) + " minutes");
      TempFolder folder;
      ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
      auto door = StartDoorSysCaller(folder, "Cy Young", minutes, true, terminal);
      const std::string warning = "You have 3 minutes left.";
      ASSERT_TRUE(door->WaitForText(minutes == 3 ? warning : "Would you like to join the Tournament", kWaitMs))
          << door->Screen();
      ASSERT_TRUE(door->WaitForQuietScreen(200, kWaitMs));
      int row = 0, column = 0;
      door->Cursor(&row, &column);
      if (minutes == 3) {
        EXPECT_NE(door->Text().find("Would you like to join the Tournament"), std::string::npos);
        ASSERT_EQ(door->Row(row), warning) << door->Screen();
        // Every other row is the screen of the caller with an hour.
        for (int r = 1; r <= terminal.rows; ++r) {
          if (r == row) continue;
          std::string expected = screens[0];
          size_t start = 0;
          for (int i = 1; i < r; ++i) start = expected.find('\n', start) + 1;
          EXPECT_EQ(door->Row(r), expected.substr(start, expected.find('\n', start) - start)) << "row " << r << "\n"
                                                                                              << door->Screen();
        }
      } else {
        EXPECT_EQ(door->Screen().find("minutes left"), std::string::npos);
      }
      screens.push_back(door->Screen());
      door->Type("y");
      ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs)) << door->Screen();
      EXPECT_EQ(door->Screen().find(warning), std::string::npos) << door->Screen();
      EXPECT_EQ(door->Text().find(warning), door->Text().rfind(warning)) << "warned more than once";
    }
  }
}

// Every way out hands the terminal back in its own colours with the cursor
// on a fresh line at the bottom: the quit from the menu (whose goodbye art
// leaves it in blue in the middle of the screen) and the end of the time.
// The bottom is the caller's: row 24 when the drop file says 24 rows, also
// on a terminal of 25.
TEST(CallerTerminal, EveryExitLeavesTheColourResetAndTheCursorAtTheBottom) {
  struct Case {
    const char* what;
    Terminal terminal;
    bool quit;  // from the menu; otherwise the caller's time runs out
  };
  for (const Case c : {Case{"quit, 80x25", {25, 25}, true}, Case{"quit, 80x24", {24, 24}, true},
                       Case{"quit, 24 rows in the drop file", {25, 24}, true}, Case{"time up", {25, 25}, false}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
    auto door = StartDoorSysCaller(folder, "Al Smith", c.quit ? 60 : 1, true, c.terminal);
    PtyProcess& d = *door;
    if (c.quit) {
      ASSERT_TRUE(d.WaitForText("Which:", kWaitMs)) << d.Screen();
      d.Type("q");
      ASSERT_TRUE(d.WaitForText("THANKS FOR PLAYING", kWaitMs)) << d.Screen();
      ASSERT_TRUE(d.WaitForText("Press any key to continue", kWaitMs)) << d.Screen();
      d.Type(" ");
    }
    const size_t last_text = d.Raw().size();
    int code = -1;
    ASSERT_TRUE(d.WaitExit(c.quit ? kWaitMs : 20000, &code)) << d.Screen();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(LastColourCode(d.Raw(), c.quit ? last_text : 0), "\x1b[0m");
    int row = 0, column = 0;
    d.Cursor(&row, &column);
    EXPECT_EQ(row, c.terminal.screen_length) << d.Screen();
    EXPECT_EQ(column, 1);
    EXPECT_EQ(d.Row(row), "") << d.Screen();
    if (!c.quit) {
      EXPECT_NE(d.Screen().find("Your time is up: returning you to the BBS."), std::string::npos);
    }
  }
}

// S from the menu, no listing, Bee, and yes to the player found.
void ChooseBee(PtyProcess& door) {
  ASSERT_NO_FATAL_FAILURE(caller_steps::AskForRecipient(door, "bee", "Bee on Test BBS", kWaitMs));
  door.Type("y");
}

void Quit(PtyProcess& door, bool ansi) {
  ASSERT_TRUE(door.WaitForText("Which:", kWaitMs)) << door.Screen();
  door.Type("q");
  if (ansi) {
    ASSERT_TRUE(door.WaitForText("Press any key to continue", kWaitMs)) << door.Screen();
    door.Type(" ");
  }
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
}

// A caller on a UTF-8 terminal types "café" in the full-screen editor: it
// is stored as the CP437 letters, é as 0x82; the euro sign, which CP437
// lacks, is refused like any key the editor cannot use. So for a remote
// caller with -U and for the sysop at a console whose locale is UTF-8.
TEST(CallerTerminal, AUtf8CallerTypesCp437Letters) {
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local ? "local UTF-8 console" : "remote caller with -U");
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
    std::unique_ptr<PtyProcess> door;
    if (local) {
      door = std::make_unique<PtyProcess>(std::vector<std::string>{TABLEWIN_BINARY, "-L", "-N", "1"}, folder.path(),
                                          std::vector<std::string>{"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
      ASSERT_TRUE(door->WaitForText("Please enter your name:", kWaitMs)) << door->Screen();
      door->Type("Al Smith\r");
    } else {
      door = StartDoorSysCaller(folder, "Al Smith", 60, true, {25, 25}, {"-U"});
    }
    ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
    ASSERT_TRUE(door->WaitForText("To: Bee on Test BBS", kWaitMs)) << door->Screen();
    ASSERT_TRUE(door->WaitForQuietScreen(100, kWaitMs));
    door->Type("caf\xc3\xa9 \xe2\x82\xac!");
    door->Type("\x1a");
    ASSERT_TRUE(door->WaitForText("Save Message", kWaitMs)) << door->Screen();
    door->Type("s");
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    const std::string mailbox = folder.Read("1.MSG");
    EXPECT_EQ(mailbox, MessageBytes("Ace", "Al Smith", "caf\x82 !\r\n"));
    EXPECT_NE(mailbox.find("\x63\x61\x66\x82"), std::string::npos);
    Quit(*door, true);
  }
}

// A plain caller corrects a letter with Backspace as PuTTY, xterm and the
// Linux console send it (127): one character goes, not the line. A
// terminal that has sent 8 for Backspace sends 127 for Delete, which
// erases the row.
TEST(CallerTerminal, BackspaceInTheLineEditorTakesOneCharacter) {
  struct Case {
    const char* what;
    const char* keys;
    const char* stored;
  };
  for (const Case c : {Case{"127 once", "Hellp\x7fo there\x1a", "Hello there"}, Case{"8, then 127 as Delete",
                                                                                     "Hellp\x08o wor\x7f"
                                                                                     "Bye\x1a",
                                                                                     "Bye"}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
    auto door = StartDoorSysCaller(folder, "Al Smith", 60, false, {25, 25});
    ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
    ASSERT_TRUE(door->WaitForText(" 1:", kWaitMs)) << door->Screen();
    door->Type(c.keys);
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    EXPECT_EQ(folder.Read("1.MSG"), MessageBytes("Ace", "Al Smith", c.stored));
    Quit(*door, false);
  }
}

}  // namespace
