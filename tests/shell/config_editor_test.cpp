// The configuration editor driven by typed keys: what reaches ZEP_BJ.CFG
// for each option, the save question, the letters the menus take, and a
// save that cannot be written. The screens as the sysop sees them are
// checked end to end (tests/e2e/config_test.cpp).
#include "shell/config_editor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../common/game_folder.h"
#include "doorkit/emulation.h"
#include "doorkit/testing.h"
#include "game/settings_file.h"

namespace {

using doorkit::Emulation;

class ConfigEditorTest : public GameFolderFixture {
 protected:
  ConfigEditorTest() : GameFolderFixture("config") {}

  void SetUp() override {
    doorkit::UseMemoryLink(Emulation::kAnsi);
    od_control.user_ansi = true;
    LogToTestFile();
  }
  void TearDown() override {
    doorkit::UseMemoryLink(Emulation::kPlain);
    od_control.user_ansi = false;
  }

  // Runs the editor on the keys; they must end with the answer to the save
  // question, or the editor takes the end of the keys for a hang-up.
  int Edit(const std::string& keys) {
    doorkit::TypeKeys(keys);
    const int result = ConfigEditor();
    output_ = doorkit::TakeOutput();
    return result;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // What the editor writes for its defaults.
  static std::string Defaults() {
    EXPECT_TRUE(WriteSettingsFile("defaults.txt", SettingsFileValues{}));
    std::string text = ReadFile("defaults.txt");
    std::filesystem::remove("defaults.txt");
    return text;
  }

  // The text without its colour and cursor codes.
  static std::string Plain(const std::string& text) {
    std::string plain;
    for (size_t at = 0; at < text.size(); ++at) {
      if (text[at] != '\x1b') {
        plain += text[at];
        continue;
      }
      if (at + 1 < text.size() && text[at + 1] == '[') ++at;
      while (at + 1 < text.size() && !std::isalpha(static_cast<unsigned char>(text[at + 1]))) ++at;
      ++at;  // the final letter
    }
    return plain;
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  std::string output_;
};

TEST_F(ConfigEditorTest, WithoutAFileSavingAtOnceWritesTheDefaults) {
  const std::string defaults = Defaults();
  ASSERT_EQ(Lines(defaults).size(), 23u);
  for (const char* keys : {"Q\r", "QY", "qy"}) {
    SCOPED_TRACE(keys);
    std::filesystem::remove("ZEP_BJ.CFG");
    EXPECT_EQ(Edit(keys), 0);
    EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), defaults);
    EXPECT_NE(output_.find("ZEP_BJ.CFG saved."), std::string::npos);
  }
}

// N at the save question leaves the file as it was, or absent.
TEST_F(ConfigEditorTest, NoAtTheSaveQuestionDiscards) {
  EXPECT_EQ(Edit("AJoe\rNn12\rQN"), 0);
  EXPECT_FALSE(std::filesystem::exists("ZEP_BJ.CFG"));

  const std::string hand_written = "SysopName Jane\r\nSystemName Jane's Board\r\n";
  WriteFile("ZEP_BJ.CFG", hand_written);
  EXPECT_EQ(Edit("AJoe\rFTAQqn"), 0);
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), hand_written);
  EXPECT_NE(output_.find("Nothing was saved; ZEP_BJ.CFG is left as it was."), std::string::npos);
}

// A file in the editor's own layout comes back byte for byte: every value is
// read from its line and written to the same line.
TEST_F(ConfigEditorTest, AFileSavedUnchangedComesBackAsItWas) {
  SettingsFileValues v;
  v.sysop_name = "Jane Sysop";
  v.system_name = "The Board";
  v.bbs_dir = "/bbs/node\\";
  v.total_nodes = "4";
  v.total_decks = "6";
  v.min_bet = "5";
  v.max_bet = "500";
  v.default_bet = "25";
  v.start_money = "2000";
  v.daily_money = "0";
  v.length = "60";
  v.league = "123";
  v.this_bbs_address = "2:250/1.5";
  v.netmail_dir = "/fido/netmail\\";
  v.inbound_dir = "/fido/in\\";
  v.logging = false;
  v.crash = true;
  v.hold = true;
  v.erase_on_send = false;
  ASSERT_TRUE(WriteSettingsFile("ZEP_BJ.CFG", v));
  const std::string before = ReadFile("ZEP_BJ.CFG");
  EXPECT_EQ(Edit("Q\r"), 0);
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), before);
}

// Each option's answer lands on its own line of the file, as typed within
// its limit and characters; an empty answer replaces the old value too, and
// a folder ends in its separator.
TEST_F(ConfigEditorTest, EachAnswerIsSavedOnItsLine) {
  const std::string long_folder = "/srv/bbs/" + std::string(60, 'f') + "/drop";  // longer than the 40 shown
  struct Case {
    const char* what;
    std::string keys;  // before Q and the save
    int line;          // 1-based
    std::string want;
  };
  // clang-format off
  const Case cases[] = {
      {"sysop name", "AJane Q. Sysop\r", 1, "SysopName Jane Q. Sysop"},
      {"empty BBS name", "B\r", 2, "SystemName "},
      {"BBS name within 80", "B" + std::string(85, 'b') + "\r", 2, "SystemName " + std::string(80, 'b')},
      {"DOS folder gets its backslash", "DC:\\BBS\r", 4, "BBSDir C:\\BBS\\"},
      {"DOS folder keeps its backslash", "DC:\\BBS\\\r", 4, "BBSDir C:\\BBS\\"},
      {"Linux folder keeps its slash", "S/var/spool/ftn/netmail/\r", 16, "NetMailDir /var/spool/ftn/netmail/"},
      {"Linux folder gets its slash", "S/fido/netmail\r", 16, "NetMailDir /fido/netmail/"},
      {"emptied folder stays empty", "R\r", 23, "InboundDir "},
      {"long folder saved whole", "D" + long_folder + "\r", 4, "BBSDir " + long_folder + "/"},
      {"full drop folder still takes its separator", "D" + std::string(130, 'd') + "\r", 4,
       "BBSDir " + std::string(128, 'd') + "/"},
      {"full inbound folder", "R" + std::string(130, 'i') + "\r", 23, "InboundDir " + std::string(127, 'i') + "/"},
      {"nodes", "G12\r", 5, "Total_Nodes 12"},
      {"decks, digits only", "H1x-2 \r", 6, "Total_Decks 12"},
      {"minimum bet", "I50\r", 7, "Min_Bet 50"},
      {"maximum bet", "J65535\r", 8, "Max_Bet 65535"},
      {"default bet", "K175\r", 9, "Default_Bet 175"},
      {"start money", "L25000\r", 10, "Start_money 25000"},
      {"daily money", "M0\r", 11, "Daily_money 0"},
      {"tournament length", "N30\r", 12, "Length 30"},
      {"tournament length, five digits", "N1234567\r", 12, "Length 12345"},
      {"backspace", "N309\b\1770\r", 12, "Length 30"},
      {"league, three characters", "OABCD\r", 13, "League ABC"},
      {"address", "P2:250/1.5\r", 15, "ThisBBSAddress 2:250/1.5"},
      {"the longest address", "P32767:32767/32767.32767\r", 15, "ThisBBSAddress 32767:32767/32767.32767"},
      {"logging off", "F", 17, "DisableLogging"},
      {"logging back on", "FF", 17, ";DisableLogging"},
      {"the last answer counts", "N5\rN7\r", 12, "Length 7"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("ZEP_BJ.CFG");
    ASSERT_EQ(Edit(c.keys + "Q\r"), 0);
    const std::vector<std::string> lines = Lines(ReadFile("ZEP_BJ.CFG"));
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[c.line - 1], c.want);
    // The others keep their defaults.
    const std::vector<std::string> defaults = Lines(Defaults());
    for (int i = 0; i < 23; ++i) {
      if (i == c.line - 1) continue;
      EXPECT_EQ(lines[i], defaults[i]) << "line " << i + 1;
    }
  }
}

// C and E are no options of the main screen: they draw nothing, and the
// menu goes on waiting for a letter it takes.
TEST_F(ConfigEditorTest, TheMainScreenTakesNoCOrE) {
  EXPECT_EQ(Edit("CcEeQ\r"), 0);
  EXPECT_EQ(Count(output_, "Press the key corresponding to the option of your choice"), 1u);
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), Defaults());
}

// A, B and C toggle the three netmail flags; E only draws the screen again;
// Q goes back to the main screen.
TEST_F(ConfigEditorTest, TheAdvancedFlagsToggleAndAreSaved) {
  struct Case {
    const char* keys;  // on the advanced screen, before its Q
    const char* crash;
    const char* hold;
    const char* erase;
  };
  const Case cases[] = {
      {"", "Crash No", "Hold No", "EraseOnSend Yes"},     {"A", "Crash Yes", "Hold No", "EraseOnSend Yes"},
      {"b", "Crash No", "Hold Yes", "EraseOnSend Yes"},   {"C", "Crash No", "Hold No", "EraseOnSend No"},
      {"ABCA", "Crash No", "Hold Yes", "EraseOnSend No"}, {"EFZ", "Crash No", "Hold No", "EraseOnSend Yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove("ZEP_BJ.CFG");
    ASSERT_EQ(Edit(std::string("T") + c.keys + "QQ\r"), 0);
    const std::vector<std::string> lines = Lines(ReadFile("ZEP_BJ.CFG"));
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[17], c.crash);
    EXPECT_EQ(lines[18], c.hold);
    EXPECT_EQ(lines[19], c.erase);
  }
  // E redraws the advanced screen; F and Z are not taken.
  Edit("TEEFZQQN");
  EXPECT_EQ(Count(output_, "Quit Back to Main Configuration"), 3u);
}

// D on the advanced screen sets the kit's InactivityTimeout: a new line
// right after the 23, changed in place when the file has one, gone when
// emptied; Esc leaves it as it was.
TEST_F(ConfigEditorTest, TheInactivityTimeoutIsOfferedOnTheAdvancedScreen) {
  std::filesystem::remove("ZEP_BJ.CFG");
  ASSERT_EQ(Edit("TD120\rQQ\r"), 0);
  EXPECT_NE(output_.find("Not set (300)"), std::string::npos) << output_;
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), Defaults() + "InactivityTimeout 120\n");

  const std::string hand = "# idle callers go after two minutes\nInactivityTimeout 120\n" + Defaults();
  WriteFile("ZEP_BJ.CFG", hand);
  ASSERT_EQ(Edit("TD12x\b5\rQQ\r"), 0);
  EXPECT_NE(Plain(output_).find("[D] Inactivity Timeout (seconds):      120\n\r"), std::string::npos) << output_;
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), "# idle callers go after two minutes\nInactivityTimeout 15\n" + Defaults());

  ASSERT_EQ(Edit("TD9\x1bQQ\r"), 0);
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), "# idle callers go after two minutes\nInactivityTimeout 15\n" + Defaults());

  ASSERT_EQ(Edit("TD\rQQ\r"), 0);
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), "# idle callers go after two minutes\n" + Defaults());
}

// A number the door would not start with is refused where it is typed, with
// its range, and asked for again; Esc keeps the old value.
TEST_F(ConfigEditorTest, ANumberOutOfRangeIsRefusedAtTheField) {
  struct Case {
    std::string keys;  // before Q and the save
    const char* refusal;
    int line;  // 1-based
    const char* want;
  };
  const Case cases[] = {
      {"G1256\r4\r", "Total_Nodes must lie between 1 and 255, not 1256.", 5, "Total_Nodes 4"},
      {"G0\r255\r", "Total_Nodes must lie between 1 and 255, not 0.", 5, "Total_Nodes 255"},
      {"G\r3\r", "Total_Nodes must lie between 1 and 255, not 0.", 5, "Total_Nodes 3"},
      {"G1256\r\x1b", "Total_Nodes must lie between 1 and 255, not 1256.", 5, "Total_Nodes 2"},
      {"H101\r100\r", "Total_Decks must lie between 1 and 100, not 101.", 6, "Total_Decks 100"},
      {"H0\r1\r", "Total_Decks must lie between 1 and 100, not 0.", 6, "Total_Decks 1"},
      {"I65536\r0\r", "Min_Bet must lie between 0 and 65535, not 65536.", 7, "Min_Bet 0"},
      {"J0\r20000\r", "Max_Bet must lie between 1 and 65535, not 0.", 8, "Max_Bet 20000"},
      {"J123456789012345\r\x1b", "Max_Bet must lie between 1 and 65535, not 12345678901234.", 8, "Max_Bet 10000"},
      {"K99999\r300\r", "Default_Bet must lie between 0 and 65535, not 99999.", 9, "Default_Bet 300"},
      {"L40000\r30000\r", "Start_money must lie between 0 and 32767, not 40000.", 10, "Start_money 30000"},
      {"M32768\r32767\r", "Daily_money must lie between 0 and 32767, not 32768.", 11, "Daily_money 32767"},
      {"N99999\r365\r", "Length must lie between 0 and 32767, not 99999.", 12, "Length 365"},
  };
  const std::vector<std::string> defaults = Lines(Defaults());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove("ZEP_BJ.CFG");
    ASSERT_EQ(Edit(c.keys + "Q\r"), 0);
    EXPECT_EQ(Count(output_, c.refusal), 1u) << output_;
    const std::vector<std::string> lines = Lines(ReadFile("ZEP_BJ.CFG"));
    ASSERT_EQ(lines.size(), 23u);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(lines[i], i == c.line - 1 ? c.want : defaults[i]) << "line " << i + 1;
  }
}

// Esc at any field keeps the value it had; the editor goes back to the menu.
TEST_F(ConfigEditorTest, EscAtAFieldKeepsTheOldValue) {
  for (const char* keys :
       {"AJoe\x1b", "B\x1b", "D/srv/bbs\x1b", "G7\x1b", "N\x1b", "P2:2/2\x1b", "S\x1b", "R/in\x1b"}) {
    SCOPED_TRACE(keys);
    std::filesystem::remove("ZEP_BJ.CFG");
    ASSERT_EQ(Edit(std::string(keys) + "Q\r"), 0);
    EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), Defaults());
    EXPECT_EQ(Count(output_, "Press the key corresponding to the option of your choice"), 2u);
  }
}

// Bets that do not go together are not saved: the sysop is told why and
// goes back to the menu, to mend them or to leave without saving.
TEST_F(ConfigEditorTest, BetsThatDoNotGoTogetherAreNotSaved) {
  std::filesystem::remove("ZEP_BJ.CFG");
  ASSERT_EQ(Edit("I20000\rQ\r QN"), 0);
  EXPECT_NE(output_.find("Min_Bet 20000 is above Max_Bet 10000."), std::string::npos) << output_;
  EXPECT_NE(output_.find("The door would not start with that, so nothing is saved yet."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("ZEP_BJ.CFG"));

  ASSERT_EQ(Edit("K50\rQY K250\rQY"), 0);
  EXPECT_NE(output_.find("Default_Bet 50 lies outside Min_Bet 100 to Max_Bet 10000."), std::string::npos) << output_;
  EXPECT_EQ(Count(output_, "nothing is saved yet"), 1u);
  EXPECT_NE(output_.find("ZEP_BJ.CFG saved."), std::string::npos);
  EXPECT_EQ(Lines(ReadFile("ZEP_BJ.CFG"))[8], "Default_Bet 250");

  // A hand-edited number the door would refuse is not saved either.
  const std::string hand = "Total_Nodes 300\n";
  WriteFile("ZEP_BJ.CFG", hand);
  ASSERT_EQ(Edit("Q\r QN"), 0);
  EXPECT_NE(output_.find("Total_Nodes must lie between 1 and 255, not 300."), std::string::npos) << output_;
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), hand);
}

// A hand-edited file (a blank line and comments first, InactivityTimeout)
// is read by keyword; saving it at once keeps every line the sysop wrote.
TEST_F(ConfigEditorTest, AHandEditedFileIsKeptAsWritten) {
  const std::string hand = "\n# Tablewin settings\n" + Defaults() + "InactivityTimeout 120\nOtherDoor 1\n";
  WriteFile("ZEP_BJ.CFG", hand);
  ASSERT_EQ(Edit("Q\r"), 0);
  EXPECT_NE(output_.find("ZEP_BJ.CFG saved."), std::string::npos);
  EXPECT_EQ(output_.find("NOTUSED"), std::string::npos) << output_;
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), hand);

  ASSERT_EQ(Edit("G6\rQ\r"), 0);
  std::string want = hand;
  want.replace(want.find("Total_Nodes 2"), 13, "Total_Nodes 6");
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), want);
}

// A console that cannot place the cursor gets no box and no cursor codes:
// each prompt on a line of its own, the answer of a long one on the next.
TEST_F(ConfigEditorTest, APlainConsoleGetsThePromptsOnNewLines) {
  doorkit::UseMemoryLink(Emulation::kPlain);
  od_control.user_ansi = false;
  EXPECT_EQ(Edit("N30\rDC:\\BBS\rG300\r3\rA\x1bQ\r"), 0);
  EXPECT_EQ(output_.find('\x1b'), std::string::npos);
  EXPECT_NE(output_.find(std::string(79, '-') + "\n\r"), std::string::npos);
  EXPECT_NE(output_.find("choice: \n\rEnter the length of the Tournament in days (0 disables reset): \n\r30\r\n"),
            std::string::npos)
      << output_;
  // A refusal on a line of its own, and the prompt again; Esc ends the line.
  EXPECT_NE(output_.find("Nodes: 300\r\nTotal_Nodes must lie between 1 and 255, not 300.\n\r"
                         "Enter the Total Number of Nodes: 3\r\n"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("choice: \n\rEnter the SysOp Name: \r\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find("choice: \n\rEnter the Directory to your drop files: \n\rC:\\BBS\r\n"), std::string::npos)
      << output_;
  EXPECT_NE(output_.find("choice: \n\rSave any changes (Y/n)? "), std::string::npos) << output_;
  const std::vector<std::string> lines = Lines(ReadFile("ZEP_BJ.CFG"));
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[11], "Length 30");
  EXPECT_EQ(lines[3], "BBSDir C:\\BBS\\");
  EXPECT_EQ(lines[4], "Total_Nodes 3");
  EXPECT_EQ(lines[0], "SysopName No Name");

  // A save refused, on lines of their own after the answer.
  const std::string before = ReadFile("ZEP_BJ.CFG");
  EXPECT_EQ(Edit("I20000\rQ\r QN"), 0);
  EXPECT_NE(output_.find("(Y/n)? \n\rMin_Bet 20000 is above Max_Bet 10000.\n\r"
                         "The door would not start with that, so nothing is saved yet.\n\r"),
            std::string::npos)
      << output_;
  EXPECT_EQ(ReadFile("ZEP_BJ.CFG"), before);
}

// A settings file that cannot be written: the sysop and the log are told,
// the editor reports the failure, and what stands there is left alone.
TEST_F(ConfigEditorTest, ASaveThatCannotBeWrittenIsReported) {
  ASSERT_TRUE(std::filesystem::create_directory("ZEP_BJ.CFG"));  // no file can be made there, not even by root
  EXPECT_EQ(Edit("N30\rQY"), -1);
  EXPECT_TRUE(std::filesystem::is_directory("ZEP_BJ.CFG"));
  EXPECT_NE(output_.find("ZEP_BJ.CFG could not be written in " + dir_), std::string::npos) << output_;
  EXPECT_NE(output_.find("Your changes were not saved; the file is left as it was."), std::string::npos);
  EXPECT_EQ(output_.find("ZEP_BJ.CFG saved."), std::string::npos);
  EXPECT_NE(Log().find("ZEP_BJ.CFG could not be written in " + dir_ + "; the changes were not saved"),
            std::string::npos)
      << Log();
}

}  // namespace
