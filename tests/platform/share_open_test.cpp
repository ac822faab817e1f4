// Sharing modes between processes and within one, and truncation that waits
// for the lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../common/other_process.h"
#include "../common/scratch_folder.h"
#include "platform/platform.h"

namespace {

using platform::OpenError;
using platform::Share;

// Sets one open of a file against another and checks the descriptor, the error and the file's
// size. In most tests an OtherProcess runs OpenAndKeep and holds the file while the test calls
// ShareOpen itself; the lock goes when the holder is released or leaves its scope. The holder has
// to report holding() before the second open, or there would be nothing to conflict with. The
// names returned here only label failures.
const char* Name(Share share) {
  switch (share) {
    case Share::kExclusive:
      return "exclusive";
    case Share::kDenyWrite:
      return "deny-write";
    case Share::kDenyNone:
      return "deny-none";
  }
  return "?";
}

// Another process holding the file open with a sharing mode.
bool OpenAndKeep(const std::string& path, platform::Open flags, Share share) {
  OpenError error;
  return platform::ShareOpen(path, flags, share, &error) >= 0;
}

class ShareOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ + "/SHARED.DAT";
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "contents", 8), 8);
    close(fd);
  }
  off_t Size() {
    struct stat info {};
    return stat(path_.c_str(), &info) == 0 ? info.st_size : -1;
  }
  ScratchFolder scratch_{"share"};
  std::string dir_ = scratch_.path();
  std::string path_;
};

TEST_F(ShareOpenTest, ModesConflictAcrossProcessesAsTheSharingRulesSay) {
  struct Case {
    Share held;
    Share requested;
    bool opens;
  };
  const Case cases[] = {
      {Share::kExclusive, Share::kExclusive, false}, {Share::kExclusive, Share::kDenyWrite, false},
      {Share::kExclusive, Share::kDenyNone, true},   {Share::kDenyWrite, Share::kExclusive, false},
      {Share::kDenyWrite, Share::kDenyWrite, true},  {Share::kDenyWrite, Share::kDenyNone, true},
      {Share::kDenyNone, Share::kExclusive, true},   {Share::kDenyNone, Share::kDenyWrite, true},
      {Share::kDenyNone, Share::kDenyNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("held ") + Name(c.held) + ", requested " + Name(c.requested));
    OtherProcess holder([&] { return OpenAndKeep(path_, platform::Open::kReadWrite, c.held); });
    ASSERT_TRUE(holder.holding());
    OpenError error = OpenError::kNone;
    platform::Open flags = c.requested == Share::kExclusive ? platform::Open::kReadWrite : platform::Open::kRead;
    int fd = platform::ShareOpen(path_, flags, c.requested, &error);
    if (c.opens) {
      EXPECT_GE(fd, 0);
      EXPECT_EQ(error, OpenError::kNone);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(error, OpenError::kAccessDenied);
    }
    if (fd >= 0) close(fd);
  }
}

TEST_F(ShareOpenTest, ClosingReleasesTheFileForTheNextNode) {
  OtherProcess holder([&] { return OpenAndKeep(path_, platform::Open::kReadWrite, Share::kExclusive); });
  ASSERT_TRUE(holder.holding());
  OpenError error;
  EXPECT_EQ(platform::ShareOpen(path_, platform::Open::kReadWrite, Share::kExclusive, &error), -1);
  holder.Release();
  int fd = platform::ShareOpen(path_, platform::Open::kReadWrite, Share::kExclusive, &error);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(error, OpenError::kNone);
  close(fd);
}

// A writer that is refused must not have emptied the file on its way: the
// holder may be in the middle of writing it.
TEST_F(ShareOpenTest, TruncatesOnlyOnceTheLockIsHeld) {
  {
    OtherProcess holder([&] { return OpenAndKeep(path_, platform::Open::kRead, Share::kDenyWrite); });
    ASSERT_TRUE(holder.holding());
    OpenError error;
    EXPECT_EQ(platform::ShareOpen(path_, platform::Open::kWrite | platform::Open::kTruncate, Share::kExclusive, &error),
              -1);
    EXPECT_EQ(error, OpenError::kAccessDenied);
    EXPECT_EQ(Size(), 8);
  }
  OpenError error;
  int fd = platform::ShareOpen(path_, platform::Open::kWrite | platform::Open::kTruncate, Share::kExclusive, &error);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Size(), 0);
  close(fd);
}

// flock belongs to the open, not the process: a second open in the same
// process is refused like another node's would be.
TEST_F(ShareOpenTest, TwoOpensInOneProcessExcludeEachOther) {
  OpenError error;
  int first = platform::ShareOpen(path_, platform::Open::kReadWrite, Share::kExclusive, &error);
  ASSERT_GE(first, 0);
  EXPECT_EQ(platform::ShareOpen(path_, platform::Open::kRead, Share::kDenyWrite, &error), -1);
  EXPECT_EQ(error, OpenError::kAccessDenied);
  close(first);
}

TEST_F(ShareOpenTest, CreatesTranslatesAndReportsOtherErrors) {
  OpenError error = OpenError::kNone;
  EXPECT_EQ(platform::ShareOpen(dir_ + "/missing", platform::Open::kRead, Share::kDenyWrite, &error), -1);
  EXPECT_EQ(error, OpenError::kOther);
  EXPECT_EQ(platform::ShareOpen(dir_ + "/no/such/x", platform::Open::kReadWrite | platform::Open::kCreate,
                                Share::kExclusive, &error),
            -1);
  EXPECT_EQ(error, OpenError::kOther);

  // A created file is an ordinary file: 0666 less the umask.
  mode_t old_mask = umask(022);
  std::string game_path = dir_ + "\\NEW.DAT";  // backslashes become slashes
  int fd = platform::ShareOpen(game_path, platform::Open::kReadWrite | platform::Open::kCreate, Share::kExclusive,
                               &error);
  umask(old_mask);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(error, OpenError::kNone);
  struct stat info {};
  ASSERT_EQ(stat((dir_ + "/NEW.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);
}

}  // namespace

namespace {

// One node removes the file under its exclusive open, again and again, as a
// tournament reset removes PLAYER.DAT; another opens it exclusively and
// looks, while it holds the lock, whether what it opened is still the file
// at the name. It must always be: a lock taken on a removed file guards
// nothing, and what was written there would be lost.
TEST_F(ShareOpenTest, AnExclusiveOpenIsAlwaysOfTheFileAtTheName) {
  const auto open_exclusive = [this] {
    for (;;) {
      OpenError error;
      const int fd = platform::ShareOpen(path_, platform::Open::kReadWrite | platform::Open::kCreate, Share::kExclusive,
                                         &error);
      if (fd >= 0 || error != OpenError::kAccessDenied) return fd;
    }
  };
  const pid_t remover = fork();
  if (remover == 0) {
    for (int i = 0; i < 20000; ++i) {
      const int fd = open_exclusive();
      unlink(path_.c_str());
      close(fd);
    }
    _exit(0);
  }
  int opens = 0, moved = 0;
  for (int status; waitpid(remover, &status, WNOHANG) == 0;) {
    const int fd = open_exclusive();
    ASSERT_GE(fd, 0);
    ++opens;
    if (!platform::IsStillAt(fd, path_)) ++moved;
    close(fd);
  }
  EXPECT_EQ(moved, 0) << "of " << opens << " opens";
  EXPECT_GT(opens, 100);
}

}  // namespace
