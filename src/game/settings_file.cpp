// ZEP_BJ.CFG for the configuration editor: its values found by keyword, as
// the door finds them, and written back in their fixed order among the
// lines the sysop wrote, which stay where they stood.
#include "game/settings_file.h"

#include <strings.h>

#include "game/settings.h"
#include "platform/platform.h"

namespace {

using Values = SettingsFileValues;

// The kit reads this much of a line; the editor keeps more of it, for the
// lines it writes back as they were.
constexpr size_t kKitLineBytes = 1024;
constexpr size_t kKeptLineBytes = size_t{1} << 20;

enum class Kind {
  kText,     // "Keyword value"
  kNotUsed,  // "NOTUSED NOTUSED", a reserved line
  kLogging,  // "DisableLogging" (off) or ";DisableLogging" (on), which the kit takes for a comment
  kFlag,     // "Keyword Yes" or "Keyword No"
};

struct OwnedLine {
  const char* keyword;
  Kind kind;
  std::string Values::*text;
  bool Values::*flag;
};

// The 23 lines the editor owns, in the order it writes them.
const OwnedLine kOwned[] = {
    {"SysopName", Kind::kText, &Values::sysop_name, nullptr},
    {"SystemName", Kind::kText, &Values::system_name, nullptr},
    {"NOTUSED", Kind::kNotUsed, nullptr, nullptr},
    {"BBSDir", Kind::kText, &Values::bbs_dir, nullptr},
    {"Total_Nodes", Kind::kText, &Values::total_nodes, nullptr},
    {"Total_Decks", Kind::kText, &Values::total_decks, nullptr},
    {"Min_Bet", Kind::kText, &Values::min_bet, nullptr},
    {"Max_Bet", Kind::kText, &Values::max_bet, nullptr},
    {"Default_Bet", Kind::kText, &Values::default_bet, nullptr},
    {"Start_money", Kind::kText, &Values::start_money, nullptr},
    {"Daily_money", Kind::kText, &Values::daily_money, nullptr},
    {"Length", Kind::kText, &Values::length, nullptr},
    {"League", Kind::kText, &Values::league, nullptr},
    {"NOTUSED", Kind::kNotUsed, nullptr, nullptr},
    {"ThisBBSAddress", Kind::kText, &Values::this_bbs_address, nullptr},
    {"NetMailDir", Kind::kText, &Values::netmail_dir, nullptr},
    {"DisableLogging", Kind::kLogging, nullptr, &Values::logging},
    {"Crash", Kind::kFlag, nullptr, &Values::crash},
    {"Hold", Kind::kFlag, nullptr, &Values::hold},
    {"EraseOnSend", Kind::kFlag, nullptr, &Values::erase_on_send},
    {"NOTUSED", Kind::kNotUsed, nullptr, nullptr},
    {"NOTUSED", Kind::kNotUsed, nullptr, nullptr},
    {"InboundDir", Kind::kText, &Values::inbound_dir, nullptr},
};
constexpr int kOwnedCount = sizeof kOwned / sizeof kOwned[0];
static_assert(kOwnedCount == 23);
constexpr int kLoggingLine = 16;
// Where a new InactivityTimeout line goes: as if it were a 24th owned line,
// right after InboundDir.
constexpr int kInactivityPlace = kOwnedCount;

constexpr const char* kInactivityKeyword = "InactivityTimeout";

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What a line of the file is to the editor, read as the kit reads it: its
// first 1024 bytes, without the blanks and line end around them.
struct Role {
  enum What { kOther, kOwned, kInactivity } what = kOther;
  int owned = -1;        // kOwned: the first entry of kOwned with this keyword
  bool comment = false;  // the ";DisableLogging" of logging on
  std::string value;     // the text after the keyword and its blanks
};

Role RoleOf(const std::string& raw) {
  std::string line = raw.substr(0, kKitLineBytes);
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.pop_back();
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.erase(0, start);

  Role role;
  if (line.empty()) return role;
  if (line[0] == ';') {
    if (Same(line, ";DisableLogging")) {
      role.what = Role::kOwned;
      role.owned = kLoggingLine;
      role.comment = true;
    }
    return role;
  }
  size_t keyword_end = 0;
  while (keyword_end < line.size() && !IsBlank(line[keyword_end])) ++keyword_end;
  size_t value_start = keyword_end;
  while (value_start < line.size() && IsBlank(line[value_start])) ++value_start;
  const std::string keyword = line.substr(0, keyword_end);
  role.value = line.substr(value_start);
  if (Same(keyword, kInactivityKeyword)) {
    role.what = Role::kInactivity;
    return role;
  }
  for (int i = 0; i < kOwnedCount; ++i) {
    if (!Same(keyword, kOwned[i].keyword)) continue;
    role.what = Role::kOwned;
    role.owned = i;
    return role;
  }
  return role;
}

// What the door takes from one owned line. seen[i] says whether an earlier
// line had the keyword of kOwned[i].
void Apply(const Role& role, Values* values, bool* seen) {
  const OwnedLine& owned = kOwned[role.owned];
  const bool first = !seen[role.owned];
  seen[role.owned] = true;
  switch (owned.kind) {
    case Kind::kText:
      // The kit keeps the first drop-file folder it is given.
      if (first || owned.text != &Values::bbs_dir) values->*owned.text = role.value;
      break;
    case Kind::kNotUsed:
      break;
    case Kind::kLogging:
      if (!role.comment) values->logging = false;
      break;
    case Kind::kFlag:
      // The door's flag starts at No and changes only for Yes or No.
      if (Same(role.value, "Yes")) {
        values->*owned.flag = true;
      } else if (Same(role.value, "No") || first) {
        values->*owned.flag = false;
      }
      break;
  }
}

// Owned line i as the editor writes it.
std::string LineFor(int i, const Values& values) {
  const OwnedLine& owned = kOwned[i];
  switch (owned.kind) {
    case Kind::kText:
      return std::string(owned.keyword) + " " + values.*owned.text;
    case Kind::kNotUsed:
      return "NOTUSED NOTUSED";
    case Kind::kLogging:
      return values.logging ? ";DisableLogging" : "DisableLogging";
    case Kind::kFlag:
      break;
  }
  return std::string(owned.keyword) + " " + (values.*owned.flag ? "Yes" : "No");
}

// The places in the order that an owned line of the file may take: its
// keyword's, or any of the reserved lines'.
std::vector<int> PlacesOf(const Role& role) {
  if (kOwned[role.owned].kind != Kind::kNotUsed) return {role.owned};
  std::vector<int> places;
  for (int i = 0; i < kOwnedCount; ++i)
    if (kOwned[i].kind == Kind::kNotUsed) places.push_back(i);
  return places;
}

// Which owned lines of the file keep their place: the longest run of them,
// in file order, whose places rise, so that as few lines as possible move.
// place[n] gets the place of line n in the order, or stays -1 for a line
// that does not stay (another line's, or a second line of its keyword).
std::vector<int> PlacesThatStay(const std::vector<Role>& roles) {
  struct Choice {
    size_t line;
    int place;
    int length = 1;   // of the longest rising run that ends here
    int before = -1;  // the choice before it in that run
  };
  std::vector<Choice> choices;
  for (size_t n = 0; n < roles.size(); ++n) {
    if (roles[n].what != Role::kOwned) continue;
    const size_t first_of_line = choices.size();
    for (int place : PlacesOf(roles[n])) {
      Choice choice{n, place};
      for (size_t c = 0; c < first_of_line; ++c) {
        if (choices[c].place < place && choices[c].length + 1 > choice.length) {
          choice.length = choices[c].length + 1;
          choice.before = static_cast<int>(c);
        }
      }
      choices.push_back(choice);
    }
  }
  std::vector<int> place(roles.size(), -1);
  int best = -1;
  for (size_t c = 0; c < choices.size(); ++c)
    if (best < 0 || choices[c].length > choices[static_cast<size_t>(best)].length) best = static_cast<int>(c);
  for (int c = best; c >= 0; c = choices[static_cast<size_t>(c)].before)
    place[choices[static_cast<size_t>(c)].line] = choices[static_cast<size_t>(c)].place;
  return place;
}

bool HasLineEnd(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

SettingsFileValues ReadSettingsByKeyword(const std::string& path) {
  Values values;
  platform::LineReader file(path);
  if (!file.IsOpen()) return values;
  bool seen[kOwnedCount] = {};
  std::string raw;
  while (file.Next(&raw, kKeptLineBytes)) {
    values.file_lines.push_back(raw);
    const Role role = RoleOf(raw);
    if (role.what == Role::kOwned) Apply(role, &values, seen);
    // The kit reads an empty limit as 0, no limit at all.
    if (role.what == Role::kInactivity) values.inactivity_timeout = role.value.empty() ? "0" : role.value;
  }
  return values;
}

bool WriteSettingsFile(const std::string& path, const SettingsFileValues& values) {
  // The owned lines, and a 24th place for an InactivityTimeout line that the
  // file does not have yet.
  std::vector<std::string> owned;
  for (int i = 0; i < kOwnedCount; ++i) owned.push_back(LineFor(i, values));
  const bool timeout = !values.inactivity_timeout.empty();
  owned.push_back(timeout ? std::string(kInactivityKeyword) + " " + values.inactivity_timeout : "");
  const std::vector<std::string>& lines = values.file_lines;
  std::vector<Role> roles;
  for (const std::string& line : lines) roles.push_back(RoleOf(line));
  const std::vector<int> place = PlacesThatStay(roles);

  bool stays[kOwnedCount + 1] = {};
  size_t last_timeout = lines.size();
  for (size_t n = 0; n < lines.size(); ++n) {
    if (place[n] >= 0) stays[place[n]] = true;
    if (roles[n].what == Role::kInactivity) last_timeout = n;
  }
  // The line the kit takes its limit from is there already, or none is wanted.
  stays[kInactivityPlace] = last_timeout < lines.size() || !timeout;

  // New lines end as the file's first line does; a rewritten one as it did.
  const char* end = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r' ? "\r\n" : "\n";
  const auto ending_of = [](const std::string& line) { return !line.empty() && line.back() == '\r' ? "\r\n" : "\n"; };
  std::string text;
  // A line end inside a value would make a line of its own of the rest of
  // it: such a line is refused before the file is touched (a line the file
  // holds already goes back as it was).
  bool broken = false;
  const auto fresh = [&](const std::string& line, const char* line_end) {
    broken = broken || HasLineEnd(line);
    text += line + line_end;
  };
  // The owned lines that do not stay, each written at its place in the
  // order: those before the first line that stays just before it, the
  // others right after the line that stays before them (a comment above
  // the next one stays with that one).
  int next = 0;
  const auto write_moved = [&](int to, bool up_to_staying) {
    for (; next < to && !(up_to_staying && stays[next]); ++next)
      if (!stays[next]) fresh(owned[static_cast<size_t>(next)], end);
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    const Role& role = roles[n];
    if (role.what == Role::kOwned) {
      if (place[n] < 0) continue;  // written at its place instead
      const auto at = static_cast<size_t>(place[n]);
      write_moved(place[n], false);
      // A line whose value is unchanged keeps the sysop's spelling.
      Values alone;
      bool seen[kOwnedCount] = {};
      Apply(role, &alone, seen);
      if (LineFor(place[n], alone) == owned[at])
        text += lines[n] + "\n";
      else
        fresh(owned[at], ending_of(lines[n]));
      next = place[n] + 1;
      write_moved(kInactivityPlace + 1, true);
      continue;
    }
    if (role.what == Role::kInactivity) {
      // The editor's value goes into the line the kit reads it from; with no
      // value the kit's own limit holds, so no line may set one.
      if (!timeout) continue;
      if (n == last_timeout && role.value != values.inactivity_timeout) {
        fresh(owned[kInactivityPlace], ending_of(lines[n]));
        continue;
      }
    }
    text += lines[n] + "\n";
  }
  write_moved(kInactivityPlace + 1, false);
  return !broken && platform::RewriteFile(path, text);
}

std::string SettingRangeFault(const char* keyword, const std::string& value) {
  long low = 0;
  long high = 0;
  if (!SettingRange(keyword, &low, &high)) return "";
  const long number = ParseSettingsNumber(value.c_str());
  if (number >= low && number <= high) return "";
  return std::string(keyword) + " must lie between " + std::to_string(low) + " and " + std::to_string(high) + ", not " +
         std::to_string(number) + ".";
}

std::string SettingsFileFault(const SettingsFileValues& values) {
  for (const OwnedLine& owned : kOwned) {
    if (owned.kind != Kind::kText) continue;
    const std::string fault = SettingRangeFault(owned.keyword, values.*owned.text);
    if (!fault.empty()) return fault;
  }
  // Within their ranges, the bets must still go together.
  GameSettings settings;
  settings.total_decks = static_cast<uint8_t>(ParseSettingsNumber(values.total_decks.c_str()));
  settings.min_bet = static_cast<uint16_t>(ParseSettingsNumber(values.min_bet.c_str()));
  settings.max_bet = static_cast<uint16_t>(ParseSettingsNumber(values.max_bet.c_str()));
  settings.default_bet = static_cast<uint16_t>(ParseSettingsNumber(values.default_bet.c_str()));
  const char* fault = TableSettingsFault(settings);
  if (!fault) return "";
  const std::string min = std::to_string(settings.min_bet);
  const std::string max = std::to_string(settings.max_bet);
  if (settings.min_bet > settings.max_bet) return "Min_Bet " + min + " is above Max_Bet " + max + ".";
  return "Default_Bet " + std::to_string(settings.default_bet) + " lies outside Min_Bet " + min + " to Max_Bet " + max +
         ".";
}

std::string AsFolder(const std::string& text) {
  if (text.empty() || text.back() == '/' || text.back() == '\\') return text;
  const bool dos = text.find('\\') != std::string::npos && text.find('/') == std::string::npos;
  return text + (dos ? '\\' : '/');
}
