// Settings files: keyword lines from a small fixture with the awkward cases
// a sysop's editor produces.
#include "doorkit/settings_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "../common/scratch_folder.h"

namespace doorkit {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::pair<std::string, std::string>>;

class SettingsReaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    const std::string path = (dir_ / "tablewin.cfg").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Every keyword line the reader hands on, in order.
  static bool Read(const std::string& path, Lines* lines) {
    return ReadSettingsFile(path, [lines](std::string_view keyword, std::string_view value) {
      lines->emplace_back(std::string(keyword), std::string(value));
    });
  }

  ScratchFolder scratch_{"settings"};
  fs::path dir_ = scratch_.path();
};

TEST_F(SettingsReaderTest, KeywordLines) {
  const std::string text =
      "; Tablewin settings\r\n"
      "\r\n"
      "BBSName   The Night Owl  \r\n"
      "   ; an indented comment\n"
      "  \t \n"
      "   LogFile\t\t/var/log/tablewin.log\n"
      "DisableLogging\r\n"
      "Sysop Sam;not a comment\n"
      "InactivityTimeout 300";  // no line end at the end of the file
  Lines lines;
  ASSERT_TRUE(Read(Write(text), &lines));
  const Lines want = {{"BBSName", "The Night Owl"},
                      {"LogFile", "/var/log/tablewin.log"},
                      {"DisableLogging", ""},
                      {"Sysop", "Sam;not a comment"},
                      {"InactivityTimeout", "300"}};
  EXPECT_EQ(lines, want);
}

TEST_F(SettingsReaderTest, LongLineIsCutAndItsRestDropped) {
  // The tail past 1024 bytes looks like a keyword line; it must not become one.
  const std::string value(1024 - 5, 'v');
  const std::string text = "Long " + value + "TAIL Injected\r\nNext 1\n";
  Lines lines;
  ASSERT_TRUE(Read(Write(text), &lines));
  const Lines want = {{"Long", value}, {"Next", "1"}};
  EXPECT_EQ(lines, want);
}

TEST_F(SettingsReaderTest, FailsWhenTheFileCannotBeRead) {
  Lines lines;
  EXPECT_FALSE(Read((dir_ / "missing.cfg").string(), &lines));
  EXPECT_FALSE(Read(dir_.string(), &lines));  // a folder opens but cannot be read
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(Read(Write(""), &lines));  // an empty file is fine and has no lines
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace doorkit
