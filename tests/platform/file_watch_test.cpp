// The watch of a few files of a folder: it wakes for a write to one of them,
// for a writable open of one closed (also by a process that is killed), for
// one made, removed or renamed onto, and never for the other files of the
// folder, however much they are written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../common/scratch_folder.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

class FileWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::RewriteFile(scratch_.Path("TABLE"), "t"));
    ASSERT_TRUE(platform::RewriteFile(scratch_.Path("OTHER"), "o"));
    // INBOX is missing at first.
    ASSERT_TRUE(platform::WatchFiles(scratch_.path(), {"TABLE", "INBOX"}, &watch_));
  }
  void TearDown() override { platform::CloseWatch(&watch_); }

  // Whether the descriptor woke within ms, and what changed.
  uint32_t Woken(int ms = 200) {
    pollfd fd = {watch_.fd, POLLIN, 0};
    if (poll(&fd, 1, ms) != 1) return 0;
    return platform::FilesChanged(&watch_);
  }

  ScratchFolder scratch_{"filewatch"};
  platform::FileWatch watch_;
};

TEST_F(FileWatchTest, OtherFilesOfTheFolderNeverWakeIt) {
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(platform::AppendToFile(scratch_.Path("OTHER"), "line~"));
  ASSERT_TRUE(platform::RewriteFile(scratch_.Path("OTHER.2"), "a new file"));
  ASSERT_TRUE(platform::RemoveFile(scratch_.Path("OTHER.2")));
  EXPECT_EQ(Woken(50), 0u);

  ASSERT_TRUE(platform::AppendToFile(scratch_.Path("TABLE"), "x"));
  EXPECT_EQ(Woken(), 1u);
  EXPECT_EQ(Woken(50), 0u) << "every change was read at once";
}

TEST_F(FileWatchTest, AFileMadeRemovedOrReplacedIsWatchedUnderItsName) {
  struct Step {
    const char* what;
    void (*change)(const ScratchFolder&);
  };
  const Step steps[] = {
      {"the missing inbox made", [](const ScratchFolder& s) { platform::AppendToFile(s.Path("INBOX"), "a~"); }},
      {"the inbox written once made", [](const ScratchFolder& s) { platform::AppendToFile(s.Path("INBOX"), "b~"); }},
      {"the inbox removed", [](const ScratchFolder& s) { platform::RemoveFile(s.Path("INBOX")); }},
      {"the inbox made anew", [](const ScratchFolder& s) { platform::AppendToFile(s.Path("INBOX"), "c~"); }},
      {"the inbox written after", [](const ScratchFolder& s) { platform::AppendToFile(s.Path("INBOX"), "d~"); }},
      {"another file renamed onto the inbox",
       [](const ScratchFolder& s) {
         platform::RewriteFile(s.Path("INBOX.NEW"), "e~");
         platform::RenameFile(s.Path("INBOX.NEW"), s.Path("INBOX"));
       }},
      {"the renamed inbox written", [](const ScratchFolder& s) { platform::AppendToFile(s.Path("INBOX"), "f~"); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(scratch_);
    EXPECT_EQ(Woken() & 2u, 2u);
    while (Woken(20) != 0) {
    }
  }
  // The old inbox, renamed away, is watched no more.
  ASSERT_TRUE(platform::RenameFile(scratch_.Path("INBOX"), scratch_.Path("OLD")));
  while (Woken(20) != 0) {
  }
  ASSERT_TRUE(platform::AppendToFile(scratch_.Path("OLD"), "g~"));
  EXPECT_EQ(Woken(50), 0u);
}

TEST_F(FileWatchTest, AKilledProcessClosingItsWritableOpenWakesIt) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(scratch_.Path("TABLE").c_str(), O_RDWR);
    const char byte = fd >= 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_EQ(Woken(50), 0u) << "an open is no change";
  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_EQ(Woken(), 1u);
  close(ready[0]);
  close(ready[1]);
}

TEST(FileWatch, NoWatchOfAFolderThatIsNotThere) {
  platform::FileWatch watch;
  EXPECT_FALSE(platform::WatchFiles("/nonexistent-folder-of-tablewin", {"A"}, &watch));
  EXPECT_EQ(watch.fd, -1);
  EXPECT_EQ(platform::FilesChanged(&watch), 0u);
}

}  // namespace
