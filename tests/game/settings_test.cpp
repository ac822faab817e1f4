// The settings: keyword lines as the kit hands them over, numbers, and the
// configuration editor's reading by line position and writing of the file.
#include "game/settings.h"
#include "game/game_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "../common/game_folder.h"
#include "game/identity.h"

namespace {

// Every field, so that a comparison also shows what should not have changed.
std::string Dump(const GameSettings& s) {
  std::ostringstream out;
  out << "nodes=" << int{s.total_nodes} << " decks=" << int{s.total_decks} << " shoe=" << int{s.shoe_decks}
      << " min=" << s.min_bet << " max=" << s.max_bet << " default=" << s.default_bet << " start=" << s.start_money
      << " daily=" << s.daily_money << " length=" << s.tournament_length << " league=[" << s.league_id << "] address=["
      << s.this_bbs_address << "] netmail=[" << s.netmail_dir << "] inbound=[" << s.inbound_dir
      << "] crash=" << s.crash_all << " hold=" << s.hold_all << " erase=" << s.erase_on_send;
  return out.str();
}

std::string Dump(const SettingsFileValues& v) {
  std::ostringstream out;
  out << v.sysop_name << '|' << v.system_name << '|' << v.bbs_dir << '|' << v.total_nodes << '|' << v.total_decks << '|'
      << v.min_bet << '|' << v.max_bet << '|' << v.default_bet << '|' << v.start_money << '|' << v.daily_money << '|'
      << v.length << '|' << v.league << '|' << v.this_bbs_address << '|' << v.netmail_dir << '|' << v.inbound_dir << '|'
      << v.logging << v.crash << v.hold << v.erase_on_send;
  return out.str();
}

TEST(ParseSettingsNumber, SignDigitsAndNothingElse) {
  struct Case {
    const char* text;
    long number;
  };
  // clang-format off
  const Case cases[] = {
      {"42", 42},        {"  \t 42", 42}, {"-7", -7},   {"+3", 3},         {"12abc", 12},
      {"", 0},           {"abc", 0},      {"- 5", 0},   {"1 000", 1},
      {"99999999999999999999999", LONG_MAX},            {"-99999999999999999999999", LONG_MIN},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseSettingsNumber(c.text), c.number) << "[" << c.text << "]";
}

TEST(ConfigKeyword, EachKeywordSetsItsFieldAndNothingElse) {
  struct Case {
    const char* keyword;
    const char* value;
    void (*before)(GameSettings&);  // the record as earlier lines left it
    void (*change)(GameSettings&);  // what this line changes
  };
  const auto none = [](GameSettings&) {};
  const auto flags_set = [](GameSettings& s) { s.crash_all = s.hold_all = s.erase_on_send = 1; };
  const std::string long_folder(200, 'N');
  const Case cases[] = {
      {"Total_Nodes", "4", none, [](GameSettings& s) { s.total_nodes = 4; }},
      {"TOTAL_NODES", "300", none, [](GameSettings& s) { s.total_nodes = 44; }},  // low 8 bits
      {"total_decks", "150", none, [](GameSettings& s) { s.total_decks = s.shoe_decks = 150; }},
      {"Min_Bet", "70000", none, [](GameSettings& s) { s.min_bet = 4464; }},
      {"MAX_BET", "10000", none, [](GameSettings& s) { s.max_bet = 10000; }},
      {"Default_Bet", "-1", none, [](GameSettings& s) { s.default_bet = 65535; }},
      {"Start_money", "40000", none, [](GameSettings& s) { s.start_money = -25536; }},
      {"DAILY_MONEY", "lots", none, [](GameSettings&) {}},  // no digits: 0
      {"Length", "+14", none, [](GameSettings& s) { s.tournament_length = 14; }},
      {"League", "12345", none, [](GameSettings& s) { s.league_id = "123"; }},
      {"thisbbsaddress", "21:4/158.1-too-long-for-its-field", none,
       [](GameSettings& s) { s.this_bbs_address = "21:4/158.1-too-long-for"; }},
      {"NetMailDir", "C:\\FD\\NETMAIL\\", none, [](GameSettings& s) { s.netmail_dir = "C:\\FD\\NETMAIL\\"; }},
      {"InboundDir", "", none, [](GameSettings&) {}},
      {"Crash", "yEs", none, [](GameSettings& s) { s.crash_all = 1; }},
      {"CRASH", "maybe", flags_set, [](GameSettings&) {}},  // unknown value: left as it was
      {"Hold", "no", flags_set, [](GameSettings& s) { s.hold_all = 0; }},
      {"HOLD", "YES", none, [](GameSettings& s) { s.hold_all = 1; }},
      {"EraseOnSend", "NO", flags_set, [](GameSettings& s) { s.erase_on_send = 0; }},
      {"EraseOnSend", "", flags_set, [](GameSettings&) {}},
      {"NOTUSED", "NOTUSED", flags_set, [](GameSettings&) {}},
      {"Total", "9", none, [](GameSettings&) {}},  // no prefix matching
  };
  for (const Case& c : cases) {
    GameSettings start;
    c.before(start);
    GameSettings expected = start;
    c.change(expected);
    game_settings = start;
    ConfigKeyword(c.keyword, c.value);
    EXPECT_EQ(Dump(game_settings), Dump(expected)) << c.keyword << " " << c.value;
  }

  game_settings = GameSettings();
  ConfigKeyword("NetMailDir", long_folder.c_str());
  EXPECT_EQ(game_settings.netmail_dir, long_folder.substr(0, 128));
  ConfigKeyword("InboundDir", long_folder.c_str());
  EXPECT_EQ(game_settings.inbound_dir, long_folder.substr(0, 128));
  game_settings = GameSettings();
}

// Numbers their fields cannot hold are noted for the start-up check, in the
// words the sysop is shown; the first one stays.
TEST(CheckSettingRange, NotesTheFirstNumberItsFieldCannotHold) {
  struct Case {
    const char* keyword;
    const char* value;
    const char* fault;  // "" when the value fits
  };
  const Case cases[] = {
      {"Total_Nodes", "1", ""},
      {"TOTAL_NODES", "255", ""},
      {"Total_Nodes", "0", "Total_Nodes 0 in F.CFG is out of range: it must lie between 1 and 255."},
      {"Total_Nodes", "300", "Total_Nodes 300 in F.CFG is out of range: it must lie between 1 and 255."},
      {"Total_Decks", "256", "Total_Decks 256 in F.CFG is out of range: it must lie between 0 and 255."},
      {"max_bet", "65535", ""},
      {"Max_bet", "70000", "Max_Bet 70000 in F.CFG is out of range: it must lie between 0 and 65535."},
      {"Default_Bet", "-1", "Default_Bet -1 in F.CFG is out of range: it must lie between 0 and 65535."},
      {"Start_money", "-5", "Start_money -5 in F.CFG is out of range: it must lie between 0 and 32767."},
      {"Daily_Money", "32767", ""},
      {"Length", "40000", "Length 40000 in F.CFG is out of range: it must lie between 0 and 32767."},
      {"League", "99999", ""},  // a text, cut to its field
  };
  for (const Case& c : cases) {
    game_settings = GameSettings();
    CheckSettingRange(c.keyword, c.value, "F.CFG");
    EXPECT_EQ(game_settings.range_fault, c.fault) << c.keyword << " " << c.value;
  }

  game_settings = GameSettings();
  ConfigKeyword("Max_Bet", "70000");
  ConfigKeyword("Min_Bet", "-3");
  EXPECT_EQ(game_settings.range_fault, "Max_Bet 70000 in ZEP_BJ.CFG is out of range: it must lie between 0 and 65535.");
  game_settings = GameSettings();
}

// The table settings no table can be played with, each in the words the
// sysop is shown, the first fault in the fixed order; limits that meet pass.
TEST(TableSettingsFault, NamesTheFirstSettingNoTableCanBePlayedWith) {
  struct Case {
    int decks, min_bet, max_bet, default_bet;
    const char* fault;  // nullptr: playable
  };
  const Case cases[] = {
      {0, 10, 100, 20, "Invalid number of decks in ZEP_BJ.CFG\r\n"},
      {101, 10, 0, 20, "Invalid number of decks in ZEP_BJ.CFG\r\n"},
      {1, 0, 0, 0, "Invalid max bet in ZEP_BJ.CFG\r\n"},
      {1, 200, 100, 150, "Invalid min bet in ZEP_BJ.CFG\r\n"},
      {1, 10, 100, 101, "Invalid default bet in ZEP_BJ.CFG\r\n"},
      {1, 10, 100, 9, "Invalid default bet in ZEP_BJ.CFG\r\n"},
      {1, 10, 100, 20, nullptr},
      {100, 0, 65535, 0, nullptr},
      {1, 50, 50, 50, nullptr},
      {1, 10, 100, 10, nullptr},
      {1, 10, 100, 100, nullptr},
  };
  for (const Case& c : cases) {
    GameSettings s;
    s.total_decks = static_cast<uint8_t>(c.decks);
    s.min_bet = static_cast<uint16_t>(c.min_bet);
    s.max_bet = static_cast<uint16_t>(c.max_bet);
    s.default_bet = static_cast<uint16_t>(c.default_bet);
    const char* fault = TableSettingsFault(s);
    EXPECT_STREQ(fault, c.fault) << c.decks << " " << c.min_bet << " " << c.max_bet << " " << c.default_bet;
  }
}

// A temporary game folder that the test works in.
class SettingsFile : public GameFolderFixture {
 protected:
  SettingsFile() : GameFolderFixture("settings") {}

  static void Write(const std::string& content) { WriteFile("ZEP_BJ.CFG", content); }
  static std::string Read() { return ReadFile("ZEP_BJ.CFG"); }
};

TEST_F(SettingsFile, MissingFileGivesTheEditorsDefaults) {
  const SettingsFileValues v = ReadSettingsByPosition(SettingsFileName());
  EXPECT_EQ(Dump(v), Dump(SettingsFileValues()));
  EXPECT_EQ(v.sysop_name, "No Name");
  EXPECT_EQ(v.bbs_dir, "C:\\BBS\\");
  EXPECT_EQ(v.inbound_dir, "C:\\FD\\inbound\\");
  EXPECT_TRUE(v.logging);
  EXPECT_FALSE(v.crash);
  EXPECT_FALSE(v.hold);
  EXPECT_TRUE(v.erase_on_send);
}

TEST_F(SettingsFile, DefaultsAreWrittenAsTheTwentyThreeLines) {
  ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), SettingsFileValues()));
  EXPECT_EQ(Read(),
            "SysopName No Name\n"
            "SystemName No Board\n"
            "NOTUSED NOTUSED\n"
            "BBSDir C:\\BBS\\\n"
            "Total_Nodes 2\n"
            "Total_Decks 10\n"
            "Min_Bet 100\n"
            "Max_Bet 10000\n"
            "Default_Bet 200\n"
            "Start_money 10000\n"
            "Daily_money 500\n"
            "Length 0\n"
            "League 000\n"
            "NOTUSED NOTUSED\n"
            "ThisBBSAddress 1:1/0\n"
            "NetMailDir C:\\FD\\NETMAIL\\\n"
            ";DisableLogging\n"
            "Crash No\n"
            "Hold No\n"
            "EraseOnSend Yes\n"
            "NOTUSED NOTUSED\n"
            "NOTUSED NOTUSED\n"
            "InboundDir C:\\FD\\inbound\\\n");
}

TEST_F(SettingsFile, WhatTheEditorWritesItReadsBack) {
  SettingsFileValues v;
  v.sysop_name = "Jane Q. Sysop";
  v.system_name = "The Back Room BBS";
  v.bbs_dir = "D:\\SBBS\\NODE1\\";
  v.total_nodes = "6";
  v.total_decks = "150";
  v.min_bet = "5";
  v.max_bet = "";  // an empty value keeps its line's place
  v.default_bet = "50";
  v.start_money = "30000";
  v.daily_money = "-20";
  v.length = "30";
  v.league = "";
  v.this_bbs_address = "21:1/100.4";
  v.netmail_dir = "/var/spool/ftn/netmail/";
  v.inbound_dir = "/var/spool/ftn/in/";
  v.logging = false;
  v.crash = true;
  v.hold = true;
  v.erase_on_send = false;
  ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), v));
  EXPECT_NE(Read().find("\nMax_Bet \nDefault_Bet 50\n"), std::string::npos);
  EXPECT_NE(Read().find("\nDisableLogging\nCrash Yes\nHold Yes\nEraseOnSend No\n"), std::string::npos);
  EXPECT_EQ(Dump(ReadSettingsByPosition(SettingsFileName())), Dump(v));
}

TEST_F(SettingsFile, ValueWithALineEndIsRefusedAndTheFileKept) {
  ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), SettingsFileValues()));
  const std::string before = Read();
  SettingsFileValues v;
  v.system_name = "Two\nLines";
  EXPECT_FALSE(WriteSettingsFile(SettingsFileName(), v));
  EXPECT_EQ(Read(), before);
  EXPECT_FALSE(WriteSettingsFile(".\\no-such-folder\\ZEP_BJ.CFG", SettingsFileValues()));
}

// The 23 lines with some of them replaced; the rest as the editor writes them.
std::string FileWith(std::initializer_list<std::pair<int, const char*>> replaced, const char* end = "\n") {
  // clang-format off
  std::string lines[23] = {"SysopName S",      "SystemName B", "NOTUSED NOTUSED", "BBSDir D",
                           "Total_Nodes 2",    "Total_Decks 10", "Min_Bet 100",   "Max_Bet 1000",
                           "Default_Bet 200",  "Start_money 1", "Daily_money 2",  "Length 3",
                           "League 004",       "NOTUSED NOTUSED", "ThisBBSAddress 1:2/3", "NetMailDir N",
                           ";DisableLogging",  "Crash No",     "Hold No",         "EraseOnSend Yes",
                           "NOTUSED NOTUSED",  "NOTUSED NOTUSED", "InboundDir I"};
  // clang-format on
  for (const auto& [line, text] : replaced) lines[line - 1] = text;
  std::string file;
  for (const std::string& line : lines) file += line + end;
  return file;
}

TEST_F(SettingsFile, PositionalReadGoesByLineNotByKeyword) {
  struct Case {
    const char* what;
    std::string file;
    void (*expect)(SettingsFileValues&);  // changes from the values of FileWith({})
  };
  const Case cases[] = {
      {"as written", FileWith({}), [](SettingsFileValues&) {}},
      {"DOS line ends", FileWith({}, "\r\n"), [](SettingsFileValues&) {}},
      {"keywords are not looked at", FileWith({{5, "Seats 7"}, {3, "Total_Nodes 9"}}),
       [](SettingsFileValues& v) { v.total_nodes = "7"; }},
      {"empty value keeps the place", FileWith({{13, "League "}, {12, "Length"}}),
       [](SettingsFileValues& v) { v.league = v.length = ""; }},
      {"value runs to the end of the line", FileWith({{1, "SysopName  Jane  Q.  Sysop"}}),
       [](SettingsFileValues& v) { v.sysop_name = "Jane  Q.  Sysop"; }},
      {"logging off", FileWith({{17, "disablelogging"}}), [](SettingsFileValues& v) { v.logging = false; }},
      {"logging off, blanks around", FileWith({{17, " DisableLogging \r"}}),
       [](SettingsFileValues& v) { v.logging = false; }},
      {"logging line with more text", FileWith({{17, "DisableLogging now"}}), [](SettingsFileValues&) {}},
      {"flags yes in any case", FileWith({{18, "Crash yes"}, {19, "Hold YeS"}}),
       [](SettingsFileValues& v) { v.crash = v.hold = true; }},
      {"flags that are not yes", FileWith({{18, "Crash maybe"}, {19, "Hold"}}), [](SettingsFileValues&) {}},
      {"erase is yes unless no", FileWith({{20, "EraseOnSend no"}}),
       [](SettingsFileValues& v) { v.erase_on_send = false; }},
      {"erase with another value", FileWith({{20, "EraseOnSend maybe"}}), [](SettingsFileValues&) {}},
  };
  SettingsFileValues written;
  written.sysop_name = "S";
  written.system_name = "B";
  written.bbs_dir = "D";
  written.max_bet = "1000";
  written.start_money = "1";
  written.daily_money = "2";
  written.length = "3";
  written.league = "004";
  written.this_bbs_address = "1:2/3";
  written.netmail_dir = "N";
  written.inbound_dir = "I";
  for (const Case& c : cases) {
    Write(c.file);
    SettingsFileValues expected = written;
    c.expect(expected);
    EXPECT_EQ(Dump(ReadSettingsByPosition(SettingsFileName())), Dump(expected)) << c.what;
  }
}

TEST_F(SettingsFile, ShortFileKeepsTheDefaultsOfItsMissingLines) {
  Write("SysopName Jane\nSystemName Back Room\nNOTUSED NOTUSED\nBBSDir /sbbs/\nTotal_Nodes 4");
  SettingsFileValues expected;
  expected.sysop_name = "Jane";
  expected.system_name = "Back Room";
  expected.bbs_dir = "/sbbs/";
  expected.total_nodes = "4";
  EXPECT_EQ(Dump(ReadSettingsByPosition(SettingsFileName())), Dump(expected));
}

TEST_F(SettingsFile, OverlongLineIsCutWithoutMovingTheLinesAfterIt) {
  Write(FileWith({{16, ("NetMailDir " + std::string(5000, 'x')).c_str()}}));
  const SettingsFileValues v = ReadSettingsByPosition(SettingsFileName());
  EXPECT_EQ(v.netmail_dir, std::string(1024 - 11, 'x'));
  EXPECT_EQ(v.inbound_dir, "I");
}

}  // namespace
