// Path translation and the program's own folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/platform.h"

namespace {

// Checks three small helpers: path translation from a table of pairs, the program's folder, and
// the millisecond clock around a short sleep.
TEST(NativePath, TurnsBackslashesIntoSlashesAndNothingElse) {
  struct Case {
    const char* game;
    const char* native;
  };
  const Case cases[] = {
      {".\\IN\\ZEP_BJ_P.DAT", "./IN/ZEP_BJ_P.DAT"},
      {".\\", "./"},
      {"ZEP_BJ.CFG", "ZEP_BJ.CFG"},
      {"/var/bbs/door/x.dat", "/var/bbs/door/x.dat"},
      {"MiXeD Case\\With Space.Txt", "MiXeD Case/With Space.Txt"},
      {"\\\\", "//"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::NativePath(c.game), c.native) << c.game;
  }
}

TEST(ProgramFolder, IsTheFolderOfTheRunningTestWithATrailingSlash) {
  std::string folder = platform::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  // Ties the test to the name of its own executable: renaming the test program means changing this
  // string.
  EXPECT_TRUE(platform::FileExists(folder + "platform_tests"));
}

TEST(MonotonicMs, MovesForwardWithTime) {
  int64_t before = platform::MonotonicMs();
  usleep(30 * 1000);
  int64_t elapsed = platform::MonotonicMs() - before;
  EXPECT_GE(elapsed, 30);
  // The upper bound catches a wrong unit: a clock counting microseconds would show about 30000
  // here.
  EXPECT_LT(elapsed, 1000);
}

}  // namespace
