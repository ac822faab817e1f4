// The door's command line: DOS-style splitting into words, joining them back,
// and taking out the kit's own switches so the game sees only its words.
#include "doorkit/cmdline.h"

#include <charconv>
#include <climits>
#include <optional>

#include "platform/text.h"

namespace doorkit {
namespace {

constexpr int kMaxNode = 9999;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsWholeNumber(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of a whole decimal number when it lies in 0..max; nothing when it
// is out of range (too large for an int included).
std::optional<int> NumberInRange(std::string_view digits, int max) {
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || value > max) return std::nullopt;
  return value;
}

// The switches that take a value, under their short and long names.
enum class Valued { kNone, kNode, kHandle, kDropFile };

Valued ValuedSwitch(const std::string& name) {
  if (name == "N" || name == "NODE") return Valued::kNode;
  if (name == "H" || name == "HANDLE") return Valued::kHandle;
  if (name == "D" || name == "DROPFILE") return Valued::kDropFile;
  return Valued::kNone;
}

// Puts a numeric switch's value in its field; an out-of-range value is
// ignored and leaves the field as it was.
void SetNumber(CommandLine* line, Valued which, std::string_view digits) {
  if (which == Valued::kNode) {
    if (auto node = NumberInRange(digits, kMaxNode)) line->node = *node;
  } else if (auto handle = NumberInRange(digits, INT_MAX)) {
    line->handle = *handle;
  }
}

// A switch with its value attached ("-N2", "-NODE2", "-H5", "-Dpath"): true
// when the word is one and was taken. `name` is upper case, `raw` as typed.
bool TakeAttached(CommandLine* line, const std::string& name, std::string_view raw) {
  struct Prefix {
    std::string_view text;
    Valued which;
  };
  static constexpr Prefix kNumeric[] = {
      {"NODE", Valued::kNode}, {"N", Valued::kNode}, {"HANDLE", Valued::kHandle}, {"H", Valued::kHandle}};
  for (const Prefix& prefix : kNumeric) {
    if (name.size() <= prefix.text.size() || name.compare(0, prefix.text.size(), prefix.text) != 0) {
      continue;
    }
    const std::string_view digits = std::string_view(name).substr(prefix.text.size());
    if (!IsWholeNumber(digits)) continue;
    SetNumber(line, prefix.which, digits);
    return true;
  }
  if (name.size() > 1 && name[0] == 'D') {
    line->dropfile = std::string(raw.substr(1));  // the path keeps its letter case
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> SplitDosCommandLine(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // also true for an empty quoted word ("")
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (IsBlank(c) && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::string JoinCommandLine(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out.push_back(' ');
    const bool needs_quotes = word.empty() || word.find_first_of(" \t") != std::string::npos;
    if (needs_quotes) out.push_back('"');
    out += word;
    if (needs_quotes) out.push_back('"');
  }
  return out;
}

CommandLine ParseCommandLine(std::string_view text) {
  const std::vector<std::string> words = SplitDosCommandLine(text);
  CommandLine line;
  std::vector<std::string> rest;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "/?" || word == "--help") {
      line.help = true;
      continue;
    }
    if (word == "--version" || word == "-V" || word == "-v") {
      line.version = true;
      continue;
    }
    if (word.size() < 2 || word[0] != '-') {
      rest.push_back(word);
      continue;
    }
    const std::string name = platform::UpperCase(std::string_view(word).substr(1));
    if (name == "?") {
      line.help = true;
    } else if (name == "L" || name == "LOCAL") {
      line.local = true;
    } else if (name == "U" || name == "UTF8") {
      line.utf8 = true;
    } else if (const Valued which = ValuedSwitch(name); which != Valued::kNone) {
      // A missing value leaves the switch absent; a word that is not a number
      // is no node or handle and stays the game's.
      const bool has_next = i + 1 < words.size();
      if (which == Valued::kDropFile) {
        if (has_next) line.dropfile = words[++i];
      } else if (has_next && IsWholeNumber(words[i + 1])) {
        SetNumber(&line, which, words[++i]);
      }
    } else if (!TakeAttached(&line, name, std::string_view(word).substr(1))) {
      rest.push_back(word);  // not one of the kit's switches: the game's
    }
  }
  line.rest = JoinCommandLine(rest);
  return line;
}

}  // namespace doorkit
