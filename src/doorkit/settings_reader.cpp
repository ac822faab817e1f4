// Reading a settings file as keyword lines: "Keyword value", comments after
// ';', each line bounded so a damaged file cannot grow a line without end.
#include "doorkit/settings_reader.h"

#include <cstdio>

namespace doorkit {
namespace {

constexpr size_t kMaxLineBytes = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one line into keyword and value and hands them on, unless the line
// is empty or a comment.
void HandleLine(std::string_view line,
                const std::function<void(std::string_view, std::string_view)>& on_line) {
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
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string line;
  bool in_line = false;  // bytes seen since the last line end
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      HandleLine(line, on_line);
      line.clear();
      in_line = false;
      continue;
    }
    in_line = true;
    // Past the bound the rest of the line is dropped, not read as a new line.
    if (line.size() < kMaxLineBytes) line.push_back(static_cast<char>(c));
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return false;  // e.g. a folder: opened, but nothing could be read
  if (in_line) HandleLine(line, on_line);
  return true;
}

}  // namespace doorkit
