// DOS file names: wildcards, base names and file patterns.
#include "archive/dos_names.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "platform/text.h"

namespace archive {

// Turns a DOS path into a native folder and a name pattern: SplitFileSpec converts it and cuts it
// at the last slash, and FindFolder settles the letter case of the folder alone, leaving the
// pattern for wildcard matching.
bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  return platform::WildcardMatch(pattern, name);
}

std::string_view BaseName(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

FileSpec SplitFileSpec(std::string_view dos_spec) {
  std::string native = platform::NativePath(dos_spec);
  size_t slash = native.rfind('/');
  if (slash == std::string::npos) return {".", native};
  // The slash in front is the root itself; cutting before it would leave an empty folder name.
  if (slash == 0) return {"/", native.substr(1)};
  return {FindFolder(native.substr(0, slash)), native.substr(slash + 1)};
}

std::string FindFolder(const std::string& native) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::is_directory(native, error)) return native;
  fs::path found;
  // Goes down part by part: for "out/in" with OUT/IN on disk, found becomes OUT and then OUT/IN.
  for (const fs::path& part : fs::path(native)) {
    if (part.empty()) continue;  // after a trailing slash
    fs::path next = found / part;
    if (!fs::exists(next, error)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(found.empty() ? "." : found, error)) {
        if (entry.is_directory(error) &&
            platform::UpperCase(entry.path().filename().string()) == platform::UpperCase(part.string())) {
          next = found / entry.path().filename();
          break;
        }
      }
    }
    // A part without a match stays as written, so the last test fails and the given path comes
    // back.
    found = next;
  }
  return fs::is_directory(found, error) ? found.string() : native;
}

}  // namespace archive
