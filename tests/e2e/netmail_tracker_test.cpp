// The league tests' mailer stand-in reads stored messages made here byte by
// byte, as the FidoNet format has them, so that it is known to read any
// writer's messages and not just agree with the program's own: control
// lines, points, the attribute bits, the letter case of the file names, and
// what becomes of a message once handled. The shipped netmail tracker,
// nettrack, is run as a program on such messages: its flow lines, the
// .bsy flag, what it leaves alone, its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/netmail_tracker.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
using namespace netmail_tracker;

void PutWord(std::string* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<char>(value & 0xff);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

// A stored message: header fields at their offsets, then the text and NUL.
std::string Message(const std::string& subject, const Address& to, const Address& from, uint16_t attribute,
                    const std::string& text) {
  std::string bytes(kHeaderSize, '\0');
  bytes.replace(0, 6, "League");
  bytes.replace(36, 6, "League");
  bytes.replace(72, subject.size(), subject);
  bytes.replace(144, 19, "15 Dec 26  16:00:00");
  PutWord(&bytes, 166, static_cast<uint16_t>(to.node));
  PutWord(&bytes, 168, static_cast<uint16_t>(from.node));
  PutWord(&bytes, 172, static_cast<uint16_t>(from.net));
  PutWord(&bytes, 174, static_cast<uint16_t>(to.net));
  PutWord(&bytes, 176, static_cast<uint16_t>(to.zone));
  PutWord(&bytes, 178, static_cast<uint16_t>(from.zone));
  PutWord(&bytes, 180, static_cast<uint16_t>(to.point));
  PutWord(&bytes, 182, static_cast<uint16_t>(from.point));
  PutWord(&bytes, 186, attribute);
  return bytes + text + '\0';
}

TEST(NetmailTracker, ReadsTheHeaderAndTheControlLines) {
  const std::string text = "\001TOPT 7\r\001FMPT 2\r\001INTL 2:200/3 1:100/1\r\001FLAGS KFS";
  const std::string bytes = Message("^.\\OUTBOUND\\BJ021257.001", {2, 200, 3, 7}, {1, 100, 1, 2},
                                    kPrivate | kLocal | kFileAttached | kHold, text);
  StoredNetmail mail;
  std::string why;
  ASSERT_TRUE(ParseStoredNetmail(bytes, &mail, &why)) << why;
  EXPECT_EQ(mail.subject, "^.\\OUTBOUND\\BJ021257.001");
  EXPECT_EQ(mail.date, "15 Dec 26  16:00:00");
  EXPECT_TRUE(mail.has_intl);
  EXPECT_EQ(mail.dest.Text(), "2:200/3.7");
  EXPECT_EQ(mail.orig.Text(), "1:100/1.2");
  EXPECT_TRUE(mail.dest == mail.header_dest);
  EXPECT_TRUE(mail.kill_file_sent);
  EXPECT_TRUE(mail.Attaches());
  EXPECT_EQ(mail.Flavour(), 'h');
  EXPECT_EQ(AttachedFile(mail, "/srv/bbs"), "/srv/bbs/OUTBOUND/BJ021257.001");

  // Without FLAGS, a plain subject and crash: no deletion, crash flavour.
  ASSERT_TRUE(ParseStoredNetmail(
      Message("/abs/BJ.001", {1, 100, 2, 0}, {1, 100, 1, 0}, kCrash | kFileAttached, "\001INTL 1:100/2 1:100/1\r"),
      &mail, &why));
  EXPECT_FALSE(DeleteAfterSending(mail));
  EXPECT_EQ(mail.Flavour(), 'c');
  EXPECT_EQ(AttachedFile(mail, "/srv/bbs"), "/abs/BJ.001");

  // Broken messages are refused, not guessed at.
  EXPECT_FALSE(ParseStoredNetmail(bytes.substr(0, 100), &mail, &why));
  std::string no_nul = bytes;
  no_nul.pop_back();
  EXPECT_FALSE(ParseStoredNetmail(no_nul, &mail, &why));
  std::string long_subject = bytes;
  long_subject.replace(72, 72, std::string(72, 'A'));
  EXPECT_FALSE(ParseStoredNetmail(long_subject, &mail, &why));
}

// The stand-in carries attaches of *.msg and *.MSG alike into the inbound
// of the addressee; kill/sent messages go, the others are marked sent and
// left; an attach whose file is missing is an error and stays waiting.
TEST(NetmailTracker, TheStandInCarriesFileAttachesToTheAddressee) {
  e2e::TempFolder folder;
  for (const char* sub : {"a/NETMAIL", "a/IN", "a/OUTBOUND", "b/NETMAIL", "b/IN"})
    fs::create_directories(folder.Path(sub));
  const Address a{1, 100, 1, 0}, b{1, 100, 2, 0};
  const std::string intl = "\001INTL 1:100/2 1:100/1\r";
  ASSERT_TRUE(folder.Write("a/OUTBOUND/BJ020001.001", "first"));
  ASSERT_TRUE(folder.Write("a/OUTBOUND/BJ020002.001", "second"));
  ASSERT_TRUE(folder.Write("a/NETMAIL/1.msg", Message(".\\OUTBOUND\\BJ020001.001", b, a, kFileAttached | kKillSent,
                                                      intl + "\001FLAGS KFS")));
  ASSERT_TRUE(folder.Write("a/NETMAIL/2.MSG", Message("OUTBOUND\\BJ020002.001", b, a, kFileAttached, intl)));
  ASSERT_TRUE(folder.Write("a/NETMAIL/3.msg", Message(".\\OUTBOUND\\GONE.001", b, a, kFileAttached, intl)));
  ASSERT_TRUE(folder.Write("a/NETMAIL/4.msg", Message("Hello sysop", b, a, kKillSent, intl + "Hi")));

  StandInMailer mailer;
  mailer.Add({"1:100/1", folder.Path("a"), folder.Path("a/NETMAIL"), folder.Path("a/IN")});
  mailer.Add({"1:100/2", folder.Path("b"), folder.Path("b/NETMAIL"), folder.Path("b/IN")});
  const std::vector<Delivery> carried = mailer.Run();
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_EQ(folder.Read("b/IN/BJ020001.001"), "first");
  EXPECT_EQ(folder.Read("b/IN/BJ020002.001"), "second");
  EXPECT_FALSE(folder.Exists("a/OUTBOUND/BJ020001.001")) << "FLAGS KFS: the file goes once sent";
  EXPECT_TRUE(folder.Exists("a/OUTBOUND/BJ020002.001")) << "no KFS: the file stays";
  EXPECT_FALSE(folder.Exists("a/NETMAIL/1.msg")) << "kill/sent";
  ASSERT_TRUE(folder.Exists("a/NETMAIL/2.MSG"));
  EXPECT_EQ(static_cast<uint8_t>(folder.Read("a/NETMAIL/2.MSG")[186]) & kSent, kSent);
  EXPECT_TRUE(folder.Exists("a/NETMAIL/4.msg")) << "plain netmail is not the game's";
  ASSERT_EQ(mailer.errors().size(), 1u);
  EXPECT_NE(mailer.errors()[0].find("GONE.001"), std::string::npos) << mailer.errors()[0];

  // A second run carries nothing again and still names the missing file.
  EXPECT_TRUE(mailer.Run().empty());
  EXPECT_EQ(mailer.errors().size(), 2u);
}

// The shipped tracker, nettrack, run on a netmail folder.
struct Tracked {
  int exit_code;
  std::string output;
};
Tracked Nettrack(const e2e::TempFolder& folder, const std::vector<std::string>& words) {
  std::vector<std::string> argv = {NETTRACK_PROGRAM};
  argv.insert(argv.end(), words.begin(), words.end());
  Tracked run;
  run.exit_code = RunToEnd(argv, folder.Path("nettrack.out"), &run.output);
  return run;
}

// The tracker writes binkd's flow lines: the destination's flow file by
// flavour (hold, crash, FLAGS IMM and DIR, else normal), the file's absolute
// path, ^ for a file to delete once sent (a ^ subject or FLAGS KFS), # for
// one to truncate (FLAGS TFS); relative paths from --base. Then the
// kill/sent message is gone and the others are marked sent, so a second
// run queues nothing.
TEST(Nettrack, WritesFlowFileLinesAndMarksTheMessagesSent) {
  e2e::TempFolder folder;
  fs::create_directories(folder.Path("bbs/NETMAIL"));
  BinkdNode node(folder.Path("binkd"), "1:100/1");
  const Address from{1, 100, 1, 0};
  const uint16_t local = kLocal | kFileAttached;
  struct Case {
    const char* message;
    const char* subject;
    Address to;
    uint16_t attribute;
    std::string text;
    const char* flow_file;
    std::string line;  // the attached file's path below bbs/, with its prefix
  };
  const Case cases[] = {
      {"2.msg",
       "^.\\OUTBOUND\\BJ020001.001",
       {1, 100, 2, 0},
       local | kKillSent,
       "\001INTL 1:100/2 1:100/1\r",
       "outbound/00640002.flo",
       "^OUTBOUND/BJ020001.001"},
      {"3.MSG",
       ".\\OUTBOUND\\BJ030001.001",
       {1, 100, 3, 4},
       local | kCrash,
       "\001TOPT 4\r\001INTL 1:100/3 1:100/1\r\001FLAGS KFS",
       "outbound/00640003.pnt/00000004.clo",
       "^OUTBOUND/BJ030001.001"},
      {"4.msg",
       "OUTBOUND\\BJ040001.001",
       {1, 100, 4, 0},
       local | kHold | kCrash,
       "\001INTL 1:100/4 1:100/1\r",
       "outbound/00640004.hlo",
       "OUTBOUND/BJ040001.001"},
      {"5.msg",
       "OUTBOUND/BJ050001.001",
       {2, 200, 5, 0},
       local,
       "\001INTL 2:200/5 1:100/1\r\001FLAGS IMM TFS",
       "outbound.002/00c80005.ilo",
       "#OUTBOUND/BJ050001.001"},
      {"6.msg",
       "OUTBOUND/BJ060001.001 OUTBOUND/BJ060002.001",
       {1, 100, 6, 0},
       local,
       "\001INTL 1:100/6 1:100/1\r\001FLAGS DIR",
       "outbound/00640006.dlo",
       "OUTBOUND/BJ060001.001\n" + folder.Path("bbs/OUTBOUND/BJ060002.001")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(
        folder.Write(std::string("bbs/NETMAIL/") + c.message, Message(c.subject, c.to, from, c.attribute, c.text)));
    // The files the subject names, relative to bbs/.
    std::istringstream names(c.subject);
    for (std::string name; names >> name;) {
      if (name[0] == '^') name.erase(0, 1);
      std::replace(name.begin(), name.end(), '\\', '/');
      ASSERT_TRUE(folder.Write("bbs/" + name, "PK"));
    }
  }
  const Tracked run = Nettrack(folder, {"--base", folder.Path("bbs"), folder.Path("bbs/NETMAIL"), node.outbound()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string line = c.line.substr(0, c.line[0] == '^' || c.line[0] == '#' ? 1 : 0) +
                             folder.Path("bbs/" + c.line.substr(c.line[0] == '^' || c.line[0] == '#' ? 1 : 0));
    EXPECT_EQ(folder.Read(std::string("binkd/") + c.flow_file), line + "\n");
    const std::string base = std::string(c.flow_file).substr(0, std::string(c.flow_file).size() - 4);
    EXPECT_FALSE(folder.Exists("binkd/" + base + ".bsy"));
    const std::string path = std::string("bbs/NETMAIL/") + c.message;
    if (c.attribute & kKillSent) {
      EXPECT_FALSE(folder.Exists(path));
    } else {
      const std::string bytes = folder.Read(path);
      ASSERT_EQ(bytes.size(), Message(c.subject, c.to, from, c.attribute, c.text).size());
      EXPECT_EQ(bytes, Message(c.subject, c.to, from, c.attribute | kSent, c.text)) << "only the sent bit changes";
    }
  }
  // Once marked sent, a message is not queued twice.
  const std::string flow = folder.Read("binkd/outbound/00640004.hlo");
  EXPECT_EQ(Nettrack(folder, {"-b", folder.Path("bbs"), folder.Path("bbs/NETMAIL"), node.outbound()}).exit_code, 0);
  EXPECT_EQ(folder.Read("binkd/outbound/00640004.hlo"), flow);

  // --zone names binkd's own zone, whose outbound is the folder itself.
  ASSERT_TRUE(folder.Write("bbs/NETMAIL/7.msg", Message(folder.Path("bbs/OUTBOUND/BJ050001.001"), {2, 200, 5, 0}, from,
                                                        local, "\001INTL 2:200/5 1:100/1\r")));
  EXPECT_EQ(Nettrack(folder, {"--zone", "2", folder.Path("bbs/NETMAIL"), node.outbound()}).exit_code, 0);
  EXPECT_EQ(folder.Read("binkd/outbound/00c80005.flo"), folder.Path("bbs/OUTBOUND/BJ050001.001") + "\n");
}

// What is not the tracker's to send stays as it is: plain netmail, mail
// that came in (received, or not local), mail already sent. What it cannot
// send is left waiting and named, and the run exits 1: a relative path
// without --base, a missing file, a damaged message.
TEST(Nettrack, LeavesAloneWhatIsNotItsAndNamesWhatItCannotSend) {
  e2e::TempFolder folder;
  fs::create_directories(folder.Path("bbs/NETMAIL"));
  BinkdNode node(folder.Path("binkd"), "1:100/1");
  ASSERT_TRUE(folder.Write("bbs/OUTBOUND/BJ020001.001", "PK"));
  const std::string file = folder.Path("bbs/OUTBOUND/BJ020001.001");
  const Address to{1, 100, 2, 0}, from{1, 100, 1, 0};
  const std::string intl = "\001INTL 1:100/2 1:100/1\r";
  const std::map<std::string, std::string> left = {
      {"2.msg", Message(file, to, from, kLocal, intl + "Hello sysop")},
      {"3.msg", Message(file, to, from, kLocal | kFileAttached | kReceived, intl)},
      {"4.msg", Message(file, to, from, kFileAttached, intl)},
      {"5.msg", Message(file, to, from, kLocal | kFileAttached | kSent, intl)},
  };
  const std::map<std::string, std::string> waiting = {
      {"6.msg", Message(".\\OUTBOUND\\BJ020001.001", to, from, kLocal | kFileAttached, intl)},
      {"7.msg", Message(folder.Path("bbs/OUTBOUND/GONE.001"), to, from, kLocal | kFileAttached, intl)},
      {"8.msg", Message(file, to, from, kLocal | kFileAttached, intl).substr(0, 150)},
  };
  for (const auto& [name, bytes] : left) ASSERT_TRUE(folder.Write("bbs/NETMAIL/" + name, bytes));
  for (const auto& [name, bytes] : waiting) ASSERT_TRUE(folder.Write("bbs/NETMAIL/" + name, bytes));

  const Tracked run = Nettrack(folder, {folder.Path("bbs/NETMAIL"), node.outbound()});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(fs::is_empty(node.outbound())) << run.output;
  for (const auto& [name, bytes] : left) EXPECT_EQ(folder.Read("bbs/NETMAIL/" + name), bytes) << name;
  for (const auto& [name, bytes] : waiting) {
    EXPECT_EQ(folder.Read("bbs/NETMAIL/" + name), bytes) << name;
    EXPECT_NE(run.output.find(folder.Path("bbs/NETMAIL/" + name)), std::string::npos) << name << "\n" << run.output;
  }
  EXPECT_NE(run.output.find("--base"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("GONE.001 is not there"), std::string::npos) << run.output;
}

// binkd holds a node's .bsy flag during a session: the tracker waits for
// it, and leaves the message waiting when it is not let go in time. A run
// killed after its flow line was written, before the message was marked,
// adds no second line when run again.
TEST(Nettrack, WaitsForTheBusyFlagAndNeverQueuesALineTwice) {
  e2e::TempFolder folder;
  fs::create_directories(folder.Path("bbs/NETMAIL"));
  BinkdNode node(folder.Path("binkd"), "1:100/1");
  ASSERT_TRUE(folder.Write("bbs/OUTBOUND/BJ020001.001", "PK"));
  const std::string file = folder.Path("bbs/OUTBOUND/BJ020001.001");
  const std::string message = Message("^" + file, {1, 100, 2, 0}, {1, 100, 1, 0}, kLocal | kFileAttached,
                                      "\001INTL 1:100/2 1:100/1\r");
  ASSERT_TRUE(folder.Write("bbs/NETMAIL/2.msg", message));
  ASSERT_TRUE(folder.Write("binkd/outbound/00640002.bsy", "12345\n"));

  Tracked run = Nettrack(folder, {"--wait", "0", folder.Path("bbs/NETMAIL"), node.outbound()});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("00640002.bsy is held"), std::string::npos) << run.output;
  EXPECT_FALSE(folder.Exists("binkd/outbound/00640002.flo"));
  EXPECT_EQ(folder.Read("bbs/NETMAIL/2.msg"), message);
  EXPECT_TRUE(folder.Exists("binkd/outbound/00640002.bsy")) << "another program's flag is not ours to take";

  // Let go after half a second: the tracker, waiting, then writes its line.
  const pid_t pid = binkd_detail::Spawn({NETTRACK_PROGRAM, "--wait", "20", folder.Path("bbs/NETMAIL"), node.outbound()},
                                        folder.Path("nettrack.out"));
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(folder.Exists("binkd/outbound/00640002.flo")) << "written while the flag was held";
  fs::remove(folder.Path("binkd/outbound/00640002.bsy"));
  int status = 0;
  ASSERT_TRUE(binkd_detail::WaitChild(pid, 10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << folder.Read("nettrack.out");
  EXPECT_EQ(folder.Read("binkd/outbound/00640002.flo"), "^" + file + "\n");

  // The message as it was before it was marked: the line is there already.
  ASSERT_TRUE(folder.Write("bbs/NETMAIL/2.msg", message));
  run = Nettrack(folder, {folder.Path("bbs/NETMAIL"), node.outbound()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(folder.Read("binkd/outbound/00640002.flo"), "^" + file + "\n");
  EXPECT_EQ(static_cast<uint8_t>(folder.Read("bbs/NETMAIL/2.msg")[186]) & kSent, kSent);
}

// The command line: --help prints the usage and exits 0; a wrong command
// line prints why and the usage, exits 2 and touches nothing.
TEST(Nettrack, CommandLine) {
  e2e::TempFolder folder;
  const Tracked help = Nettrack(folder, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.output.rfind("Usage: nettrack [options] NETMAIL OUTBOUND\n", 0), 0u) << help.output;
  const std::vector<std::string> wrong[] = {
      {},
      {"only-one"},
      {"a", "b", "c"},
      {"--frobnicate", "a", "b"},
      {"--zone", "x", "a", "b"},
      {"--zone", "0", "a", "b"},
      {"--wait", "-1", "a", "b"},
      {"a", "b", "--base"},
  };
  for (const auto& words : wrong) {
    const Tracked run = Nettrack(folder, words);
    EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(words) << run.output;
    EXPECT_NE(run.output.find("Usage: nettrack"), std::string::npos) << run.output;
  }
  // A netmail folder that is not there is a failure, not "nothing to do".
  EXPECT_EQ(Nettrack(folder, {folder.Path("missing"), folder.Path("outbound")}).exit_code, 1);
}

}  // namespace
