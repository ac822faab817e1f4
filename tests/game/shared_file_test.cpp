// The shared-file opens: sharing between nodes, the retry loop with its
// counts, pauses and notices, and what each open mode does to the file.
#include "game/shared_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "../common/game_folder.h"
#include "../common/other_process.h"
#include "../common/test_clock.h"
#include "doorkit/testing.h"
#include "platform/platform.h"

namespace {

class SharedFileTest : public GameFolderFixture {
 protected:
  SharedFileTest() : GameFolderFixture("shared") {}
  void SetUp() override {
    path_ = dir_ + "/ZEP_BJ_P.DAT";
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
  }
  void WriteFile(const std::string& bytes) { ScratchGameFolder::WriteFile(path_, bytes); }
  std::string ReadFile() {
    if (!platform::FileExists(path_)) return "(missing)";
    return ScratchGameFolder::ReadFile(path_);
  }
  std::string path_;
};

// Opens in this process that let the file go again; true when they opened.
bool OpenedAndClosed(int fd) {
  if (fd >= 0) close(fd);
  return fd >= 0;
}
bool OpenedAndClosed(FILE* stream) {
  if (stream != nullptr) fclose(stream);
  return stream != nullptr;
}

// Both retrying opens: what the other node holds the file with, our open,
// and the collision notice around the path and the count.
struct RetryingOpen {
  const char* name;
  std::function<bool(const std::string&)> hold;  // run by the other node
  std::function<bool(const std::string&)> open;
  std::string before_path;
  std::string before_count;
  std::string end;
};

std::vector<RetryingOpen> RetryingOpens() {
  return {
      {"NOpen", [](const std::string& p) { return NOpen(p, O_READ_WRITE) >= 0; },
       [](const std::string& p) { return OpenedAndClosed(NOpen(p, 258)); },
       "\r\nNOPEN COLLISION - File: ", " Count: ", "\r\n"},
      {"NOpenStream", [](const std::string& p) { return NOpenStream(p, O_BINARY_MODE, INTENT_UPDATE) != nullptr; },
       [](const std::string& p) { return OpenedAndClosed(NOpenStream(p, O_BINARY_MODE, INTENT_UPDATE)); },
       "\n\rOPEN COLLISION - File: ", " Count: ", "\n\r"},
  };
}

// Held until the 30th pause: the 11 quick tries and 30 paused ones go by,
// so the open succeeds on the 41st try, past the 26th failure, and tells
// about the collision.
TEST_F(SharedFileTest, OpensOnALaterTryAndReportsTheCollision) {
  WriteFile("record");
  for (const RetryingOpen& o : RetryingOpens()) {
    SCOPED_TRACE(o.name);
    OtherProcess other([&] { return o.hold(path_); });
    ASSERT_TRUE(other.holding());
    TestClock clock;
    clock.after_each_wait = [&] {
      if (clock.waits() == 30) other.Release();
    };
    doorkit::TakeOutput();
    ASSERT_TRUE(o.open(path_));
    EXPECT_EQ(LastOpenTries(), 41);
    EXPECT_EQ(clock.waited_ms(), 30 * 50);
    EXPECT_EQ(doorkit::TakeOutput(), o.before_path + path_ + o.before_count + "40" + o.end);
  }
}

// A plain reader keeps writers out. Once the whole loop has failed: exactly
// 51 tries with 40 pauses of 50 ms, the access-denied notice and no
// collision notice.
TEST_F(SharedFileTest, GivesUpAfter51TriesWhenAReaderHoldsTheFile) {
  WriteFile("record");
  struct Case {
    const char* name;
    std::function<bool()> reader;
    std::function<bool()> writer;
    const char* denied;
  };
  const Case cases[] = {
      {"NOpen", [&] { return NOpen(path_, O_READ_ONLY) >= 0; }, [&] { return OpenedAndClosed(NOpen(path_, 257)); },
       "\r\nNOPEN: ACCESS DENIED\r\n"},
      {"NOpenStream", [&] { return NOpenStream(path_, O_BINARY_MODE, INTENT_READ) != nullptr; },
       [&] { return OpenedAndClosed(NOpenStream(path_, O_BINARY_MODE, INTENT_UPDATE)); },
       "\n\rNOPEN: ACCESS DENIED\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OtherProcess other(c.reader, -1);
    ASSERT_TRUE(other.holding());
    TestClock clock;
    doorkit::TakeOutput();
    EXPECT_FALSE(c.writer());
    EXPECT_EQ(LastOpenTries(), 51);
    EXPECT_EQ(clock.waits(), 40);  // 40 pauses of 50 ms, not one fewer
    EXPECT_EQ(clock.waited_ms(), 40 * 50);
    EXPECT_EQ(doorkit::TakeOutput(), c.denied);
  }
  EXPECT_EQ(ReadFile(), "record");
}

TEST_F(SharedFileTest, OtherErrorsEndTheLoopAtOnceAndQuietly) {
  const std::string lost = dir_ + "/NO_SUCH\\ZEP_BJ_P.DAT";
  doorkit::TakeOutput();
  EXPECT_EQ(NOpen(lost, 258), -1);
  EXPECT_EQ(LastOpenTries(), 1);
  EXPECT_EQ(NOpenStream(lost, O_BINARY_MODE, INTENT_READ), nullptr);
  EXPECT_EQ(LastOpenTries(), 1);
  EXPECT_EQ(NOpen(path_, O_READ_ONLY), -1);  // missing file, no create bit
  EXPECT_EQ(LastOpenTries(), 1);
  EXPECT_EQ(doorkit::TakeOutput(), "");
}

// What each open mode does to a file holding "abc" when "Z" is written.
TEST_F(SharedFileTest, NOpenFlagsChooseAccessCreationTruncationAndAppend) {
  struct Case {
    uint16_t flags;
    bool exists;
    const char* after;
  };
  const Case cases[] = {
      {O_READ_ONLY, true, "abc"},  // the write fails
      {O_DENY_NONE, true, "abc"},
      {O_READ_WRITE, true, "Zbc"},
      {O_WRITE_ONLY, true, "Zbc"},
      {O_READ_WRITE | O_TRUNCATE, true, "Z"},
      {257, false, "Z"},
      {258, true, "Zbc"},
      {2305, true, "abcZ"},
      {2306, false, "Z"},
      {O_READ_WRITE | O_BINARY_MODE, true, "Zbc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    if (c.exists) {
      WriteFile("abc");
    } else {
      unlink(path_.c_str());
    }
    int fd = NOpen(path_, c.flags);
    ASSERT_GE(fd, 0);
    (void)!write(fd, "Z", 1);
    close(fd);
    EXPECT_EQ(ReadFile(), c.after);
  }
}

// Whatever the intent, a missing file is created empty and the stream
// starts at its beginning; only the update intent can write.
TEST_F(SharedFileTest, NOpenStreamCreatesMissingFilesEmpty) {
  for (int intent : {INTENT_READ, INTENT_READ_SHARED, INTENT_UPDATE}) {
    SCOPED_TRACE(intent);
    unlink(path_.c_str());
    FILE* stream = NOpenStream(path_, O_BINARY_MODE, intent);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadFile(), "");
    EXPECT_EQ(ftell(stream), 0);
    EXPECT_EQ(fgetc(stream), EOF);
    rewind(stream);
    bool wrote = fputs("Z", stream) >= 0 && fflush(stream) == 0;
    EXPECT_EQ(wrote, intent == INTENT_UPDATE);
    fclose(stream);
  }
}

TEST_F(SharedFileTest, NOpenStreamReadsExistingFilesFromTheStart) {
  WriteFile("abc");
  FILE* stream = NOpenStream(path_, O_BINARY_MODE, INTENT_UPDATE);
  ASSERT_NE(stream, nullptr);
  char got[4] = {};
  EXPECT_EQ(fread(got, 1, 3, stream), 3u);
  EXPECT_STREQ(got, "abc");
  fclose(stream);
}

TEST_F(SharedFileTest, FOpenRetryOnAMissingFile) {
  struct Case {
    const char* mode;
    bool opens;
  };
  // Every "r+" mode creates the file; a plain read cannot.
  const Case cases[] = {
      {"rt", false}, {"rb", false}, {"r+b", true}, {"r+t", true},
      {"R+B", true}, {"r+", true},  {"wb", true},  {"a+", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    unlink(path_.c_str());
    doorkit::TakeOutput();
    TestClock clock;
    FILE* stream = FOpenRetry(path_, c.mode, platform::Share::kDenyWrite);
    EXPECT_EQ(stream != nullptr, c.opens);
    if (stream != nullptr) {
      EXPECT_EQ(ReadFile(), "");
      EXPECT_EQ(doorkit::TakeOutput(), "");
      fclose(stream);
    } else {
      EXPECT_EQ(LastOpenTries(), 51);
      EXPECT_EQ(clock.waits(), 0);  // no pauses
      EXPECT_EQ(doorkit::TakeOutput(), "\n\rFILE OPEN: ACCESS DENIED\n\r");
      EXPECT_FALSE(platform::FileExists(path_));
    }
  }
}

// An existing file opened for update keeps its contents; "w" empties it.
TEST_F(SharedFileTest, FOpenRetryOnAnExistingFile) {
  struct Case {
    const char* mode;
    const char* after;
  };
  const Case cases[] = {{"r+b", "Zbc"}, {"R+T", "Zbc"}, {"rb", "abc"}, {"w+b", "Z"}, {"ab", "abcZ"}, {"a+t", "abcZ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    WriteFile("abc");
    FILE* stream = FOpenRetry(path_, c.mode, platform::Share::kExclusive);
    ASSERT_NE(stream, nullptr);
    fputs("Z", stream);
    fclose(stream);
    EXPECT_EQ(ReadFile(), c.after);
  }
}

// Deny-none readers get in at once past a writer; the writer's hold still
// keeps out everybody else.
TEST_F(SharedFileTest, DenyNoneReadersIgnoreAWriter) {
  WriteFile("abc");
  OtherProcess writer([&] { return NOpen(path_, O_READ_WRITE) >= 0; }, -1);
  ASSERT_TRUE(writer.holding());

  int fd = NOpen(path_, O_DENY_NONE);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(LastOpenTries(), 1);
  if (fd >= 0) close(fd);

  FILE* stream = NOpenStream(path_, O_BINARY_MODE, INTENT_READ_SHARED);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(LastOpenTries(), 1);
  EXPECT_EQ(fgetc(stream), 'a');
  fclose(stream);

  stream = FOpenRetry(path_, "rb", platform::Share::kDenyNone);
  EXPECT_NE(stream, nullptr);
  if (stream != nullptr) fclose(stream);
  EXPECT_EQ(FOpenRetry(path_, "rt", platform::Share::kDenyWrite), nullptr);
}

// Plain readers share with each other; the binary bit does not make a
// plain read exclusive.
TEST_F(SharedFileTest, PlainReadersShareWithEachOther) {
  WriteFile("abc");
  OtherProcess reader([&] { return NOpen(path_, O_READ_ONLY) >= 0; }, -1);
  ASSERT_TRUE(reader.holding());
  for (uint16_t flags : {O_READ_ONLY, O_BINARY_MODE}) {
    int fd = NOpen(path_, flags);
    EXPECT_GE(fd, 0) << flags;
    EXPECT_EQ(LastOpenTries(), 1) << flags;
    if (fd >= 0) close(fd);
  }
  FILE* stream = NOpenStream(path_, O_BINARY_MODE, INTENT_READ);
  EXPECT_NE(stream, nullptr);
  EXPECT_EQ(LastOpenTries(), 1);
  if (stream != nullptr) fclose(stream);
  stream = FOpenRetry(path_, "rt", platform::Share::kDenyWrite);
  EXPECT_NE(stream, nullptr);
  if (stream != nullptr) fclose(stream);
}

}  // namespace
