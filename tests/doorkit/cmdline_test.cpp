// The command line: DOS-style words, and the kit's switches taken out so that
// only the game's words are left in `rest`.
#include "doorkit/cmdline.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace doorkit {

bool operator==(const CommandLine& a, const CommandLine& b) {
  return a.node == b.node && a.local == b.local && a.dropfile == b.dropfile && a.handle == b.handle &&
         a.utf8 == b.utf8 && a.help == b.help && a.version == b.version && a.rest == b.rest;
}

void PrintTo(const CommandLine& c, std::ostream* os) {
  *os << "{node " << c.node << ", local " << c.local << ", dropfile \"" << c.dropfile << "\", handle " << c.handle
      << ", utf8 " << c.utf8 << ", help " << c.help << ", version " << c.version << ", rest \"" << c.rest << "\"}";
}

namespace {

// An expected CommandLine, built from the fields a case sets.
struct Want {
  CommandLine line;
  // clang-format off
  Want Node(int n) const { Want w = *this; w.line.node = n; return w; }
  Want Local() const { Want w = *this; w.line.local = true; return w; }
  Want DropFile(std::string path) const { Want w = *this; w.line.dropfile = std::move(path); return w; }
  Want Handle(int h) const { Want w = *this; w.line.handle = h; return w; }
  Want Utf8() const { Want w = *this; w.line.utf8 = true; return w; }
  Want Help() const { Want w = *this; w.line.help = true; return w; }
  Want Version() const { Want w = *this; w.line.version = true; return w; }
  Want Rest(std::string rest) const { Want w = *this; w.line.rest = std::move(rest); return w; }
  // clang-format on
};

TEST(ParseCommandLineTest, Cases) {
  const struct {
    std::string text;
    Want want;
  } cases[] = {
      {"", Want()},
      {"MAINTAIN", Want().Rest("MAINTAIN")},
      {"-N 3 -L", Want().Node(3).Local()},
      {"-n3", Want().Node(3)},
      {"-node 12 -local", Want().Node(12).Local()},
      {"-NODE7", Want().Node(7)},
      {"-D /home/bbs/config/door32.sys", Want().DropFile("/home/bbs/config/door32.sys")},
      {"-d/home/bbs/Node1", Want().DropFile("/home/bbs/Node1")},
      {"-DROPFILE C:\\CONFIGS", Want().DropFile("C:\\CONFIGS")},
      {"C:\\CONFIGS", Want().Rest("C:\\CONFIGS")},
      {"-H 5", Want().Handle(5)},
      {"-h5 -Handle 6", Want().Handle(6)},
      {"-H", Want()},
      {"-N", Want()},
      {"-D", Want()},
      {"/?", Want().Help()},
      {"-?", Want().Help()},
      {"--help MAINTAIN", Want().Help().Rest("MAINTAIN")},
      {"--version", Want().Version()},
      {"-V", Want().Version()},
      {"-v -L", Want().Version().Local()},
      {"-D \"/home/bbs/my nodes/door32.sys\" -L", Want().Local().DropFile("/home/bbs/my nodes/door32.sys")},
      {"route outbound", Want().Rest("route outbound")},
      {"-U", Want().Utf8()},
      {"-utf8 MAINTAIN", Want().Utf8().Rest("MAINTAIN")},
      // A game word with blanks is quoted again so the game can split it the same way.
      {"SEND \"two words\" -L", Want().Local().Rest("SEND \"two words\"")},
      // Words that are not the kit's switches stay the game's, unchanged.
      {"-X -Lx -help /N -", Want().Rest("-X -Lx -help /N -")},
      // A node or handle switch followed by a word that is no number takes nothing.
      {"-N MAINTAIN", Want().Rest("MAINTAIN")},
      {"-H -L", Want().Local()},
      // Numbers out of range are consumed and ignored.
      {"-N 10000 INBOUND", Want().Rest("INBOUND")},
      {"-N9999", Want().Node(9999)},
      {"-N 0", Want().Node(0)},
      {"-N 99999999999999999999", Want()},
      {"-H 4294967296", Want()},
      {"-N 4 -N 77777", Want().Node(4)},
      {"  MAINTAIN\t\t-L   route  ", Want().Local().Rest("MAINTAIN route")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCommandLine(c.text), c.want.line) << "command line: " << c.text;
  }
}

TEST(SplitDosCommandLineTest, Cases) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"\"C:\\My Dir\\door32.sys\" x", {"C:\\My Dir\\door32.sys", "x"}},
      {"pre\"fix suf\"fix", {"prefix suffix"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"unclosed quote", {"unclosed quote"}},
      {"C:\\PATH\\", {"C:\\PATH\\"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitDosCommandLine(c.text), c.words) << c.text;
}

TEST(JoinCommandLineTest, QuotesWhatSplittingWouldBreakAndRoundTrips) {
  const std::vector<std::string> words = {"PKZIP.EXE", "-a", "C:\\My Dir\\out.zip", "", "tab\there"};
  const std::string joined = JoinCommandLine(words);
  EXPECT_EQ(joined, "PKZIP.EXE -a \"C:\\My Dir\\out.zip\" \"\" \"tab\there\"");
  EXPECT_EQ(SplitDosCommandLine(joined), words);
  EXPECT_EQ(JoinCommandLine({}), "");
}

}  // namespace
}  // namespace doorkit
