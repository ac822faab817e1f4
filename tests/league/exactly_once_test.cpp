// Exactly once, in one process: the digest that tells archives apart, a
// second copy of an archive, and the states a killed run leaves (in the
// journal, the mailboxes, OUTBOUND\) from which the next run goes on
// without doing anything twice. The same with real processes killed at
// random moments: tests/e2e/exactly_once_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "game/game_files.h"
#include "game/settings.h"
#include "league/archive_journal.h"
#include "league/digest.h"
#include "league/inbound.h"
#include "league/netmail.h"
#include "league/outbound.h"
#include "league_fixture.h"
#include "mail/message_record.h"
#include "shell/daily_run.h"

namespace {

namespace fs = std::filesystem;

TEST(Digest, KnownValues) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the last block.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

class ExactlyOnceTest : public LeagueFolderTest {
 protected:
  void SetUp() override {
    LeagueFolderTest::SetUp();
    for (const char* folder : {"OUTBOUND", "NETMAIL", "INBOUND", "STAGE"}) platform::MakeFolder(folder);
    game_settings.league_id = "001";
    game_settings.netmail_dir = "NETMAIL\\";
    game_settings.inbound_dir = "INBOUND\\";
    game_settings.this_bbs_address = "1:1/1";
    game_settings.tournament_length = 0;
    league_config.address = "1:1/1";
    league_config.league_name = "ZEP_BJ League 001";
    league_config.netmail_folder = "NETMAIL\\";
    // The hub of a wagon wheel of four: a spoke's archive goes to the two
    // other spokes.
    league_config.links.push_back({"1:1/4", 4, "Fourth Board", 1});
    binkley_mode = 0;
    archive::MapArchivers();
    WritePlayers({Player("Ann", 100, 1)});
  }

  // A message for Ann from Zed of BBS 2, as a packet holds it.
  static std::string ForAnn(const std::string& text) {
    MessageRecord message;
    SetFieldText(&message.handle, "Zed");
    SetFieldText(&message.real_name, "Zed Far");
    message.home_bbs = 2;
    message.text = text;
    return EncodeLeagueMessageHead("Ann", "Ann Real") + EncodeMessageRecord(message);
  }
  // The same message as Ann's mailbox holds it.
  static std::string InMailbox(const std::string& text) { return ForAnn(text).substr(kLeagueMessageHeadSize); }

  // A zip archive holding the files given (name, bytes).
  static void Zip(const std::string& path, const std::map<std::string, std::string>& files) {
    std::vector<std::string> argv = {"zip", "-q", "-j", path};
    for (const auto& [file, bytes] : files) {
      WriteFile("STAGE/" + file, bytes);
      argv.push_back("STAGE/" + file);
    }
    ASSERT_EQ(platform::RunProgram(argv, true), 0);
    for (const auto& [file, bytes] : files) platform::RemoveFile("STAGE/" + file);
  }

  // BBS 2's archive with three messages for Ann.
  void SpokeArchiveArrives(const std::string& name) {
    Zip("INBOUND/" + name,
        {{"FROMBBS.DAT", "1:1/2\n"}, {"ZEP_BJ_M.1", ForAnn("one") + ForAnn("two") + ForAnn("three")}});
  }

  static std::string Digest(const std::string& path) {
    std::string digest;
    EXPECT_TRUE(FileDigest(path, &digest)) << path;
    return digest;
  }

  // The netmail of the folder: for each member, the archives its file
  // attaches name (as native paths).
  static std::map<int, std::vector<std::string>> Attached() {
    std::map<int, std::vector<std::string>> attached;
    for (const std::string& name : platform::FindFiles("NETMAIL", "*.msg")) {
      const std::string bytes = ReadFile("NETMAIL/" + name);
      StoredMessageHeader header;
      DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &header);
      attached[header.dest_node].push_back(platform::NativePath(FieldText(header.subject)));
    }
    return attached;
  }

  static std::set<std::string> Outbound() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("OUTBOUND")) names.insert(entry.path().filename().string());
    return names;
  }
};

// binkd keeps a second copy of an archive as BJ010203.001.1, and a member
// may send one again days later: each message reaches Ann once, and the
// archive goes on to each other spoke once.
TEST_F(ExactlyOnceTest, ASecondCopyUnderAnotherNameIsRemovedUnread) {
  SpokeArchiveArrives("BJ010203.001");
  const std::string bytes = ReadFile("INBOUND/BJ010203.001");
  WriteFile("INBOUND/BJ010203.001.1", bytes);
  ProcessInbound();
  WriteFile("INBOUND/BJ019999.001", bytes);  // the same archive, days later
  ProcessInbound();

  EXPECT_EQ(ReadFile("0.MSG"), InMailbox("one") + InMailbox("two") + InMailbox("three"));
  const auto attached = Attached();
  ASSERT_EQ(attached.size(), 2u);
  EXPECT_EQ(attached.at(3).size(), 1u);
  EXPECT_EQ(attached.at(4).size(), 1u);
  EXPECT_TRUE(fs::is_empty("INBOUND"));
  EXPECT_NE(Log().find("Inbound archive BJ010203.001.1 was received before (as BJ010203.001)"), std::string::npos)
      << Log();
}

// Killed while delivering the second of three messages, at each moment
// that matters: the next run delivers what is missing and nothing twice,
// also when a local message came into the mailbox in between, and when the
// kill cut a write short (the system stops a write at a page's end for a
// kill): a piece of the message in the mailbox, or of the journal's line.
TEST_F(ExactlyOnceTest, AMergeKilledAtAnAppendIsFinishedNotRedone) {
  const int64_t first = static_cast<int64_t>(ForAnn("one").size());
  const int64_t second = first + static_cast<int64_t>(ForAnn("two").size());
  const std::string local = InMailbox("a local one");
  struct Case {
    const char* what;
    std::string mailbox;  // as the killed run left it
    bool second_begun;    // its line before the append is there
    bool second_done;     // and its line after
    std::string afterwards;
    bool torn_line = false;  // a piece of its line after is there
  };
  const std::string one = InMailbox("one"), two = InMailbox("two"), three = InMailbox("three");
  const Case cases[] = {
      {"before the second's line", one, false, false, one + two + three},
      {"before the second's append", one, true, false, one + two + three},
      {"after the second's append", one + two, true, false, one + two + three},
      {"after the second's line", one + two, true, true, one + two + three},
      {"after the append, a local message since", one + two + local, true, false, one + two + local + three},
      {"before the append, a local message since", one + local, true, false, one + local + two + three},
      {"a piece of the second appended", one + two.substr(0, 30), true, false, one + two + three},
      {"a piece of the line after the append", one + two, true, false, one + two + three, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& file : platform::FindFiles(".", "ZEP_BJ.*")) platform::RemoveFile(file);
    SpokeArchiveArrives("BJ010203.001");
    ArchiveJournal journal;
    OpenJournal(ArchiveJournalFileName(), Digest("INBOUND/BJ010203.001"), &journal);
    ASSERT_TRUE(JournalMessagePending(&journal, 0, 0, 0));
    ASSERT_TRUE(JournalMessageDone(&journal, first));
    if (c.second_begun) {
      ASSERT_TRUE(JournalMessagePending(&journal, first, 0, static_cast<int64_t>(one.size())));
    }
    if (c.second_done) {
      ASSERT_TRUE(JournalMessageDone(&journal, second));
    }
    if (c.torn_line) {
      // "M <second>" cut within its number: read, it would say less was done.
      const std::string line = journal.key + " M " + std::to_string(second);
      ASSERT_TRUE(platform::AppendToFile("ZEP_BJ.JNL", "\n" + line.substr(0, line.size() - 1)));
    }
    WriteFile("0.MSG", c.mailbox);

    ProcessInbound();

    EXPECT_EQ(ReadFile("0.MSG"), c.afterwards);
    EXPECT_FALSE(fs::exists("ZEP_BJ.JNL")) << "the archive's lines leave the journal with it";
    platform::RemoveFile("0.MSG");
    for (const std::string& name : platform::FindFiles("NETMAIL", "*.msg")) platform::RemoveFile("NETMAIL/" + name);
  }
}

// Killed while passing the archive on, with BBS 3 done and BBS 4 at each
// step of its copy: the next run sends BBS 4 its copy once, BBS 3 nothing,
// and removes a copy nobody will ever attach.
TEST_F(ExactlyOnceTest, RoutingKilledHalfWayGoesOnWithTheMembersNotReached) {
  const std::string copy = ".\\OUTBOUND\\BJ041234.001";
  enum class Copy { kNone, kBegun, kWhole, kWholeAndNetmail, kWholeAndGone };
  struct Case {
    const char* what;
    Copy state;
    size_t netmail_to_four;  // after the next run, of all runs
    bool the_same_copy;      // the netmail attaches the copy the killed run made
  };
  const Case cases[] = {
      {"nothing of it done", Copy::kNone, 1, false},
      {"copy begun, not whole", Copy::kBegun, 1, false},
      {"copy whole, no netmail", Copy::kWhole, 1, true},
      {"copy whole, netmail written", Copy::kWholeAndNetmail, 1, true},
      {"copy whole, sent by the mailer", Copy::kWholeAndGone, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& file : platform::FindFiles(".", "ZEP_BJ.*")) platform::RemoveFile(file);
    fs::remove_all("OUTBOUND");
    fs::remove_all("NETMAIL");
    platform::MakeFolder("OUTBOUND");
    platform::MakeFolder("NETMAIL");
    WriteFile("0.MSG", InMailbox("one") + InMailbox("two") + InMailbox("three"));
    SpokeArchiveArrives("BJ010203.001");
    ArchiveJournal journal;
    OpenJournal(ArchiveJournalFileName(), Digest("INBOUND/BJ010203.001"), &journal);
    ASSERT_TRUE(JournalMessageDone(&journal, static_cast<int64_t>(3 * ForAnn("one").size() + 2)));
    ASSERT_TRUE(JournalSent(&journal, 3));
    if (c.state != Copy::kNone) {
      ASSERT_TRUE(JournalCopying(&journal, 4, copy));
    }
    if (c.state != Copy::kNone && c.state != Copy::kWholeAndGone) WriteFile("OUTBOUND/BJ041234.001", "the copy");
    if (c.state == Copy::kWhole || c.state == Copy::kWholeAndNetmail || c.state == Copy::kWholeAndGone) {
      ASSERT_TRUE(JournalCopied(&journal, 4, copy));
    }
    if (c.state == Copy::kWholeAndNetmail) {
      ASSERT_EQ(AttachArchive(league_config.links[3], copy), kNetmailDone);
    }

    ProcessInbound();

    const auto attached = Attached();
    EXPECT_EQ(attached.count(3), 0u) << "BBS 3 had it";
    const std::vector<std::string> four = attached.count(4) ? attached.at(4) : std::vector<std::string>{};
    ASSERT_EQ(four.size(), c.netmail_to_four);
    if (!four.empty()) {
      // The netmail names its archive by its absolute path.
      const fs::path killed_runs = fs::absolute(platform::NativePath(copy)).lexically_normal();
      EXPECT_EQ(fs::path(four[0]).lexically_normal() == killed_runs, c.the_same_copy) << four[0];
      EXPECT_TRUE(fs::exists(four[0]));
    }
    // Every archive left in OUTBOUND\ is one a netmail sends.
    std::set<std::string> sent;
    for (const std::string& path : four) sent.insert(fs::path(path).filename().string());
    EXPECT_EQ(Outbound(), sent);
    EXPECT_EQ(ReadFile("0.MSG"), InMailbox("one") + InMailbox("two") + InMailbox("three"));
    EXPECT_TRUE(fs::is_empty("INBOUND"));
  }
}

// What a killed run left half made is removed before the next exchange run
// and never sent: the received archive being passed on (whose inbound
// archive is still there), copies and archives not yet whole.
TEST_F(ExactlyOnceTest, LeftoversOfAKilledRunAreRemovedAndNeverSent) {
  Zip("OUTBOUND/ROUTING.ZIP", {{"FROMBBS.DAT", "1:1/1\n"}, {"ZEP_BJ_M.1", ForAnn("routed")}});
  WriteFile("OUTBOUND/BJ031234.001.COPY.TMP", "half a copy");
  WriteFile("OUTBOUND/TEMPFILE.ZIP.Ab12Cd", "half an archive");
  WriteFile("OUT/INTERBBS.CFG.COPY.TMP", "half a league file");
  WriteFile("IN/.PKUNZIP.0.TMP", "half a packet");

  EXPECT_EQ(MakeOutboundPackets(PacketSet::kWaitingOnly), 0);

  EXPECT_TRUE(Outbound().empty()) << testing::PrintToString(Outbound());
  EXPECT_TRUE(fs::is_empty("OUT"));
  EXPECT_TRUE(fs::is_empty("IN"));
  EXPECT_TRUE(Attached().empty());
}

// Our own TEMPFILE.ZIP, which a killed run had sent to BBS 2 only, goes to
// BBSs 3 and 4 alone; what waits in OUT\ since goes to all three in an
// archive of its own. Nobody gets a message twice.
TEST_F(ExactlyOnceTest, OurOwnArchiveBegunGoesToTheRestAlone) {
  Zip("OUTBOUND/TEMPFILE.ZIP", {{"FROMBBS.DAT", "1:1/1\n"}, {"ZEP_BJ_M.3", "old mail for three"}});
  ArchiveJournal journal;
  OpenJournal(SendJournalFileName(), Digest("OUTBOUND/TEMPFILE.ZIP"), &journal);
  ASSERT_TRUE(JournalSent(&journal, 2));
  WriteFile("OUT/ZEP_BJ_M.2", "new mail for two");

  EXPECT_EQ(MakeOutboundPackets(PacketSet::kWaitingOnly), 0);

  std::map<int, std::multiset<std::string>> got;
  for (const auto& [bbs, archives] : Attached())
    for (const std::string& archive : archives)
      got[bbs].insert(UnzipFile(archive, "ZEP_BJ_M.2") + "|" + UnzipFile(archive, "ZEP_BJ_M.3"));
  EXPECT_EQ(got, (std::map<int, std::multiset<std::string>>{{2, {"new mail for two|"}},
                                                            {3, {"|old mail for three", "new mail for two|"}},
                                                            {4, {"|old mail for three", "new mail for two|"}}}));
  EXPECT_FALSE(fs::exists("OUTBOUND/TEMPFILE.ZIP"));
  EXPECT_FALSE(fs::exists("ZEP_BJ.SND"));
}

// The coordinator's reset, received by a run killed before it reset the
// game (its archive already recorded and removed), is done by the next
// inbound run, and once.
TEST_F(ExactlyOnceTest, AResetReceivedByAKilledRunIsDoneByTheNext) {
  this_bbs_number = 2;  // a spoke of hub 1
  game_settings.this_bbs_address = "1:1/2";
  game_settings.tournament_length = 30;
  WriteFile("CURRENT.DAY", std::string("\x07\0", 2));
  Zip("INBOUND/BJ020001.001", {{"FROMBBS.DAT", "1:1/1\n"}, {"ZEP_BJ_N.DAT", EncodeResetNotice()}});

  EXPECT_TRUE(ProcessInbound().reset_asked);  // and killed before it reset the game
  ASSERT_TRUE(fs::exists("PLAYER.DAT"));
  EXPECT_TRUE(fs::is_empty("INBOUND"));

  ReceiveInbound();
  EXPECT_FALSE(fs::exists("PLAYER.DAT")) << "reset";
  EXPECT_EQ(ReadFile("CURRENT.DAY"), std::string("\0\0", 2));

  WritePlayers({Player("Newcomer", 100, 2)});
  ReceiveInbound();
  EXPECT_TRUE(fs::exists("PLAYER.DAT")) << "reset once only";
}

// A netmail writer killed at any moment (a message of 8 MB takes a few
// milliseconds to write) leaves no message file cut short for the mailer:
// each one there is whole.
TEST_F(ExactlyOnceTest, ANetmailWriterKilledLeavesNoMessageCutShort) {
  StoredMessageHeader header;
  SetFieldText(&header.subject, ".\\OUTBOUND\\BJ031234.001");
  const std::string text(8 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteStoredMessage("NETMAIL\\", header, text));
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = fork();
    if (pid == 0) _exit(WriteStoredMessage("NETMAIL\\", header, text) ? 0 : 1);
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int64_t>(0, 2 * length.count())(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  const std::vector<std::string> messages = platform::FindFiles("NETMAIL", "*.msg");
  EXPECT_GE(messages.size(), 1u);
  for (const std::string& name : messages)
    EXPECT_EQ(fs::file_size("NETMAIL/" + name), kStoredMessageHeaderSize + text.size() + 1) << name;
}

// ZEP_BJ.RCV keeps the newest archives: at twice the number it remembers,
// it is cut back to that many.
TEST_F(ExactlyOnceTest, TheReceivedArchivesAreRememberedUpToALimit) {
  std::string lines;
  for (size_t n = 0; n < 2 * kRememberedArchives; ++n)
    lines += Sha256Hex(std::to_string(n)) + " BJ" + std::to_string(n) + "\n";
  WriteFile("ZEP_BJ.RCV", lines);
  EXPECT_TRUE(WasReceived(Sha256Hex("0")));

  ASSERT_TRUE(RecordReceived(Sha256Hex("newest"), "BJNEW"));

  std::string first;
  EXPECT_FALSE(WasReceived(Sha256Hex(std::to_string(kRememberedArchives))));
  EXPECT_TRUE(WasReceived(Sha256Hex(std::to_string(kRememberedArchives + 1)), &first));
  EXPECT_EQ(first, "BJ" + std::to_string(kRememberedArchives + 1));
  EXPECT_TRUE(WasReceived(Sha256Hex("newest"), &first));
  EXPECT_EQ(first, "BJNEW");
  EXPECT_FALSE(WasReceived(Sha256Hex("0")));
}

}  // namespace
