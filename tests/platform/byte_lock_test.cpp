// One-byte locks of a lock file: a byte held by one open is busy for every
// other open, in this process or another, its neighbours stay free, and the
// byte comes free when the holder unlocks, closes or is killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace {

using platform::ByteLock;

class ByteLockTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "bytelock_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/ZEP_BJ.LCK";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  std::string path_;
};

TEST_F(ByteLockTest, AHeldByteIsBusyForEveryOtherOpenUntilReleased) {
  const int first = platform::OpenShared(path_, true);
  const int second = platform::OpenShared(path_, true);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);

  EXPECT_EQ(platform::LockByte(first, 5), ByteLock::kHeld);
  EXPECT_EQ(platform::LockByte(first, 5), ByteLock::kHeld);  // the holder may take it again
  EXPECT_EQ(platform::LockByte(second, 5), ByteLock::kBusy);
  for (int64_t neighbour : {4, 6, 32767}) EXPECT_EQ(platform::LockByte(second, neighbour), ByteLock::kHeld) << neighbour;
  // Locks reach past the end of the file without making it longer.
  EXPECT_EQ(platform::FileLength(first), 0);

  platform::UnlockByte(first, 5);
  EXPECT_EQ(platform::LockByte(second, 5), ByteLock::kHeld);
  EXPECT_EQ(platform::LockByte(first, 5), ByteLock::kBusy);

  // Closing the holder's descriptor frees its bytes.
  platform::CloseShared(second);
  EXPECT_EQ(platform::LockByte(first, 5), ByteLock::kHeld);
  EXPECT_EQ(platform::LockByte(first, 6), ByteLock::kHeld);
  platform::CloseShared(first);

  EXPECT_EQ(platform::LockByte(-1, 0), ByteLock::kFailed);
}

TEST_F(ByteLockTest, AKilledHolderLeavesTheByteFree) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    const int fd = platform::OpenShared(path_, true);
    const char held = platform::LockByte(fd, 3) == ByteLock::kHeld ? '1' : '0';
    (void)!write(ready[1], &held, 1);
    for (;;) pause();  // holds the byte until it is killed
  }
  close(ready[1]);
  char held = '0';
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, '1');

  const int fd = platform::OpenShared(path_, false);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::LockByte(fd, 3), ByteLock::kBusy);
  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(platform::LockByte(fd, 3), ByteLock::kHeld);
  platform::CloseShared(fd);
}

}  // namespace
