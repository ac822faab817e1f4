// The DOS copy command, run inside the door: "copy SOURCE DESTINATION"
// copies one file over an existing one, or into a folder under its own
// name. The copy is written to a temporary name beside the destination and
// renamed into place when whole, so a failed copy leaves the destination as
// it was. Switches (/B /V /Y ...) are accepted and change nothing.
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archivers.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace archive {

int DosCopy(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    bool dos_switch = arg.size() >= 2 && arg.size() <= 3 && arg[0] == '/' &&
                      isalpha(static_cast<unsigned char>(arg.back()));
    if (!dos_switch) paths.push_back(platform::NativePath(arg));
  }
  if (paths.size() != 2) return 1;
  fs::path source = paths[0], destination = paths[1];
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return 1;
  if (paths[1].back() == '/' || fs::is_directory(destination, error)) destination /= source.filename();
  if (fs::exists(destination, error) && fs::equivalent(source, destination, error)) return 1;

  fs::path temporary = destination;
  temporary += ".COPY.TMP";
  if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error)) {
    fs::remove(temporary, error);  // a copy cut short by a full disk
    return 1;
  }
  fs::rename(temporary, destination, error);
  if (error) {
    fs::remove(temporary, error);
    return 1;
  }
  return 0;
}

}  // namespace archive
