// A failure is shown on the screen as its format says and logged as its log
// line says: neither text is made from the other.
#include "game/failure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../common/game_folder.h"
#include "doorkit/emulation.h"
#include "doorkit/testing.h"

namespace {

using doorkit::Emulation;

TEST(ReportFailure, ShowsTheScreenTextAndLogsTheLogLine) {
  ScratchGameFolder folder("failure");
  folder.LogToTestFile();
  // A file name from another BBS may hold a back-quote: it is shown as it
  // stands, never taken for a colour name.
  const std::string path = ".\\IN\\A`red`B.ZIP";
  struct Case {
    Emulation emulation;
    const char* shown;
  };
  const Case cases[] = {
      {Emulation::kPlain, "ERROR OPENING .\\IN\\A`red`B.ZIP\n\r"},
      {Emulation::kAnsi, "\x1b[0;1;31;40mERROR OPENING .\\IN\\A`red`B.ZIP\n\r"},
  };
  for (const Case& c : cases) {
    doorkit::UseMemoryLink(c.emulation);
    ReportFailure("ERROR Opening: " + path, "`bright red`ERROR OPENING %s\n\r", path.c_str());
    EXPECT_EQ(doorkit::TakeOutput(), c.shown);
  }

  std::ifstream log("test.log");
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    ASSERT_GT(line.size(), 21u);
    EXPECT_EQ(line.substr(21), "ERROR Opening: .\\IN\\A`red`B.ZIP");  // after the time stamp
  }
  EXPECT_EQ(lines, 2);
}

}  // namespace
