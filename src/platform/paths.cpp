// Path translation and the program's own folder. Game paths are written
// with backslashes (".\IN\X"); the system gets slashes, and nothing else is
// changed on the way.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace platform {

std::string NativePath(std::string_view path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string AbsolutePath(std::string_view path) {
  std::filesystem::path native(NativePath(path));
  if (native.is_relative()) {
    const std::string folder = CurrentFolder();
    if (folder.empty() || folder[0] != '/') return "";
    native = std::filesystem::path(folder) / native;
  }
  return native.lexically_normal().string();
}

// readlink does not say when it truncated, so the buffer grows until the
// link fits (with a bound, in case the link keeps changing under us).
std::string ProgramFolder() {
  std::string target;
  for (size_t size = 256; size <= 65536; size *= 2) {
    std::string buffer(size, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) break;
    if (static_cast<size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(length));
      break;
    }
  }
  size_t slash = target.rfind('/');
  if (slash == std::string::npos) return "./";
  return target.substr(0, slash + 1);
}

}  // namespace platform
