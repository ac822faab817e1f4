// Reading the drop files a BBS writes for its door: DOOR32.SYS, DOOR.SYS and
// DORINFOx.DEF. Other programs write these files, so every line, number and
// the file itself are bounded before anything is taken from them.
#include "doorkit/dropfile.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace doorkit {
namespace {

constexpr size_t kMaxLineBytes = 255;        // longer lines are cut here
constexpr size_t kMaxFileBytes = 64 * 1024;  // far beyond any real drop file
constexpr int kMaxNode = 9999;
constexpr int kMaxMinutes = 32767;     // longer than any caller's session
constexpr int kMaxScreenLength = 255;  // no terminal has more rows

enum class Kind { kUnknown, kDoor32, kDoorSys, kDorinfo };

struct KindInfo {
  Kind kind;
  size_t lines;  // lines the kind needs at the least
};

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The node a DORINFOx.DEF letter stands for; 0 for '1', which BBSs also write
// for every node (each in a folder of its own), so it does not name one.
int NodeOfDorinfoLetter(char letter) {
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (c >= '2' && c <= '9') return c - '0';
  if (c == '0') return 10;
  if (c >= 'A' && c <= 'Z') return 11 + (c - 'A');
  return 0;
}

bool IsDorinfoName(std::string_view name) {
  return name.size() == 12 && EqualsNoCase(name.substr(0, 7), "dorinfo") &&
         std::isalnum(static_cast<unsigned char>(name[7])) && EqualsNoCase(name.substr(8), ".def");
}

KindInfo KindOfName(std::string_view name) {
  if (EqualsNoCase(name, "door32.sys")) return {Kind::kDoor32, 11};
  if (EqualsNoCase(name, "door.sys")) return {Kind::kDoorSys, 31};
  if (IsDorinfoName(name)) return {Kind::kDorinfo, 13};
  return {Kind::kUnknown, 0};
}

// Up to max_lines lines of the file, each cut at kMaxLineBytes and stripped of
// CR, LF and trailing blanks. False with a reason when it cannot be read.
bool ReadLines(const std::string& path, size_t max_lines, std::vector<std::string>* lines, std::string* error) {
  platform::LineReader file(path, kMaxFileBytes);
  if (!file.IsOpen()) {
    *error = "cannot open " + path + ": " + std::strerror(file.Error());
    return false;
  }
  std::string line;
  while (lines->size() < max_lines && file.Next(&line, kMaxLineBytes)) lines->push_back(line);
  if (file.Failed()) {
    *error = "cannot read " + path + ": " + std::strerror(file.Error());
    return false;
  }
  for (std::string& l : *lines) {
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.pop_back();
  }
  return true;
}

// The whole number at the start of a line (after blanks); nothing when there
// is none or it does not fit an int.
std::optional<int> LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  int value = 0;
  const char* first = text.data() + i;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || end == first) return std::nullopt;
  return value;
}

// A number from the file, 0 when it does not parse.
int NumberOr0(std::string_view text) { return LeadingNumber(text).value_or(0); }

// Minutes left: 0 (unknown) for nonsense, capped so later arithmetic is safe.
int MinutesLeft(std::string_view text) {
  const int minutes = NumberOr0(text);
  if (minutes < 0) return 0;
  return minutes > kMaxMinutes ? kMaxMinutes : minutes;
}

// "COM0" (with or without the colon) is a local session; any other port is serial.
int CommTypeOfPort(std::string_view port) {
  size_t i = 0;
  while (i < port.size() && (port[i] == ' ' || port[i] == '\t')) ++i;
  port.remove_prefix(i);
  if (!port.empty() && port.back() == ':') port.remove_suffix(1);
  return EqualsNoCase(port, "com0") ? 0 : 1;
}

// First and last name joined by one space, leaving out an empty part.
std::string JoinName(const std::string& first, const std::string& last) {
  if (first.empty()) return last;
  if (last.empty()) return first;
  return first + " " + last;
}

// Lines are numbered from 1 as the BBS documentation counts them.
const std::string& Line(const std::vector<std::string>& lines, size_t number) { return lines[number - 1]; }

void ParseDoor32(const std::vector<std::string>& lines, DropFileInfo* info) {
  info->comm_type = NumberOr0(Line(lines, 1));
  info->handle = NumberOr0(Line(lines, 2));
  info->user_name = Line(lines, 6);
  info->user_handle = Line(lines, 7);
  info->minutes_left = MinutesLeft(Line(lines, 9));
  switch (NumberOr0(Line(lines, 10))) {
    case 1:
      info->ansi = true;
      break;
    case 2:
      info->avatar = true;
      break;
    case 3:
      info->rip = info->ansi = true;
      break;  // a RIP terminal also speaks ANSI
    case 4:
      info->ansi = info->avatar = true;
      break;
    default:
      break;  // 0 and anything unknown: plain text
  }
}

void ParseDoorSys(const std::vector<std::string>& lines, DropFileInfo* info) {
  info->comm_type = CommTypeOfPort(Line(lines, 1));
  info->user_name = Line(lines, 10);
  info->minutes_left = MinutesLeft(Line(lines, 19));
  const std::string& graphics = Line(lines, 20);
  if (EqualsNoCase(graphics, "GR")) info->ansi = true;
  if (EqualsNoCase(graphics, "RIP")) info->rip = info->ansi = true;
  // The 52-line form adds the sysop's name and the caller's alias.
  if (lines.size() >= 35) info->sysop_name = Line(lines, 35);
  if (lines.size() >= 36) info->user_handle = Line(lines, 36);
  // 0 and nonsense say nothing (0 is "no pausing" to some BBSs).
  const int screen_length = NumberOr0(Line(lines, 21));
  if (screen_length > 0 && screen_length <= kMaxScreenLength) info->screen_length = screen_length;
}

void ParseDorinfo(const std::vector<std::string>& lines, char letter, DropFileInfo* info) {
  info->system_name = Line(lines, 1);
  info->sysop_name = JoinName(Line(lines, 2), Line(lines, 3));
  info->comm_type = CommTypeOfPort(Line(lines, 4));
  info->user_name = JoinName(Line(lines, 7), Line(lines, 8));
  // 2 is ANSI colour, as RBBS defined it and as BBSs write it today; the
  // systems that meant AVATAR by it lose little, as an AVATAR terminal also
  // understands ANSI, while an ANSI terminal shows AVATAR codes as garbage.
  const int graphics = NumberOr0(Line(lines, 10));
  info->ansi = graphics >= 1 && graphics <= 3;
  info->avatar = graphics == 3;
  info->minutes_left = MinutesLeft(Line(lines, 12));
  info->node = NodeOfDorinfoLetter(letter);
}

}  // namespace

bool ReadDropFile(const std::string& path, DropFileInfo* info, std::string* error) {
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const KindInfo kind = KindOfName(name);
  if (kind.kind == Kind::kUnknown) {
    *error = "\"" + name + "\" is not a drop file name (DOOR32.SYS, DOOR.SYS or DORINFOx.DEF expected)";
    return false;
  }
  std::vector<std::string> lines;
  const size_t wanted = kind.kind == Kind::kDoorSys ? 52 : kind.lines;
  if (!ReadLines(path, wanted, &lines, error)) return false;
  if (lines.size() < kind.lines) {
    *error = path + " has " + std::to_string(lines.size()) + " lines; " + std::to_string(kind.lines) + " expected";
    return false;
  }

  DropFileInfo result;
  if (kind.kind != Kind::kDorinfo) {
    // A node outside any BBS's range means a damaged file, not a node to use.
    const std::string& node_line = Line(lines, kind.kind == Kind::kDoor32 ? 11 : 4);
    const std::optional<int> node = LeadingNumber(node_line);
    if (node && (*node < 0 || *node > kMaxNode)) {
      *error = path + " gives node " + std::to_string(*node) + "; 0 to " + std::to_string(kMaxNode) + " expected";
      return false;
    }
    result.node = node.value_or(0);
  }
  switch (kind.kind) {
    case Kind::kDoor32:
      ParseDoor32(lines, &result);
      break;
    case Kind::kDoorSys:
      ParseDoorSys(lines, &result);
      break;
    case Kind::kDorinfo:
      ParseDorinfo(lines, name[7], &result);
      break;
    case Kind::kUnknown:
      break;
  }
  // The caller is known by the real name; a BBS that passes only an alias
  // is taken at its word.
  if (result.user_name.empty()) result.user_name = result.user_handle;
  *info = std::move(result);
  return true;
}

std::string FindDropFile(const std::string& file_or_folder, int node) {
  if (file_or_folder.empty()) return "";
  if (!platform::IsFolder(file_or_folder)) return platform::FileExists(file_or_folder) ? file_or_folder : "";

  const std::string wanted[] = {"door32.sys", "door.sys", std::string("dorinfo") + DorinfoLetter(node) + ".def",
                                "dorinfo1.def"};
  // The search ignores letter case and sorts what it finds: of several
  // spellings of one name the first in byte order is taken, so the choice
  // does not depend on the listing order.
  const char last = file_or_folder.back();
  const std::string folder = last == '/' || last == '\\' ? file_or_folder : file_or_folder + "/";
  for (const std::string& name : wanted) {
    const std::vector<std::string> found = platform::FindFiles(file_or_folder, name);
    if (!found.empty()) return folder + found.front();
  }
  return "";
}

char DorinfoLetter(int node) {
  if (node >= 1 && node <= 9) return static_cast<char>('0' + node);
  if (node == 10) return '0';
  if (node >= 11 && node <= 36) return static_cast<char>('A' + (node - 11));
  return '1';  // node 0, unknown, or beyond the letters
}

}  // namespace doorkit
