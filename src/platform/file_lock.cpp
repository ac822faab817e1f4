// Locks that several processes meet at: the table file's whole-file lock
// and the one-byte locks of lock files. Files are opened without any sharing
// lock (a node keeps its open for the whole visit), and every lock is an
// open-file-description lock: it belongs to the one open that took it, so
// closing another descriptor of the same file (a presence check, a second
// open in a test) never drops it, two opens exclude each other even inside
// one process, and the system releases it when the process dies.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

namespace {

// A write lock (or an unlock) of length bytes from an offset, without
// waiting unless asked to (the system then puts us to sleep until the
// holder lets go); a length of 0 reaches to the end of the file, whatever
// its length now or later. 0 when done, else the errno of the failure.
int SetLock(int fd, short type, int64_t offset, int64_t length, bool wait = false) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  int result;
  do {
    result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result < 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

bool SetWholeFileLock(int fd, short type) { return SetLock(fd, type, 0, 0) == 0; }

}  // namespace

int OpenShared(std::string_view path, bool create) {
  const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd;
  do {
    fd = open(NativePath(path).c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenSharedForReading(std::string_view path) {
  int fd;
  do {
    fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseShared(int fd) {
  if (fd >= 0) close(fd);
}

bool LockWholeFile(int fd) { return fd >= 0 && SetWholeFileLock(fd, F_WRLCK); }

bool LockWholeFileForReading(int fd) { return fd >= 0 && SetWholeFileLock(fd, F_RDLCK); }

bool LockWholeFileWaiting(int fd) { return fd >= 0 && SetLock(fd, F_WRLCK, 0, 0, true) == 0; }

void UnlockWholeFile(int fd) {
  if (fd >= 0) SetWholeFileLock(fd, F_UNLCK);
}

ByteLock LockByte(int fd, int64_t offset) {
  if (fd < 0 || offset < 0) return ByteLock::kFailed;
  const int error = SetLock(fd, F_WRLCK, offset, 1);
  if (error == 0) return ByteLock::kHeld;
  return error == EAGAIN || error == EACCES ? ByteLock::kBusy : ByteLock::kFailed;
}

ByteLock LockByteForReading(int fd, int64_t offset) {
  if (fd < 0 || offset < 0) return ByteLock::kFailed;
  const int error = SetLock(fd, F_RDLCK, offset, 1);
  if (error == 0) return ByteLock::kHeld;
  return error == EAGAIN || error == EACCES ? ByteLock::kBusy : ByteLock::kFailed;
}

void UnlockByte(int fd, int64_t offset) {
  if (fd >= 0 && offset >= 0) SetLock(fd, F_UNLCK, offset, 1);
}

long ReadAt(int fd, int64_t offset, void* buffer, size_t size) {
  char* into = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;  // end of the file
    done += static_cast<size_t>(got);
  }
  return static_cast<long>(done);
}

long ReadOnceAt(int fd, int64_t offset, void* buffer, size_t size) {
  ssize_t got;
  do {
    got = pread(fd, buffer, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

bool WriteAt(int fd, int64_t offset, const void* data, size_t size) {
  const char* from = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t written = pwrite(fd, from + done, size - done, static_cast<off_t>(offset + done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

bool WriteWholeFile(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  const int64_t old_size = FileLength(fd);
  if (old_size < 0) return false;
  if (static_cast<uint64_t>(old_size) < size) {
    const size_t kept = static_cast<size_t>(old_size);
    if (!WriteAt(fd, old_size, bytes + kept, size - kept)) {
      const int reason = errno;
      CutFile(fd, old_size);
      errno = reason;
      return false;
    }
    // Only bytes the file already has are written now.
    return WriteAt(fd, 0, bytes, kept);
  }
  // A file of the same length needs no cut: a cut is a change of its own
  // that wakes every watcher of the file a second time.
  if (static_cast<uint64_t>(old_size) == size) return WriteAt(fd, 0, bytes, size);
  return WriteAt(fd, 0, bytes, size) && CutFile(fd, static_cast<int64_t>(size));
}

int64_t FileLength(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool CutFile(int fd, int64_t length) {
  int result;
  do {
    result = ftruncate(fd, static_cast<off_t>(length));
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

}  // namespace platform
