// Reading a settings file as keyword lines: "Keyword value", comments after
// ';', each line bounded so a damaged file cannot grow a line without end.
#include "doorkit/settings_reader.h"

#include "platform/platform.h"

namespace doorkit {
namespace {

constexpr size_t kMaxLineBytes = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one line into keyword and value and hands them on, unless the line
// is empty or a comment.
void HandleLine(std::string_view line, const std::function<void(std::string_view, std::string_view)>& on_line) {
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r' || line.back() == '\n')) {
    line.remove_suffix(1);
  }
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.remove_prefix(start);
  if (line.empty() || line.front() == ';') return;

  size_t keyword_end = 0;
  while (keyword_end < line.size() && !IsBlank(line[keyword_end])) ++keyword_end;
  size_t value_start = keyword_end;
  while (value_start < line.size() && IsBlank(line[value_start])) ++value_start;
  on_line(line.substr(0, keyword_end), line.substr(value_start));
}

}  // namespace

bool ReadSettingsFile(const std::string& path,
                      const std::function<void(std::string_view keyword, std::string_view value)>& on_line) {
  platform::LineReader file(path);
  if (!file.IsOpen()) return false;
  std::string line;
  // Past the bound the rest of a line is dropped, not read as a new line.
  while (file.Next(&line, kMaxLineBytes)) HandleLine(line, on_line);
  return !file.Failed();  // e.g. a folder: opened, but nothing could be read
}

}  // namespace doorkit
