// The game's settings: the record every part of the game reads, filled from
// ZEP_BJ.CFG through the kit's keyword callback, and the ranges the door
// starts with (the configuration editor holds the same file as texts:
// game/settings_file.h).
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

// The numbers the door starts with for a numeric setting (Total_Nodes,
// Total_Decks, the bets, the money, Length): what its field holds, narrowed
// by the table's own checks (1 to 100 decks, a maximum bet above 0). The
// door refuses a number outside it at start (CheckSettingRange,
// TableSettingsFault), and the editor at the field. False for a keyword
// that is not one of these numbers.
bool SettingRange(const char* keyword, long* low, long* high);

// Reads a number as the settings files write them: optional blanks, an
// optional sign, decimal digits; no digits reads as 0. Saturates instead of
// overflowing; callers keep the low bits they need.
long ParseSettingsNumber(const char* text);
