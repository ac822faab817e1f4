// Running programs with argument vectors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "../common/scratch_folder.h"
#include "platform/platform.h"

namespace {

TEST(RunProgram, ReportsExitStatusFailureToStartAndSignals) {
  struct Case {
    std::vector<std::string> argv;
    int status;
  };
  const Case cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 1},
      {{"true"}, 0},  // found on PATH
      {{"/bin/sh", "-c", "exit 7"}, 7},
      {{"/no/such/program"}, -1},
      {{"tablewin-no-such-program"}, -1},
      {{}, -1},
      {{"/bin/sh", "-c", "kill -9 $$"}, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::RunProgram(c.argv, true), c.status) << (c.argv.empty() ? "(empty)" : c.argv.back());
  }
}

// Arguments reach the program one by one, whatever they hold: nothing in
// them is read by a shell.
TEST(RunProgram, PassesArgumentsUntouched) {
  ScratchFolder folder("run");
  const std::string dir = folder.path();
  // A shell would split this, run "id" and redirect; cp must get it whole.
  std::string target = std::string(dir) + "/a b;$(id)`id`|&>x'\"*";
  int status = platform::RunProgram({"/bin/cp", "/dev/null", target}, true);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(platform::FileExists(target));
  EXPECT_EQ(platform::FindFiles(dir, "*").size(), 1u);
}

// Captures what lands on our stdout and stderr while a program runs.
std::string OutputOf(const std::vector<std::string>& argv, bool discard) {
  char name[] = "/tmp/tablewin-out-XXXXXX";
  int capture = mkstemp(name);
  if (capture < 0) return "mkstemp failed";
  fflush(stdout);
  fflush(stderr);
  int saved_out = dup(1);
  int saved_err = dup(2);
  dup2(capture, 1);
  dup2(capture, 2);
  platform::RunProgram(argv, discard);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  std::string text(4096, '\0');
  ssize_t got = pread(capture, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  close(capture);
  unlink(name);
  return text;
}

TEST(RunProgram, DiscardsOutputOnlyWhenAsked) {
  const std::vector<std::string> noisy = {"/bin/sh", "-c", "echo out; echo err >&2"};
  EXPECT_EQ(OutputOf(noisy, true), "");
  EXPECT_EQ(OutputOf(noisy, false), "out\nerr\n");
}

}  // namespace
