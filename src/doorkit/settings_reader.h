// Keyword lines of a settings file, as the kit reads them in od_init.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace doorkit {

// Calls on_line once per keyword line: the first word, and the rest of the
// line after the blanks that follow it, without the line end and trailing
// blanks. Empty lines and lines starting with ';' are comments. Lines are
// cut at 1024 bytes. False when the file cannot be opened.
bool ReadSettingsFile(const std::string& path,
                      const std::function<void(std::string_view keyword, std::string_view value)>& on_line);

}  // namespace doorkit
