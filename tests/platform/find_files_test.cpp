// DOS wildcard matching and folder search.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "../common/scratch_folder.h"
#include "platform/platform.h"

namespace {

TEST(WildcardMatch, FollowsDosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.MSG", "12.MSG", true},
      {"*.msg", "12.MSG", true},  // letter case never matters
      {"*.MSG", "12.msg", true},
      {"*.MSG", "12.MSGX", false},
      {"*.MSG", "MSG", false},
      {"ZEP_BJ?.DAT", "ZEP_BJ1.DAT", true},
      {"ZEP_BJ?.DAT", "ZEP_BJ.DAT", false},  // '?' is exactly one character
      {"ZEP_BJ?.DAT", "ZEP_BJ12.DAT", false},
      {"*.*", "SCORES.DAT", true},
      {"*.*", "README", true},  // "*.*" also finds names without a dot
      {"*", "README", true},
      {"*", "A.B.C", true},
      {"SCORE.*", "SCORE", true},
      {"SCORE.*", "SCORE.BAK", true},
      {"SCORE.*", "SCORES", false},
      {"S?ORE.*", "S.ORE", false},  // the no-extension rule needs a name with no dot
      {"*BJ*.D?T", "ZEP_BJ_P.DAT", true},
      {"*BJ*.D?T", "ZEP_P.DAT", false},
      {"A*B*C", "AXXBYYBZZC", true},  // the last star has to move past a false start
      {"A*B*C", "AXXBYYBZZ", false},
      {"", "", true},
      {"", "X", false},
      {"X", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << "pattern " << c.pattern << " name " << c.name;
  }
}

class FindFilesTest : public testing::Test {
 protected:
  void Touch(const std::string& name) {
    int fd = open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << name;
    close(fd);
  }
  ScratchFolder scratch_{"find"};
  std::string dir_ = scratch_.path();
};

TEST_F(FindFilesTest, FindsRegularFilesCaseInsensitivelyAndSorted) {
  Touch("3.msg");
  Touch("12.MSG");
  Touch("A.TXT");
  Touch("NOTES");
  ASSERT_EQ(mkdir((dir_ + "/SUB.MSG").c_str(), 0755), 0);        // a folder is never found
  ASSERT_EQ(symlink("A.TXT", (dir_ + "/LINK.MSG").c_str()), 0);  // a link to a file is

  using Names = std::vector<std::string>;
  EXPECT_EQ(platform::FindFiles(dir_, "*.MSG"), (Names{"12.MSG", "3.msg", "LINK.MSG"}));
  EXPECT_EQ(platform::FindFiles(dir_ + "/", "*.*"), (Names{"12.MSG", "3.msg", "A.TXT", "LINK.MSG", "NOTES"}));
  EXPECT_EQ(platform::FindFiles(dir_, "?.TXT"), (Names{"A.TXT"}));
  EXPECT_TRUE(platform::FindFiles(dir_, "*.DAT").empty());
  EXPECT_TRUE(platform::FindFiles(dir_ + "/missing", "*.*").empty());
}

TEST_F(FindFilesTest, TakesGamePathsWithBackslashes) {
  Touch("12.MSG");
  // Relative game path ".\sub" style: run from the temporary folder's parent.
  std::string parent = dir_.substr(0, dir_.rfind('/'));
  std::string leaf = dir_.substr(dir_.rfind('/') + 1);
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(parent.c_str()), 0);
  auto found = platform::FindFiles(".\\" + leaf + "\\", "*.msg");
  ASSERT_EQ(chdir(old_cwd), 0);
  EXPECT_EQ(found, std::vector<std::string>{"12.MSG"});
}

}  // namespace
