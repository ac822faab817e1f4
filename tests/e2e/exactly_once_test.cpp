// Exactly once, with real processes: the hub of a three-BBS league gets two
// archives from a spoke, one of them twice (binkd keeps the second copy as
// BJ011234.001.1), and its INBOUND, OUTBOUND and MAINTAIN jobs are killed
// with SIGKILL at random moments and run again. Whatever the moment, every
// message of an archive is in its mailbox once, every archive goes on to
// the other spoke once and never back to the one it came from, what waited
// in OUT\ reaches each member once, and nothing half made is left to send.
//
// TABLEWIN_KILL_ROUNDS=<n> runs n rounds of each loop (a longer soak);
// TABLEWIN_SEED=<n> repeats the moments of a run that failed;
// TABLEWIN_KEEP_FAILED=<folder> keeps the game folder of a failed round.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../common/netmail_tracker.h"
#include "../common/records.h"
#include "../common/run_together.h"
#include "game/coding.h"
#include "harness.h"
#include "league/packets.h"
#include "mail/message_record.h"
#include "platform/platform.h"
#include "tournament/players.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempFolder;

constexpr int kWaitMs = 20000;
constexpr int kMessagesPerArchive = 1800;

const char kLeague[] =
    "Use_Wagon_Wheel TRUE\n"
    "LinkWith 1:100/1\nLinkName First Board\nLinkNumber 1\n"
    "LinkWith 1:100/2\nLinkName Second Board\nLinkNumber 2\n"
    "LinkWith 1:100/3\nLinkName Third Board\nLinkNumber 3\n";

int Rounds(int standard) {
  const char* asked = std::getenv("TABLEWIN_KILL_ROUNDS");
  return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : standard;
}

unsigned Seed() {
  const char* asked = std::getenv("TABLEWIN_SEED");
  return asked != nullptr ? static_cast<unsigned>(std::strtoul(asked, nullptr, 10)) : std::random_device{}();
}

std::string Word(int16_t value) { return {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)}; }

std::string Field(const std::string& text, size_t width) {
  std::string field = text.substr(0, width - 1);
  field.resize(width, '\0');
  return field;
}

// A message as a mailbox holds it: sender, home BBS, length, text.
std::string MailboxMessage(const std::string& text, int16_t from_bbs) {
  return Field("Zed", 21) + Field("Zed Zero", 51) + Word(from_bbs) + Word(static_cast<int16_t>(text.size())) + text;
}

// The same for a league message packet: the recipient in front.
std::string PacketMessage(const std::string& handle, const std::string& real_name, const std::string& text,
                          int16_t from_bbs) {
  return Field(handle, 21) + Field(real_name, 51) + MailboxMessage(text, from_bbs);
}

// The texts of a mailbox's messages, with how often each is there; a
// mailbox that does not end on a whole message gets "(broken)".
std::map<std::string, int> MailboxTexts(const std::string& mailbox) {
  std::map<std::string, int> texts;
  size_t at = 0;
  while (at + kMessageHeadSize <= mailbox.size()) {
    uint8_t head[kMessageHeadSize];
    std::memcpy(head, mailbox.data() + at, sizeof head);
    MessageRecord message;
    DecodeMessageHead(head, &message);
    if (message.length < 0 || at + kMessageHeadSize + message.length > mailbox.size()) break;
    ++texts[mailbox.substr(at + kMessageHeadSize, message.length)];
    at += kMessageHeadSize + message.length;
  }
  if (at != mailbox.size()) ++texts["(broken)"];
  return texts;
}

std::string RoutingRecordFrom(int16_t origin) {
  RoutingRecord record;
  std::snprintf(record.date.data(), record.date.size(), "%s", Today().c_str());
  std::snprintf(record.time.data(), record.time.size(), "12:00:00");
  record.created = static_cast<int32_t>(std::time(nullptr));
  std::snprintf(record.version.data(), record.version.size(), "2.30");
  record.origin = origin;
  record.reserved = 1;
  uint8_t bytes[kRoutingRecordSize];
  EncodeRoutingRecord(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

PlayerRecord Player(const char* handle, const char* real_name, int16_t home_bbs, int16_t account) {
  PlayerRecord record;
  record.SetHandle(handle);
  record.SetRealName(real_name);
  record.home_bbs = home_bbs;
  record.day_last_played = 1;
  record.wealth = 1000;
  record.account = account;
  return record;
}

// Info-ZIP's unzip: every entry of an archive into a folder of its own
// (emptied first); the entries by name, empty when unzip failed.
std::map<std::string, std::string> Entries(const std::string& archive, const std::string& folder) {
  std::map<std::string, std::string> entries;
  fs::remove_all(folder);
  fs::create_directories(folder);
  if (platform::RunProgram({"unzip", "-qq", "-o", "-j", archive, "-d", folder}, true) != 0) return entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string bytes;
    platform::ReadWholeFile(entry.path().string(), &bytes);
    entries[entry.path().filename().string()] = bytes;
  }
  return entries;
}

// One archive of the spoke BBS 2: its player, its routing record, and
// messages for two players of the hub.
struct SpokeArchive {
  std::string name;
  std::vector<std::string> for_ann, for_bob;  // the message texts
  std::string bytes;
};

class ExactlyOnce : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = Seed();
    random_.seed(seed_);
    RecordProperty("seed", std::to_string(seed_));
    // Two archives of the spoke, made once: the same bytes every round.
    for (int a = 0; a < 2; ++a) {
      SpokeArchive archive;
      archive.name = a == 0 ? "BJ011234.001" : "BJ011235.001";
      std::string messages;
      for (int m = 0; m < kMessagesPerArchive; ++m) {
        const std::string text = "Archive " + std::to_string(a) + ", message " + std::to_string(m) + " of Zed";
        const bool ann = m % 3 != 2;
        (ann ? archive.for_ann : archive.for_bob).push_back(text);
        messages += ann ? PacketMessage("Ann", "Ann Able", text, 2) : PacketMessage("Bob", "Bob Baker", text, 2);
      }
      const std::string stage = scratch_.Path("stage" + std::to_string(a));
      fs::create_directories(stage);
      scratch_.Write("stage" + std::to_string(a) + "/FROMBBS.DAT", "1:100/2\n");
      scratch_.Write("stage" + std::to_string(a) + "/ZEP_BJ_R.DAT", RoutingRecordFrom(2));
      scratch_.Write("stage" + std::to_string(a) + "/ZEP_BJ_P.DAT",
                     PlayerRecordBytes(Player("Zed", "Zed Zero", 2, static_cast<int16_t>(a))));
      scratch_.Write("stage" + std::to_string(a) + "/ZEP_BJ_M.1", messages);
      const std::string zip = scratch_.Path(archive.name);
      ASSERT_EQ(platform::RunProgram({"zip", "-q", "-j", zip, stage + "/FROMBBS.DAT", stage + "/ZEP_BJ_R.DAT",
                                      stage + "/ZEP_BJ_P.DAT", stage + "/ZEP_BJ_M.1"},
                                     true),
                0);
      archive.bytes = scratch_.Read(archive.name);
      ASSERT_FALSE(archive.bytes.empty());
      archives_.push_back(archive);
    }
    for (int b = 2; b <= 3; ++b) {
      std::string staged;
      for (int m = 0; m < 40; ++m)
        staged += PacketMessage("Far", "Far Away", "From the hub to " + std::to_string(b) + ", " + std::to_string(m),
                                1);
      staged_[b] = staged;
    }
  }

  // A fresh hub (BBS 1): Ann and Bob play here; the spoke's archives, the
  // first of them twice, wait in its inbound folder; OUT\ holds messages
  // for players of BBSs 2 and 3 when `staged` is set.
  void MakeHub(bool staged) {
    hub_ = std::make_unique<TempFolder>();
    ASSERT_TRUE(e2e::WriteGameFolder(*hub_, 2, 4, "First Board"));
    std::string settings = hub_->Read("ZEP_BJ.CFG");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"League 000\n", "League 001\n"},
             {"ThisBBSAddress 1:1/0\n", "ThisBBSAddress 1:100/1\n"},
             {"NetMailDir C:\\FD\\NETMAIL\\\n", "NetMailDir " + hub_->Path("NETMAIL") + "/\n"},
             {"InboundDir C:\\FD\\inbound\\\n", "InboundDir " + hub_->Path("INBOUND") + "/\n"}}) {
      const size_t at = settings.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      settings.replace(at, from.size(), to);
    }
    ASSERT_TRUE(hub_->Write("ZEP_BJ.CFG", settings));
    ASSERT_TRUE(hub_->Write("INTERBBS.CFG", kLeague));
    ASSERT_TRUE(hub_->Write("ZEP_BJ_D.DAT", Today() + "\n"));
    ASSERT_TRUE(hub_->Write("CURRENT.DAY", Day(1)));
    ASSERT_TRUE(hub_->Write("PLAYER.DAT", PlayerRecordBytes(Player("Ann", "Ann Able", 1, 0)) +
                                              PlayerRecordBytes(Player("Bob", "Bob Baker", 1, 1))));
    fs::create_directories(hub_->Path("NETMAIL"));
    fs::create_directories(hub_->Path("OUT"));
    ASSERT_TRUE(hub_->Write("INBOUND/" + archives_[0].name, archives_[0].bytes));
    ASSERT_TRUE(hub_->Write("INBOUND/" + archives_[1].name, archives_[1].bytes));
    ASSERT_TRUE(hub_->Write("INBOUND/" + archives_[0].name + ".1", archives_[0].bytes));
    if (staged) {
      for (const auto& [bbs, bytes] : staged_) ASSERT_TRUE(hub_->Write("OUT/ZEP_BJ_M." + std::to_string(bbs), bytes));
    }
  }

  e2e::RunResult Job(const std::string& word, int timeout_ms) {
    if (word == "MAINTAIN") hub_->Write("ZEP_BJ_D.DAT", "01/01/20\n");  // due: a day has passed
    return e2e::RunWithoutTerminal({TABLEWIN_BINARY, word}, hub_->path(), timeout_ms);
  }

  // A run of the job that must end by itself; how long it took.
  int64_t Complete(const std::string& word) {
    const e2e::RunResult run = Job(word, kWaitMs);
    EXPECT_FALSE(run.timed_out) << word << "\n" << run.output;
    EXPECT_NE(run.exit_code, 128 + 9) << word << "\n" << run.output;
    return run.elapsed_ms;
  }

  // The job killed (SIGKILL, with all it started) after a random moment of
  // a run that takes `length` ms; the moment, or -1 when it ended first.
  int Killed(const std::string& word, int64_t length) {
    const int moment = std::uniform_int_distribution<int>(1, static_cast<int>(std::max<int64_t>(2, length)))(random_);
    const e2e::RunResult run = Job(word, moment);
    return run.timed_out ? moment : -1;
  }

  // The file attaches of the hub's netmail folder: for each member, the
  // entries of every archive sent to it (read with Info-ZIP).
  std::map<int, std::vector<std::map<std::string, std::string>>> Sent() {
    std::map<int, std::vector<std::map<std::string, std::string>>> sent;
    int n = 0;
    for (const std::string& path : netmail_tracker::NetmailFiles(hub_->Path("NETMAIL"))) {
      netmail_tracker::StoredNetmail mail;
      mail.path = path;
      std::string why;
      std::string bytes;
      platform::ReadWholeFile(path, &bytes);
      if (!netmail_tracker::ParseStoredNetmail(bytes, &mail, &why)) {
        ADD_FAILURE() << path << ": " << why;
        continue;
      }
      if (!mail.Attaches()) continue;
      const std::string file = netmail_tracker::AttachedFile(mail, hub_->path());
      attached_.insert(fs::path(file).filename().string());
      auto entries = Entries(file, scratch_.Path("entries" + std::to_string(n++)));
      EXPECT_FALSE(entries.empty()) << mail.subject << " attaches no archive Info-ZIP can read";
      sent[mail.dest.node].push_back(entries);
    }
    return sent;
  }

  // What every round must leave, whatever moment its jobs were killed at.
  void ExpectEverythingOnce(bool staged) {
    // Each message in its mailbox once.
    std::map<std::string, int> ann, bob;
    for (const SpokeArchive& archive : archives_) {
      for (const std::string& text : archive.for_ann) ++ann[text];
      for (const std::string& text : archive.for_bob) ++bob[text];
    }
    const auto got_ann = MailboxTexts(hub_->Read("0.MSG"));
    const auto got_bob = MailboxTexts(hub_->Read("1.MSG"));
    EXPECT_EQ(got_ann.size(), ann.size());
    EXPECT_TRUE(got_ann == ann) << "Ann's mailbox: " << Differences(ann, got_ann);
    EXPECT_TRUE(got_bob == bob) << "Bob's mailbox: " << Differences(bob, got_bob);
    // Nobody else got any.
    for (const std::string& name : hub_->List()) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".MSG") {
        EXPECT_TRUE(name == "0.MSG" || name == "1.MSG") << name;
      }
    }

    // Each archive of the spoke passed on to BBS 3 once; nothing back to 2
    // but what the hub sends of its own; the duplicate never.
    attached_.clear();
    auto sent = Sent();
    std::map<std::string, int> routed;
    for (const auto& entries : sent[3]) {
      auto messages = entries.find("ZEP_BJ_M.1");
      if (messages == entries.end()) continue;
      for (size_t a = 0; a < archives_.size(); ++a)
        if (messages->second == MessagesOf(a)) ++routed[archives_[a].name];
    }
    EXPECT_EQ(routed, (std::map<std::string, int>{{archives_[0].name, 1}, {archives_[1].name, 1}}));
    for (const auto& entries : sent[2]) {
      EXPECT_EQ(entries.count("ZEP_BJ_M.1"), 0u) << "an archive of BBS 2 was sent back to it";
      if (entries.count("FROMBBS.DAT") != 0) {
        EXPECT_EQ(entries.at("FROMBBS.DAT"), "1:100/1\n");
      }
    }
    // What waited in OUT\ reached each member once, and only those.
    if (staged) {
      for (const int bbs : {2, 3}) {
        std::string arrived;
        for (const auto& entries : sent[bbs]) {
          auto packet = entries.find("ZEP_BJ_M." + std::to_string(bbs));
          if (packet != entries.end()) arrived += packet->second;
        }
        EXPECT_TRUE(arrived == staged_[bbs]) << "OUT\\ZEP_BJ_M." << bbs << " reached BBS " << bbs << " as "
                                             << arrived.size() << " bytes for " << staged_[bbs].size();
      }
      EXPECT_TRUE(fs::is_empty(hub_->Path("OUT")));
    }

    // Nothing left behind to be sent, and no archive that no netmail sends.
    EXPECT_TRUE(fs::is_empty(hub_->Path("INBOUND"))) << testing::PrintToString(Listing("INBOUND"));
    for (const std::string& name : Listing("OUTBOUND")) {
      if (name == "UNSENT") continue;
      EXPECT_EQ(attached_.count(name), 1u) << "OUTBOUND/" << name << " is sent by no netmail";
    }
    EXPECT_FALSE(hub_->Exists("IN/ZEP_BJ_M.1"));
  }

  std::string MessagesOf(size_t a) const {
    // The spoke's message packet, as the archive carries it.
    std::string bytes;
    const SpokeArchive& archive = archives_[a];
    size_t ann = 0, bob = 0;
    for (int m = 0; m < kMessagesPerArchive; ++m) {
      if (m % 3 != 2) {
        bytes += PacketMessage("Ann", "Ann Able", archive.for_ann[ann++], 2);
      } else {
        bytes += PacketMessage("Bob", "Bob Baker", archive.for_bob[bob++], 2);
      }
    }
    return bytes;
  }

  std::vector<std::string> Listing(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(hub_->Path(folder), error))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Differences(const std::map<std::string, int>& want, const std::map<std::string, int>& got) {
    std::string text;
    int missing = 0, doubled = 0, strange = 0;
    for (const auto& [message, count] : want) {
      const auto found = got.find(message);
      const int there = found == got.end() ? 0 : found->second;
      if (there < count) ++missing;
      if (there > count) ++doubled;
    }
    std::string example;
    for (const auto& [message, count] : got) {
      if (want.count(message) != 0) continue;
      ++strange;
      if (example.empty()) example = " (such as \"" + message.substr(0, 60) + "\")";
    }
    return std::to_string(missing) + " missing, " + std::to_string(doubled) + " more than once, " +
           std::to_string(strange) + " unknown" + example;
  }

  // One loop: each round a fresh hub, `word` killed once or twice at random
  // moments, then `then` run to its end (after an OUTBOUND that must not
  // send what the killed run left), and everything checked.
  void KillLoop(const std::string& word, const std::vector<std::string>& then, bool staged, int rounds) {
    SCOPED_TRACE("TABLEWIN_SEED=" + std::to_string(seed_));
    // How long the job takes when nobody kills it.
    ASSERT_NO_FATAL_FAILURE(MakeHub(staged));
    const int64_t length = Complete(word);
    for (const std::string& next : then) Complete(next);
    ASSERT_NO_FATAL_FAILURE(ExpectEverythingOnce(staged));
    int killed = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
      ASSERT_NO_FATAL_FAILURE(MakeHub(staged));
      std::string moments;
      const int kills = std::uniform_int_distribution<int>(1, 2)(random_);
      for (int k = 0; k < kills; ++k) {
        const int moment = Killed(word, length + length / 10);
        moments += (moments.empty() ? "" : ", ") +
                   (moment < 0 ? std::string("ended first") : std::to_string(moment) + " ms");
        if (moment >= 0) ++killed;
      }
      SCOPED_TRACE("round " + std::to_string(round) + ": " + word + " killed at " + moments);
      for (const std::string& next : then) Complete(next);
      ExpectEverythingOnce(staged);
      // The day's advance is done once too: the killed runs and the one
      // that ended all belong to one date.
      if (word == "MAINTAIN") {
        EXPECT_EQ(hub_->Read("CURRENT.DAY"), Day(2)) << "the day advanced more than once";
      }
      const char* keep = std::getenv("TABLEWIN_KEEP_FAILED");
      if (HasFailure() && keep != nullptr) fs::copy(hub_->path(), keep, fs::copy_options::recursive);
    }
    std::printf("%s: %d runs killed in %d rounds (a whole run: %lld ms)\n", word.c_str(), killed, rounds,
                static_cast<long long>(length));
    EXPECT_GE(killed, rounds / 2) << "most runs must be killed, not end first";
  }

  TempFolder scratch_;
  std::unique_ptr<TempFolder> hub_;
  std::vector<SpokeArchive> archives_;
  std::map<int, std::string> staged_;
  std::set<std::string> attached_;
  unsigned seed_ = 0;
  std::mt19937 random_;
};

// Runs of the exchange that meet (an INBOUND job beside the maintenance a
// caller started, or binkd starting INBOUND for each file it receives)
// take turns: two INBOUND jobs started at the same moment deliver and pass
// on each archive once between them.
TEST_F(ExactlyOnce, TwoInboundRunsAtOnce) {
  for (int round = 0; round < Rounds(5) && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(MakeHub(false));
    const std::string folder = hub_->path();
    const std::vector<int> codes = RunTogether(2, [&](int) {
      const int quiet = open("/dev/null", O_RDWR);
      if (quiet < 0 || chdir(folder.c_str()) != 0 || setsid() < 0) return 126;
      for (int fd = 0; fd <= 2; ++fd) dup2(quiet, fd);
      execl(TABLEWIN_BINARY, TABLEWIN_BINARY, "INBOUND", static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    ExpectEverythingOnce(false);
  }
}

TEST_F(ExactlyOnce, InboundKilledAnywhere) {
  KillLoop("INBOUND", {"OUTBOUND", "INBOUND", "OUTBOUND"}, false, Rounds(24));
}

TEST_F(ExactlyOnce, OutboundKilledAnywhere) { KillLoop("OUTBOUND", {"OUTBOUND", "INBOUND"}, true, Rounds(12)); }

TEST_F(ExactlyOnce, MaintainKilledAnywhere) { KillLoop("MAINTAIN", {"MAINTAIN"}, true, Rounds(12)); }

}  // namespace
