// The league over the FidoNet stack a Linux sysop runs: three BBSs, each
// with its own binkd on a loopback port (the hub BBS 1 linked to the
// spokes 2 and 3 with session passwords), and a netmail packer between the
// door's netmail folder and binkd's outbound: Debian's crashmail (SCAN), or
// the tracker shipped beside the door (nettrack). The door's jobs run with
// BINKLEY. A player who joins is listed on all three BBSs, a message from
// BBS 3 is read on BBS 2, and the coordinator's RESET reaches both spokes.
// Every message the door writes is exported by the packer, the first one
// included, and binkd carries every attached archive and deletes it once
// sent. (A duplicate delivery over the same stack waits, disabled, for
// INBOUND's exactly-once delivery.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../common/binkd.h"
#include "../common/netmail_tracker.h"
#include "../common/records.h"
#include "game/coding.h"
#include "harness.h"
#include "mail/message_record.h"
#include "platform/platform.h"
#include "three_member_league.h"
#include "tournament/players.h"

namespace {

using namespace three_member_league;
namespace fs = std::filesystem;
using e2e::PtyProcess;
using e2e::TempFolder;
using netmail_tracker::Delivery;

constexpr const char* kCrashmail = "/usr/bin/crashmail";

#define SKIP_WITHOUT_CRASHMAIL()                                                                             \
  do {                                                                                                       \
    if (access(kCrashmail, X_OK) != 0) {                                                                     \
      if (getenv("CI") != nullptr) FAIL() << "crashmail is not installed; scripts/install-deps installs it"; \
      GTEST_SKIP() << "crashmail is not installed (scripts/install-deps installs it)";                       \
    }                                                                                                        \
  } while (0)

std::set<std::string> Listed(const std::string& file) {
  std::set<std::string> listed;
  for (const PlayerRecord& p : Players(file))
    if (!p.IsDeleted()) listed.insert(p.Handle() + " of " + std::to_string(p.home_bbs));
  return listed;
}

enum class Packer { kCrashmail, kNettrack };

// One member: its game folder, its netmail folder, its binkd node (whose
// inbound is the BBS's InboundDir) and, for crashmail, its settings.
class Bbs {
 public:
  explicit Bbs(const Member& member) : member_(member), node_(folder_.Path("binkd"), member.address) {}

  void Make() {
    fs::create_directories(netmail());
    ASSERT_TRUE(e2e::WriteGameFolder(folder_, 2, 4, member_.name));
    std::string settings = folder_.Read("ZEP_BJ.CFG");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"League 000\n", "League 001\n"},
             {"ThisBBSAddress 1:1/0\n", std::string("ThisBBSAddress ") + member_.address + "\n"},
             {"NetMailDir C:\\FD\\NETMAIL\\\n", "NetMailDir " + netmail() + "\n"},
             {"InboundDir C:\\FD\\inbound\\\n", "InboundDir " + node_.inbound() + "\n"}}) {
      const size_t at = settings.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      settings.replace(at, from.size(), to);
    }
    ASSERT_TRUE(folder_.Write("ZEP_BJ.CFG", settings));
    ASSERT_TRUE(folder_.Write("INTERBBS.CFG", LeagueFile()));
    ASSERT_TRUE(folder_.Write("ZEP_BJ_D.DAT", Today() + "\n"));
  }

  // crashmail's settings: the door's netmail folder as its *.MSG netmail
  // area, binkd's outbound as its own, a route to each binkd peer.
  void MakeCrashmail(const std::vector<const Bbs*>& peers) {
    const std::string cm = folder_.Path("crashmail");
    for (const char* sub : {"tmp", "packets", "inbound", "bad"}) fs::create_directories(cm + "/" + sub);
    std::string prefs = "SYSOP \"Test\"\nLOGFILE \"" + cm + "/crashmail.log\"\nLOGLEVEL 6\nDUPEFILE \"" + cm +
                        "/dupes\" 200\nDUPEMODE BAD\nINBOUND \"" + cm + "/inbound\"\nOUTBOUND \"" + node_.outbound() +
                        "\"\nTEMPDIR \"" + cm + "/tmp\"\nCREATEPKTDIR \"" + cm + "/tmp\"\nPACKETDIR \"" + cm +
                        "/packets\"\nSTATSFILE \"" + cm + "/stats\"\nDEFAULTZONE 1\nAKA " + member_.address +
                        "\nDOMAIN \"fidonet\"\n";
    for (const Bbs* peer : peers) prefs += std::string("NODE ") + peer->address() + " \"\" \"\" PACKNETMAIL\n";
    for (const Bbs* peer : peers)
      prefs += std::string("ROUTE \"") + peer->address() + "\" \"" + peer->address() + "\" " + member_.address + "\n";
    prefs += std::string("NETMAIL \"NETMAIL\" ") + member_.address + " MSG \"" + folder_.Path("NETMAIL") +
             "\"\nAREA \"BAD\" " + member_.address + " MSG \"" + cm + "/bad\"\n";
    ASSERT_TRUE(folder_.Write("crashmail/crashmail.prefs", prefs));
  }

  int number() const { return member_.number; }
  const char* address() const { return member_.address; }
  const TempFolder& folder() const { return folder_; }
  BinkdNode& node() { return node_; }
  std::string netmail() const { return folder_.Path("NETMAIL") + "/"; }
  std::string CrashmailLog() const { return folder_.Read("crashmail/crashmail.log"); }
  std::set<std::string> ListedPlayers() const { return Listed(folder_.Read("PLAYER.DAT")); }

  // The packer's command line; run in the test's own folder, not the door's.
  std::vector<std::string> PackerCommand(Packer packer) const {
    if (packer == Packer::kCrashmail)
      return {kCrashmail, "SETTINGS", folder_.Path("crashmail/crashmail.prefs"), "SCAN"};
    return {NETTRACK_PROGRAM, netmail(), node_.outbound()};
  }

  // A sysop job with BINKLEY, as cron runs it; it must succeed.
  std::string Job(const std::string& word) const {
    std::vector<std::string> argv = {TABLEWIN_BINARY, word, "BINKLEY"};
    if (word == "MAINTAIN") {
      EXPECT_TRUE(folder_.Write("ZEP_BJ_D.DAT", "01/01/20\n"));
    }
    e2e::RunResult run = e2e::RunWithoutTerminal(argv, folder_.path(), kWaitMs);
    EXPECT_EQ(run.exit_code, 0) << member_.name << " " << word << ":\n" << run.output;
    return run.output;
  }

  // The same job killed once `moment_ms` have passed, when it has not ended
  // by then.
  void Killed(const std::string& word, int moment_ms) const {
    e2e::RunWithoutTerminal({TABLEWIN_BINARY, word, "BINKLEY"}, folder_.path(), moment_ms);
  }

  std::unique_ptr<PtyProcess> Caller(const std::string& real_name) const {
    folder_.Write("door32.sys", std::string("0\r\n0\r\n38400\r\nLoopback BBS 1.0\r\n7\r\n") + real_name +
                                    "\r\n\r\n100\r\n60\r\n0\r\n1\r\n");
    return std::make_unique<PtyProcess>(
        std::vector<std::string>{TABLEWIN_BINARY, "-N", "1", "-D", folder_.Path("door32.sys"), "BINKLEY"},
        folder_.path());
  }

 private:
  Member member_;
  TempFolder folder_;
  BinkdNode node_;
};

void Join(const Bbs& bbs, const std::string& real_name, const std::string& handle) {
  auto door = bbs.Caller(real_name);
  ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs)) << door->Screen();
  door->Type("y");
  ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs)) << door->Screen();
  door->Type(handle + "\r");
  ASSERT_TRUE(door->WaitForText("Would you like to read the instructions", kWaitMs)) << door->Screen();
  door->Type("n");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  Quit(*door);
}

class FidonetStack : public testing::TestWithParam<Packer> {
 protected:
  std::vector<Bbs*> All() { return {&one_, &two_, &three_}; }

  void SetUp() override {
    SKIP_WITHOUT_BINKD();
    if (GetParam() == Packer::kCrashmail) SKIP_WITHOUT_CRASHMAIL();
    for (Bbs* bbs : All()) ASSERT_NO_FATAL_FAILURE(bbs->Make());
    LinkBinkdNodes(one_.node(), two_.node(), "TwoAndHub");
    LinkBinkdNodes(one_.node(), three_.node(), "ThreeAndHub");
    if (GetParam() == Packer::kCrashmail) {
      ASSERT_NO_FATAL_FAILURE(one_.MakeCrashmail({&two_, &three_}));
      ASSERT_NO_FATAL_FAILURE(two_.MakeCrashmail({&one_}));
      ASSERT_NO_FATAL_FAILURE(three_.MakeCrashmail({&one_}));
    }
    for (Bbs* bbs : All()) {
      std::string error;
      ASSERT_TRUE(bbs->node().Start(&error)) << "BBS " << bbs->number() << ": " << error;
    }
  }

  Bbs* ByAddress(const std::string& address) {
    for (Bbs* b : All())
      if (address == b->address()) return b;
    return nullptr;
  }

  // What the door wrote on the BBS goes out: the packer turns every file
  // attach into a flow line, binkd calls the peers with mail waiting, each
  // archive arrives whole in its receiver's inbound and is gone from the
  // sender's OUTBOUND. The routes carried ("3>1").
  // twice: every archive is then delivered a second time, as a mailer that
  // lost the end of a session does (binkd keeps it as <name>.1).
  std::multiset<std::string> Send(Bbs& from, bool twice = false) {
    std::vector<std::string> errors;
    std::vector<std::string> waiting;
    for (const netmail_tracker::StoredNetmail& mail : netmail_tracker::WaitingNetmail(from.netmail(), &errors))
      waiting.push_back(mail.path);
    std::vector<Delivery> queued = netmail_tracker::PackNetmail(from.PackerCommand(GetParam()), from.netmail(),
                                                                from.node(), &errors);
    for (const std::string& error : errors) ADD_FAILURE() << "BBS " << from.number() << ": " << error;
    if (GetParam() == Packer::kCrashmail) {
      // Every message the door wrote was exported, the first one too.
      const std::string log = from.CrashmailLog();
      for (const std::string& path : waiting) {
        const std::string number = fs::path(path).stem().string();
        EXPECT_NE(log.find("Exporting message #" + number + " "), std::string::npos)
            << "crashmail did not export " << path << ":\n"
            << log;
      }
      exported_ += waiting.size();
    }
    std::map<std::string, std::string> copies;
    for (const Delivery& d : queued) copies[d.source] = binkd_detail::ReadWholeFile(d.source);
    EXPECT_TRUE(from.node().SendQueued()) << from.node().Log();
    std::multiset<std::string> routes;
    for (Delivery& d : queued) {
      Bbs* to = ByAddress(d.to);
      if (to == nullptr) {
        ADD_FAILURE() << "queued for a stranger: " << d.to;
        continue;
      }
      const std::string name = fs::path(d.source).filename().string();
      EXPECT_TRUE(to->node().WaitForInbound(name, 10000)) << from.node().Log() << to->node().Log();
      EXPECT_FALSE(fs::exists(d.source)) << "binkd did not send and delete " << d.source << "\n" << from.node().Log();
      EXPECT_EQ(platform::RunProgram({"unzip", "-tq", to->node().inbound() + name}, true), 0) << name;
      routes.insert(std::to_string(from.number()) + ">" + std::to_string(to->number()));
    }
    EXPECT_EQ(from.node().Log().find("removing from spool"), std::string::npos) << from.node().Log();
    if (twice) {
      for (const Delivery& d : queued) {
        EXPECT_TRUE(from.folder().Write(fs::path(d.source).lexically_relative(from.folder().path()).string(),
                                        copies[d.source]));
        // binkd takes a file of the same name, size and time for one it
        // already has; a copy made again differs in its time.
        std::error_code error;
        fs::last_write_time(d.source, fs::last_write_time(d.source, error) - std::chrono::hours(1), error);
        EXPECT_TRUE(from.node().AttachFile(d.to, d.source, 'f', '^'));
      }
      EXPECT_TRUE(from.node().SendQueued()) << from.node().Log();
      for (const Delivery& d : queued) {
        Bbs* to = ByAddress(d.to);
        if (to != nullptr) {
          EXPECT_TRUE(to->node().WaitForInbound(fs::path(d.source).filename().string() + ".1", 10000))
              << to->node().Log();
        }
      }
    }
    return routes;
  }

  Bbs one_{kMembers[0]}, two_{kMembers[1]}, three_{kMembers[2]};
  size_t exported_ = 0;
};

using Routing = std::multiset<std::string>;

TEST_P(FidonetStack, PlayersMailAndTheResetTravelOverBinkd) {
  const std::string jane = "Janie of 2", carl = "Carl of 3";
  ASSERT_NO_FATAL_FAILURE(Join(two_, "Jane Doe", "Janie"));
  ASSERT_NO_FATAL_FAILURE(Join(three_, "Carl Smith", "Carl"));

  // The first message an empty netmail folder gets is 2.msg (1.msg is a
  // *.MSG tosser's high-water mark); its subject is the archive's absolute
  // path after the ^ of BINKLEY.
  two_.Job("MAINTAIN");
  const std::vector<std::string> first = netmail_tracker::NetmailFiles(two_.netmail());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(fs::path(first[0]).filename(), "2.msg");
  const std::string subject = two_.folder().Read("NETMAIL/2.msg").substr(72, 72);
  EXPECT_EQ(subject.substr(0, subject.find('\0')).rfind("^" + two_.folder().Path("OUTBOUND/BJ01"), 0), 0u) << subject;
  EXPECT_EQ(Send(two_), (Routing{"2>1"}));

  one_.Job("MAINTAIN");
  EXPECT_EQ(one_.ListedPlayers(), (std::set<std::string>{jane}));
  EXPECT_EQ(Send(one_), (Routing{"1>2", "1>3", "1>3"}));
  three_.Job("MAINTAIN");
  EXPECT_EQ(Send(three_), (Routing{"3>1"}));
  one_.Job("INBOUND");
  EXPECT_EQ(Send(one_), (Routing{"1>2"}));
  two_.Job("INBOUND");
  for (Bbs* bbs : All()) EXPECT_EQ(bbs->ListedPlayers(), (std::set<std::string>{jane, carl})) << bbs->number();

  // Carl on BBS 3 writes to Jane on BBS 2; it travels 3 > 1 > 2.
  {
    auto door = three_.Caller("Carl Smith");
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    ASSERT_NO_FATAL_FAILURE(WriteMessage(*door, "Janie", "Second Board", "Greetings over binkd"));
    ASSERT_NO_FATAL_FAILURE(Quit(*door));
  }
  three_.Job("OUTBOUND");
  EXPECT_EQ(Send(three_), (Routing{"3>1"}));
  one_.Job("INBOUND");
  EXPECT_EQ(Send(one_), (Routing{"1>2"}));
  const std::string two_inbound = two_.Job("INBOUND");
  EXPECT_NE(two_inbound.find("Message for Janie received."), std::string::npos) << two_inbound;
  {
    auto door = two_.Caller("Jane Doe");
    ASSERT_TRUE(door->WaitForText("From: Carl on Third Board", kWaitMs)) << door->Screen();
    ASSERT_TRUE(door->WaitForText("Greetings over binkd", kWaitMs)) << door->Screen();
    ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
    door->Type(" ");
    ASSERT_TRUE(door->WaitForText("Do you want to reply to this message", kWaitMs)) << door->Screen();
    door->Type("n");
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    ASSERT_NO_FATAL_FAILURE(Quit(*door));
  }

  // The coordinator resets the league; both spokes follow.
  {
    PtyProcess reset({TABLEWIN_BINARY, "RESET", "BINKLEY"}, one_.folder().path());
    ASSERT_TRUE(reset.WaitForText("Are you sure you want to reset the league (y/N)?", kWaitMs)) << reset.Screen();
    reset.Type("y");
    int code = -1;
    ASSERT_TRUE(reset.WaitExit(kWaitMs, &code)) << reset.Screen();
    EXPECT_EQ(code, 0) << reset.Text();
  }
  EXPECT_TRUE(one_.ListedPlayers().empty());
  EXPECT_EQ(Send(one_), (Routing{"1>2", "1>3"}));
  for (Bbs* spoke : {&two_, &three_}) {
    const std::string run = spoke->Job("INBOUND");
    EXPECT_NE(run.find("Forced reset message found"), std::string::npos) << run;
    EXPECT_TRUE(spoke->ListedPlayers().empty()) << spoke->number() << "\n" << run;
    EXPECT_EQ(spoke->folder().Read("CURRENT.DAY"), Day(0));
  }

  if (GetParam() == Packer::kCrashmail) {
    EXPECT_EQ(exported_, 10u) << "every message the door wrote";
  }
}

// Exactly once over the same stack: the hub's archive with Carl's message
// reaches BBS 2 twice (binkd keeps the second as <name>.1), BBS 2's INBOUND
// is killed (SIGKILL, with what it started) at moments through its run and
// run again, and Jane's mailbox holds the message once.
TEST_P(FidonetStack, AnArchiveDeliveredTwiceDeliversItsMessagesOnce) {
  ASSERT_NO_FATAL_FAILURE(Join(two_, "Jane Doe", "Janie"));
  MessageRecord message;
  SetFieldText(&message.handle, "Carl");
  SetFieldText(&message.real_name, "Carl Smith");
  message.home_bbs = 3;
  message.text = "Once over binkd";
  ASSERT_TRUE(three_.folder().Write("OUT/ZEP_BJ_M.2",
                                    EncodeLeagueMessageHead("Janie", "Jane Doe") + EncodeMessageRecord(message)));
  three_.Job("OUTBOUND");
  EXPECT_EQ(Send(three_), (Routing{"3>1"}));
  one_.Job("INBOUND");
  EXPECT_EQ(Send(one_, true), (Routing{"1>2"}));
  for (int moment_ms : {2, 8, 20, 40, 80, 160}) two_.Killed("INBOUND", moment_ms);
  const std::string run = two_.Job("INBOUND");
  const std::string mailbox = two_.folder().Read("0.MSG");
  size_t copies = 0;
  for (size_t at = mailbox.find("Once over binkd"); at != std::string::npos;
       at = mailbox.find("Once over binkd", at + 1))
    ++copies;
  EXPECT_EQ(copies, 1u) << run;
  for (const auto& entry : fs::directory_iterator(two_.node().inbound()))
    EXPECT_EQ(entry.path().filename().string().rfind("BJ", 0), std::string::npos) << entry.path() << " left";
}

INSTANTIATE_TEST_SUITE_P(Packers, FidonetStack, testing::Values(Packer::kCrashmail, Packer::kNettrack),
                         [](const testing::TestParamInfo<Packer>& info) {
                           return std::string(info.param == Packer::kCrashmail ? "Crashmail" : "Nettrack");
                         });

}  // namespace
