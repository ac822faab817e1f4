// Start-up: which run mode a command line selects, the derived file names,
// and the presence file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "../common/game_folder.h"
#include "doorkit/cmdline.h"
#include "shell/identity.h"
#include "shell/startup.h"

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
      {"ROUTE OUTBOUND", "ROUTE"},          // ROUTE is tested first
      {"OUTBOUND BINKLEY", "OUTBOUND"},
      {"C:\\CONFIGS", "CONFIG"},              // a bare word holding a keyword selects it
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

TEST(FileNames, DerivedFromTheProgramFileNameAndNode) {
  EXPECT_EQ(SettingsFileName(), ".\\ZEP_BJ.CFG");
  EXPECT_EQ(LogFileName(0), ".\\ZEP0.LOG");
  EXPECT_EQ(LogFileName(12), ".\\ZEP12.LOG");
  EXPECT_EQ(PresenceFileName(3), ".\\ONLINE.3");
  EXPECT_EQ(ChatFileName(3), ".\\CHATLINE.3");
  EXPECT_EQ(FromBbsFileName(), ".\\FROMBBS.DAT");
}

TEST(PresenceFile, HoldsExactly36BytesAndReplacesAnOldFile) {
  ScratchGameFolder folder("presence");

  std::ofstream("ONLINE.2") << std::string(100, 'x');  // left by an earlier crash
  unsigned char head[36];
  memset(head, 0xEE, sizeof head);  // what follows a short handle is copied as it is
  memcpy(head, "Ace\0", 4);
  WritePresenceFile(2, head);

  std::ifstream in("ONLINE.2", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(head), sizeof head));
}

}  // namespace
