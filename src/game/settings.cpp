// The game's settings record and ZEP_BJ.CFG: the keyword callback the kit
// calls while it reads the file, and the configuration editor's positional
// reading and whole-file writing of the same file.
#include "game/settings.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <vector>

#include "platform/platform.h"

GameSettings game_settings;

namespace {

// Field widths of the text settings.
constexpr size_t kLeagueIdLength = 3;
constexpr size_t kAddressLength = 23;
constexpr size_t kFolderLength = 128;

// A settings line longer than this is cut; the rest of it is dropped.
constexpr size_t kMaxLineBytes = 1024;

// Lines of the file as the editor writes it.
constexpr int kSettingsLines = 23;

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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One line of the file without its line end ("\n" or "\r\n") and without
// the blanks around it, which the kit ignores as well; false at the end.
bool ReadLine(platform::LineReader* file, std::string* line) {
  if (!file->Next(line, kMaxLineBytes)) return false;
  while (!line->empty() && (IsBlank(line->back()) || line->back() == '\r')) line->pop_back();
  size_t start = 0;
  while (start < line->size() && IsBlank((*line)[start])) ++start;
  line->erase(0, start);
  return true;
}

// The rest of a line after its keyword and the blanks that follow it.
std::string ValueOf(const std::string& line) {
  size_t at = 0;
  while (at < line.size() && !IsBlank(line[at])) ++at;
  while (at < line.size() && IsBlank(line[at])) ++at;
  return line.substr(at);
}

// What the numeric settings may hold: the width of their field, and no
// negative money, lengths or seats.
struct SettingLimits {
  const char* keyword;
  long low;
  long high;
};
constexpr SettingLimits kSettingLimits[] = {
    {"Total_Nodes", 1, 255},   {"Total_Decks", 0, 255},   {"Min_Bet", 0, 65535},     {"Max_Bet", 0, 65535},
    {"Default_Bet", 0, 65535}, {"Start_money", 0, 32767}, {"Daily_money", 0, 32767}, {"Length", 0, 32767},
};

bool HasLineEnd(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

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
  for (const SettingLimits& limits : kSettingLimits) {
    if (!Same(keyword, limits.keyword)) continue;
    const long number = ParseSettingsNumber(value);
    if (number >= limits.low && number <= limits.high) return;
    game_settings.range_fault = std::string(limits.keyword) + " " + value + " in " + file +
                                " is out of range: it must lie between " + std::to_string(limits.low) + " and " +
                                std::to_string(limits.high) + ".";
    return;
  }
}

const char* TableSettingsFault(const GameSettings& settings) {
  if (settings.total_decks == 0 || settings.total_decks > kMaxDecks) {
    return "Invalid number of decks in ZEP_BJ.CFG\r\n";
  }
  if (settings.max_bet == 0) return "Invalid max bet in ZEP_BJ.CFG\r\n";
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

SettingsFileValues ReadSettingsByPosition(const std::string& path) {
  SettingsFileValues v;
  platform::LineReader file(path);
  if (!file.IsOpen()) return v;

  // Where each line's value goes; lines without one are read and passed over.
  // clang-format off
  std::string* const texts[kSettingsLines] = {
      &v.sysop_name,       &v.system_name, nullptr,        &v.bbs_dir,      // 1-4
      &v.total_nodes,      &v.total_decks, &v.min_bet,     &v.max_bet,      // 5-8
      &v.default_bet,      &v.start_money, &v.daily_money, &v.length,       // 9-12
      &v.league,           nullptr,        &v.this_bbs_address,             // 13-15
      &v.netmail_dir,      nullptr,        nullptr,        nullptr,         // 16-19
      nullptr,             nullptr,        nullptr,        &v.inbound_dir,  // 20-23
  };
  // clang-format on

  // A short file leaves the lines it lacks at their defaults.
  std::string line;
  for (int number = 1; number <= kSettingsLines && ReadLine(&file, &line); ++number) {
    if (std::string* text = texts[number - 1]) {
      *text = ValueOf(line);
    } else if (number == 17) {
      v.logging = !Same(line.c_str(), "DisableLogging");
    } else if (number == 18) {
      v.crash = Same(ValueOf(line).c_str(), "YES");
    } else if (number == 19) {
      v.hold = Same(ValueOf(line).c_str(), "YES");
    } else if (number == 20) {
      v.erase_on_send = !Same(ValueOf(line).c_str(), "NO");
    }
  }
  return v;
}

bool WriteSettingsFile(const std::string& path, const SettingsFileValues& v) {
  const auto yes_no = [](bool flag) { return std::string(flag ? "Yes" : "No"); };
  const std::vector<std::string> lines = {
      "SysopName " + v.sysop_name,
      "SystemName " + v.system_name,
      "NOTUSED NOTUSED",
      "BBSDir " + v.bbs_dir,
      "Total_Nodes " + v.total_nodes,
      "Total_Decks " + v.total_decks,
      "Min_Bet " + v.min_bet,
      "Max_Bet " + v.max_bet,
      "Default_Bet " + v.default_bet,
      "Start_money " + v.start_money,
      "Daily_money " + v.daily_money,
      "Length " + v.length,
      "League " + v.league,
      "NOTUSED NOTUSED",
      "ThisBBSAddress " + v.this_bbs_address,
      "NetMailDir " + v.netmail_dir,
      v.logging ? ";DisableLogging" : "DisableLogging",
      "Crash " + yes_no(v.crash),
      "Hold " + yes_no(v.hold),
      "EraseOnSend " + yes_no(v.erase_on_send),
      "NOTUSED NOTUSED",
      "NOTUSED NOTUSED",
      "InboundDir " + v.inbound_dir,
  };
  // A line end inside a value would move every later line off its place,
  // and the editor reads the file by place: refuse before touching the file.
  for (const std::string& line : lines)
    if (HasLineEnd(line)) return false;

  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return platform::RewriteFile(path, text);
}
