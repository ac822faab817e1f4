// Changes to the files of a folder through inotify, for waits that should
// end as soon as another process writes a file they care about.
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {
namespace {

// File systems whose changes made by other machines inotify never hears of.
bool IsNetworkFileSystem(const std::string& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return true;  // cannot tell: do not trust events
  switch (static_cast<uint32_t>(info.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
    case 0x47504653:  // GPFS
    case 0x7461636F:  // OCFS2
    case 0x00C36400:  // Ceph
      return true;
    default:
      return false;
  }
}

}  // namespace

int WatchFolder(std::string_view folder) {
  const std::string native = folder.empty() ? std::string(".") : NativePath(folder);
  if (IsNetworkFileSystem(native)) return -1;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  constexpr uint32_t kChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (inotify_add_watch(fd, native.c_str(), kChanges) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

uint32_t FolderChanged(int watch_fd, const std::vector<std::string>& names) {
  if (watch_fd < 0) return 0;
  uint32_t changed = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(watch_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // drained (EAGAIN), or nothing more to read
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events were lost: any file may have changed.
      if (event->mask & IN_Q_OVERFLOW) changed = ~uint32_t{0};
      if (event->len > 0) {
        const auto found = std::find(names.begin(), names.end(), std::string(event->name));
        if (found != names.end() && found - names.begin() < 32) changed |= uint32_t{1} << (found - names.begin());
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return changed;
}

void CloseWatch(int watch_fd) {
  if (watch_fd >= 0) close(watch_fd);
}

}  // namespace platform
