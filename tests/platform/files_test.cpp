// Files and folders: existence, creation, removal and copying.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../common/scratch_folder.h"
#include "platform/platform.h"

namespace {

// Checks the platform layer's file and folder calls against real files in a scratch folder that
// each test gets anew. Tests set up and read back content through standard streams rather than the
// calls under test, so an error in copying cannot hide itself in the check.
class FilesTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the next call looks at it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // A missing file and an empty one both give "", so a test that must tell them apart asks
  // FileExists.
  std::string Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  ScratchFolder scratch_{"files"};
  // Must stay declared after scratch_, since members are initialised in declaration order.
  std::string dir_ = scratch_.path();
};

TEST_F(FilesTest, ExistenceFolderCreationAndRemoval) {
  EXPECT_FALSE(platform::FileExists(Path("a")));
  Write("a", "x");
  EXPECT_TRUE(platform::FileExists(Path("a")));
  EXPECT_FALSE(platform::IsFolder(Path("a")));

  EXPECT_TRUE(platform::MakeFolder(Path("sub")));
  EXPECT_TRUE(platform::IsFolder(Path("sub")));
  EXPECT_FALSE(platform::FileExists(Path("sub")));
  EXPECT_TRUE(platform::MakeFolder(Path("sub")));  // already there is fine
  EXPECT_FALSE(platform::MakeFolder(Path("a")));   // a file is in the way
  EXPECT_FALSE(platform::MakeFolder(Path("no/such/x")));

  EXPECT_TRUE(platform::RemoveFile(Path("a")));
  EXPECT_FALSE(platform::FileExists(Path("a")));
  EXPECT_FALSE(platform::RemoveFile(Path("a")));
}

TEST_F(FilesTest, CopyReplacesTheTargetByteForByte) {
  // The explicit length 14 carries the string past its NUL; without it only the 6 bytes of
  // "line\r\n" would remain.
  std::string bytes("line\r\n\0\x1a\xff tail", 14);
  bytes += std::string(200000, 'z');  // more than one read's worth
  Write("a", bytes);
  // The copy is 200014 bytes, so an untruncated target would keep 99986 of these.
  Write("b", std::string(300000, 'q'));  // longer: must not leave a tail behind

  ASSERT_TRUE(platform::CopyFile(Path("a"), Path("b")));
  EXPECT_EQ(Read("b"), bytes);
  ASSERT_TRUE(platform::CopyFile(Path("a"), Path("plain")));  // new target
  EXPECT_EQ(Read("plain"), bytes);
}

TEST_F(FilesTest, CopyFailuresLeaveFilesAlone) {
  Write("a", "precious");
  EXPECT_FALSE(platform::CopyFile(Path("missing"), Path("b")));
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(platform::FileExists(Path("b")));
  EXPECT_FALSE(platform::CopyFile(Path("a"), Path("no/such/b")));

  // Onto itself, directly or through a link: refused, and not emptied.
  ASSERT_EQ(symlink("a", Path("link").c_str()), 0);
  EXPECT_FALSE(platform::CopyFile(Path("a"), Path("a")));
  EXPECT_FALSE(platform::CopyFile(Path("a"), Path("link")));
  EXPECT_EQ(Read("a"), "precious");
}

}  // namespace
