// RESET with the real PKZIP and PKUNZIP: the questions a member and the
// coordinator answer, the reset notice in the archive the coordinator sends
// (read back with Info-ZIP's unzip), the local reset, the game outside a
// league, and the runs whose notice could not be written or sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "game/settings.h"
#include "league/broadcast.h"
#include "league/netmail.h"
#include "league/outbound.h"
#include "league_fixture.h"

namespace {

class LeagueResetTest : public LeagueFolderTest {
 protected:
  void SetUp() override {
    LeagueFolderTest::SetUp();
    for (const char* folder : {"OUTBOUND", "NETMAIL", "INBOUND"}) platform::MakeFolder(folder);
    game_settings.league_id = "001";
    game_settings.netmail_dir = "NETMAIL\\";
    game_settings.inbound_dir = "INBOUND\\";
    game_settings.this_bbs_address = "1:1/1";
    game_settings.tournament_length = 30;
    // The netmail settings as start-up makes them from the settings above.
    league_config.address = "1:1/1";
    league_config.league_name = "ZEP_BJ League 001";
    league_config.netmail_folder = "NETMAIL\\";
    binkley_mode = 0;
    archive::MapArchivers();
    ASSERT_TRUE(platform::FileExists(std::string(TABLEWIN_BUILD_DIR) + "/pkzip")) << "build the pkzip target";
    // A tournament under way: day 7, two players, a mailbox.
    WritePlayers({Player("Alice", 900, 1), Player("Bob", 300, 1)});
    WriteFile("CURRENT.DAY", std::string("\x07\x00", 2));
    current_day = 7;
    WriteFile("0.MSG", "mail for Alice");
  }
  void TearDown() override {
    game_settings.tournament_length = 0;
    LeagueFolderTest::TearDown();
  }

  void ExpectGameKept() {
    EXPECT_TRUE(platform::FileExists("PLAYER.DAT"));
    EXPECT_EQ(ReadFile("CURRENT.DAY"), std::string("\x07\x00", 2));
    EXPECT_TRUE(platform::FileExists("0.MSG"));
  }
  void ExpectGameReset() {
    EXPECT_FALSE(platform::FileExists("PLAYER.DAT"));
    EXPECT_EQ(ReadFile("CURRENT.DAY"), std::string("\x00\x00", 2));
    EXPECT_EQ(current_day, 0);
    EXPECT_FALSE(platform::FileExists("0.MSG"));
  }

  // The stored messages' subjects: the archives sent, by destination node.
  static std::map<int, std::string> SentArchives() {
    std::map<int, std::string> archives;
    for (const std::string& name : platform::FindFiles("NETMAIL", "*.msg")) {
      const std::string bytes = ReadFile("NETMAIL/" + name);
      StoredMessageHeader header;
      DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &header);
      archives[header.dest_node] = platform::NativePath(std::string(header.subject.data()));
    }
    return archives;
  }
};

constexpr char kMemberTexts[] =
    "You are not the League Coordinator (BBS #1).\n\r"
    "You can not reset the Inter-BBS Tournament.\n\r\n\r"
    "You may reset your local game, if you want.\n\r"
    "NOTE: Your players information will not be deleted from the other BBSs\n\r"
    "Do you wish to reset your local game (y/N)? ";
constexpr char kCoordinatorQuestion[] = "Are you sure you want to reset the league (y/N)? ";

// Anything but Y keeps the game, on a member and on the coordinator; keys
// that are no answer are passed over.
TEST_F(LeagueResetTest, AnythingButYesChangesNothing) {
  struct Case {
    int16_t bbs;
    std::string keys;
    const char* asked;
  };
  const Case cases[] = {
      {3, "\r", kMemberTexts},         {3, "n", kMemberTexts},         {3, "x\r", kMemberTexts},
      {1, "\r", kCoordinatorQuestion}, {1, "N", kCoordinatorQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bbs) + " [" + c.keys + "]");
    this_bbs_number = c.bbs;
    doorkit::TypeKeys(c.keys);
    EXPECT_EQ(ResetLeague(), 0);
    EXPECT_EQ(doorkit::TakeOutput(), c.asked);
    ExpectGameKept();
    EXPECT_TRUE(platform::FindFiles("OUT", "*.*").empty());
    EXPECT_TRUE(platform::FindFiles("NETMAIL", "*.msg").empty());
  }
  EXPECT_EQ(Log().find("Resetting"), std::string::npos) << Log();
}

TEST_F(LeagueResetTest, AMemberResetsOnlyItsOwnGame) {
  this_bbs_number = 3;
  doorkit::TypeKeys("y");
  EXPECT_EQ(ResetLeague(), 0);
  const std::string out = doorkit::TakeOutput();
  EXPECT_EQ(out.rfind(std::string(kMemberTexts) + "\n\rResetting the local game\n\r", 0), 0u) << out;
  EXPECT_NE(out.find("FINISHED resetting."), std::string::npos) << out;
  EXPECT_NE(Log().find("Resetting local game"), std::string::npos);
  ExpectGameReset();
  EXPECT_TRUE(platform::FindFiles("OUT", "*.*").empty());
  EXPECT_TRUE(platform::FindFiles("NETMAIL", "*.msg").empty());
}

// A member's reset keeps the moment its new tournament began and forgets
// when the old players' packets were made: a packet made before it, which
// arrives after it, brings nobody back; one made after it is merged.
TEST_F(LeagueResetTest, AResetIsACleanCutForThePacketsThatArriveAfterIt) {
  this_bbs_number = 3;
  league_test_now = 1791021600;  // 10/03/26 10:00:00 UTC
  WriteFile("ZEP_BJ.MAD", std::string(8, '\x01'));
  doorkit::TypeKeys("y");
  EXPECT_EQ(ResetLeague(), 0);
  ExpectGameReset();
  EXPECT_EQ(ReadFile("ZEP_BJ.BEG"), std::string("\x20\xD2\xC0\x6A", 4));
  EXPECT_FALSE(platform::FileExists("ZEP_BJ.MAD"));

  struct Case {
    int64_t made;
    bool merged;
  };
  for (const Case c :
       {Case{league_test_now - 1, false}, Case{league_test_now, false}, Case{league_test_now + 1, true}}) {
    SCOPED_TRACE(c.made);
    RoutingRecord routing;
    routing.created = static_cast<int32_t>(c.made);
    routing.origin = 2;
    routing.reserved = 1;
    uint8_t bytes[kRoutingRecordSize];
    EncodeRoutingRecord(routing, bytes);
    WriteFile("IN/ZEP_BJ_R.DAT", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    WriteFile("IN/ZEP_BJ_P.DAT", Packet({Remote("Old", "Old Timer", 2, 29, 99999)}));
    MergeInboundPackets(2, "BJ030000.001");
    EXPECT_EQ(platform::FileExists("PLAYER.DAT"), c.merged);
  }
}

// The coordinator's notice leaves at once, with what else waits in OUT\, in
// the archive every member gets; then the coordinator's own game is reset.
TEST_F(LeagueResetTest, TheCoordinatorSendsTheNoticeToEveryMemberAndResets) {
  WriteFile("OUT/ZEP_BJ_M.2", "mail for two");
  doorkit::TypeKeys("Y");
  EXPECT_EQ(ResetLeague(), 0);
  const std::string out = doorkit::TakeOutput();
  EXPECT_EQ(out.rfind(std::string(kCoordinatorQuestion) + "\n\r     - Resetting the Inter-BBS League\n\r", 0), 0u)
      << out;
  EXPECT_NE(Log().find("Resetting the League"), std::string::npos);

  const std::map<int, std::string> archives = SentArchives();
  EXPECT_EQ(archives.size(), 2u);
  for (const int member : {2, 3}) {
    SCOPED_TRACE(member);
    ASSERT_EQ(archives.count(member), 1u);
    const std::string notice = UnzipFile(archives.at(member), "ZEP_BJ_N.DAT");
    EXPECT_EQ(notice.size(), 6u);
    EXPECT_EQ(notice, EncodeResetNotice());
    EXPECT_TRUE(IsResetNotice(notice));
    EXPECT_EQ(UnzipFile(archives.at(member), "ZEP_BJ_M.2"), "mail for two");
  }
  EXPECT_TRUE(platform::FindFiles("OUT", "*.*").empty());
  ExpectGameReset();
}

// Without INTERBBS.CFG the game is no league member: reset without a
// question (the N typed would keep the game if one were asked).
TEST_F(LeagueResetTest, OutsideALeagueTheGameIsResetWithoutAQuestion) {
  LoadLeagueConfig();
  ASSERT_EQ(this_bbs_number, 0);
  doorkit::TakeOutput();
  doorkit::TypeKeys("N");
  EXPECT_EQ(ResetLeague(), 0);
  const std::string out = doorkit::TakeOutput();
  EXPECT_EQ(out.rfind("     - Resetting the local game\n\r", 0), 0u) << out;
  EXPECT_NE(Log().find("Resetting local game"), std::string::npos);
  ExpectGameReset();
  EXPECT_TRUE(platform::FindFiles("OUT", "*.*").empty());
}

// A notice that cannot be written resets nothing: a coordinator that reset
// without telling the members would split the league.
TEST_F(LeagueResetTest, ANoticeThatCannotBeWrittenResetsNothing) {
  platform::MakeFolder("OUT/ZEP_BJ_N.DAT");  // a folder where the notice goes
  doorkit::TypeKeys("y");
  EXPECT_EQ(ResetLeague(), -1);
  const std::string out = doorkit::TakeOutput();
  EXPECT_NE(out.find("ERROR: Couldn't write the reset notice .\\OUT\\ZEP_BJ_N.DAT; nothing was reset.\n\r"),
            std::string::npos)
      << out;
  EXPECT_NE(Log().find("ERROR: Couldn't write the reset notice .\\OUT\\ZEP_BJ_N.DAT; nothing was reset"),
            std::string::npos)
      << Log();
  ExpectGameKept();
  EXPECT_TRUE(platform::FindFiles("NETMAIL", "*.msg").empty());
}

// A notice written but not sent (the archiver failed): the game is reset,
// the job fails, and the notice waits in OUT\ for the next outbound run.
TEST_F(LeagueResetTest, ANoticeNotSentWaitsForTheNextRunAndFailsTheJob) {
  WriteFile("OUTBOUND/TEMPFILE.ZIP", "this is no archive");
  doorkit::TypeKeys("y");
  EXPECT_EQ(ResetLeague(), -1);
  EXPECT_NE(doorkit::TakeOutput().find("ERROR: PKZIP ended with error level"), std::string::npos);
  ExpectGameReset();
  EXPECT_EQ(ReadFile("OUT/ZEP_BJ_N.DAT"), EncodeResetNotice());
  EXPECT_TRUE(platform::FindFiles("NETMAIL", "*.msg").empty());
}

}  // namespace
