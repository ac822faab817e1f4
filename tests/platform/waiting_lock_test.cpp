// The whole-file lock taken with a wait: it sleeps while another process
// holds the lock and returns once the holder lets go, also when the holder
// ends without letting go.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "../common/other_process.h"
#include "../common/scratch_folder.h"
#include "platform/platform.h"

namespace {

TEST(WaitingLock, WaitsUntilTheHolderEnds) {
  ScratchFolder folder("waitlock");
  const std::string dir = folder.path();
  const std::string path = dir + "/ZEP_BJ_D.LCK";
  constexpr int kHoldMs = 300;
  {
    // The holder exits when its time is up, without unlocking.
    OtherProcess holder([&] { return platform::LockWholeFile(platform::OpenShared(path, true)); }, kHoldMs);
    ASSERT_TRUE(holder.holding());
    const int fd = platform::OpenShared(path, true);
    EXPECT_FALSE(platform::LockWholeFile(fd));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform::LockWholeFileWaiting(fd));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kHoldMs / 2));
    // Now ours: another open finds it taken.
    const int other = platform::OpenShared(path, true);
    EXPECT_FALSE(platform::LockWholeFile(other));
    platform::CloseShared(other);
    platform::CloseShared(fd);
  }
  EXPECT_FALSE(platform::LockWholeFileWaiting(-1));
}

}  // namespace
