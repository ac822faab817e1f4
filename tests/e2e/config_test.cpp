// The configuration editor of the real program at a sysop's console (CONFIG
// -L on an 80x25 terminal): the main screen, the box each prompt stands in,
// a long folder, the save, and CONFIG where nobody can type.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

// The limit in milliseconds for one wait, not for a whole test, so a test with many waits can run
// for several times as long before it fails.
constexpr int kWaitMs = 10000;
constexpr const char* kMenuPrompt = "Press the key corresponding to the option of your choice:";

// The count is in copies of the text, not bytes. The box glyphs take several bytes each in UTF-8,
// so the std::string(count, char) constructor cannot build a border from them.
std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// A main-screen option line as the sysop sees it.
std::string OptionRow(char letter, std::string label, const std::string& value) {
  // resize pads a short label and would cut a longer one. With the six characters of "  [A] " in
  // front, the value starts at column 37, which leaves 43 columns up to column 79.
  label.resize(30, ' ');
  std::string row = std::string("  [") + letter + "] " + label + value;
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// An advanced-screen flag line.
std::string FlagRow(char letter, std::string label, const std::string& value) {
  // The labels are padded wider here, so the values start at column 42. Nothing is trimmed from
  // the end, so an empty value would leave trailing blanks in the row.
  label.resize(35, ' ');
  return std::string("  [") + letter + "] " + label + value;
}

// A newline at the end of the text adds no empty last line, so the size is the number of lines in
// the file. A carriage return would stay at the end of its line and make the comparisons fail.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// No row of the screen reaches column 80, where a terminal would wrap.
void ExpectNothingPastColumn79(const PtyProcess& door) {
  // Rows and columns count from 1, as on a terminal.
  for (int row = 1; row <= PtyProcess::kRows; ++row)
    EXPECT_EQ(door.At(row, 80), " ") << "row " << row << ": " << door.Row(row);
}

// The prompt box, rows 12 to 16 from column 5 to 75, whole.
void ExpectBox(const PtyProcess& door) {
  // 71 columns from column 5 end at column 75: two corners and 69 glyphs between them.
  EXPECT_EQ(door.At(12, 5, 71), "┌" + Repeat("─", 69) + "╖") << door.Screen();
  // Only the side borders are checked on the inner rows. What stands between them differs from
  // prompt to prompt and is left to the caller.
  for (int row = 13; row <= 15; ++row) {
    EXPECT_EQ(door.At(row, 5), "│") << door.Screen();
    EXPECT_EQ(door.At(row, 75), "║") << door.Screen();
  }
  EXPECT_EQ(door.At(16, 5, 71), "╘" + Repeat("═", 69) + "╝") << door.Screen();
}

// The order of the members matters: the folder must exist before the program starts in it, and
// since members are destroyed in reverse, the program's process object goes before the folder
// does.
struct Editor {
  TempFolder folder;
  PtyProcess door{{TABLEWIN_BINARY, "CONFIG", "-L"}, folder.path()};
};

TEST(ConfigEditor, ANewFolderShowsTheDefaults) {
  Editor editor;
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  const std::vector<std::string> want = {
      "                    Tablewin v2.30 Configuration",
      "                  Tablewin (c) 2026 the Tablewin developers",
      Repeat("─", 79),
      OptionRow('A', "SysOp Name: ", "No Name"),
      OptionRow('B', "BBS Name: ", "No Board"),
      OptionRow('D', "Dropfile Directory: ", "./"),
      OptionRow('F', "Use Logging: ", "Yes"),
      OptionRow('G', "Total Number of Nodes: ", "2"),
      OptionRow('H', "Total Number of Decks: ", "10"),
      OptionRow('I', "Minimum Bet: ", "100"),
      OptionRow('J', "Maximum Bet: ", "10000"),
      OptionRow('K', "Default Bet: ", "200"),
      OptionRow('L', "Starting Money: ", "10000"),
      OptionRow('M', "Daily Money: ", "500"),
      OptionRow('N', "Tournament Length: ", "0"),
      OptionRow('O', "Inter-BBS League ID: ", "000"),
      OptionRow('P', "NetMail Address: ", "1:1/0"),
      OptionRow('R', "Inbound File Directory: ", "/var/spool/ftn/inb/"),
      OptionRow('S', "NetMail Directory (*.MSG): ", "/var/spool/ftn/netmail/"),
      "  [T] Advanced Inter-BBS Options",
      "  [Q] Quit Configuration",
      kMenuPrompt,
  };
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(door.Row(static_cast<int>(i) + 1), want[i]) << door.Screen();
  int row = 0, col = 0;
  door.Cursor(&row, &col);
  EXPECT_EQ(row, 22);
  EXPECT_EQ(col, 59);

  door.Type("Q");
  ASSERT_TRUE(door.WaitForText("Save any changes (Y/n)?", kWaitMs)) << door.Screen();
  door.Type("n");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(editor.folder.Exists("ZEP_BJ.CFG"));
}

// The sysop's errand: the tournament length, Q, Enter.
TEST(ConfigEditor, TheTournamentLengthIsSaved) {
  Editor editor;
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  door.Type("n");
  ASSERT_TRUE(door.WaitForText("(0 disables reset):", kWaitMs)) << door.Screen();
  door.Type("30\r");
  ASSERT_TRUE(door.WaitForText(OptionRow('N', "Tournament Length: ", "30"), kWaitMs)) << door.Screen();
  door.Type("q");
  ASSERT_TRUE(door.WaitForText("Save any changes (Y/n)?", kWaitMs)) << door.Screen();
  ExpectBox(door);
  EXPECT_EQ(door.At(14, 1, 30), "  [M│ Save any changes (Y/n)? ") << door.Screen();
  door.Type("\r");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(door.Row(1), "ZEP_BJ.CFG saved.") << door.Screen();

  const std::vector<std::string> lines = Lines(editor.folder.Read("ZEP_BJ.CFG"));
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[11], "Length 30");
  EXPECT_EQ(lines[0], "SysopName No Name");
  EXPECT_EQ(lines[22], "InboundDir /var/spool/ftn/inb/");
  EXPECT_NE(editor.folder.Read("ZEP0.LOG").find("Configuring Program"), std::string::npos);
}

// Every prompt stands inside the box on a row of its own; the answer of a
// long prompt goes on the row under it.
TEST(ConfigEditor, EachPromptStandsInTheBox) {
  struct Case {
    char letter;
    const char* prompt;
    bool answer_below;
  };
  const Case cases[] = {
      {'A', "Enter the SysOp Name:", false},
      {'B', "Enter the BBS Name:", false},
      {'D', "Enter the Directory to your drop files:", true},
      {'G', "Enter the Total Number of Nodes:", false},
      {'H', "Enter the Total Number of Decks of Cards to Use:", false},
      {'I', "Enter the Mimimum Bet a Player Can Make:", false},
      {'J', "Enter the Maximum Bet a Player Can Make:", false},
      {'K', "Enter the Default Bet for the Player to Make:", false},
      {'L', "Enter the Amount of dollars the player starts with (<=30,000):", true},
      {'M', "Enter the Amount of dollars the player gets each day (<=30,000):", true},
      {'N', "Enter the length of the Tournament in days (0 disables reset):", true},
      {'O', "Enter the Inter-BBS League ID:", false},
      {'P', "Enter your BBS Fidonet Address:", false},
      {'R', "Enter the path to your inbound file directory:", true},
      {'S', "Enter the path to your netmail directory:", true},
  };
  Editor editor;
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  const std::string blank(69, ' ');
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter));
    door.Type(std::string(1, c.letter));
    ASSERT_TRUE(door.WaitForText(c.prompt, kWaitMs)) << door.Screen();
    ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
    ExpectBox(door);
    EXPECT_EQ(door.At(13, 6, 69), blank) << door.Screen();
    EXPECT_EQ(door.At(14, 6, 69), " " + std::string(c.prompt) + std::string(68 - strlen(c.prompt), ' '))
        << door.Screen();
    int row = 0, col = 0;
    door.Cursor(&row, &col);
    if (c.answer_below) {
      EXPECT_EQ(door.At(15, 6, 69), blank) << door.Screen();
      EXPECT_EQ(row, 15);
      EXPECT_EQ(col, 7);
    } else {
      EXPECT_EQ(door.At(15, 6, 69), blank) << door.Screen();
      EXPECT_EQ(row, 14);
      EXPECT_EQ(col, 8 + static_cast<int>(strlen(c.prompt)));
    }
    ExpectNothingPastColumn79(door);
    door.Type("7\r");
    ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
    ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
  }
  door.Type("QN");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
}

// A folder longer than the box scrolls inside it as it is typed, is shown
// cut to 40 characters on the menu, and is saved whole, with no separator
// added to its final "/"; so is a long name.
TEST(ConfigEditor, LongAnswersStayInTheBoxAndAreSavedWhole) {
  Editor editor;
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  std::string folder = "/srv/bbs/";
  for (int i = 0; folder.size() < 118; ++i) folder += "node" + std::to_string(i) + "/";
  door.Type("D");
  ASSERT_TRUE(door.WaitForText("Enter the Directory to your drop files:", kWaitMs)) << door.Screen();
  door.Type(folder);
  // The last 67 characters, from column 7 to 73: the cursor rests on 74,
  // inside the box.
  ASSERT_TRUE(door.WaitForText(folder.substr(folder.size() - 67), kWaitMs)) << door.Screen();
  ExpectBox(door);
  EXPECT_EQ(door.At(15, 7, 68), folder.substr(folder.size() - 67) + " ") << door.Screen();
  int row = 0, col = 0;
  door.Cursor(&row, &col);
  EXPECT_EQ(row, 15);
  EXPECT_EQ(col, 74);
  ExpectNothingPastColumn79(door);
  // Backspace takes the last character; the start of the text comes back
  // into the box as the text gets shorter.
  door.Type(std::string(60, '\x7f'));
  const std::string kept = folder.substr(0, folder.size() - 60);
  const std::string shortened = "  [N│ " + kept + std::string(68 - kept.size(), ' ') + "║";
  EXPECT_TRUE(door.WaitForRowText(15, shortened, kWaitMs)) << door.Screen();
  EXPECT_EQ(door.Row(15), shortened) << door.Screen();
  door.Type(folder.substr(kept.size()) + "\r");
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  const std::string option = OptionRow('D', "Dropfile Directory: ", folder.substr(0, 40));
  EXPECT_TRUE(door.WaitForRowText(6, option, kWaitMs)) << door.Screen();
  EXPECT_EQ(door.Row(6), option) << door.Screen();
  ExpectNothingPastColumn79(door);

  // A name of 80 characters: shown as far as the row goes, saved whole.
  const std::string name = Repeat("Sysop-", 13) + "Jo";
  door.Type("A" + name);
  ASSERT_TRUE(door.WaitForText(name.substr(name.size() - 45), kWaitMs)) << door.Screen();
  ExpectBox(door);
  ExpectNothingPastColumn79(door);
  door.Type("\r");
  ASSERT_TRUE(door.WaitForText(OptionRow('A', "SysOp Name: ", name.substr(0, 43)), kWaitMs)) << door.Screen();
  ExpectNothingPastColumn79(door);

  door.Type("QY");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = Lines(editor.folder.Read("ZEP_BJ.CFG"));
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[3], "BBSDir " + folder);  // it ends in "/" already
  EXPECT_EQ(lines[0], "SysopName " + name);
}

// The advanced screen composed, and its flags saved.
TEST(ConfigEditor, TheAdvancedScreen) {
  Editor editor;
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  door.Type("T");
  ASSERT_TRUE(door.WaitForText("Quit Back to Main Configuration", kWaitMs)) << door.Screen();
  door.Type("A");
  ASSERT_TRUE(door.WaitForText(FlagRow('A', "Crash Mail ALL Messages: ", "Yes"), kWaitMs)) << door.Screen();
  ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
  const std::vector<std::string> want = {
      "                    Tablewin v2.30 Configuration",
      "                 Tablewin (c) 2026 the Tablewin developers",
      Repeat("─", 79),
      FlagRow('A', "Crash Mail ALL Messages: ", "Yes"),
      FlagRow('B', "Hold ALL Messages: ", "No"),
      FlagRow('C', "Erase Messages After Sending: ", "Yes"),
      FlagRow('D', "Inactivity Timeout (seconds): ", "Not set (300)"),
      "  [Q] Quit Back to Main Configuration",
      "",
      kMenuPrompt,
      "",
  };
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(door.Row(static_cast<int>(i) + 1), want[i]) << door.Screen();
  door.Type("QQ\r");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = Lines(editor.folder.Read("ZEP_BJ.CFG"));
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[17], "Crash Yes");
}

// Where nobody can type (cron, a pipe from /dev/null) the editor cannot do
// its work: it says so, fails, and makes no file.
TEST(ConfigEditor, WithoutATerminalNothingIsSavedAndTheJobFails) {
  // Editor is not used here because it would give the program a terminal.
  TempFolder folder;
  e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "CONFIG"}, folder.path(), kWaitMs);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("The configuration editor ended before you quit it; ZEP_BJ.CFG is left as it was."),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(folder.Exists("ZEP_BJ.CFG"));
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Configuration editor ended before the sysop quit it"), std::string::npos);
}

// A save that cannot be written fails the job and says so.
TEST(ConfigEditor, ASaveThatFailsEndsWithExitCode1) {
  Editor editor;
  // The program is already running at this point, so the folder has to be in place before the keys
  // below start the save. A folder blocks the write even for root, whom file permissions would not
  // stop.
  ASSERT_TRUE(editor.folder.Write("ZEP_BJ.CFG/keep", "x"));  // a folder where the file should go
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  door.Type("Q\r");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(door.Row(1), "ZEP_BJ.CFG could not be written in " + editor.folder.path()) << door.Screen();
  EXPECT_EQ(door.Row(2), "Your changes were not saved; the file is left as it was.") << door.Screen();
  // The failed save must not have removed or replaced what stood under that name.
  EXPECT_TRUE(editor.folder.IsFolder("ZEP_BJ.CFG"));
}

// A ZEP_BJ.CFG that CONFIG made and the sysop then edited by hand: a blank
// line and comments of both kinds first, a comment among the values, the
// InactivityTimeout the README asks ENiGMA sysops to add, and a keyword of
// another program.
const char* const kHandEdited =
    "\n"
    "# Tablewin on the Back Room BBS\n"
    "; four seats, six decks\n"
    "SysopName Jane Sysop\n"
    "SystemName The Back Room\n"
    "NOTUSED NOTUSED\n"
    "BBSDir /sbbs/node1/\n"
    "Total_Nodes 4\n"
    "Total_Decks 6\n"
    "Min_Bet 10\n"
    "Max_Bet 5000\n"
    "Default_Bet 50\n"
    "Start_money 2000\n"
    "Daily_money 100\n"
    "Length 30\n"
    "League 000\n"
    "NOTUSED NOTUSED\n"
    "ThisBBSAddress 1:1/0\n"
    "NetMailDir /var/spool/ftn/netmail/\n"
    ";DisableLogging\n"
    "Crash No\n"
    "Hold No\n"
    "EraseOnSend Yes\n"
    "NOTUSED NOTUSED\n"
    "NOTUSED NOTUSED\n"
    "InboundDir /var/spool/ftn/inb/\n"
    "# callers who stop typing go after two minutes\n"
    "InactivityTimeout 120\n"
    "SomeOtherDoor yes\n";

// CONFIG on a hand-edited file: the menu shows its values, a number the door
// would not start with is refused at its field with the range, Esc keeps the
// old one; Q and Enter save, every line the sysop wrote is still there, and
// the door starts with the file.
TEST(ConfigEditor, AHandEditedFileKeepsItsLinesAndTheDoorStarts) {
  Editor editor;
  ASSERT_TRUE(e2e::WriteGameFolder(editor.folder, 4, 6, "The Back Room"));  // the art; the settings follow
  ASSERT_TRUE(editor.folder.Write("ZEP_BJ.CFG", kHandEdited));
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  EXPECT_EQ(door.Row(4), OptionRow('A', "SysOp Name: ", "Jane Sysop")) << door.Screen();
  EXPECT_EQ(door.Row(6), OptionRow('D', "Dropfile Directory: ", "/sbbs/node1/")) << door.Screen();
  EXPECT_EQ(door.Row(8), OptionRow('G', "Total Number of Nodes: ", "4")) << door.Screen();
  EXPECT_EQ(door.Row(9), OptionRow('H', "Total Number of Decks: ", "6")) << door.Screen();
  EXPECT_EQ(door.Row(19), OptionRow('S', "NetMail Directory (*.MSG): ", "/var/spool/ftn/netmail/")) << door.Screen();

  door.Type("G1256\r");
  const std::string refusal = "Total_Nodes must lie between 1 and 255, not 1256.";
  ASSERT_TRUE(door.WaitForText(refusal, kWaitMs)) << door.Screen();
  ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
  ExpectBox(door);
  EXPECT_EQ(door.At(13, 7, 68), refusal + std::string(68 - refusal.size(), ' ')) << door.Screen();
  // The answer is cleared for another try, at its place after the prompt.
  EXPECT_EQ(door.At(14, 7, 68), "Enter the Total Number of Nodes:" + std::string(36, ' ')) << door.Screen();
  int row = 0, col = 0;
  door.Cursor(&row, &col);
  EXPECT_EQ(row, 14);
  EXPECT_EQ(col, 40);
  door.Type("\x1b");
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
  EXPECT_EQ(door.Row(8), OptionRow('G', "Total Number of Nodes: ", "4")) << door.Screen();

  door.Type("T");
  ASSERT_TRUE(door.WaitForText(FlagRow('D', "Inactivity Timeout (seconds): ", "120"), kWaitMs)) << door.Screen();
  door.Type("Q");
  ASSERT_TRUE(door.WaitForText(OptionRow('G', "Total Number of Nodes: ", "4"), kWaitMs)) << door.Screen();
  door.Type("Q");
  ASSERT_TRUE(door.WaitForText("Save any changes (Y/n)?", kWaitMs)) << door.Screen();
  door.Type("\r");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(door.Row(1), "ZEP_BJ.CFG saved.") << door.Screen();

  // Every line is there as the sysop wrote it.
  EXPECT_EQ(editor.folder.Read("ZEP_BJ.CFG"), kHandEdited);

  // The door starts with it: a caller in local mode gets the name prompt,
  // and a sysop job does its work.
  PtyProcess visit({TABLEWIN_BINARY, "-L", "-N", "1"}, editor.folder.path());
  ASSERT_TRUE(visit.WaitForText("Please enter your name:", kWaitMs)) << visit.Screen();
  visit.Type("\r");
  ASSERT_TRUE(visit.WaitExit(kWaitMs, &code)) << visit.Screen();
  EXPECT_EQ(code, 0);
  const e2e::RunResult job = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "MAINTAIN"}, editor.folder.path(), kWaitMs);
  EXPECT_EQ(job.exit_code, 0) << job.output;
}

// Linux folders keep their "/" and get one when it is missing; an emptied
// folder stays empty; the longest FidoNet address fits its field.
TEST(ConfigEditor, LinuxFoldersAndTheLongestAddressAreSavedAsTyped) {
  Editor editor;
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  const std::string address = "32767:32767/32767.32767";
  struct Step {
    std::string keys;
    int row;
    std::string shown;
  };
  const Step steps[] = {
      {"S/srv/ftn/netmail/\r", 19, OptionRow('S', "NetMail Directory (*.MSG): ", "/srv/ftn/netmail/")},
      {"D/sbbs/node1\r", 6, OptionRow('D', "Dropfile Directory: ", "/sbbs/node1/")},
      {"R\r", 18, OptionRow('R', "Inbound File Directory: ", "")},
      {"P" + address + "\r", 17, OptionRow('P', "NetMail Address: ", address)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    door.Type(step.keys);
    ASSERT_TRUE(door.WaitForRowText(step.row, step.shown, kWaitMs)) << door.Screen();
    ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  }
  door.Type("Q\r");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = Lines(editor.folder.Read("ZEP_BJ.CFG"));
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[3], "BBSDir /sbbs/node1/");
  EXPECT_EQ(lines[14], "ThisBBSAddress " + address);
  EXPECT_EQ(lines[15], "NetMailDir /srv/ftn/netmail/");
  EXPECT_EQ(lines[22], "InboundDir ");
}

// Whatever a field is filled with, the cursor stays inside the box and the
// box stays whole; Esc then leaves the field with its old value.
TEST(ConfigEditor, AFullAnswerKeepsTheCursorInsideTheBoxAndEscKeepsTheOldValue) {
  struct Case {
    char letter;
    std::string typed;  // as many characters as the field takes, and more
    int row;            // the option's row on the menu
    const char* label;
    std::string value;  // as shown there
  };
  const Case cases[] = {
      {'A', std::string(90, 'a'), 4, "SysOp Name: ", "No Name"},
      {'D', std::string(140, 'd'), 6, "Dropfile Directory: ", "./"},
      {'G', "99999", 8, "Total Number of Nodes: ", "2"},
      {'J', std::string(20, '9'), 11, "Maximum Bet: ", "10000"},
      {'L', std::string(20, '9'), 13, "Starting Money: ", "10000"},
      {'N', "999999", 15, "Tournament Length: ", "0"},
      {'O', "abcd", 16, "Inter-BBS League ID: ", "000"},
      {'P', std::string(30, 'p'), 17, "NetMail Address: ", "1:1/0"},
      {'S', std::string(140, 's'), 19, "NetMail Directory (*.MSG): ", "/var/spool/ftn/netmail/"},
  };
  Editor editor;
  PtyProcess& door = editor.door;
  ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter));
    door.Type(std::string(1, c.letter) + c.typed);
    ASSERT_TRUE(door.WaitForQuietScreen(200, kWaitMs));
    ExpectBox(door);
    ExpectNothingPastColumn79(door);
    int row = 0, col = 0;
    door.Cursor(&row, &col);
    EXPECT_GT(col, 6) << door.Screen();
    EXPECT_LT(col, 75) << door.Screen();
    EXPECT_TRUE(row == 14 || row == 15) << row;
    door.Type("\x1b");
    ASSERT_TRUE(door.WaitForText(kMenuPrompt, kWaitMs)) << door.Screen();
    ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
    EXPECT_EQ(door.Row(c.row), OptionRow(c.letter, c.label, c.value)) << door.Screen();
  }
  door.Type("QN");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
}

}  // namespace
