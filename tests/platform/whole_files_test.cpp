// Files read or written as one piece, and text read line by line: the
// bytes exactly, the failures reported (a missing file, a folder, a full
// device), and the bounds of the line reader.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

class WholeFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tablewin-whole-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A game path: the platform layer turns the backslash into a slash.
  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }
  std::string Native(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string dir_;
};

const std::string kOddBytes("line\r\n\0\x1a\xff tail", 14);

TEST_F(WholeFilesTest, ReadWholeFileGivesEveryByteOrSaysWhyNot) {
  Write("a", kOddBytes);
  std::string content = "old";
  ASSERT_TRUE(platform::ReadWholeFile(Path("a"), &content));
  EXPECT_EQ(content, kOddBytes);

  // Larger than one read.
  const std::string big(200000, 'x');
  Write("big", big);
  ASSERT_TRUE(platform::ReadWholeFile(Path("big"), &content));
  EXPECT_EQ(content, big);

  content = "kept";
  errno = 0;
  EXPECT_FALSE(platform::ReadWholeFile(Path("missing"), &content));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(content, "kept");
  ASSERT_TRUE(platform::MakeFolder(Path("sub")));
  EXPECT_FALSE(platform::ReadWholeFile(Path("sub"), &content));  // opens, but cannot be read
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(content, "kept");
}

TEST_F(WholeFilesTest, RewriteFileReplacesTheWholeContent) {
  ASSERT_TRUE(platform::RewriteFile(Path("a"), kOddBytes));
  EXPECT_EQ(Read("a"), kOddBytes);
  // Shorter than before: nothing of the old content is left behind.
  ASSERT_TRUE(platform::RewriteFile(Path("a"), "07/04/99\n"));
  EXPECT_EQ(Read("a"), "07/04/99\n");
  ASSERT_TRUE(platform::RewriteFile(Path("a"), ""));
  EXPECT_EQ(Read("a"), "");

  // Made as fopen makes files: 0666 less the umask.
  const mode_t mask = umask(022);
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat(Native("a").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(WholeFilesTest, WritesThatFailAreReported) {
  EXPECT_FALSE(platform::RewriteFile(Path("no\\such\\a"), "x"));
  EXPECT_FALSE(platform::AppendToFile(Path("no\\such\\a"), "x"));
  ASSERT_TRUE(platform::MakeFolder(Path("sub")));
  EXPECT_FALSE(platform::RewriteFile(Path("sub"), "x"));
  // The device opens, and refuses every byte.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  errno = 0;
  EXPECT_FALSE(platform::RewriteFile("/dev/full", "x"));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(platform::AppendToFile("/dev/full", "x"));
}

TEST_F(WholeFilesTest, AppendToFileMakesTheFileAndAddsAtItsEnd) {
  ASSERT_TRUE(platform::AppendToFile(Path("log"), "one\n"));
  ASSERT_TRUE(platform::AppendToFile(Path("log"), "two\n"));
  EXPECT_EQ(Read("log"), "one\ntwo\n");
}

// A log file moved aside once it is large: below the limit it stays; at the
// limit it replaces the older one. Four processes appending lines and asking
// at once move it only when it is large, never a small file one of them has
// just begun: the older file is never less than the limit, and no line is
// torn or mixed with another.
TEST_F(WholeFilesTest, AFileIsMovedAsideOnlyOnceItIsLarge) {
  Write("log", "0123456789");
  EXPECT_FALSE(platform::MoveAsideWhenLarge(Path("log"), 11, Path("old")));
  EXPECT_TRUE(platform::MoveAsideWhenLarge(Path("log"), 10, Path("old")));
  EXPECT_EQ(Read("old"), "0123456789");
  EXPECT_FALSE(std::filesystem::exists(Native("log")));
  EXPECT_FALSE(platform::MoveAsideWhenLarge(Path("log"), 10, Path("old")));

  constexpr int64_t kLimit = 4096;
  const std::string line(63, 'x');
  std::vector<pid_t> writers;
  for (int w = 0; w < 4; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      int small_older = 0;
      for (int i = 0; i < 3000; ++i) {
        if (platform::MoveAsideWhenLarge(Path("log"), kLimit, Path("old"))) {
          struct stat older {};
          if (stat(Native("old").c_str(), &older) == 0 && older.st_size < kLimit) ++small_older;
        }
        platform::AppendToFile(Path("log"), line + "\n");
      }
      _exit(small_older == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a small file was moved aside";
  }
  for (const char* name : {"log", "old"}) {
    std::istringstream lines(Read(name));
    for (std::string got; std::getline(lines, got);) ASSERT_EQ(got, line) << name;
  }
  EXPECT_GE(static_cast<int64_t>(Read("old").size()), kLimit);
}

// Every line the reader gives for a content and its bounds.
std::vector<std::string> Lines(const std::string& path, size_t limit, bool split, size_t max_bytes) {
  platform::LineReader reader(path, max_bytes);
  EXPECT_TRUE(reader.IsOpen());
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(&line, limit, split)) lines.push_back(line);
  EXPECT_FALSE(reader.Failed());
  return lines;
}

TEST_F(WholeFilesTest, LineReaderKeepsEachLineAndTheReadingWithinBounds) {
  using Lines_ = std::vector<std::string>;
  const std::string long_line(5000, 'y');  // longer than the reader's buffer
  struct Case {
    const char* what;
    std::string content;
    size_t limit;
    bool split;
    size_t max_bytes;
    Lines_ expected;
  };
  const Case cases[] = {
      {"empty file", "", 10, false, SIZE_MAX, {}},
      {"last line without LF", "a\nb", 10, false, SIZE_MAX, {"a", "b"}},
      {"CR stays, empty line counts", "a\r\n\nb\n", 10, false, SIZE_MAX, {"a\r", "", "b"}},
      {"long line cut, rest dropped", "abcdef\nx\n", 3, false, SIZE_MAX, {"abc", "x"}},
      {"long line split", "abcdef\nx\n", 3, true, SIZE_MAX, {"abc", "def", "", "x"}},
      {"cut across buffer refills", long_line + "\nz\n", 10, false, SIZE_MAX, {"yyyyyyyyyy", "z"}},
      {"reading bounded mid-line", "ab\ncdef\n", 10, false, 5, {"ab", "cd"}},
      {"reading bounded at a line end", "ab\ncdef\n", 10, false, 3, {"ab"}},
  };
  for (const Case& c : cases) {
    Write("t", c.content);
    EXPECT_EQ(Lines(Path("t"), c.limit, c.split, c.max_bytes), c.expected) << c.what;
  }
}

TEST_F(WholeFilesTest, LineReaderSaysWhyAFileCannotBeRead) {
  platform::LineReader missing(Path("missing"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Error(), ENOENT);
  std::string line = "x";
  EXPECT_FALSE(missing.Next(&line, 10));
  EXPECT_EQ(line, "");

  ASSERT_TRUE(platform::MakeFolder(Path("sub")));
  platform::LineReader folder(Path("sub"));
  ASSERT_TRUE(folder.IsOpen());
  EXPECT_FALSE(folder.Next(&line, 10));
  EXPECT_TRUE(folder.Failed());
  EXPECT_EQ(folder.Error(), EISDIR);
}

}  // namespace

// The create is the claim on the name: a second create of it is refused,
// and the file first made keeps what was written into it.
TEST_F(WholeFilesTest, CreateNewFileClaimsTheNameOnce) {
  const int fd = platform::CreateNewFile(Path("claimed"));
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(platform::WriteFully(fd, kOddBytes.data(), kOddBytes.size()));
  EXPECT_TRUE(platform::CloseFile(fd));
  errno = 0;
  EXPECT_LT(platform::CreateNewFile(Path("claimed")), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Read("claimed"), kOddBytes);
}
