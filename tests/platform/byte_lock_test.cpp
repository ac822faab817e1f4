// One-byte locks of a lock file: a byte held by one open is busy for every
// other open, in this process or another, its neighbours stay free, and the
// byte comes free when the holder unlocks, closes or is killed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../common/other_process.h"
#include "../common/scratch_folder.h"
#include "platform/platform.h"

namespace {

using platform::ByteLock;

class ByteLockTest : public testing::Test {
 protected:
  ScratchFolder scratch_{"bytelock"};
  std::string dir_ = scratch_.path();
  std::string path_ = dir_ + "/ZEP_BJ.LCK";
};

TEST_F(ByteLockTest, AHeldByteIsBusyForEveryOtherOpenUntilReleased) {
  const int first = platform::OpenShared(path_, true);
  const int second = platform::OpenShared(path_, true);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);

  EXPECT_EQ(platform::LockByte(first, 5), ByteLock::kHeld);
  EXPECT_EQ(platform::LockByte(first, 5), ByteLock::kHeld);  // the holder may take it again
  EXPECT_EQ(platform::LockByte(second, 5), ByteLock::kBusy);
  for (int64_t neighbour : {4, 6, 32767})
    EXPECT_EQ(platform::LockByte(second, neighbour), ByteLock::kHeld) << neighbour;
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
  OtherProcess holder([&] { return platform::LockByte(platform::OpenShared(path_, true), 3) == ByteLock::kHeld; });
  ASSERT_TRUE(holder.holding());

  const int fd = platform::OpenShared(path_, false);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::LockByte(fd, 3), ByteLock::kBusy);
  holder.Kill();
  EXPECT_EQ(platform::LockByte(fd, 3), ByteLock::kHeld);
  platform::CloseShared(fd);
}

}  // namespace
