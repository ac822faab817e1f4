// INBOUND reads the folder the sysop names as InboundDir and no other: an
// archive of the league anywhere else (the game folder, binkd's non-secure
// inbound beside the secure one) is never merged, and with InboundDir
// empty no folder is read at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../common/records.h"
#include "harness.h"
#include "platform/platform.h"
#include "tournament/players.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempFolder;

constexpr int kWaitMs = 15000;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Member 3 of the hub 1:100/1, with its inbound folder named as given, and
// one archive from the hub carrying a player of the hub, in each of the
// folders where a league archive might lie.
TEST(InboundFolder, OnlyInboundDirIsRead) {
  struct Case {
    const char* what;
    const char* inbound_dir;  // as ZEP_BJ.CFG gives it, below the game folder
    bool merged;              // the archive in SECURE/ is merged
  };
  const Case cases[] = {
      {"the secure inbound", "SECURE/", true},
      {"none", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 4, "Third Board"));
    std::string settings = folder.Read("ZEP_BJ.CFG");
    settings = Replaced(settings, "League 000\n", "League 001\n");
    settings = Replaced(settings, "ThisBBSAddress 1:1/0\n", "ThisBBSAddress 1:100/3\n");
    settings = Replaced(settings, "NetMailDir C:\\FD\\NETMAIL\\\n", "NetMailDir " + folder.Path("NETMAIL") + "/\n");
    const std::string inbound = *c.inbound_dir == '\0' ? "" : folder.Path(c.inbound_dir);
    settings = Replaced(settings, "InboundDir C:\\FD\\inbound\\\n", "InboundDir " + inbound + "\n");
    ASSERT_TRUE(folder.Write("ZEP_BJ.CFG", settings));
    ASSERT_TRUE(folder.Write("INTERBBS.CFG",
                             "Use_Wagon_Wheel TRUE\nLinkWith 1:100/1\nLinkName First Board\nLinkNumber 1\n"
                             "LinkWith 1:100/3\nLinkName Third Board\nLinkNumber 3\n"));
    ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", Today() + "\n"));
    fs::create_directories(folder.Path("NETMAIL"));

    // The hub's archive, made with Info-ZIP: its address and one player.
    TempFolder hub;
    PlayerRecord bob;
    bob.SetHandle("Bobby");
    bob.SetRealName("Bob Smith");
    bob.home_bbs = 1;
    bob.day_last_played = 1;
    bob.wealth = 9999999;
    ASSERT_TRUE(hub.Write("FROMBBS.DAT", "1:100/1\n"));
    ASSERT_TRUE(hub.Write("ZEP_BJ_P.DAT", PlayerRecordBytes(bob)));
    const std::string archive = hub.Path("BJ031234.001");
    ASSERT_EQ(platform::RunProgram({"zip", "-q", "-j", archive, hub.Path("FROMBBS.DAT"), hub.Path("ZEP_BJ_P.DAT")},
                                   true),
              0);
    for (const char* where : {"SECURE/", "NONSECURE/", ""}) {
      fs::create_directories(folder.Path(where));
      fs::copy_file(archive, folder.Path(std::string(where) + "BJ031234.001"));
    }

    const e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "INBOUND"}, folder.path(), kWaitMs);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string players = folder.Read("PLAYER.DAT");
    EXPECT_EQ(players.find("Bob Smith") != std::string::npos, c.merged) << run.output;
    EXPECT_EQ(folder.Exists("SECURE/BJ031234.001"), !c.merged);
    // Never read: the non-secure inbound and the game folder itself.
    EXPECT_TRUE(folder.Exists("NONSECURE/BJ031234.001"));
    EXPECT_TRUE(folder.Exists("BJ031234.001"));
    EXPECT_FALSE(folder.Exists("REFUSED"));
    if (!c.merged) {
      EXPECT_NE(run.output.find("InboundDir is not set in ZEP_BJ.CFG; no inbound folder was read."),
                std::string::npos)
          << run.output;
      EXPECT_NE(folder.Read("ZEP0.LOG").find("InboundDir is not set in ZEP_BJ.CFG"), std::string::npos);
    }
  }
}

}  // namespace
