// Opens with sharing modes. Each open takes a non-blocking flock on its own
// open file description: LOCK_EX for an exclusive open, LOCK_SH for a
// deny-write reader, nothing for a deny-none reader. flock locks belong to
// the open file description, so two opens in one process exclude each other
// exactly as two nodes do, and closing one descriptor never drops the lock
// of another.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

namespace {

int LockOperation(Share share) {
  switch (share) {
    case Share::kExclusive:
      return LOCK_EX | LOCK_NB;
    case Share::kDenyWrite:
      return LOCK_SH | LOCK_NB;
    case Share::kDenyNone:
      break;
  }
  return 0;
}

int Fail(int fd, OpenError kind, OpenError* error) {
  if (fd >= 0) close(fd);
  if (error != nullptr) *error = kind;
  return -1;
}

// The open(2) flags, without truncation: truncating before our lock is
// held would destroy a file that another node is in the middle of writing.
int PosixFlags(Open open) {
  int flags = O_CLOEXEC;
  if (Has(open, Open::kReadWrite)) {
    flags |= O_RDWR;
  } else if (Has(open, Open::kWrite)) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (Has(open, Open::kCreate)) flags |= O_CREAT;
  if (Has(open, Open::kCreateNew)) flags |= O_CREAT | O_EXCL;
  if (Has(open, Open::kAppend)) flags |= O_APPEND;
  return flags;
}

}  // namespace

int ShareOpen(std::string_view path, Open open_flags, Share share, OpenError* error) {
  const std::string native = NativePath(path);
  const bool truncate = Has(open_flags, Open::kTruncate);
  const int flags = PosixFlags(open_flags);
  const int operation = LockOperation(share);

  // The lock is taken after the open: another node may remove or rename the
  // file in between (a tournament reset removing PLAYER.DAT under its lock,
  // a reader taking a mailbox away). An exclusive lock on a file no longer
  // at its name guards nothing the next opener sees, and what we wrote there
  // would be lost, so the name is opened again. A name that keeps moving is
  // given up after a few tries, with the file as last opened. A reader's
  // shared lock keeps what it opened: it only reads.
  constexpr int kTries = 10;
  int fd = -1;
  for (int tries = 1;; ++tries) {
    do {
      fd = open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(-1, OpenError::kOther, error);
    if (operation == 0) break;

    int result;
    do {
      result = flock(fd, operation);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
      return Fail(fd, errno == EWOULDBLOCK ? OpenError::kAccessDenied : OpenError::kOther, error);
    }
    if (share != Share::kExclusive || Has(open_flags, Open::kKeepOpened) || tries == kTries || IsStillAt(fd, path))
      break;
    close(fd);
  }

  if (truncate && ftruncate(fd, 0) < 0) return Fail(fd, OpenError::kOther, error);

  if (error != nullptr) *error = OpenError::kNone;
  return fd;
}

OpenError HoldAlone(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return OpenError::kNone;
  return errno == EWOULDBLOCK ? OpenError::kAccessDenied : OpenError::kOther;
}

void LetGoOf(int fd) {
  if (fd >= 0) flock(fd, LOCK_UN);
}

bool IsRemoved(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && info.st_nlink == 0;
}

}  // namespace platform
