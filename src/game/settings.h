// The game's settings: the record every part of the game reads, filled from
// ZEP_BJ.CFG through the kit's keyword callback, and the configuration
// editor's view of that file (read by line position, written whole).
#pragma once

#include <cstdint>
#include <string>

// The most decks Total_Decks may put in the shoe.
inline constexpr int kMaxDecks = 100;

struct GameSettings {
  uint8_t total_nodes = 0;        // Total_Nodes: seats at the table
  uint8_t total_decks = 0;        // Total_Decks
  uint8_t shoe_decks = 0;         // decks of the current shoe; Total_Decks at start
  uint16_t min_bet = 0;           // Min_Bet
  uint16_t max_bet = 0;           // Max_Bet
  uint16_t default_bet = 0;       // Default_Bet
  int16_t start_money = 0;        // Start_money
  int16_t daily_money = 0;        // Daily_money
  int16_t tournament_length = 0;  // Length; 0 = no automatic reset
  std::string league_id;          // League, at most 3 characters
  std::string this_bbs_address;   // ThisBBSAddress, at most 23 characters
  std::string netmail_dir;        // NetMailDir, at most 128 characters
  std::string inbound_dir;        // InboundDir, at most 128 characters
  int16_t crash_all = 0;          // Crash
  int16_t hold_all = 0;           // Hold
  int16_t erase_on_send = 0;      // EraseOnSend
  // The first number read that its field cannot hold, as the sysop is told
  // it ("Max_Bet 70000 in ZEP_BJ.CFG ..."); empty when every number fits.
  std::string range_fault;
};

extern GameSettings game_settings;

// The kit calls this for every settings line that is not one of its own.
void ConfigKeyword(const char* keyword, const char* value);

// Notes in game_settings.range_fault (unless a fault is noted already) a
// money, bet, length, deck or node number outside what its field holds, so
// that it is refused at start instead of wrapping. Other keywords pass.
void CheckSettingRange(const char* keyword, const char* value, const std::string& file);

// The first fault of the table settings that no table can be played with,
// in the order the sysop is told about them ("Invalid number of decks in
// ZEP_BJ.CFG\r\n", then the max, min and default bet), or nullptr when the
// table can be played with them. Start-up refuses such settings with the
// others, before a caller signs on or a job starts its work.
const char* TableSettingsFault(const GameSettings& settings);

// Reads a number as the settings files write them: optional blanks, an
// optional sign, decimal digits; no digits reads as 0. Saturates instead of
// overflowing; callers keep the low bits they need.
long ParseSettingsNumber(const char* text);

// The settings file as the configuration editor holds it: every value as
// text, as it will be written.
struct SettingsFileValues {
  std::string sysop_name = "No Name";
  std::string system_name = "No Board";
  std::string bbs_dir = "C:\\BBS\\";
  std::string total_nodes = "2";
  std::string total_decks = "10";
  std::string min_bet = "100";
  std::string max_bet = "10000";
  std::string default_bet = "200";
  std::string start_money = "10000";
  std::string daily_money = "500";
  std::string length = "0";
  std::string league = "000";
  std::string this_bbs_address = "1:1/0";
  std::string netmail_dir = "C:\\FD\\NETMAIL\\";
  std::string inbound_dir = "C:\\FD\\inbound\\";
  bool logging = true;
  bool crash = false;
  bool hold = false;
  bool erase_on_send = true;
};

// Reads the file by line position, whatever the keywords say; the defaults
// when it cannot be opened.
SettingsFileValues ReadSettingsByPosition(const std::string& path);

// Writes the 23 lines of the file in their fixed order; false on failure.
bool WriteSettingsFile(const std::string& path, const SettingsFileValues& values);
