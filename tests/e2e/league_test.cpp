// A league of three BBSs on one machine, each a game folder of its own run
// by the real program: BBS 1 is the coordinator and the hub of a wagon
// wheel, BBSs 2 and 3 are its spokes. The mail between them is carried
// either by a stand-in mailer (the file attaches' archives moved from
// inbound folder to inbound folder) or by real binkd nodes on loopback
// ports, fed by the shipped netmail tracker. Over two league days: players who join
// on one BBS are listed on the others, a message from a player on BBS 3
// reaches a player on BBS 2 through the hub, the routing report names the
// members, the coordinator's reset empties every tournament, and an archive
// from a BBS outside the league changes nothing. Every program the league
// runs is written down by a preloaded library: none may be a shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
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

std::string PlayerBytes(const char* handle, const char* real_name, int16_t home_bbs, int16_t day, uint32_t wealth,
                        int16_t account) {
  PlayerRecord record;
  record.SetHandle(handle);
  record.SetRealName(real_name);
  record.home_bbs = home_bbs;
  record.day_last_played = day;
  record.wealth = wealth;
  record.account = account;
  return PlayerRecordBytes(record);
}

// "Janie of 2" for every player of the file: what the tests compare.
std::set<std::string> Listed(const std::string& file) {
  std::set<std::string> listed;
  for (const PlayerRecord& p : Players(file))
    if (!p.IsDeleted()) listed.insert(p.Handle() + " (" + p.RealName() + ") of " + std::to_string(p.home_bbs));
  return listed;
}

// Info-ZIP's verdict on an archive: `unzip -t` tests every entry's CRC.
bool UnzipTests(const std::string& archive) { return platform::RunProgram({"unzip", "-tq", archive}, true) == 0; }

// What an archive holds, extracted by Info-ZIP into the scratch folder's
// entries/ (emptied first): the names of its entries, empty when unzip
// failed.
std::set<std::string> Extract(const std::string& archive, const TempFolder& scratch) {
  std::set<std::string> names;
  const std::string where = scratch.Path("entries");
  fs::remove_all(where);
  fs::create_directories(where);
  if (platform::RunProgram({"unzip", "-qq", "-o", "-j", archive, "-d", where}, true) != 0) return names;
  for (const auto& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
  return names;
}

// The file a preloaded library writes every started program into, and the
// environment that makes a run of the program write into it.
class ProgramSpy {
 public:
  explicit ProgramSpy(std::string log) : log_(std::move(log)) {}
  std::vector<std::string> Environment() const {
    // Under AddressSanitizer its runtime wants to be the first library; the
    // spy only passes calls on, so that order does not matter here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + EXEC_SPY_LIBRARY, "TABLEWIN_EXEC_LOG=" + log_,
            std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0"};
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream text(platform::FileExists(log_) ? ReadWhole(log_) : "");
    std::string line;
    while (std::getline(text, line)) lines.push_back(line);
    return lines;
  }

  // Every program started was PKZIP or PKUNZIP (ours, beside the program),
  // PKUNZIP (and PKZIP when the run sent anything) was seen, which proves
  // the spy was there, and nothing went through a shell, system() or
  // popen().
  void ExpectOnlyArchivers(bool zipped = true) const {
    std::map<std::string, int> started;
    for (const std::string& line : Lines()) {
      const size_t blank = line.find(' ');
      const std::string how = line.substr(0, blank);
      const std::string what = blank == std::string::npos ? "" : line.substr(blank + 1);
      EXPECT_NE(how, "system") << line;
      EXPECT_NE(how, "popen") << line;
      const std::string program = fs::path(what).filename().string();
      for (const char* shell : {"sh", "bash", "dash", "zsh", "ksh", "busybox"}) EXPECT_NE(program, shell) << line;
      EXPECT_TRUE(what == std::string(TABLEWIN_BUILD_DIR) + "/pkzip" ||
                  what == std::string(TABLEWIN_BUILD_DIR) + "/pkunzip")
          << "started: " << line;
      ++started[program];
    }
    // The spy itself works: it saw both archivers.
    if (zipped) {
      EXPECT_GT(started["pkzip"], 0) << "no PKZIP seen";
    }
    EXPECT_GT(started["pkunzip"], 0) << "no PKUNZIP seen: is " << EXEC_SPY_LIBRARY << " preloaded?";
  }

 private:
  static std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string log_;
};

// One member BBS: its game folder with settings and league file, its
// netmail folder, and its inbound folder (its own, or a binkd node's).
class Bbs {
 public:
  Bbs(const Member& member, const ProgramSpy& spy) : member_(member), spy_(spy) {}

  // inbound: the mailer's inbound folder; empty for INBOUND/ in the game
  // folder. hold: every file attach is held for the receiver to poll.
  void Make(const std::string& inbound = "", bool hold = false) {
    inbound_ = inbound.empty() ? folder_.Path("INBOUND") + "/" : inbound;
    fs::create_directories(inbound_);
    fs::create_directories(netmail());
    ASSERT_TRUE(e2e::WriteGameFolder(folder_, 2, 4, member_.name));
    std::string settings = folder_.Read("ZEP_BJ.CFG");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"League 000\n", "League 001\n"},
             {"ThisBBSAddress 1:1/0\n", std::string("ThisBBSAddress ") + member_.address + "\n"},
             {"NetMailDir C:\\FD\\NETMAIL\\\n", "NetMailDir " + netmail() + "\n"},
             {"InboundDir C:\\FD\\inbound\\\n", "InboundDir " + inbound_ + "\n"},
             {"Hold No\n", hold ? "Hold Yes\n" : "Hold No\n"}}) {
      const size_t at = settings.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      settings.replace(at, from.size(), to);
    }
    ASSERT_TRUE(folder_.Write("ZEP_BJ.CFG", settings));
    ASSERT_TRUE(folder_.Write("INTERBBS.CFG", LeagueFile()));
    // Today's maintenance is done: callers play on; the jobs say when.
    ASSERT_TRUE(folder_.Write("ZEP_BJ_D.DAT", Today() + "\n"));
  }

  int number() const { return member_.number; }
  const char* address() const { return member_.address; }
  const char* name() const { return member_.name; }
  const TempFolder& folder() const { return folder_; }
  std::string netmail() const { return folder_.Path("NETMAIL") + "/"; }
  const std::string& inbound() const { return inbound_; }
  netmail_tracker::MailerBbs ForMailer() const { return {member_.address, folder_.path(), netmail(), inbound_}; }

  // A sysop job with no terminal, as cron runs it.
  e2e::RunResult Job(const std::vector<std::string>& words) const {
    std::vector<std::string> argv = {TABLEWIN_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    return e2e::RunWithoutTerminal(argv, folder_.path(), kWaitMs, spy_.Environment());
  }

  // A remote plain-text caller on node 1, with the real name given; more
  // words for the door's command line (BINKLEY) after the kit's switches.
  std::unique_ptr<PtyProcess> Caller(const std::string& real_name, const std::vector<std::string>& more = {}) const {
    folder_.Write("door32.sys", std::string("0\r\n0\r\n38400\r\nLoopback BBS 1.0\r\n7\r\n") + real_name +
                                    "\r\n\r\n100\r\n60\r\n0\r\n1\r\n");
    std::vector<std::string> argv = {TABLEWIN_BINARY, "-N", "1", "-D", folder_.Path("door32.sys")};
    argv.insert(argv.end(), more.begin(), more.end());
    return std::make_unique<PtyProcess>(argv, folder_.path(), spy_.Environment());
  }

  std::set<std::string> ListedPlayers() const { return Listed(folder_.Read("PLAYER.DAT")); }

 private:
  Member member_;
  const ProgramSpy& spy_;
  TempFolder folder_;
  std::string inbound_;
};

// A caller joins the tournament under the handle, through the door; what
// the door printed, maintenance included when the visit ran it.
void Join(const Bbs& bbs, const std::string& real_name, const std::string& handle,
          const std::vector<std::string>& more = {}, std::string* printed = nullptr) {
  auto door = bbs.Caller(real_name, more);
  ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs)) << door->Screen();
  if (printed != nullptr) *printed = door->Text();
  door->Type("y");
  ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs)) << door->Screen();
  door->Type(handle + "\r");
  ASSERT_TRUE(door->WaitForText("Would you like to read the instructions", kWaitMs)) << door->Screen();
  door->Type("n");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  Quit(*door);
}

// MAINTAIN on a new day (the marker says an earlier one), which must
// succeed; its output for the caller's messages.
std::string Maintain(const Bbs& bbs, const std::vector<std::string>& more = {}) {
  EXPECT_TRUE(bbs.folder().Write("ZEP_BJ_D.DAT", "01/01/20\n"));
  std::vector<std::string> words = {"MAINTAIN"};
  words.insert(words.end(), more.begin(), more.end());
  e2e::RunResult run = bbs.Job(words);
  EXPECT_EQ(run.exit_code, 0) << bbs.name() << ":\n" << run.output;
  EXPECT_FALSE(run.timed_out) << bbs.name();
  return run.output;
}

// "2>1": who sent an archive to whom.
std::multiset<std::string> Routes(const std::vector<Delivery>& deliveries, const std::vector<Bbs*>& bbs) {
  auto number = [&](const std::string& address) {
    for (const Bbs* b : bbs)
      if (address == b->address()) return std::to_string(b->number());
    return "?" + address;
  };
  std::multiset<std::string> routes;
  for (const Delivery& d : deliveries) routes.insert(number(d.from) + ">" + number(d.to));
  return routes;
}

// Every archive carried is whole (Info-ZIP tests it) and named for its
// receiver: BJ, the receiver's league number, and the league id.
void ExpectSoundArchives(const std::vector<Delivery>& deliveries, const std::vector<Bbs*>& bbs) {
  for (const Delivery& d : deliveries) {
    EXPECT_TRUE(UnzipTests(d.arrived)) << d.arrived;
    for (const Bbs* b : bbs) {
      if (d.to != b->address()) continue;
      const std::string name = fs::path(d.arrived).filename().string();
      char prefix[8];
      std::snprintf(prefix, sizeof prefix, "BJ%02d", b->number());
      EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
      EXPECT_EQ(name.substr(name.size() - 4), ".001") << name;
    }
  }
}

class League : public testing::Test {
 protected:
  League()
      : spy_(scratch_.Path("programs.log")),
        one_(kMembers[0], spy_),
        two_(kMembers[1], spy_),
        three_(kMembers[2], spy_) {}

  void MakeWithStandIn() {
    for (Bbs* bbs : All()) {
      ASSERT_NO_FATAL_FAILURE(bbs->Make());
      mailer_.Add(bbs->ForMailer());
    }
  }

  std::vector<Bbs*> All() { return {&one_, &two_, &three_}; }

  // One run of the stand-in mailer; the routes it carried ("2>1").
  std::multiset<std::string> Carry() {
    const std::vector<Delivery> carried = mailer_.Run();
    for (; errors_seen_ < mailer_.errors().size(); ++errors_seen_)
      ADD_FAILURE() << "mailer: " << mailer_.errors()[errors_seen_];
    ExpectSoundArchives(carried, All());
    return Routes(carried, All());
  }

  TempFolder scratch_;
  ProgramSpy spy_;
  Bbs one_, two_, three_;
  netmail_tracker::StandInMailer mailer_;
  size_t errors_seen_ = 0;
};

using Routing = std::multiset<std::string>;

// Day 1: Jane joins on BBS 2 and Carl on BBS 3; a day's maintenance on
// each, with the mail carried in between, lists both everywhere. Day 2:
// Carl writes to Jane; the message travels 3 > 1 > 2 and Jane reads it at
// her next visit. The routing report of BBS 3 has a row for each member.
TEST_F(League, PlayersAndMailTravelThroughTheHub) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  ASSERT_NO_FATAL_FAILURE(Join(two_, "Jane Doe", "Janie"));
  ASSERT_NO_FATAL_FAILURE(Join(three_, "Carl Smith", "Carl"));
  const std::string jane = "Janie (Jane Doe) of 2", carl = "Carl (Carl Smith) of 3";

  // Day 1. A spoke sends its players to the hub only.
  Maintain(two_);
  EXPECT_EQ(Carry(), (Routing{"2>1"}));
  EXPECT_EQ(two_.ListedPlayers(), (std::set<std::string>{jane})) << "a member's own player gets its number";
  // The hub merges them, passes the archive on to the other spoke, and
  // sends its own to both.
  const std::string hub_day1 = Maintain(one_);
  EXPECT_EQ(one_.ListedPlayers(), (std::set<std::string>{jane})) << hub_day1;
  EXPECT_EQ(Carry(), (Routing{"1>2", "1>3", "1>3"}));
  const std::string three_day1 = Maintain(three_);
  EXPECT_EQ(three_.ListedPlayers(), (std::set<std::string>{jane, carl})) << three_day1;
  EXPECT_EQ(Carry(), (Routing{"3>1"}));
  for (Bbs* bbs : All()) {
    EXPECT_EQ(bbs->folder().Read("CURRENT.DAY"), Day(1)) << bbs->name();
    EXPECT_TRUE(fs::is_empty(bbs->folder().Path("OUT"))) << bbs->name();
    EXPECT_FALSE(bbs->folder().Exists("OUTBOUND/TEMPFILE.ZIP")) << bbs->name();
  }
  // The inbound archives BBS 3 merged are gone.
  EXPECT_TRUE(fs::is_empty(three_.inbound()));
  // Jane, known on BBS 3 now, cannot join there as well.
  {
    auto door = three_.Caller("Jane Doe");
    ASSERT_TRUE(door->WaitForText("Duplicate player name found in the Inter-BBS League", kWaitMs)) << door->Screen();
    EXPECT_TRUE(door->WaitForText("Second Board", kWaitMs)) << door->Screen();
    door->Type(" ");
    int code = -1;
    ASSERT_TRUE(door->WaitExit(kWaitMs, &code)) << door->Screen();
    EXPECT_EQ(three_.ListedPlayers(), (std::set<std::string>{jane, carl}));
  }

  // The routing report of BBS 3: the hub's own record, BBS 2's record
  // routed through the hub, and BBS 3 itself.
  e2e::RunResult route = three_.Job({"ROUTE"});
  EXPECT_EQ(route.exit_code, 0) << route.output;
  const std::string report = three_.folder().Read("BBSTIMES.ASC");
  for (const Member& m : kMembers) {
    char row[80];
    if (m.number == 3) {
      std::snprintf(row, sizeof row, "%3d  %-25.25s %-25.25s   %5.5s\r\n", m.number, m.name, "Created Report", "2.30");
    } else {
      std::snprintf(row, sizeof row, "%3d  %-25.25s 00:0", m.number, m.name);
    }
    const size_t at = report.find(row);
    ASSERT_NE(at, std::string::npos) << "no row for BBS " << m.number << " in\n" << report;
    if (m.number != 3) {
      const std::string line = report.substr(at, report.find('\n', at) - at);
      EXPECT_NE(line.find(" (" + Today() + " "), std::string::npos) << line;
      EXPECT_NE(line.find(")    2.30\r"), std::string::npos) << line;
    }
  }

  // Day 2: Carl on BBS 3 writes to Jane on BBS 2.
  {
    auto door = three_.Caller("Carl Smith");
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    ASSERT_NO_FATAL_FAILURE(WriteMessage(*door, "Janie", "Second Board", "Greetings from the third board"));
    ASSERT_NO_FATAL_FAILURE(Quit(*door));
  }
  ASSERT_TRUE(three_.folder().Exists("OUT/ZEP_BJ_M.2"));

  Maintain(three_);
  EXPECT_EQ(Carry(), (Routing{"3>1"}));
  // The hub keeps no message for 2: it extracts its own packets only, and
  // passes both of 3's archives on to 2, never back to 3.
  const std::string hub_day2 = Maintain(one_);
  EXPECT_EQ(one_.ListedPlayers(), (std::set<std::string>{jane, carl})) << hub_day2;
  EXPECT_FALSE(one_.folder().Exists("0.MSG"));
  EXPECT_FALSE(one_.folder().Exists("1.MSG"));
  EXPECT_EQ(Carry(), (Routing{"1>2", "1>2", "1>2", "1>3"}));
  const std::string two_day2 = Maintain(two_);
  EXPECT_EQ(two_.ListedPlayers(), (std::set<std::string>{jane, carl})) << two_day2;
  EXPECT_NE(two_day2.find("Message for Janie received."), std::string::npos) << two_day2;

  // Jane's mailbox (she is account 0 on BBS 2): one record, from Carl of 3.
  const std::string mailbox = two_.folder().Read("0.MSG");
  ASSERT_GE(mailbox.size(), static_cast<size_t>(kMessageHeadSize)) << "no mail for Jane";
  uint8_t head[kMessageHeadSize];
  memcpy(head, mailbox.data(), sizeof head);
  MessageRecord message;
  DecodeMessageHead(head, &message);
  EXPECT_EQ(FieldText(message.handle), "Carl");
  EXPECT_EQ(FieldText(message.real_name), "Carl Smith");
  EXPECT_EQ(message.home_bbs, 3);
  EXPECT_EQ(mailbox.substr(kMessageHeadSize), "Greetings from the third board");
  EXPECT_EQ(static_cast<size_t>(message.length), mailbox.size() - kMessageHeadSize);

  // And she reads it at her next visit.
  {
    auto door = two_.Caller("Jane Doe");
    ASSERT_TRUE(door->WaitForText("From: Carl on Third Board", kWaitMs)) << door->Screen();
    ASSERT_TRUE(door->WaitForText("Greetings from the third board", kWaitMs)) << door->Screen();
    ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
    door->Type(" ");
    ASSERT_TRUE(door->WaitForText("Do you want to reply to this message", kWaitMs)) << door->Screen();
    door->Type("n");
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    ASSERT_NO_FATAL_FAILURE(Quit(*door));
  }
  EXPECT_FALSE(two_.folder().Exists("0.MSG"));

  spy_.ExpectOnlyArchivers();
}

// RESET on the coordinator, answered Y, resets it at once and sends the
// notice to both members; each member's next INBOUND empties its
// tournament.
TEST_F(League, TheCoordinatorsResetEmptiesEveryTournament) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  const std::string everyone = PlayerBytes("Janie", "Jane Doe", 2, 4, 12000, 0) +
                               PlayerBytes("Carl", "Carl Smith", 3, 4, 9000, 1) +
                               PlayerBytes("Hubert", "Hugh Bert", 1, 4, 8000, 2);
  for (Bbs* bbs : All()) {
    ASSERT_TRUE(bbs->folder().Write("PLAYER.DAT", everyone));
    ASSERT_TRUE(bbs->folder().Write("CURRENT.DAY", Day(5)));
  }
  ASSERT_TRUE(two_.folder().Write("0.MSG", "mail waiting for Jane"));

  {
    PtyProcess reset({TABLEWIN_BINARY, "RESET"}, one_.folder().path(), spy_.Environment());
    ASSERT_TRUE(reset.WaitForText("Are you sure you want to reset the league (y/N)?", kWaitMs)) << reset.Screen();
    reset.Type("y");
    int code = -1;
    ASSERT_TRUE(reset.WaitExit(kWaitMs, &code)) << reset.Screen();
    EXPECT_EQ(code, 0) << reset.Text();
    EXPECT_NE(reset.Text().find("Resetting the Inter-BBS League"), std::string::npos) << reset.Text();
  }
  EXPECT_TRUE(one_.ListedPlayers().empty());
  EXPECT_EQ(one_.folder().Read("CURRENT.DAY"), Day(0));

  const std::vector<Delivery> carried = mailer_.Run();
  EXPECT_TRUE(mailer_.errors().empty()) << testing::PrintToString(mailer_.errors());
  ExpectSoundArchives(carried, All());
  EXPECT_EQ(Routes(carried, All()), (Routing{"1>2", "1>3"}));
  // Each member's archive holds the notice: three 16-bit numbers.
  for (const Delivery& d : carried) {
    EXPECT_EQ(Extract(d.arrived, scratch_).count("ZEP_BJ_N.DAT"), 1u) << d.arrived;
    EXPECT_EQ(scratch_.Read("entries/ZEP_BJ_N.DAT").size(), 6u) << d.arrived;
  }

  for (Bbs* member : {&two_, &three_}) {
    SCOPED_TRACE(member->name());
    EXPECT_EQ(member->ListedPlayers().size(), 3u) << "nothing changes before the member's inbound run";
    e2e::RunResult run = member->Job({"INBOUND"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Forced reset message found"), std::string::npos) << run.output;
    EXPECT_TRUE(member->ListedPlayers().empty()) << run.output;
    EXPECT_EQ(member->folder().Read("CURRENT.DAY"), Day(0));
    EXPECT_FALSE(member->folder().Exists("IN/ZEP_BJ_N.DAT"));
    EXPECT_TRUE(fs::is_empty(member->inbound()));
  }
  EXPECT_FALSE(two_.folder().Exists("0.MSG"));
  spy_.ExpectOnlyArchivers();
}

// An archive whose FROMBBS.DAT names no member: a hub and a spoke that
// receive it merge none of its players or messages, though it names a
// member as the origin of its routing record and as the home of a player,
// and pass it on to nobody; it is kept aside for the sysop.
TEST_F(League, AnArchiveFromOutsideTheLeagueChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  const std::string players = PlayerBytes("Janie", "Jane Doe", 2, 1, 10000, 0) +
                              PlayerBytes("Carl", "Carl Smith", 3, 1, 10000, 1);
  for (Bbs* bbs : {&one_, &three_}) ASSERT_TRUE(bbs->folder().Write("PLAYER.DAT", players));

  // Made with Info-ZIP from files of an outsider: a stranger's player
  // claimed by member 2, one claimed by this BBS, one by a BBS outside the
  // league, a routing record naming BBS 2 as origin, and a message for
  // Carl.
  TempFolder outsider;
  std::string routing(40, '\0');
  memcpy(&routing[0], Today().c_str(), 8);
  memcpy(&routing[9], "10:00:00", 8);
  const int32_t created = static_cast<int32_t>(time(nullptr));
  memcpy(&routing[18], &created, 4);
  memcpy(&routing[30], "2.30", 4);
  routing[36] = 2;
  routing[38] = 1;
  ASSERT_TRUE(outsider.Write("FROMBBS.DAT", "1:999/9\n"));
  ASSERT_TRUE(outsider.Write("ZEP_BJ_R.DAT", routing));
  ASSERT_TRUE(outsider.Write("ZEP_BJ_P.DAT", PlayerBytes("Mallory", "Mal Lory", 2, 9, 4000000, 0) +
                                                 PlayerBytes("Carl", "Carl Smith", 3, 9, 4000000, 1) +
                                                 PlayerBytes("Eve", "Eve Dropper", 9, 9, 4000000, 2)));
  MessageRecord message;
  SetFieldText(&message.handle, "Mallory");
  SetFieldText(&message.real_name, "Mal Lory");
  message.home_bbs = 2;
  message.text = "Send me your password";
  const std::string for_carl = EncodeLeagueMessageHead("Carl", "Carl Smith") + EncodeMessageRecord(message);
  ASSERT_TRUE(outsider.Write("ZEP_BJ_M.3", for_carl));
  ASSERT_TRUE(outsider.Write("ZEP_BJ_M.1", for_carl));
  ASSERT_EQ(platform::RunProgram({"zip", "-q", "-j", outsider.Path("BJ039999.001"), outsider.Path("FROMBBS.DAT"),
                                  outsider.Path("ZEP_BJ_R.DAT"), outsider.Path("ZEP_BJ_P.DAT"),
                                  outsider.Path("ZEP_BJ_M.3"), outsider.Path("ZEP_BJ_M.1")},
                                 true),
            0);

  for (Bbs* bbs : {&three_, &one_}) {
    SCOPED_TRACE(bbs->name());
    fs::copy_file(outsider.Path("BJ039999.001"), bbs->inbound() + "BJ039999.001");
    e2e::RunResult run = bbs->Job({"INBOUND"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(bbs->folder().Read("PLAYER.DAT"), players) << run.output;
    EXPECT_FALSE(bbs->folder().Exists("1.MSG")) << "a message from outside reached Carl";
    EXPECT_FALSE(bbs->folder().Exists("0.MSG"));
    EXPECT_FALSE(bbs->folder().Exists("ROUTEINF.DAT")) << "its routing record was stored";
    EXPECT_TRUE(netmail_tracker::NetmailFiles(bbs->netmail()).empty()) << "passed on";
    EXPECT_TRUE(fs::is_empty(bbs->inbound()));
    EXPECT_EQ(bbs->folder().Read("REFUSED/BJ039999.001"), outsider.Read("BJ039999.001"));
  }
  spy_.ExpectOnlyArchivers(false);
}

// The same league with real binkd as every BBS's mailer: the jobs run with
// BINKLEY, the shipped netmail tracker turns each file attach into a flow-file line,
// and binkd puts the archive into the receiver's inbound, which is the
// BBS's InboundDir. The spokes call the hub with their mail; the hub holds
// its mail (Hold Yes) until each spoke polls it, as a hub does whose
// members cannot be called.
TEST_F(League, OverBinkd) {
  SKIP_WITHOUT_BINKD();
  std::map<int, std::unique_ptr<BinkdNode>> nodes;
  for (Bbs* bbs : All()) {
    nodes[bbs->number()] = std::make_unique<BinkdNode>(bbs->folder().Path("binkd"), bbs->address());
    ASSERT_NO_FATAL_FAILURE(bbs->Make(nodes[bbs->number()]->inbound(), bbs->number() == 1));
  }
  LinkBinkdNodes(*nodes[1], *nodes[2], "TwoAndHub");
  LinkBinkdNodes(*nodes[1], *nodes[3], "ThreeAndHub");
  for (auto& [number, node] : nodes) {
    std::string error;
    ASSERT_TRUE(node->Start(&error)) << "BBS " << number << ": " << error;
  }

  // What the tracker of the BBS queued goes out: a spoke's binkd calls the
  // hub; each receiver of the hub's held mail polls the hub. Each archive
  // lands whole in its receiver's inbound.
  auto send = [&](Bbs& from) {
    std::vector<std::string> errors;
    BinkdNode& node = *nodes[from.number()];
    std::vector<Delivery> queued = netmail_tracker::PackNetmail({NETTRACK_PROGRAM, from.netmail(), node.outbound()},
                                                                from.netmail(), node, &errors);
    for (const std::string& error : errors) ADD_FAILURE() << "tracker: " << error;
    EXPECT_TRUE(netmail_tracker::NetmailFiles(from.netmail()).empty()) << "kill/sent messages stay";
    std::set<Bbs*> receivers;
    for (const Delivery& d : queued)
      for (Bbs* b : All())
        if (d.to == b->address()) receivers.insert(b);
    if (from.number() == 1) {
      for (Bbs* to : receivers) {
        EXPECT_TRUE(fs::exists(node.FlowFile(to->address(), 'h'))) << "the hub's mail is held";
        EXPECT_TRUE(nodes[to->number()]->Poll(node)) << nodes[to->number()]->Log();
      }
    } else {
      EXPECT_TRUE(node.SendQueued()) << node.Log();
    }
    for (Delivery& d : queued) {
      Bbs* to = nullptr;
      for (Bbs* b : All())
        if (d.to == b->address()) to = b;
      if (to == nullptr) {
        ADD_FAILURE() << "queued for a stranger: " << d.to;
        continue;
      }
      const std::string name = fs::path(d.source).filename().string();
      EXPECT_TRUE(nodes[to->number()]->WaitForInbound(name, 10000)) << node.Log() << nodes[to->number()]->Log();
      d.arrived = to->inbound() + name;
      EXPECT_FALSE(fs::exists(d.source)) << "binkd keeps a file sent with ^: " << d.source;
    }
    ExpectSoundArchives(queued, All());
    return Routes(queued, All());
  };

  ASSERT_NO_FATAL_FAILURE(Join(two_, "Jane Doe", "Janie"));
  const std::string jane = "Janie (Jane Doe) of 2";
  Maintain(two_, {"BINKLEY"});
  EXPECT_EQ(send(two_), (Routing{"2>1"}));
  Maintain(one_, {"BINKLEY"});
  EXPECT_EQ(one_.ListedPlayers(), (std::set<std::string>{jane}));
  EXPECT_EQ(send(one_), (Routing{"1>2", "1>3", "1>3"}));
  // On BBS 3 the first caller of a new day runs the maintenance, with the
  // league exchange, before he joins.
  ASSERT_TRUE(three_.folder().Write("ZEP_BJ_D.DAT", "01/01/20\n"));
  std::string visit;
  ASSERT_NO_FATAL_FAILURE(Join(three_, "Carl Smith", "Carl", {"BINKLEY"}, &visit));
  EXPECT_NE(visit.find("Please wait, doing daily maintenance..."), std::string::npos) << visit;
  EXPECT_NE(visit.find("Success updating Janie's information"), std::string::npos) << visit;
  EXPECT_EQ(three_.ListedPlayers(), (std::set<std::string>{jane, "Carl (Carl Smith) of 3"}));
  EXPECT_EQ(three_.folder().Read("CURRENT.DAY"), Day(1));

  // A message from BBS 3 to Jane, staged the way the composer stages it.
  MessageRecord message;
  SetFieldText(&message.handle, "Carl");
  SetFieldText(&message.real_name, "Carl Smith");
  message.home_bbs = 3;
  message.text = "Carried by binkd";
  ASSERT_TRUE(three_.folder().Write("OUT/ZEP_BJ_M.2",
                                    EncodeLeagueMessageHead("Janie", "Jane Doe") + EncodeMessageRecord(message)));
  e2e::RunResult outbound = three_.Job({"OUTBOUND", "BINKLEY"});
  EXPECT_EQ(outbound.exit_code, 0) << outbound.output;
  EXPECT_EQ(send(three_), (Routing{"3>1", "3>1"}));  // the visit's maintenance, and the message
  Maintain(one_, {"BINKLEY"});
  EXPECT_EQ(send(one_), (Routing{"1>2", "1>2", "1>2", "1>3"}));
  const std::string two_day2 = Maintain(two_, {"BINKLEY"});
  EXPECT_NE(two_day2.find("Message for Janie received."), std::string::npos) << two_day2;
  const std::string mailbox = two_.folder().Read("0.MSG");
  EXPECT_NE(mailbox.find("Carried by binkd"), std::string::npos);
  EXPECT_EQ(mailbox.substr(0, 5), std::string("Carl\0", 5));
  spy_.ExpectOnlyArchivers();
}

// Only the coordinator may reset the league: a member's archive holding a
// reset notice (its sysop put ZEP_BJ_N.DAT into OUT\) resets neither the
// hub nor, passed on by the hub, the other member.
TEST_F(League, AMembersResetNoticeResetsNobody) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  const std::string players = PlayerBytes("Janie", "Jane Doe", 2, 1, 10000, 0) +
                              PlayerBytes("Carl", "Carl Smith", 3, 1, 10000, 1);
  for (Bbs* bbs : All()) ASSERT_TRUE(bbs->folder().Write("PLAYER.DAT", players));
  std::string notice;
  for (const int16_t n : {int16_t{7226}, int16_t{-3131}, int16_t{1999}}) notice += Day(n);
  ASSERT_TRUE(two_.folder().Write("OUT/ZEP_BJ_N.DAT", notice));
  e2e::RunResult run = two_.Job({"OUTBOUND"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Carry(), (Routing{"2>1"}));
  run = one_.Job({"INBOUND"});
  EXPECT_EQ(one_.ListedPlayers(), Listed(players)) << run.output;
  EXPECT_EQ(Carry(), (Routing{"1>3"}));
  run = three_.Job({"INBOUND"});
  EXPECT_EQ(three_.ListedPlayers(), Listed(players)) << run.output;
}

// An archive the hub passes on carries the hub's FROMBBS.DAT; when the hub
// is BBS 1, its routing record still tells the spoke that it is another
// member's, whose files (an INTERBBS.CFG of its own, anything else) stay
// out of the game folder.
TEST_F(League, AMembersFilesPassedOnByTheHubStayOutOfTheGameFolder) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  ASSERT_TRUE(two_.folder().Write("OUT/INTERBBS.CFG", "LinkWith 1:100/2\nLinkNumber 1\n"));
  ASSERT_TRUE(two_.folder().Write("OUT/NOTICE.TXT", "from two"));
  e2e::RunResult run = two_.Job({"OUTBOUND"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Carry(), (Routing{"2>1"}));
  run = one_.Job({"INBOUND"});
  EXPECT_EQ(Carry(), (Routing{"1>3"}));
  run = three_.Job({"INBOUND"});
  EXPECT_EQ(three_.folder().Read("INTERBBS.CFG"), LeagueFile()) << run.output;
  EXPECT_FALSE(three_.folder().Exists("NOTICE.TXT"));
}

// The moment the next packet is made lies in a later second than every
// reset before it: packets are dated in whole seconds, and one of the same
// second as a reset counts as made before it.
void WaitForTheNextSecond() {
  const time_t now = time(nullptr);
  while (time(nullptr) == now) usleep(10000);
}

// The player records of the file by real name.
std::map<std::string, PlayerRecord> ByName(const std::string& file) {
  std::map<std::string, PlayerRecord> players;
  for (const PlayerRecord& p : Players(file))
    if (!p.IsDeleted()) players[p.RealName()] = p;
  return players;
}

// RESET on a BBS, answered Y; the job's exit code.
int Reset(const Bbs& bbs, const ProgramSpy& spy) {
  PtyProcess reset({TABLEWIN_BINARY, "RESET"}, bbs.folder().path(), spy.Environment());
  EXPECT_TRUE(reset.WaitForText("(y/N)?", kWaitMs)) << reset.Screen();
  reset.Type("y");
  int code = -1;
  EXPECT_TRUE(reset.WaitExit(kWaitMs, &code)) << reset.Screen();
  return code;
}

// A packet made before the league's reset and delivered after it. BBS 3
// sends its day's packet; before the hub has it, the coordinator resets the
// league; the hub then gets BBS 3's old player, with his old wealth, and
// passes him on to BBS 2, which has just reset too: neither takes him into
// the new tournament. Carl joins again on BBS 3 after its reset, and that
// record is the one every BBS lists.
TEST_F(League, APacketFromBeforeTheResetDoesNotBringTheOldTournamentBack) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  const std::string everyone = PlayerBytes("Janie", "Jane Doe", 2, 20, 12000, 0) +
                               PlayerBytes("Carl", "Carl Smith", 3, 20, 90000, 1);
  for (Bbs* bbs : All()) {
    ASSERT_TRUE(bbs->folder().Write("PLAYER.DAT", everyone));
    ASSERT_TRUE(bbs->folder().Write("CURRENT.DAY", Day(20)));
  }
  Maintain(three_);  // its archive waits in the mailer for the hub's next call
  EXPECT_EQ(Reset(one_, spy_), 0);
  ASSERT_TRUE(one_.ListedPlayers().empty());
  EXPECT_EQ(Carry(), (Routing{"3>1", "1>2", "1>3"}));
  for (Bbs* member : {&two_, &three_}) member->Job({"INBOUND"});
  ASSERT_TRUE(two_.ListedPlayers().empty());
  ASSERT_TRUE(three_.ListedPlayers().empty());
  e2e::RunResult run = one_.Job({"INBOUND"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(one_.ListedPlayers().empty()) << run.output;
  EXPECT_NE(one_.folder().Read("ZEP0.LOG").find("before this tournament began"), std::string::npos)
      << one_.folder().Read("ZEP0.LOG");
  EXPECT_EQ(Carry(), (Routing{"1>2"}));
  run = two_.Job({"INBOUND"});
  EXPECT_TRUE(two_.ListedPlayers().empty()) << run.output;

  // The new tournament: Carl joins again on BBS 3, and his new record
  // travels as any other.
  WaitForTheNextSecond();
  ASSERT_NO_FATAL_FAILURE(Join(three_, "Carl Smith", "Carl"));
  Maintain(three_);
  EXPECT_EQ(Carry(), (Routing{"3>1"}));
  run = one_.Job({"INBOUND"});
  EXPECT_EQ(Carry(), (Routing{"1>2"}));
  run = two_.Job({"INBOUND"});
  const PlayerRecord carl = ByName(three_.folder().Read("PLAYER.DAT"))["Carl Smith"];
  ASSERT_EQ(carl.Handle(), "Carl");
  EXPECT_NE(carl.wealth, 90000u);
  for (Bbs* bbs : {&one_, &two_}) {
    SCOPED_TRACE(bbs->name());
    EXPECT_EQ(bbs->ListedPlayers(), (std::set<std::string>{"Carl (Carl Smith) of 3"}));
    const PlayerRecord listed = ByName(bbs->folder().Read("PLAYER.DAT"))["Carl Smith"];
    EXPECT_EQ(listed.wealth, carl.wealth);
    EXPECT_EQ(listed.day_last_played, carl.day_last_played);
  }
}

// A member's own RESET: its players' records of the old tournament, on the
// other BBSs with their higher days, give way to the new records that its
// players make after it, on the hub and on the other spoke.
TEST_F(League, AfterAMembersLocalResetItsPlayersNewRecordsReplaceTheOldOnes) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  const std::string everyone = PlayerBytes("Janie", "Jane Doe", 2, 20, 12000, 0) +
                               PlayerBytes("Carl", "Carl Smith", 3, 20, 90000, 1);
  for (Bbs* bbs : All()) {
    ASSERT_TRUE(bbs->folder().Write("PLAYER.DAT", everyone));
    ASSERT_TRUE(bbs->folder().Write("CURRENT.DAY", Day(20)));
  }
  // A day of the old tournament travels first: the hub and BBS 2 know when
  // BBS 3's Carl record was made.
  Maintain(three_);
  EXPECT_EQ(Carry(), (Routing{"3>1"}));
  one_.Job({"INBOUND"});
  EXPECT_EQ(Carry(), (Routing{"1>2"}));
  two_.Job({"INBOUND"});

  EXPECT_EQ(Reset(three_, spy_), 0);
  ASSERT_TRUE(three_.ListedPlayers().empty());
  ASSERT_NO_FATAL_FAILURE(Join(three_, "Carl Smith", "Carl"));
  Maintain(three_);
  const PlayerRecord carl = ByName(three_.folder().Read("PLAYER.DAT"))["Carl Smith"];
  ASSERT_LT(carl.day_last_played, 20);
  EXPECT_EQ(Carry(), (Routing{"3>1"}));
  e2e::RunResult run = one_.Job({"INBOUND"});
  EXPECT_EQ(run.output.find("Old information for Carl ignored"), std::string::npos) << run.output;
  EXPECT_EQ(Carry(), (Routing{"1>2"}));
  run = two_.Job({"INBOUND"});
  for (Bbs* bbs : {&one_, &two_}) {
    SCOPED_TRACE(bbs->name());
    const PlayerRecord listed = ByName(bbs->folder().Read("PLAYER.DAT"))["Carl Smith"];
    EXPECT_EQ(listed.wealth, carl.wealth);
    EXPECT_EQ(listed.day_last_played, carl.day_last_played);
    EXPECT_EQ(ByName(bbs->folder().Read("PLAYER.DAT"))["Jane Doe"].wealth, 12000u) << "another member's player";
  }
}

// An archive a member made, from Info-ZIP: FROMBBS.DAT with the member's
// address, its routing record made at `created` and its player packet.
std::string MemberArchive(const TempFolder& scratch, const Member& member, const std::string& players, int32_t created,
                          const std::string& name) {
  const std::string folder = "made-by-" + std::to_string(member.number) + "-" + name;
  std::string routing(40, '\0');
  memcpy(&routing[0], Today().c_str(), 8);
  memcpy(&routing[9], "10:00:00", 8);
  memcpy(&routing[18], &created, 4);
  memcpy(&routing[30], "2.30", 4);
  routing[36] = static_cast<char>(member.number);
  routing[38] = 1;
  scratch.Write(folder + "/FROMBBS.DAT", std::string(member.address) + "\n");
  scratch.Write(folder + "/ZEP_BJ_R.DAT", routing);
  scratch.Write(folder + "/ZEP_BJ_P.DAT", players);
  const std::string archive = scratch.Path(folder + "/" + name);
  EXPECT_EQ(platform::RunProgram({"zip", "-q", "-j", archive, scratch.Path(folder + "/FROMBBS.DAT"),
                                  scratch.Path(folder + "/ZEP_BJ_R.DAT"), scratch.Path(folder + "/ZEP_BJ_P.DAT")},
                                 true),
            0);
  return archive;
}

// The same with one player of the member's own, made now.
std::string MemberArchive(const TempFolder& scratch, const Member& member, const char* handle, const char* real_name) {
  return MemberArchive(scratch, member,
                       PlayerBytes(handle, real_name, static_cast<int16_t>(member.number), 1, 10000, 0),
                       static_cast<int32_t>(time(nullptr)), "BJ011257.001");
}

// Two archives of BBS 3 of one day reach the hub in one run, the earlier
// made after the later by name (the order the inbound run takes them in):
// the later made is the one kept, on the hub and, passed on in any order, on
// BBS 2.
TEST_F(League, OfTwoPacketsOfOnePlayerTheLaterMadeWins) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  const int32_t now = static_cast<int32_t>(time(nullptr));
  const std::string later = MemberArchive(scratch_, kMembers[2], PlayerBytes("Carl", "Carl Smith", 3, 5, 15000, 0),
                                          now - 3600, "BJ010101.001");
  const std::string earlier = MemberArchive(scratch_, kMembers[2], PlayerBytes("Carl", "Carl Smith", 3, 5, 12000, 0),
                                            now - 7200, "BJ010202.001");
  fs::copy_file(later, one_.inbound() + "BJ010101.001");
  fs::copy_file(earlier, one_.inbound() + "BJ010202.001");
  e2e::RunResult run = one_.Job({"INBOUND"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(ByName(one_.folder().Read("PLAYER.DAT"))["Carl Smith"].wealth, 15000u) << run.output;
  EXPECT_NE(run.output.find("Old information for Carl ignored"), std::string::npos) << run.output;
  EXPECT_EQ(Carry(), (Routing{"1>2", "1>2"}));
  run = two_.Job({"INBOUND"});
  EXPECT_EQ(ByName(two_.folder().Read("PLAYER.DAT"))["Carl Smith"].wealth, 15000u) << run.output;
}

// One member's packet far larger than the tournament: it fills the
// tournament only up to the room kept for this BBS's own callers, says in
// the log what it left out, and a new caller still joins.
TEST_F(League, AMembersPacketLeavesRoomForLocalCallers) {
  ASSERT_NO_FATAL_FAILURE(MakeWithStandIn());
  // 28,000 of BBS 2's players are here already; its packet of 40,000
  // brings 12,000 more.
  std::string here, packet;
  for (int i = 0; i < 40000; ++i) {
    const std::string handle = "P" + std::to_string(i), name = "Player " + std::to_string(i);
    const std::string bytes = PlayerBytes(handle.c_str(), name.c_str(), 2, 1, 1000, static_cast<int16_t>(i % 32768));
    if (i < 28000) here += bytes;
    packet += bytes;
  }
  ASSERT_TRUE(one_.folder().Write("PLAYER.DAT", here));
  const std::string archive = MemberArchive(scratch_, kMembers[1], packet, static_cast<int32_t>(time(nullptr)),
                                            "BJ010303.001");
  fs::copy_file(archive, one_.inbound() + "BJ010303.001");
  e2e::RunResult run = one_.Job({"INBOUND"});
  EXPECT_EQ(run.exit_code, 0) << run.output.substr(0, 2000);
  EXPECT_EQ(one_.folder().Read("PLAYER.DAT").size(), static_cast<size_t>(28672) * kPlayerRecordSize);
  const std::string log = one_.folder().Read("ZEP0.LOG");
  EXPECT_NE(log.find("BJ010303.001 (IN\\ZEP_BJ_P.DAT): 4096 new players not added"), std::string::npos) << log;
  ASSERT_NO_FATAL_FAILURE(Join(one_, "Lou Local", "Lou"));
  EXPECT_EQ(ByName(one_.folder().Read("PLAYER.DAT"))["Lou Local"].account, 28672);
}

// Archive names tell the destination and the moment within a minute only,
// so two spokes whose jobs cron starts at the same minute can send the hub
// archives of one name. binkd keeps both, the second as BJ011257.001.1,
// which the inbound run takes for a league archive too: both members'
// players arrive.
TEST_F(League, TwoArchivesOfOneNameFromTwoSpokesAreBothMerged) {
  SKIP_WITHOUT_BINKD();
  BinkdNode hub(one_.folder().Path("binkd"), one_.address());
  BinkdNode two(two_.folder().Path("binkd"), two_.address());
  BinkdNode three(three_.folder().Path("binkd"), three_.address());
  ASSERT_NO_FATAL_FAILURE(one_.Make(hub.inbound()));
  LinkBinkdNodes(hub, two);
  LinkBinkdNodes(hub, three);
  std::string error;
  ASSERT_TRUE(hub.Start(&error)) << error;
  ASSERT_TRUE(two.AttachFile(hub.address(), MemberArchive(scratch_, kMembers[1], "Janie", "Jane Doe")));
  ASSERT_TRUE(three.AttachFile(hub.address(), MemberArchive(scratch_, kMembers[2], "Carl", "Carl Smith")));
  ASSERT_TRUE(two.SendQueued()) << two.Log();
  ASSERT_TRUE(three.SendQueued()) << three.Log();
  ASSERT_TRUE(hub.WaitForInbound("BJ011257.001", 5000)) << hub.Log();
  ASSERT_TRUE(hub.WaitForInbound("BJ011257.001.1", 5000)) << hub.Log();

  e2e::RunResult run = one_.Job({"INBOUND"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(one_.ListedPlayers(), (std::set<std::string>{"Janie (Jane Doe) of 2", "Carl (Carl Smith) of 3"}))
      << run.output;
  EXPECT_TRUE(fs::is_empty(hub.inbound()));
}

// The spy sees what it must: a shell and the program it starts.
TEST(ProgramSpyControl, ItSeesAShellStartingAProgram) {
  TempFolder folder;
  ProgramSpy spy(folder.Path("programs.log"));
  e2e::RunResult run = e2e::RunWithoutTerminal({"/bin/sh", "-c", "/bin/true; /bin/true"}, folder.path(), kWaitMs,
                                               spy.Environment());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::vector<std::string> lines = spy.Lines();
  EXPECT_GE(std::count(lines.begin(), lines.end(), "exec /bin/true"), 1) << testing::PrintToString(lines);
}

}  // namespace
