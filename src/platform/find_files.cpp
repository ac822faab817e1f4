// Folder search with DOS wildcards: '*' matches any run of characters, '?'
// exactly one, letter case does not matter, and a pattern ending in ".*"
// also matches a name that has no extension at all ("*.*" finds "README",
// "SCORE.*" finds "SCORE").
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/platform.h"

namespace platform {

namespace {

bool SameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Plain '*' and '?' matching. On a mismatch after a '*', the star takes one
// more character and the rest is tried again; only the last star ever needs
// to move, so this stays linear in practice and never recurses.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos) {
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

// Regular files only (a link to one counts); folders and devices never.
std::vector<std::string> FindFiles(std::string_view folder, std::string_view pattern) {
  std::vector<std::string> names;
  std::string native = folder.empty() ? std::string(".") : NativePath(folder);
  DIR* dir = opendir(native.c_str());
  if (dir == nullptr) return names;
  if (native.back() != '/') native += '/';
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!WildcardMatch(pattern, name)) continue;
    struct stat info {};
    if (stat((native + entry->d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      names.emplace_back(name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
