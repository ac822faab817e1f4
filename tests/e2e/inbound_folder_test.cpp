// INBOUND reads the folder the sysop names as InboundDir and no other: an
// archive of the league anywhere else (the game folder, binkd's non-secure
// inbound beside the secure one) is never merged, and with InboundDir
// empty no folder is read at all. Over real binkd, a stranger without a
// password who forges a member's archive reaches the league only when the
// non-secure inbound is the secure one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../common/binkd.h"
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

// A game folder of the league of 1:100/1 (the hub) and 1:100/3, as the BBS
// at the address, whose InboundDir is inbound (a full path, or empty).
void MakeGameFolder(const TempFolder& folder, const std::string& address, const std::string& inbound) {
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 4, "A Board"));
  std::string settings = folder.Read("ZEP_BJ.CFG");
  settings = Replaced(settings, "League 000\n", "League 001\n");
  settings = Replaced(settings, "ThisBBSAddress 1:1/0\n", "ThisBBSAddress " + address + "\n");
  settings = Replaced(settings, "NetMailDir C:\\FD\\NETMAIL\\\n", "NetMailDir " + folder.Path("NETMAIL") + "/\n");
  settings = Replaced(settings, "InboundDir C:\\FD\\inbound\\\n", "InboundDir " + inbound + "\n");
  ASSERT_TRUE(folder.Write("ZEP_BJ.CFG", settings));
  ASSERT_TRUE(folder.Write("INTERBBS.CFG",
                           "Use_Wagon_Wheel TRUE\nLinkWith 1:100/1\nLinkName First Board\nLinkNumber 1\n"
                           "LinkWith 1:100/3\nLinkName Third Board\nLinkNumber 3\n"));
  ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", Today() + "\n"));
  fs::create_directories(folder.Path("NETMAIL"));
}

// An archive as a member's outbound run makes it, with Info-ZIP: the
// address FROMBBS.DAT gives and one player packet.
std::string MemberArchive(const TempFolder& where, const std::string& name, const std::string& from,
                          const PlayerRecord& player) {
  EXPECT_TRUE(where.Write("FROMBBS.DAT", from + "\n"));
  EXPECT_TRUE(where.Write("ZEP_BJ_P.DAT", PlayerRecordBytes(player)));
  const std::string archive = where.Path(name);
  EXPECT_EQ(
      platform::RunProgram({"zip", "-q", "-j", archive, where.Path("FROMBBS.DAT"), where.Path("ZEP_BJ_P.DAT")}, true),
      0);
  return archive;
}

PlayerRecord Carl(int16_t day, uint32_t wealth) {
  PlayerRecord carl;
  carl.SetHandle("Carl");
  carl.SetRealName("Carl Smith");
  carl.home_bbs = 3;
  carl.day_last_played = day;
  carl.wealth = wealth;
  return carl;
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
    const std::string inbound = *c.inbound_dir == '\0' ? "" : folder.Path(c.inbound_dir);
    ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder, "1:100/3", inbound));
    PlayerRecord bob;
    bob.SetHandle("Bobby");
    bob.SetRealName("Bob Smith");
    bob.home_bbs = 1;
    bob.day_last_played = 1;
    bob.wealth = 9999999;
    TempFolder hub;
    const std::string archive = MemberArchive(hub, "BJ031234.001", "1:100/1", bob);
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
      EXPECT_NE(run.output.find("InboundDir is not set in ZEP_BJ.CFG; no inbound folder was read."), std::string::npos)
          << run.output;
      EXPECT_NE(folder.Read("ZEP0.LOG").find("InboundDir is not set in ZEP_BJ.CFG"), std::string::npos);
    }
  }
}

// The hub 1:100/1 and member 1:100/3 share a password; a stranger with no
// password calls the hub with an archive that claims to come from member 3
// and makes its player rich. binkd puts it into the non-secure inbound:
// the hub's INBOUND, reading the secure one, merges only the member's real
// archive. With one folder for both, the stranger's player is merged.
TEST(InboundFolder, AStrangerWithoutAPasswordReachesNoLeagueOverBinkd) {
  SKIP_WITHOUT_BINKD();
  for (const bool apart : {true, false}) {
    SCOPED_TRACE(apart ? "non-secure inbound apart" : "one inbound for both");
    TempFolder scratch;
    BinkdNode hub(scratch.Path("hub"), "1:100/1"), member(scratch.Path("member"), "1:100/3"),
        stranger(scratch.Path("stranger"), "1:100/99");
    if (apart) hub.KeepNonSecureApart();
    LinkBinkdNodes(hub, member, "ThreeAndHub");
    stranger.AddPeer(hub);  // the hub does not know the stranger at all
    std::string error;
    ASSERT_TRUE(hub.Start(&error)) << error;

    TempFolder game;
    ASSERT_NO_FATAL_FAILURE(MakeGameFolder(game, "1:100/1", hub.inbound()));
    ASSERT_TRUE(member.AttachFile(hub.address(), MemberArchive(scratch, "BJ011111.001", "1:100/3", Carl(2, 12000))));
    ASSERT_TRUE(member.Poll(hub)) << member.Log();
    ASSERT_TRUE(hub.WaitForInbound("BJ011111.001", kWaitMs)) << hub.Log();
    TempFolder forger;
    ASSERT_TRUE(
        stranger.AttachFile(hub.address(), MemberArchive(forger, "BJ012222.001", "1:100/3", Carl(50, 9999999))));
    ASSERT_TRUE(stranger.Poll(hub)) << stranger.Log();
    ASSERT_TRUE(fs::exists(hub.nonsecure_inbound() + "BJ012222.001")) << hub.Log();

    const e2e::RunResult run = e2e::RunWithoutTerminal({TABLEWIN_BINARY, "INBOUND"}, game.path(), kWaitMs);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const PlayerRecord merged = RecordIn(game.Read("PLAYER.DAT"), 0);
    EXPECT_EQ(merged.RealName(), "Carl Smith") << run.output;
    EXPECT_EQ(merged.wealth, apart ? 12000u : 9999999u) << run.output;
    EXPECT_EQ(fs::exists(hub.nonsecure_inbound() + "BJ012222.001"), apart);
  }
}

}  // namespace
