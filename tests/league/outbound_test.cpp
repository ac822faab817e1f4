// The outbound run with the real PKZIP through od_spawn: who a hub, a spoke
// and a direct link send to in a league of five, the archives (read back
// with Info-ZIP's unzip), the file-attach netmail for each, FROMBBS.DAT, the
// archive names, the copy, and the failures that make a run fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_clock.h"
#include "archive/archivers.h"
#include "game/game_files.h"
#include "league/netmail.h"
#include "league/outbound.h"
#include "league_fixture.h"

namespace {

// Five members. Direct links (either side names the other in LinkHost):
// 1-2, 1-3, 2-4, 4-5. With the wagon wheel, 1 (the first) is the hub.
std::string LeagueFile(bool wagon_wheel) {
  return std::string("Use_Wagon_Wheel ") + (wagon_wheel ? "TRUE" : "FALSE") +
         "\n"
         "LinkWith 1:100/1\nLinkName Hub Station\nLinkNumber 1\nLinkHost 2 3\n"
         "LinkWith 1:100/2\nLinkName Second Board\nLinkNumber 2\nLinkHost 1 4\n"
         "LinkWith 1:100/3\nLinkName Third Board\nLinkNumber 3\n"
         "LinkWith 1:100/4\nLinkName Fourth Board\nLinkNumber 4\n"
         "LinkWith 1:100/5\nLinkName Fifth Board\nLinkNumber 5\nLinkHost 4\n";
}

// What Info-ZIP's unzip says of an archive: the names `unzip -l` lists.
std::set<std::string> UnzipNames(const std::string& archive) {
  std::set<std::string> names;
  FILE* pipe = popen(("unzip -l '" + archive + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return names;
  char line[512];
  int rules = 0;  // the listing lies between two rules of dashes
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (text.rfind("---------", 0) == 0) {
      ++rules;
      continue;
    }
    if (rules != 1) continue;
    std::istringstream words(text);
    std::string length, date, time, name;
    words >> length >> date >> time >> name;
    names.insert(name);
  }
  pclose(pipe);
  return names;
}

struct Netmail {
  StoredMessageHeader header;
  std::string text;
};

class OutboundTest : public LeagueFolderTest {
 protected:
  void SetUp() override {
    LeagueFolderTest::SetUp();
    platform::MakeFolder("OUTBOUND");
    platform::MakeFolder("NETMAIL");
    platform::MakeFolder("INBOUND");
    game_settings.league_id = "001";
    game_settings.netmail_dir = "NETMAIL\\";
    game_settings.crash_all = false;
    game_settings.hold_all = false;
    game_settings.erase_on_send = false;
    binkley_mode = 0;
    archive::MapArchivers();
    ASSERT_TRUE(platform::FileExists(std::string(TABLEWIN_BUILD_DIR) + "/pkzip")) << "build the pkzip target";
  }
  void TearDown() override {
    binkley_mode = 0;
    LeagueFolderTest::TearDown();
  }

  // Makes this BBS the member with the address 1:100/<number>.
  void JoinAs(int number, bool wagon_wheel) {
    WriteFile("INTERBBS.CFG", LeagueFile(wagon_wheel));
    game_settings.this_bbs_address = "1:100/" + std::to_string(number);
    LoadLeagueConfig();
    ASSERT_EQ(this_bbs_number, number);
    doorkit::TakeOutput();
  }

  // The netmail written, by destination node (= league number here).
  static std::map<int, Netmail> Messages() {
    std::map<int, Netmail> messages;
    for (const std::string& name : platform::FindFiles("NETMAIL", "*.msg")) {
      const std::string bytes = ReadFile("NETMAIL/" + name);
      Netmail mail;
      DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &mail.header);
      mail.text = bytes.substr(kStoredMessageHeaderSize);
      EXPECT_EQ(messages.count(mail.header.dest_node), 0u) << "two messages to " << mail.header.dest_node;
      messages[mail.header.dest_node] = mail;
    }
    return messages;
  }

  static std::string Subject(const Netmail& mail) { return std::string(mail.header.subject.data()); }
  // ".\OUTBOUND\BJ..." as a path of the test's own.
  static std::string Native(const std::string& path) { return platform::NativePath(path); }
  // The game folder, where the archives' absolute paths in the subjects start.
  static std::string Here() { return platform::CurrentFolder(); }
};

// ---- Who gets what ----

TEST_F(OutboundTest, HubSpokeAndDirectLinksSendToTheRightMembers) {
  struct Case {
    const char* what;
    bool wagon_wheel;
    int we;
    bool routing;
    int sender;
    std::set<int> destinations;
  };
  const Case cases[] = {
      {"no wheel: our direct links", false, 1, false, 1, {2, 3}},
      {"no wheel: linked from both sides", false, 4, false, 4, {2, 5}},
      {"no wheel: never back to the sender", false, 4, true, 2, {5}},
      {"hub: every member", true, 1, false, 1, {2, 3, 4, 5}},
      {"hub routing: all but the sender", true, 1, true, 3, {2, 4, 5}},
      {"spoke: the hub only, direct links aside", true, 2, false, 2, {1}},
      {"spoke routing: nobody", true, 4, true, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JoinAs(c.we, c.wagon_wheel);
    if (c.routing) {
      // An archive as the sender made it, in the inbound folder.
      WriteFile("IN/FROMBBS.DAT", "1:100/" + std::to_string(c.sender) + "\n");
      WriteFile("IN/ZEP_BJ_R.DAT", "routing record");
      // Made at the sender an hour ago, as an archive that travelled is.
      std::filesystem::last_write_time("IN/FROMBBS.DAT",
                                       std::filesystem::last_write_time("IN/FROMBBS.DAT") - std::chrono::hours(1));
      ASSERT_EQ(
          platform::RunProgram({"zip", "-q", "-j", "INBOUND/BJ099999.001", "IN/FROMBBS.DAT", "IN/ZEP_BJ_R.DAT"}, true),
          0);
      platform::RemoveFile("IN/FROMBBS.DAT");
      platform::RemoveFile("IN/ZEP_BJ_R.DAT");
    } else {
      WriteFile("OUT/ZEP_BJ_M.3", "mail for three");
      WriteFile("OUT/ZEP_BJ_R.DAT", "routing record");
    }

    EXPECT_EQ(PackAndSend(static_cast<int16_t>(c.sender), c.routing ? "INBOUND\\BJ099999.001" : ""), 0);

    const std::map<int, Netmail> messages = Messages();
    std::set<int> sent;
    for (const auto& [node, mail] : messages) {
      sent.insert(node);
      // Its own archive, named with its number, holding the packets and our
      // FROMBBS.DAT in place of the sender's.
      const std::string subject = Subject(mail);
      EXPECT_EQ(subject.rfind(Here() + "/OUTBOUND/BJ0" + std::to_string(node), 0), 0u) << subject;
      EXPECT_EQ(subject.size(), (Here() + "/OUTBOUND/BJ011257.001").size()) << subject;
      const std::string archive = Native(subject);
      const std::set<std::string> want = c.routing ? std::set<std::string>{"FROMBBS.DAT", "ZEP_BJ_R.DAT"}
                                                   : std::set<std::string>{"FROMBBS.DAT", "ZEP_BJ_M.3", "ZEP_BJ_R.DAT"};
      EXPECT_EQ(UnzipNames(archive), want) << subject;
      EXPECT_EQ(UnzipFile(archive, "FROMBBS.DAT"), "1:100/" + std::to_string(c.we) + "\n");
      EXPECT_EQ(UnzipFile(archive, "ZEP_BJ_R.DAT"), "routing record");
      platform::RemoveFile(archive);
    }
    EXPECT_EQ(sent, c.destinations);
    EXPECT_EQ(ReadFile("FROMBBS.DAT"), "1:100/" + std::to_string(c.we) + "\n");
    EXPECT_TRUE(platform::FindFiles("OUT", "*.*").empty());
    EXPECT_TRUE(platform::FindFiles("OUTBOUND", "*.*").empty()) << "TEMPFILE.ZIP or an archive nobody was sent";
    EXPECT_FALSE(platform::FileExists("INBOUND/BJ099999.001"));  // passed on or dropped by a spoke
    for (const std::string& name : platform::FindFiles("NETMAIL", "*.msg")) platform::RemoveFile("NETMAIL/" + name);
  }
}

// ---- The netmail ----

TEST_F(OutboundTest, FileAttachSubjectWithAndWithoutBinkley) {
  for (uint8_t binkley : {0, 1}) {
    SCOPED_TRACE(binkley);
    JoinAs(3, true);
    binkley_mode = binkley;
    WriteFile("OUT/ZEP_BJ_M.1", "mail");
    ASSERT_EQ(PackAndSend(3, ""), 0);
    const std::map<int, Netmail> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    const Netmail& mail = messages.at(1);
    const std::string subject = Subject(mail);
    const std::string archive = binkley ? subject.substr(1) : subject;
    // The archive's absolute path: the mailer runs in a folder of its own.
    EXPECT_EQ(subject.rfind(std::string(binkley ? "^" : "") + Here() + "/OUTBOUND/BJ01", 0), 0u) << subject;
    // The archive itself never carries the ^.
    EXPECT_TRUE(platform::FileExists(archive)) << archive;
    EXPECT_EQ(std::string(mail.header.from_name.data()), "ZEP_BJ League 001");
    EXPECT_EQ(std::string(mail.header.to_name.data()), "ZEP_BJ League 001");
    EXPECT_EQ(mail.header.attribute, kAttrPrivate | kAttrLocal | kAttrFileAttached);
    EXPECT_EQ(mail.text, std::string("\001INTL 1:100/1 1:100/3\r\001FLAGS KFS") + '\0');
    platform::RemoveFile(archive);
    for (const std::string& name : platform::FindFiles("NETMAIL", "*.msg")) platform::RemoveFile("NETMAIL/" + name);
  }
}

// ---- Archive names ----

TEST_F(OutboundTest, ArchiveNamesByDestinationAndMoment) {
  struct Case {
    int16_t bbs;
    int centiseconds;
    const char* league;
    const char* name;
  };
  const Case cases[] = {
      {3, 1257, "001", ".\\OUTBOUND\\BJ031257.001"},
      {12, 5, "042", ".\\OUTBOUND\\BJ120005.042"},
      {1, 5999, "001", ".\\OUTBOUND\\BJ015999.001"},
      {100, 0, "001", ".\\OUTBOUND\\BJ1000000.001"},  // three digits: one character longer
  };
  for (const Case& c : cases) {
    game_settings.league_id = c.league;
    EXPECT_EQ(OutboundArchiveName(c.bbs, c.centiseconds), c.name);
  }
  // An archive still waiting for the mailer is never overwritten: the next
  // free hundredth is taken, round the minute.
  game_settings.league_id = "001";
  platform::MakeFolder("OUTBOUND");
  WriteFile("OUTBOUND/BJ031257.001", "waiting");
  WriteFile("OUTBOUND/BJ035999.001", "waiting");
  EXPECT_EQ(FreeOutboundArchiveName(3, 1257), ".\\OUTBOUND\\BJ031258.001");
  EXPECT_EQ(FreeOutboundArchiveName(3, 5999), ".\\OUTBOUND\\BJ030000.001");
  EXPECT_EQ(FreeOutboundArchiveName(4, 1257), ".\\OUTBOUND\\BJ041257.001");
}

// The moment in the name is the wall clock's, in hundredths of a second into
// the minute, so a clock the test sets names the archive and its netmail.
TEST_F(OutboundTest, ArchiveNameTakesItsMomentFromTheWallClock) {
  static_assert(TestClock::kNoonFourthOfJuly2026 % 60 == 0, "the test clock starts on a whole minute");
  struct Case {
    int64_t ms_into_minute;
    int centiseconds;
  };
  const Case cases[] = {{0, 0}, {12570, 1257}, {12579, 1257}, {59999, 5999}, {60000, 0}, {61005, 100}};
  for (const Case& c : cases) {
    TestClock clock;
    clock.Advance(c.ms_into_minute);
    EXPECT_EQ(CentisecondsIntoMinute(), c.centiseconds) << c.ms_into_minute;
  }

  TestClock clock;
  clock.Advance(12570);
  JoinAs(3, true);
  WriteFile("OUT/ZEP_BJ_M.1", "mail");
  ASSERT_EQ(PackAndSend(3, ""), 0);
  const std::map<int, Netmail> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Subject(messages.at(1)), Here() + "/OUTBOUND/BJ011257.001");
  EXPECT_EQ(UnzipFile(Native(".\\OUTBOUND\\BJ011257.001"), "ZEP_BJ_M.1"), "mail");
}

// ---- The run ----

TEST_F(OutboundTest, MessagesOnlyRunWithNothingWaitingSendsNothing) {
  JoinAs(1, true);
  EXPECT_EQ(MakeOutboundPackets(PacketSet::kWaitingOnly), 0);
  EXPECT_EQ(doorkit::TakeOutput(),
            "Making Outbound Inter-BBS Packages\n\r\n\r"
            "     - Will ONLY send message information in OUTBOUND mode...\n\r"
            "     - Zipping outbound data files...\n\r"
            "     - No Data to Send\n\r");
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(platform::FindFiles("OUTBOUND", "*.*").empty());
  EXPECT_EQ(ReadFile("FROMBBS.DAT"), "1:100/1\n");
}

// Full runs: the player packet and routing record; INTERBBS.CFG from the
// coordinator only; PLAYINFO.DAT and NEWDATA.DAT from the others only.
TEST_F(OutboundTest, FullRunPacksWhatEachMemberShips) {
  struct Case {
    int we;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {1, {"FROMBBS.DAT", "INTERBBS.CFG", "ZEP_BJ_P.DAT", "ZEP_BJ_R.DAT", "ZEP_BJ_M.2"}},
      {3, {"FROMBBS.DAT", "PLAYINFO.DAT", "NEWDATA.DAT", "ZEP_BJ_P.DAT", "ZEP_BJ_R.DAT", "ZEP_BJ_M.2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.we);
    JoinAs(c.we, true);
    WritePlayers({Player("Local", 500, static_cast<int16_t>(c.we))});
    WriteFile("OUT/ZEP_BJ_M.2", "mail for two");
    WriteFile("PLAYINFO.DAT", "other program");
    WriteFile("NEWDATA.DAT", "other program");
    EXPECT_EQ(MakeOutboundPackets(PacketSet::kFull), 0);
    const std::map<int, Netmail> messages = Messages();
    ASSERT_FALSE(messages.empty());
    for (const auto& [node, mail] : messages) {
      EXPECT_EQ(UnzipNames(Native(Subject(mail))), c.names) << node;
      EXPECT_EQ(UnzipFile(Native(Subject(mail)), "ZEP_BJ_P.DAT").size(), size_t{kPlayerRecordSize});
      platform::RemoveFile(Native(Subject(mail)));
    }
    EXPECT_TRUE(platform::FindFiles("OUT", "*.*").empty());
    EXPECT_EQ(platform::FileExists("PLAYINFO.DAT"), c.we == 1);
    EXPECT_TRUE(platform::FileExists("INTERBBS.CFG"));  // copied, not moved
    for (const std::string& name : platform::FindFiles("NETMAIL", "*.msg")) platform::RemoveFile("NETMAIL/" + name);
  }
}

// ---- Failures: shown, logged, and the run's result says so ----

TEST_F(OutboundTest, NetmailFailureIsReportedForEveryDestinationAndFailsTheRun) {
  JoinAs(1, true);
  league_config.netmail_folder = "NOWHERE\\";
  WriteFile("OUT/ZEP_BJ_M.2", "mail");
  EXPECT_EQ(PackAndSend(1, ""), -1);
  const std::string output = doorkit::TakeOutput();
  size_t reports = 0;
  for (size_t at = output.find("IBBS ERROR: Missing NetMail Directory\n\r"); at != std::string::npos;
       at = output.find("IBBS ERROR: Missing NetMail Directory\n\r", at + 1))
    ++reports;
  EXPECT_EQ(reports, 5u) << output;  // at once for each of 4 destinations, then the last result
  EXPECT_NE(output.find("- Sending information to Fifth Board\r\n"), std::string::npos) << output;
  EXPECT_NE(Log().find("IBBS ERROR: Missing NetMail Directory"), std::string::npos);
  EXPECT_FALSE(platform::FileExists(".\\OUTBOUND\\TEMPFILE.ZIP"));

  // Each destination's archive waits for the next run, which sends it with
  // its netmail; one that still cannot be sent waits on.
  std::vector<std::string> waiting = platform::FindFiles("OUTBOUND/UNSENT", "*.*");
  ASSERT_EQ(waiting.size(), 4u);
  EXPECT_EQ(UnzipFile("OUTBOUND/UNSENT/" + waiting[0], "ZEP_BJ_M.2"), "mail");
  EXPECT_EQ(PackAndSend(1, ""), -1);
  EXPECT_EQ(platform::FindFiles("OUTBOUND/UNSENT", "*.*"), waiting);
  league_config.netmail_folder = "NETMAIL\\";
  doorkit::TakeOutput();
  EXPECT_EQ(PackAndSend(1, ""), 0);
  EXPECT_NE(doorkit::TakeOutput().find("     - Sending waiting information to Second Board\r\n"), std::string::npos);
  EXPECT_TRUE(platform::FindFiles("OUTBOUND/UNSENT", "*.*").empty());
  const std::map<int, Netmail> sent = Messages();
  ASSERT_EQ(sent.size(), 4u);
  for (const auto& [node, mail] : sent) {
    const std::string archive = Native(Subject(mail));
    EXPECT_EQ(UnzipFile(archive, "ZEP_BJ_M.2"), "mail") << node;
    EXPECT_NE(archive.find("BJ0" + std::to_string(node)), std::string::npos) << archive;
  }
}

TEST_F(OutboundTest, ArchiverFailureSendsNothingAndKeepsThePackets) {
  JoinAs(1, true);
  WriteFile("OUTBOUND/TEMPFILE.ZIP", "this is no archive");
  WriteFile("OUT/ZEP_BJ_M.2", "mail");
  EXPECT_EQ(PackAndSend(1, ""), -1);
  EXPECT_NE(doorkit::TakeOutput().find("ERROR: PKZIP ended with error level 3.\n\r"), std::string::npos);
  EXPECT_NE(Log().find("ERROR: PKZIP ended with error level 3."), std::string::npos);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(ReadFile("OUT/ZEP_BJ_M.2"), "mail");
}

TEST_F(OutboundTest, PkzipThatCannotRunEndsTheDoorWithMinusOne) {
  JoinAs(1, true);
  WriteFile("OUT/ZEP_BJ_M.2", "mail");
  EXPECT_EXIT(
      {
        od_spawn_map_program("PKZIP.EXE", "/nonexistent/pkzip");
        PackAndSend(1, "");
      },
      testing::ExitedWithCode(255), "");
}

// ---- Copy ----

TEST_F(OutboundTest, CopyPacketFileSmallLargeAndMissing) {
  const std::string small(4999, 's');
  const std::string large(12000, 'L');
  WriteFile("SMALL", small);
  WriteFile("LARGE", large);
  WriteFile("BIGDEST", large);
  EXPECT_EQ(CopyPacketFile("SMALL", "COPY1"), 0);
  EXPECT_EQ(ReadFile("COPY1"), small);
  EXPECT_EQ(CopyPacketFile("LARGE", "COPY2"), 0);  // by the copy command
  EXPECT_EQ(ReadFile("COPY2"), large);
  EXPECT_EQ(CopyPacketFile("SMALL", "BIGDEST"), 0);  // a larger destination is replaced whole
  EXPECT_EQ(ReadFile("BIGDEST"), small);
  doorkit::TakeOutput();

  EXPECT_EQ(CopyPacketFile("MISSING", "COPY3"), -1);
  EXPECT_EQ(doorkit::TakeOutput(), "ERROR: Opening file: MISSING.\n\r");
  EXPECT_NE(Log().find("ERROR: Opening from file for copying"), std::string::npos);
  EXPECT_EQ(CopyPacketFile("SMALL", "NOFOLDER/COPY4"), -1);
  EXPECT_EQ(doorkit::TakeOutput(), "ERROR: Opening file: NOFOLDER/COPY4.\n\r");
  EXPECT_NE(Log().find("ERROR: Opening to file for copying"), std::string::npos);
}

}  // namespace
