// Changes to a few files of a folder through inotify, for waits that should
// end as soon as another process writes a file they care about, and not for
// the other files of the folder. Each file has a watch of its own; one of
// the folder, for names only, sees the files made, removed or renamed.
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

// What a watched file's own watch reports: a write, the close of a writable
// open (also the one a dying process leaves), and the end of the file.
constexpr uint32_t kFileChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// The folder's watch: names that come and go.
constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

std::string PathIn(const FileWatch& watch, size_t i) { return watch.folder + "/" + watch.names[i]; }

// The file's own watch, when the file is there; -1 when it is not.
int AddFileWatch(const FileWatch& watch, size_t i) {
  return inotify_add_watch(watch.fd, PathIn(watch, i).c_str(), kFileChanges);
}

// The file under the name i now, in place of the one watched so far.
void WatchAgain(FileWatch* watch, size_t i) {
  int& wd = watch->file_wds[i];
  const int now = AddFileWatch(*watch, i);
  if (wd >= 0 && wd != now) inotify_rm_watch(watch->fd, wd);
  wd = now;
}

int NameIndex(const FileWatch& watch, const char* name) {
  const auto found = std::find(watch.names.begin(), watch.names.end(), std::string(name));
  return found == watch.names.end() ? -1 : static_cast<int>(found - watch.names.begin());
}

int WdIndex(const FileWatch& watch, int wd) {
  const auto found = std::find(watch.file_wds.begin(), watch.file_wds.end(), wd);
  return found == watch.file_wds.end() ? -1 : static_cast<int>(found - watch.file_wds.begin());
}

}  // namespace

bool WatchFiles(std::string_view folder, const std::vector<std::string>& names, FileWatch* watch) {
  CloseWatch(watch);
  watch->folder = folder.empty() ? std::string(".") : NativePath(folder);
  watch->names.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(names.size(), 32)));
  if (IsNetworkFileSystem(watch->folder)) return false;
  watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch->fd < 0) return false;
  // The folder first: a file made from now on is seen, whether or not the
  // look for it below finds it.
  if (inotify_add_watch(watch->fd, watch->folder.c_str(), kNameChanges) < 0) {
    CloseWatch(watch);
    return false;
  }
  watch->file_wds.assign(watch->names.size(), -1);
  for (size_t i = 0; i < watch->names.size(); ++i) watch->file_wds[i] = AddFileWatch(*watch, i);
  return true;
}

uint32_t FilesChanged(FileWatch* watch) {
  if (watch->fd < 0) return 0;
  uint32_t changed = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(watch->fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // drained (EAGAIN), or nothing more to read
    // Room was left for the largest event: the queue held no more.
    const bool drained = static_cast<size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Events were lost: any file may have changed, or been made anew.
      if (event->mask & IN_Q_OVERFLOW) {
        changed = ~uint32_t{0};
        for (size_t i = 0; i < watch->names.size(); ++i) WatchAgain(watch, i);
        continue;
      }
      if (event->len > 0) {  // the folder's: a name came or went
        const int i = NameIndex(*watch, event->name);
        if (i < 0) continue;
        changed |= uint32_t{1} << i;
        // Whatever file now has the name is watched, and only that one.
        WatchAgain(watch, static_cast<size_t>(i));
        continue;
      }
      const int i = WdIndex(*watch, event->wd);
      if (i < 0) continue;
      changed |= uint32_t{1} << i;
      // The file was removed (its watch is gone with it) or renamed away:
      // a file made under its name since is watched instead.
      if (event->mask & (IN_IGNORED | IN_MOVE_SELF)) WatchAgain(watch, static_cast<size_t>(i));
    }
    if (drained) break;
  }
  return changed;
}

void CloseWatch(FileWatch* watch) {
  if (watch->fd >= 0) close(watch->fd);
  watch->fd = -1;
  watch->file_wds.clear();
}

}  // namespace platform
