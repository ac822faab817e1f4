// Files and folders: existence, creation, removal and copying, and files
// read or written whole. Every path is a game path or a native one and is
// translated here.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/platform.h"

namespace platform {

namespace {

bool StatPath(std::string_view path, struct stat* info) { return stat(NativePath(path).c_str(), info) == 0; }

// write(2) may take less than it was given; a copy is only done when all
// of it went out.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

int OpenFile(std::string_view path, int flags) {
  int fd;
  do {
    fd = open(NativePath(path).c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes the bytes and closes the descriptor; a failed close can be the
// first report of a failed write. errno is the first failure's.
bool WriteAndClose(int fd, std::string_view bytes) {
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  const int write_errno = errno;
  if (close(fd) != 0 && ok) return false;
  errno = write_errno;
  return ok;
}

bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(got))) return false;
  }
}

}  // namespace

bool ReadWholeFile(std::string_view path, std::string* content) {
  const int fd = OpenFile(path, O_RDONLY);
  if (fd < 0) return false;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int read_errno = errno;
      close(fd);
      errno = read_errno;
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  *content = std::move(bytes);
  return true;
}

bool RewriteFile(std::string_view path, std::string_view bytes) {
  const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  return fd >= 0 && WriteAndClose(fd, bytes);
}

bool AppendToFile(std::string_view path, std::string_view bytes) {
  const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_APPEND);
  return fd >= 0 && WriteAndClose(fd, bytes);
}

bool MoveAsideWhenLarge(std::string_view path, int64_t limit, std::string_view older) {
  struct stat named {};
  if (!StatPath(path, &named) || named.st_size < limit) return false;
  const int fd = OpenFile(path, O_RDONLY);
  if (fd < 0) return false;
  bool moved = false;
  struct stat open_file {};
  // Another process may have moved it while we opened it: then the name
  // holds a new, small file, which stays.
  if (flock(fd, LOCK_EX) == 0 && fstat(fd, &open_file) == 0 && open_file.st_size >= limit && IsStillAt(fd, path))
    moved = rename(NativePath(path).c_str(), NativePath(older).c_str()) == 0;
  close(fd);  // lets go of the lock
  return moved;
}

// Something that is not a folder exists at the path.
int CreateNewFile(std::string_view path) { return OpenFile(path, O_WRONLY | O_CREAT | O_EXCL); }

bool WriteFully(int fd, const void* data, size_t size) { return WriteAll(fd, static_cast<const char*>(data), size); }

bool CloseFile(int fd) { return close(fd) == 0; }

bool FileExists(std::string_view path) {
  struct stat info {};
  return StatPath(path, &info) && !S_ISDIR(info.st_mode);
}

int64_t FileLengthAt(std::string_view path) {
  struct stat info {};
  return StatPath(path, &info) && !S_ISDIR(info.st_mode) ? static_cast<int64_t>(info.st_size) : -1;
}

bool IsFolder(std::string_view path) {
  struct stat info {};
  return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

// True when the folder is there afterwards, also when it already was.
bool MakeFolder(std::string_view path) {
  if (mkdir(NativePath(path).c_str(), 0777) == 0) return true;
  return errno == EEXIST && IsFolder(path);
}

bool RemoveFile(std::string_view path) { return unlink(NativePath(path).c_str()) == 0; }

// Replaces a file of the new name, as rename(2) does. Unlike some systems,
// this one renames a file that another process holds open: that process
// goes on writing into the file under its new name.
bool RenameFile(std::string_view from, std::string_view to) {
  return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool LinkNewName(std::string_view from, std::string_view to) {
  return link(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

// The target is truncated only after it is known not to be the source:
// copying a file onto itself (through another name or a link) would
// otherwise empty it. That case is refused and leaves the file alone.
bool CopyFile(std::string_view from, std::string_view to) {
  int source = open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  int target = open(NativePath(to).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (target < 0) {
    close(source);
    return false;
  }

  struct stat source_info {};
  struct stat target_info {};
  bool ok = fstat(source, &source_info) == 0 && fstat(target, &target_info) == 0 && S_ISREG(source_info.st_mode) &&
            !(source_info.st_dev == target_info.st_dev && source_info.st_ino == target_info.st_ino);
  ok = ok && ftruncate(target, 0) == 0 && CopyBytes(source, target);

  close(source);
  // A failed close can be the first report of a failed write.
  if (close(target) != 0) ok = false;
  return ok;
}

}  // namespace platform

namespace platform {

bool IsStillAt(int fd, std::string_view path) {
  struct stat open_file {};
  struct stat named {};
  return fstat(fd, &open_file) == 0 && StatPath(path, &named) && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

bool IsOpenSocket(int fd) {
  struct stat info {};
  return fd >= 0 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string CurrentFolder() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

}  // namespace platform
