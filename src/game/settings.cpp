// The game's settings record and ZEP_BJ.CFG: the keyword callback the kit
// calls while it reads the file, and the ranges of its numbers that the door
// and the configuration editor share.
#include "game/settings.h"

#include <strings.h>

#include <cctype>
#include <climits>

GameSettings game_settings;

namespace {

// Field widths of the text settings.
constexpr size_t kLeagueIdLength = 3;
constexpr size_t kAddressLength = 23;
constexpr size_t kFolderLength = 128;

bool Same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

uint8_t Low8(const char* value) { return static_cast<uint8_t>(ParseSettingsNumber(value)); }
uint16_t Low16(const char* value) { return static_cast<uint16_t>(ParseSettingsNumber(value)); }
int16_t SignedLow16(const char* value) { return static_cast<int16_t>(Low16(value)); }

void SetText(std::string* field, const char* value, size_t width) {
  *field = value;
  if (field->size() > width) field->resize(width);
}

// Yes sets the flag, No clears it, anything else leaves it alone.
void SetFlag(int16_t* flag, const char* value) {
  if (Same(value, "Yes")) *flag = 1;
  if (Same(value, "No")) *flag = 0;
}

// What the numeric settings may hold: the width of their field, and no
// negative money, lengths or seats; and within that, what a table can be
// played with. A number outside the first is refused by name at start; one
// outside the second is a table fault, with the table's own message.
struct SettingLimits {
  const char* keyword;
  long low;
  long high;
  long playable_low;
  long playable_high;
};
constexpr SettingLimits kSettingLimits[] = {
    {"Total_Nodes", 1, 255, 1, 255},     {"Total_Decks", 0, 255, 1, kMaxDecks}, {"Min_Bet", 0, 65535, 0, 65535},
    {"Max_Bet", 0, 65535, 1, 65535},     {"Default_Bet", 0, 65535, 0, 65535},   {"Start_money", 0, 32767, 0, 32767},
    {"Daily_money", 0, 32767, 0, 32767}, {"Length", 0, 32767, 0, 32767},
};

const SettingLimits* LimitsOf(const char* keyword) {
  for (const SettingLimits& limits : kSettingLimits)
    if (Same(keyword, limits.keyword)) return &limits;
  return nullptr;
}

bool Playable(const char* keyword, long number) {
  const SettingLimits* limits = LimitsOf(keyword);
  return number >= limits->playable_low && number <= limits->playable_high;
}

}  // namespace

long ParseSettingsNumber(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    const int digit = *p - '0';
    if (number > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
    number = number * 10 + digit;
  }
  return negative ? -number : number;
}

void CheckSettingRange(const char* keyword, const char* value, const std::string& file) {
  if (!game_settings.range_fault.empty()) return;
  const SettingLimits* limits = LimitsOf(keyword);
  if (!limits) return;
  const long number = ParseSettingsNumber(value);
  if (number >= limits->low && number <= limits->high) return;
  game_settings.range_fault = std::string(limits->keyword) + " " + value + " in " + file +
                              " is out of range: it must lie between " + std::to_string(limits->low) + " and " +
                              std::to_string(limits->high) + ".";
}

bool SettingRange(const char* keyword, long* low, long* high) {
  const SettingLimits* limits = LimitsOf(keyword);
  if (!limits) return false;
  *low = limits->playable_low;
  *high = limits->playable_high;
  return true;
}

const char* TableSettingsFault(const GameSettings& settings) {
  if (!Playable("Total_Decks", settings.total_decks)) return "Invalid number of decks in ZEP_BJ.CFG\r\n";
  if (!Playable("Max_Bet", settings.max_bet)) return "Invalid max bet in ZEP_BJ.CFG\r\n";
  if (settings.min_bet > settings.max_bet) return "Invalid min bet in ZEP_BJ.CFG\r\n";
  if (settings.default_bet > settings.max_bet || settings.default_bet < settings.min_bet) {
    return "Invalid default bet in ZEP_BJ.CFG\r\n";
  }
  return nullptr;
}

void ConfigKeyword(const char* keyword, const char* value) {
  GameSettings& s = game_settings;
  CheckSettingRange(keyword, value, "ZEP_BJ.CFG");
  if (Same(keyword, "TOTAL_NODES")) {
    s.total_nodes = Low8(value);
  } else if (Same(keyword, "LENGTH")) {
    s.tournament_length = SignedLow16(value);
  } else if (Same(keyword, "LEAGUE")) {
    SetText(&s.league_id, value, kLeagueIdLength);
  } else if (Same(keyword, "ThisBBSAddress")) {
    SetText(&s.this_bbs_address, value, kAddressLength);
  } else if (Same(keyword, "NETMAILDIR")) {
    SetText(&s.netmail_dir, value, kFolderLength);
  } else if (Same(keyword, "INBOUNDDIR")) {
    SetText(&s.inbound_dir, value, kFolderLength);
  } else if (Same(keyword, "CRASH")) {
    SetFlag(&s.crash_all, value);
  } else if (Same(keyword, "Hold")) {
    SetFlag(&s.hold_all, value);
  } else if (Same(keyword, "EraseOnSend")) {
    SetFlag(&s.erase_on_send, value);
  }

  // The table settings, which the league configuration may set again later.
  if (Same(keyword, "TOTAL_DECKS")) {
    s.total_decks = Low8(value);
    s.shoe_decks = s.total_decks;
  } else if (Same(keyword, "MIN_BET")) {
    s.min_bet = Low16(value);
  } else if (Same(keyword, "MAX_BET")) {
    s.max_bet = Low16(value);
  } else if (Same(keyword, "DEFAULT_BET")) {
    s.default_bet = Low16(value);
  } else if (Same(keyword, "START_money")) {
    s.start_money = SignedLow16(value);
  } else if (Same(keyword, "Daily_money")) {
    s.daily_money = SignedLow16(value);
  }
}
