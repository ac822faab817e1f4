// The settings: keyword lines as the kit hands them over, numbers, and the
// ranges the door starts with.
#include "game/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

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

// The numbers the door starts with: the field's width, narrowed for the
// decks and the maximum bet by what a table can be played with; texts and
// unknown keywords have no range.
TEST(SettingRange, WhatTheDoorStartsWith) {
  struct Case {
    const char* keyword;
    long low, high;
  };
  const Case cases[] = {
      {"Total_Nodes", 1, 255},   {"total_decks", 1, 100},   {"Min_Bet", 0, 65535},     {"MAX_BET", 1, 65535},
      {"Default_Bet", 0, 65535}, {"Start_money", 0, 32767}, {"Daily_money", 0, 32767}, {"Length", 0, 32767},
  };
  for (const Case& c : cases) {
    long low = -99, high = -99;
    ASSERT_TRUE(SettingRange(c.keyword, &low, &high)) << c.keyword;
    EXPECT_EQ(low, c.low) << c.keyword;
    EXPECT_EQ(high, c.high) << c.keyword;
  }
  long low = -99, high = -99;
  for (const char* keyword : {"League", "ThisBBSAddress", "InactivityTimeout", "Total", ""})
    EXPECT_FALSE(SettingRange(keyword, &low, &high)) << keyword;
  EXPECT_EQ(low, -99);
}

}  // namespace
