// The league configuration: INTERBBS.CFG, kept by the league coordinator and
// shared by every member, read into the link table, this BBS's league number
// and the routing switches; the netmail settings copied from the game
// settings; and the names of member BBSs by their league numbers.
//
// INTERBBS.CFG travels between BBSs, so nothing read from it is trusted to
// fit: lines are read with a fixed limit and every value is cut to its field.
// A file that is there but cannot be read as a league for this BBS (damaged,
// or naming no number for its address) is told apart from a missing one, so
// that the run can say so and keep the league's work off it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "platform/platform.h"
#include "platform/text.h"

LeagueConfig league_config;
int16_t this_bbs_number = 0;
bool Use_Wagon_Wheel = false;
bool Check_For_Dupes = true;
std::string league_file_fault;
uint8_t binkley_mode = 0;

namespace {

// Field widths; a longer value is cut to them.
constexpr size_t kAddressLength = 23;
constexpr size_t kLinkNameLength = 20;
constexpr size_t kLeagueNameLength = 35;
constexpr size_t kNetmailFolderLength = 80;

// The search for this BBS tests at most this much of each line.
constexpr size_t kFindLineLength = 83;
// The keyword reader takes lines in pieces of this size.
constexpr size_t kKeywordLineLength = 128;
constexpr size_t kKeywordLength = 32;

// The link keywords, in the order their handler expects.
enum LinkKeyword { kLinkWith, kLinkName, kLinkLocation, kLinkNumber, kLinkHost, kWagonWheel, kCheckDupes };
constexpr const char* kLinkKeywords[] = {"LinkWith", "LinkName",        "LinkLocation",   "LinkNumber",
                                         "LinkHost", "Use_Wagon_Wheel", "Check_For_Dupes"};

// The game keywords that override the table and money settings.
enum GameKeyword { kTotalDecks, kMinBet, kMaxBet, kDefaultBet, kStartMoney, kDailyMoney, kLength };
constexpr const char* kGameKeywords[] = {"Total_Decks", "Min_bet",     "Max_bet", "Default_bet",
                                         "Start_Money", "Daily_Money", "Length"};

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool SameText(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == '\0';
}

std::string Cut(std::string_view text, size_t width) { return std::string(text.substr(0, width)); }

// League numbers are 16-bit; a number outside that range keeps its low bits,
// as the settings file's numbers do.
int16_t LeagueNumber(const char* text) {
  return static_cast<int16_t>(static_cast<uint16_t>(ParseSettingsNumber(text)));
}

// Calls fn with each blank-separated number of a LinkHost value.
template <typename Fn>
void ForEachNumber(const std::string& list, Fn fn) {
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && IsWhite(list[at])) ++at;
    size_t end = at;
    while (end < list.size() && !IsWhite(list[end])) ++end;
    if (end > at) fn(LeagueNumber(list.substr(at, end - at).c_str()));
    at = end;
  }
}

// True when the line names this BBS's address as a whole address. A plain
// substring test would find 1:2/3 inside 1:2/30 or 11:2/3 and give this BBS
// another member's number; so the match may not run on into a digit on
// either side, while 1:2/3@FIDONET or 1:2/3.0 still name 1:2/3. An empty
// address names nobody.
bool NamesAddress(std::string_view line, std::string_view address) {
  if (address.empty()) return false;
  for (size_t at = line.find(address); at != std::string_view::npos; at = line.find(address, at + 1)) {
    const size_t end = at + address.size();
    const bool digit_before = at > 0 && IsDigit(line[at - 1]);
    const bool digit_after = end < line.size() && IsDigit(line[end]);
    if (!digit_before && !digit_after) return true;
  }
  return false;
}

// The netmail settings from the game settings, each cut to its field.
void CopyNetmailSettings() {
  const GameSettings& s = game_settings;
  league_config.address = Cut(s.this_bbs_address, kAddressLength);
  // A silently shortened folder would send netmail somewhere unexpected;
  // the log at least says why.
  if (s.netmail_dir.size() > kNetmailFolderLength) od_log_write("NetMailDir longer than 80 characters; cut");
  league_config.netmail_folder = Cut(s.netmail_dir, kNetmailFolderLength);
  league_config.crash = s.crash_all;
  league_config.hold = s.hold_all;
  league_config.kill_sent = s.erase_on_send;
  // Also the name league netmail is from and to: at most 20 characters of
  // the game id and 3 of the league id.
  league_config.league_name = Cut(Cut(kBaseName, 20) + " League " + Cut(s.league_id, 3), kLeagueNameLength);
}

// What the first pass finds of this BBS in a league file.
enum class OwnEntry {
  kNotOpened,
  kNotNamed,  // no LinkWith line names its address
  kNoNumber,  // one does, but no LinkNumber line follows it
  kNumbered,  // *number holds the LinkNumber that follows it
};

// First pass: this BBS's number is the LinkNumber that follows the first
// LinkWith line naming its address. Lines are upper-cased and only their
// first 83 characters are tested; a longer line is still read whole, so its
// tail can never pass for a LinkNumber line of its own.
OwnEntry FindOwnEntry(const std::string& path, int16_t* number) {
  // Read-only, without a lock: the file only changes when a new copy arrives
  // from the coordinator, and a reader then sees one copy or the other.
  platform::LineReader file(path);
  if (!file.IsOpen()) return OwnEntry::kNotOpened;
  bool anchored = false;
  std::string line;
  while (file.Next(&line, kFindLineLength)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    line = platform::UpperCase(line);
    if (line[0] == ';') continue;
    if (!anchored) {
      anchored = line.find("LINKWITH") != std::string::npos && NamesAddress(line, game_settings.this_bbs_address);
      continue;
    }
    if (line.find("LINKNUMBER") == std::string::npos) continue;
    // The number follows the line's first word. Reading stops here even when
    // it is 0, so a later member's LinkNumber is never taken for ours.
    size_t at = 0;
    while (at < line.size() && IsWhite(line[at])) ++at;
    while (at < line.size() && !IsWhite(line[at])) ++at;
    *number = LeagueNumber(line.c_str() + at);
    return OwnEntry::kNumbered;
  }
  return anchored ? OwnEntry::kNoNumber : OwnEntry::kNotNamed;
}

void FindThisBbs(const std::string& path) {
  if (FindOwnEntry(path, &this_bbs_number) == OwnEntry::kNotOpened)
    od_printf("`bright red`Unable to open %s, forcing local game.\n\r", path.c_str());
}

struct LinkReading {
  std::string own_hosts;  // this BBS's own LinkHost value
};

// Second pass, one keyword line: builds the link table and the switches.
void ReadLinkKeyword(int index, const char* value, void* context) {
  auto* reading = static_cast<LinkReading*>(context);
  std::vector<LinkEntry>& links = league_config.links;
  switch (index) {
    case kLinkWith: {
      LinkEntry entry;
      entry.address = Cut(value, kAddressLength);
      // Without memory for it the entry is left out, and its lines apply
      // to the entry before it.
      try {
        links.push_back(std::move(entry));
      } catch (const std::bad_alloc&) {
      }
      return;
    }
    case kWagonWheel:
      Use_Wagon_Wheel = SameText(value, "TRUE");
      return;
    case kCheckDupes:
      Check_For_Dupes = SameText(value, "TRUE");
      return;
  }
  if (links.empty()) return;  // member lines before the first LinkWith
  LinkEntry& entry = links.back();
  switch (index) {
    case kLinkName:
      entry.name = Cut(value, kLinkNameLength);
      break;
    case kLinkNumber:
      entry.bbs_number = LeagueNumber(value);
      break;
    case kLinkHost:
      // The entry's number as it stands now decides whose line this is. A
      // LinkHost before its LinkNumber sees 0, and number 0 is nobody's own
      // entry (it means outside a league), so such a line only marks its
      // entry direct when it names this BBS.
      if (this_bbs_number != 0 && entry.bbs_number == this_bbs_number) {
        reading->own_hosts = value;
      } else {
        ForEachNumber(value, [&](int16_t number) {
          if (number == this_bbs_number) entry.direct = 1;
        });
      }
      break;
  }
}

// This BBS's own LinkHost line names the members it exchanges packets with.
void MarkOwnHosts(const std::string& own_hosts) {
  ForEachNumber(own_hosts, [](int16_t number) {
    for (LinkEntry& entry : league_config.links)
      if (entry.bbs_number == number) entry.direct = 1;
  });
}

// Third pass, one keyword line: the league's table and money settings, kept
// with the same widths as the settings file keeps them.
void ReadGameKeyword(int index, const char* value, void*) {
  GameSettings& s = game_settings;
  CheckSettingRange(kGameKeywords[index], value, "INTERBBS.CFG");
  const long number = ParseSettingsNumber(value);
  const auto low16 = static_cast<uint16_t>(number);
  switch (index) {
    case kTotalDecks:
      s.total_decks = static_cast<uint8_t>(number);
      s.shoe_decks = s.total_decks;
      break;
    case kMinBet:
      s.min_bet = low16;
      break;
    case kMaxBet:
      s.max_bet = low16;
      break;
    case kDefaultBet:
      s.default_bet = low16;
      break;
    case kStartMoney:
      s.start_money = static_cast<int16_t>(low16);
      break;
    case kDailyMoney:
      s.daily_money = static_cast<int16_t>(low16);
      break;
    case kLength:
      s.tournament_length = static_cast<int16_t>(low16);
      break;
  }
}

// The check reads the file in pieces of this size: a file of one endless
// line takes no more memory than that.
constexpr size_t kScanPieceLength = 4096;

// What the check learns of the LinkWith lines.
struct LinkWithCheck {
  int count = 0;
  std::string first_bad;  // the first value that is no address, as read
};

// An address is one word, of at most the field's 23 characters: a value
// with blanks in it, or longer, would be cut to another address, or to none.
void CheckLinkWith(int, const char* value, void* context) {
  auto* check = static_cast<LinkWithCheck*>(context);
  ++check->count;
  const std::string_view address = value;
  const bool one_word = std::none_of(address.begin(), address.end(), IsWhite);
  if (check->first_bad.empty() && (address.empty() || address.size() > kAddressLength || !one_word))
    check->first_bad = address.empty() ? std::string("(nothing)") : std::string(address);
}

// A value from the file as the report shows it: printable characters only,
// and not too many of them.
std::string Shown(std::string_view value) {
  constexpr size_t kShownLength = 30;
  std::string shown;
  for (char c : value.substr(0, kShownLength)) shown += (c >= ' ' && c <= '~') ? c : '?';
  if (value.size() > kShownLength) shown += "...";
  return shown;
}

}  // namespace

std::string LeagueFileFault(const std::string& path) {
  {
    platform::LineReader file(path);
    if (!file.IsOpen()) return std::string("it cannot be opened: ") + std::strerror(file.Error());
    std::string piece;
    // No text file of ours holds a NUL; a copy cut short by a crash or a
    // full disk does. Where one sits the readers below would skip a line.
    while (file.Next(&piece, kScanPieceLength, true))
      if (piece.find('\0') != std::string::npos) return "it holds NUL bytes, as a damaged copy does";
    if (file.Failed()) return std::string("it cannot be read: ") + std::strerror(file.Error());
  }
  LinkWithCheck check;
  ReadKeywordFile(path, kLinkKeywords, 1, CheckLinkWith, &check);  // kLinkWith is the table's first
  if (check.count == 0) return "it has no LinkWith line";
  if (!check.first_bad.empty())
    return "the LinkWith line \"" + Shown(check.first_bad) + "\" holds no address of at most 23 characters";
  const std::string& address = game_settings.this_bbs_address;
  if (address.empty()) return "ZEP_BJ.CFG gives no ThisBBSAddress to find this BBS by";
  int16_t number = 0;
  switch (FindOwnEntry(path, &number)) {
    case OwnEntry::kNotOpened:
      return "it cannot be opened";
    case OwnEntry::kNotNamed:
      return "no LinkWith line names this BBS's address " + Shown(address) + " (ThisBBSAddress in ZEP_BJ.CFG)";
    case OwnEntry::kNoNumber:
      return "no LinkNumber line follows this BBS's LinkWith line " + Shown(address);
    case OwnEntry::kNumbered:
      break;
  }
  if (number < 1)
    return "this BBS's LinkWith line " + Shown(address) + " has the LinkNumber " + std::to_string(number) +
           ", not one of 1 or more";
  return "";
}

void LoadLeagueConfig() {
  CopyNetmailSettings();
  league_config.links.clear();
  this_bbs_number = 0;

  const std::string path = LeagueFileName();
  FindThisBbs(path);
  // A missing file is a local game; one that is there was meant for a league.
  league_file_fault = platform::FileExists(path) ? LeagueFileFault(path) : "";

  Use_Wagon_Wheel = false;
  Check_For_Dupes = true;
  LinkReading reading;
  if (!ReadKeywordFile(path, kLinkKeywords, std::size(kLinkKeywords), ReadLinkKeyword, &reading)) return;
  MarkOwnHosts(reading.own_hosts);

  ReadKeywordFile(path, kGameKeywords, std::size(kGameKeywords), ReadGameKeyword, nullptr);
}

int ReadKeywordFile(const std::string& path, const char* const* keywords, int keyword_count, KeywordHandler handler,
                    void* context) {
  platform::LineReader file(path);
  if (!file.IsOpen()) return 0;
  std::string piece;
  // A line longer than 128 characters comes in pieces, each read as a line.
  while (file.Next(&piece, kKeywordLineLength, true)) {
    std::string_view line = piece;
    line = line.substr(0, line.find_first_of(std::string_view("\r\n;\0", 4)));  // comments and line ends

    size_t at = 0;
    while (at < line.size() && IsWhite(line[at])) ++at;
    if (at == line.size()) continue;
    size_t end = at;
    while (end < line.size() && !IsWhite(line[end])) ++end;
    const std::string_view keyword = line.substr(at, std::min(end - at, kKeywordLength));

    at = end;
    while (at < line.size() && IsWhite(line[at])) ++at;
    end = line.size();
    while (end > at && IsWhite(line[end - 1])) --end;
    const std::string value(line.substr(at, end - at));

    for (int i = 0; i < keyword_count; ++i)
      if (SameText(keyword, keywords[i])) handler(i, value.c_str(), context);
  }
  return 1;
}

// A copy, not a shared buffer: a caller may hold two names at once, and an
// earlier result never changes under it.
std::string BbsNameByNumber(int16_t number) {
  if (number == this_bbs_number) return od_control.system_name;
  for (const LinkEntry& entry : league_config.links)
    if (entry.bbs_number == number) return entry.name;
  return "BBS " + std::to_string(number) + " (Unknown)";
}
