// The inbound run with the real PKUNZIP through od_spawn: archives made with
// Info-ZIP's zip in the inbound folder, merged, passed on by the hub and
// deleted; what other BBSs may not do to us (a stale or unknown sender, a
// damaged archive, an odd file name, the coordinator's files); and the
// forced reset notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "doorkit/opendoor.h"
#include "game/settings.h"
#include "league/inbound.h"
#include "league/netmail.h"
#include "league/outbound.h"
#include "league_fixture.h"
#include "shell/daily_run.h"

namespace {

namespace fs = std::filesystem;

class InboundTest : public LeagueFolderTest {
 protected:
  void SetUp() override {
    LeagueFolderTest::SetUp();
    for (const char* folder : {"OUTBOUND", "NETMAIL", "INBOUND", "STAGE"}) platform::MakeFolder(folder);
    game_settings.league_id = "001";
    game_settings.netmail_dir = "NETMAIL\\";
    game_settings.inbound_dir = "INBOUND\\";
    game_settings.this_bbs_address = "1:1/1";
    game_settings.tournament_length = 0;
    // The netmail settings as start-up makes them from the settings above.
    league_config.address = "1:1/1";
    league_config.league_name = "ZEP_BJ League 001";
    league_config.netmail_folder = "NETMAIL\\";
    binkley_mode = 0;
    archive::MapArchivers();
    ASSERT_TRUE(platform::FileExists(std::string(TABLEWIN_BUILD_DIR) + "/pkunzip")) << "build the pkunzip target";
  }

  // An archive in the inbound folder holding the files given (name, bytes).
  static void Arrives(const std::string& name, const std::map<std::string, std::string>& files) {
    std::vector<std::string> argv = {"zip", "-q", "-j", "INBOUND/" + name};
    for (const auto& [file, bytes] : files) {
      WriteFile("STAGE/" + file, bytes);
      argv.push_back("STAGE/" + file);
    }
    ASSERT_EQ(platform::RunProgram(argv, true), 0);
    for (const auto& [file, bytes] : files) platform::RemoveFile("STAGE/" + file);
  }

  static std::string From(int node) { return "1:1/" + std::to_string(node) + "\n"; }

  static std::vector<std::string> Netmail() { return platform::FindFiles("NETMAIL", "*.msg"); }
  static std::string Output() { return doorkit::TakeOutput(); }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// The hub merges a spoke's players and passes the archive on to the other
// spoke (never back to the sender), with its own FROMBBS.DAT inside; the
// received archive is gone.
TEST_F(InboundTest, TheHubMergesAndPassesTheArchiveOn) {
  const PlayerRecord cat = Remote("Cat", "Cat There", 2, 3, 500);
  Arrives("BJ010203.001", {{"FROMBBS.DAT", From(2)}, {"ZEP_BJ_P.DAT", Packet({cat})}});

  ProcessInbound();

  PlayerRecord stored = cat;
  stored.account = 0;
  EXPECT_EQ(ReadFile("PLAYER.DAT"), Bytes(stored));
  EXPECT_FALSE(fs::exists("INBOUND/BJ010203.001"));
  const std::string out = Output();
  EXPECT_TRUE(Has(out, "Processing inbound data from Second Board")) << out;
  const std::vector<std::string> sent = Netmail();
  ASSERT_EQ(sent.size(), 1u);
  const std::string message = ReadFile("NETMAIL/" + sent[0]);
  StoredMessageHeader header;
  DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(message.data()), &header);
  EXPECT_EQ(header.dest_node, 3);
  const std::string archive = platform::NativePath(std::string(header.subject.data()));
  ASSERT_TRUE(fs::exists(archive)) << archive;
  EXPECT_EQ(platform::RunProgram({"unzip", "-o", "-q", archive, "FROMBBS.DAT", "-d", "STAGE"}, true), 0);
  EXPECT_EQ(ReadFile("STAGE/FROMBBS.DAT"), From(1));
}

// What does not come from a known member, or cannot be read whole, changes
// nothing: it is set aside (or, for a name no archiver may see, left) and
// logged with its name; a FROMBBS.DAT of an earlier archive never speaks
// for a later one.
TEST_F(InboundTest, ArchivesThatCannotBeTrustedChangeNothing) {
  WritePlayers({Player("Local", 100, 1)});
  const std::string players = ReadFile("PLAYER.DAT");
  const std::string intruder = Packet({Remote("Mallory", "Mal Ory", 2, 9, 999999)});

  // From no member of the league.
  Arrives("BJ010101.001", {{"FROMBBS.DAT", "9:9/9\n"}, {"ZEP_BJ_P.DAT", intruder}});
  // Cut short: the end of the archive is missing.
  Arrives("BJ010102.001", {{"FROMBBS.DAT", From(2)}, {"ZEP_BJ_P.DAT", intruder}});
  const std::string whole = ReadFile("INBOUND/BJ010102.001");
  WriteFile("INBOUND/BJ010102.001", whole.substr(0, whole.size() / 2));
  // A name that would be two words, and one that would be an option.
  WriteFile("INBOUND/BJ 0 -o.001", whole);
  WriteFile("INBOUND/BJ\"-o.001", whole);

  ProcessInbound();

  EXPECT_EQ(ReadFile("PLAYER.DAT"), players);
  EXPECT_TRUE(Netmail().empty());
  EXPECT_TRUE(platform::FindFiles("IN", "*.*").empty());
  EXPECT_TRUE(fs::exists("REFUSED/BJ010101.001"));
  EXPECT_TRUE(fs::exists("REFUSED/BJ010102.001"));
  EXPECT_TRUE(fs::exists("INBOUND/BJ 0 -o.001"));
  EXPECT_TRUE(fs::exists("INBOUND/BJ\"-o.001"));
  const std::string log = Log();
  for (const char* line : {"BJ010101.001: sender 9:9/9 is no member of the league", "BJ010102.001: damaged archive",
                           "refused, file left in place: INBOUND\\BJ 0 -o.001"})
    EXPECT_TRUE(Has(log, line)) << line << "\n" << log;

  // An archive without FROMBBS.DAT after one with it: merged by the routing
  // record's owner rules, never routed as if the earlier sender had sent it.
  Arrives("BJ010103.001", {{"FROMBBS.DAT", From(2)}});
  Arrives("BJ010104.001", {{"ZEP_BJ_P.DAT", intruder}});
  Output();
  ProcessInbound();
  EXPECT_EQ(ReadFile("PLAYER.DAT"), players);
  EXPECT_TRUE(Has(Output(), "     - Will not route information without FROMBBS.DAT file.\n\r"));
  EXPECT_EQ(Netmail().size(), 1u) << "only the archive with FROMBBS.DAT is passed on";
}

// A member takes from an archive only its own message packet; from the
// coordinator also the league's files, but never the game's own ones.
TEST_F(InboundTest, AMemberTakesItsMessagesAndTheCoordinatorsLeagueFiles) {
  // A league file that names this BBS: only such a copy replaces ours.
  const std::string shipped_league = "LinkWith 1:1/1\nLinkNumber 1\nLinkWith 1:1/3\nLinkNumber 3\n";
  this_bbs_number = 3;
  Use_Wagon_Wheel = false;
  game_settings.this_bbs_address = "1:1/3";
  WritePlayers({Player("Keep", 100, 3)});
  const std::string players = ReadFile("PLAYER.DAT");
  WriteFile("tablewin", "the program");
  Arrives("BJ030405.001", {{"FROMBBS.DAT", From(1)},
                           {"ZEP_BJ_M.2", "for two"},
                           {"ZEP_BJ_M.3", ""},
                           {"INTERBBS.CFG", shipped_league},
                           {"NEWPROG.EXE", "program"},
                           {"PLAYER.DAT", "not ours"},
                           {"tablewin", "not ours"},
                           {"ZEP_BJ.CFG", "not ours"}});

  ProcessInbound();

  EXPECT_EQ(ReadFile("INTERBBS.CFG"), shipped_league);
  EXPECT_EQ(ReadFile("IN/NEWPROG.EXE"), "program");
  EXPECT_EQ(ReadFile("PLAYER.DAT"), players);
  EXPECT_EQ(ReadFile("tablewin"), "the program");
  EXPECT_FALSE(fs::exists("ZEP_BJ.CFG"));
  EXPECT_FALSE(fs::exists("IN/ZEP_BJ_M.2"));
  EXPECT_FALSE(fs::exists("ZEP_BJ_M.2"));
  EXPECT_FALSE(fs::exists("IN/ZEP_BJ_M.3")) << "merged and deleted";
  EXPECT_FALSE(fs::exists("NEWPROG.EXE"));
}

// The coordinator's reset notice anywhere in the run resets the local game
// once, after every archive is merged; a notice that is not the guard, or
// comes from another member, is only deleted. The inbound run reports the
// notice; the INBOUND job (and maintenance) that ran it resets.
TEST_F(InboundTest, AForcedResetNoticeResetsTheGameOnce) {
  struct Case {
    const char* what;
    std::string notice;
    int from;
    bool resets;
  };
  const Case cases[] = {{"the guard", EncodeResetNotice(), 1, true},
                        {"third number differs", EncodeResetNotice().substr(0, 4) + "\x01\x02", 1, false},
                        {"one byte more", EncodeResetNotice() + "x", 1, false},
                        {"from a member that is not the coordinator", EncodeResetNotice(), 3, false}};
  this_bbs_number = 2;  // a spoke of hub 1
  game_settings.this_bbs_address = "1:1/2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case a BBS of its own, which has not seen the archives before.
    platform::RemoveFile("ZEP_BJ.RCV");
    WritePlayers({Player("Local", 100, 2)});
    WriteFile("CURRENT.DAY", std::string("\x07\0", 2));
    game_settings.tournament_length = 30;
    Arrives("BJ020001.001", {{"FROMBBS.DAT", From(1)}, {"ZEP_BJ_P.DAT", Packet({Remote("Hal", "Hal Hub", 1, 3)})}});
    Arrives("BJ020002.001", {{"FROMBBS.DAT", From(c.from)}, {"ZEP_BJ_N.DAT", c.notice}});
    Output();

    ReceiveInbound();

    EXPECT_FALSE(fs::exists("IN/ZEP_BJ_N.DAT"));
    EXPECT_EQ(game_settings.tournament_length, 30) << "the rest of the day keeps the tournament's length";
    const std::string out = Output();
    if (c.resets) {
      EXPECT_FALSE(fs::exists("PLAYER.DAT"));
      EXPECT_EQ(ReadFile("CURRENT.DAY"), std::string("\0\0", 2));
      EXPECT_TRUE(Has(out, "     - Forced reset message found\n\r")) << out;
      EXPECT_EQ(Log().find("Game Reset from remote system"), Log().rfind("Game Reset from remote system"));
      EXPECT_TRUE(Has(Log(), "Game Reset from remote system"));
    } else {
      EXPECT_EQ(ReadFile("PLAYER.DAT").size(), 2u * kPlayerRecordSize) << "both players kept";
      EXPECT_FALSE(Has(out, "Forced reset"));
    }
    for (const std::string& name : Netmail()) platform::RemoveFile("NETMAIL/" + name);
    for (const std::string& name : platform::FindFiles("OUTBOUND", "*.*")) platform::RemoveFile("OUTBOUND/" + name);
  }
}

// A PKUNZIP that is ended by a signal while it unzips the packets (killed,
// or dead of a full disk's SIGXFSZ) did not do its work: the archive stays
// for the next run, logged, with nothing of it left in IN\; the next run
// merges it.
TEST_F(InboundTest, AnUnzipEndedByASignalKeepsTheArchiveForTheNextRun) {
  const std::string killer = platform::CurrentFolder() + "/killed-pkunzip";
  WriteFile("killed-pkunzip", "#!/bin/sh\ncase \"$*\" in *'IN\\'*) kill -KILL $$ ;; esac\nexec " +
                                  std::string(TABLEWIN_BUILD_DIR) + "/pkunzip \"$@\"\n");
  fs::permissions("killed-pkunzip", fs::perms::owner_all);
  od_spawn_map_program("PKUNZIP.EXE", killer);
  const PlayerRecord cat = Remote("Cat", "Cat There", 2, 3, 500);
  Arrives("BJ010203.001", {{"FROMBBS.DAT", From(2)}, {"ZEP_BJ_P.DAT", Packet({cat})}});
  const std::string arrived = ReadFile("INBOUND/BJ010203.001");

  EXPECT_TRUE(ProcessInbound().failed);
  EXPECT_EQ(ReadFile("INBOUND/BJ010203.001"), arrived);
  EXPECT_FALSE(fs::exists("PLAYER.DAT"));
  EXPECT_TRUE(platform::FindFiles("IN", "*.*").empty());
  EXPECT_TRUE(Netmail().empty());
  const std::string log = Log();
  for (const char* line : {"killed-pkunzip was ended by signal 9",
                           "Inbound archive BJ010203.001: PKUNZIP did not run to its end; it stays for the next run"})
    EXPECT_TRUE(Has(log, line)) << line << "\n" << log;

  archive::MapArchivers();
  EXPECT_FALSE(ProcessInbound().failed);
  EXPECT_FALSE(fs::exists("INBOUND/BJ010203.001"));
  EXPECT_EQ(ReadFile("PLAYER.DAT").size(), kPlayerRecordSize);
  EXPECT_EQ(Netmail().size(), 1u);
}

// When PKZIP cannot put our FROMBBS.DAT into the archive: the hub holds it
// merged for the next run, and when even that cannot be done the archive
// stays in the inbound folder; a spoke, which passes nothing on, has no use
// for our FROMBBS.DAT and is done with it.
TEST_F(InboundTest, AnArchiveThatCannotBeUpdatedForRoutingIsNeverDeletedUnsent) {
  struct Case {
    const char* what;
    int16_t bbs;
    bool held_blocked;  // a file named HELD where the folder would be
    bool fails;
    const char* left;  // where the archive is afterwards, or nullptr
  };
  const Case cases[] = {{"the hub", 1, false, true, "HELD/2/BJ010203.001"},
                        {"the hub, nowhere to hold it", 1, true, true, "INBOUND/BJ010203.001"},
                        {"a spoke", 3, false, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    this_bbs_number = c.bbs;
    game_settings.this_bbs_address = "1:1/" + std::to_string(c.bbs);
    platform::RemoveFile("HELD");
    fs::remove_all("HELD");
    if (c.held_blocked) WriteFile("HELD", "in the way");
    od_spawn_map_program("PKZIP.EXE", "/bin/false");
    Arrives("BJ010203.001", {{"FROMBBS.DAT", From(2)}, {"ZEP_BJ_P.DAT", Packet({Remote("Cat", "Cat There", 2, 3)})}});
    const std::string arrived = ReadFile("INBOUND/BJ010203.001");

    EXPECT_EQ(ProcessInbound().failed, c.fails);
    archive::MapArchivers();
    EXPECT_EQ(ReadFile("PLAYER.DAT").size(), kPlayerRecordSize) << "merged";
    EXPECT_TRUE(Netmail().empty());
    if (c.left != nullptr) {
      EXPECT_EQ(ReadFile(c.left), arrived);
    } else {
      EXPECT_TRUE(platform::FindFiles("INBOUND", "*.*").empty());
    }
    platform::RemoveFile("INBOUND/BJ010203.001");
    platform::RemoveFile("PLAYER.DAT");
  }
  EXPECT_TRUE(Has(Log(), "BJ010203.001: merged, but not passed on; it stays for the next run, which merges it again"))
      << Log();
}

TEST(InboundNames, OnlyPlainNamesReachTheArchiver) {
  for (const char* name : {"BJ021257.001", "bj021257.abc", "BJ_1-2.001"}) EXPECT_TRUE(IsPlainArchiveName(name)) << name;
  for (const char* name :
       {"", "BJ 1.001", "-BJ.001", ".BJ.001", "BJ\\..\\x.001", "BJ/x.001", "BJ\"x.001", "BJ>NUL.001", "BJ;x.001"})
    EXPECT_FALSE(IsPlainArchiveName(name)) << name;
  EXPECT_FALSE(IsPlainArchiveName(std::string(65, 'B')));
}

}  // namespace
