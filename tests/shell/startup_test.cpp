// Start-up: which run mode a command line selects, and the derived file names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "../common/game_folder.h"
#include "doorkit/cmdline.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "shell/startup.h"
#include "tournament/presence.h"

namespace {

TEST(RunMode, KeywordsAreFoundInTheUpperCasedRestInTheirOrder) {
  struct Case {
    const char* command_line;
    const char* mode;
  };
  const Case cases[] = {
      {"", ""},
      {"-L -N 1", ""},
      {"maintain", "MAINTAIN"},
      {"ROUTE OUTBOUND", "ROUTE"},  // ROUTE is tested first
      {"OUTBOUND BINKLEY", "OUTBOUND"},
      {"C:\\CONFIGS", "CONFIG"},  // a bare word holding a keyword selects it
      {"xxRESETxx", "RESET"},
      {"DELETE -N 4", "DELETE"},
      {"-D /home/bbs/config/door32.sys -N 2", ""},  // a switch's value never selects a job
      {"-DROPFILE /bbs/maintain/DOOR.SYS", ""},
      {"-d /bbs/sendall/ bulletins", "BULLETINS"},
  };
  for (const Case& c : cases) {
    doorkit::CommandLine parsed = doorkit::ParseCommandLine(c.command_line);
    EXPECT_EQ(SelectRunMode(parsed.rest), c.mode) << c.command_line;
  }
}

// MAINTAIN FORCE: the word, in any letter case, among the words that are
// not a kit switch's value; never a part of another word or of a path.
TEST(RunMode, ForceIsAWordOfTheRest) {
  struct Case {
    const char* command_line;
    bool forced;
  };
  const Case cases[] = {
      {"MAINTAIN", false},        {"MAINTAIN FORCE", true},
      {"force maintain", true},   {"MAINTAIN BINKLEY Force -N 2", true},
      {"MAINTAIN FORCED", false}, {"MAINTAIN ENFORCE", false},
      {"MAINTAINFORCE", false},   {"MAINTAIN -D /bbs/force/door32.sys", false},
  };
  for (const Case& c : cases) {
    doorkit::CommandLine parsed = doorkit::ParseCommandLine(c.command_line);
    EXPECT_EQ(AsksToForce(parsed.rest), c.forced) << c.command_line;
  }
}

TEST(FileNames, DerivedFromTheProgramFileNameAndNode) {
  EXPECT_EQ(SettingsFileName(), ".\\ZEP_BJ.CFG");
  EXPECT_EQ(LogFileName(0), ".\\ZEP0.LOG");
  EXPECT_EQ(LogFileName(12), ".\\ZEP12.LOG");
  EXPECT_EQ(ChatFileName(3), ".\\CHATLINE.3");
  EXPECT_EQ(FromBbsFileName(), ".\\FROMBBS.DAT");
}

}  // namespace
