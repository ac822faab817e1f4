// A caller who stays on line while his record stops being his: the
// tournament is reset under him (MAINTAIN by length, the RESET job) or the
// sysop deletes him, a new caller is given his account number, and then he
// leaves. Each caller is a process of its own that signs on through the
// sign-on code, holds its account's lock, and writes its record back when
// it leaves, as a node's visit does.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/run_together.h"
#include "archive/archivers.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "league/broadcast.h"
#include "league/packets.h"
#include "local_game_fixture.h"
#include "platform/platform.h"
#include "shell/daily_run.h"
#include "table/stakes.h"
#include "tournament/deletion.h"
#include "tournament/players.h"
#include "tournament/signon.h"

namespace {

// Where a caller process ended: its account (0-199) while it held a record,
// kTurnedAway when sign-on refused it, kNotSignedOn otherwise.
constexpr int kTurnedAway = 250;
constexpr int kNotSignedOn = 251;

// A caller on another node: signs on as `name` typing `keys`, reports its
// account, stays on line until Leave(), then writes its record back (as
// the exit clean-up does) and ends.
class OnlineCaller {
 public:
  OnlineCaller(const std::string& name, const std::string& keys) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      alarm(10);
      od_control.user_name = name;
      doorkit::TypeKeys(keys);
      SignOn();
      const char account = static_cast<char>(signed_on ? current_player.account : kNotSignedOn);
      (void)!write(ready[1], &account, 1);
      pollfd wait_for = {release[0], POLLIN, 0};
      poll(&wait_for, 1, -1);
      SaveCurrentPlayerAtExit();
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char account = static_cast<char>(kTurnedAway);
    // A sign-on that ends the door (turned away) closes the pipe unwritten.
    if (read(ready[0], &account, 1) != 1) account = static_cast<char>(kTurnedAway);
    account_ = static_cast<unsigned char>(account);
    close(ready[0]);
  }
  ~OnlineCaller() { Leave(); }
  OnlineCaller(const OnlineCaller&) = delete;
  OnlineCaller& operator=(const OnlineCaller&) = delete;

  int account() const { return account_; }

  // A byte, not only the close: the callers forked after this one hold
  // the pipe's writing end too.
  void Leave() {
    if (release_ >= 0) {
      const char go = 1;
      (void)!write(release_, &go, 1);
      close(release_);
    }
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  int account_ = kTurnedAway;
};

class StaleCallerTest : public LocalGameFixture {
 protected:
  StaleCallerTest() : LocalGameFixture("stale") {}

  void SetUp() override {
    LocalGameFixture::SetUp();
    // A caller turned away has ended before we tell him to leave.
    saved_pipe_handler_ = signal(SIGPIPE, SIG_IGN);
    game_settings.start_money = 1000;
    game_settings.daily_money = 0;
    std::filesystem::create_directory("OUT");
  }

  void TearDown() override {
    signal(SIGPIPE, saved_pipe_handler_);
    LocalGameFixture::TearDown();
  }

  // A new caller joining on a node of his own, who leaves at once: his
  // account, or kTurnedAway / kNotSignedOn.
  static int JoinAndLeave(const std::string& name, const std::string& handle) {
    OnlineCaller caller(name, "Y" + handle + "\rN");
    return caller.account();
  }

  static std::vector<PlayerRecord> StoredPlayers() {
    const std::string bytes = ReadFile("PLAYER.DAT");
    EXPECT_EQ(bytes.size() % kPlayerRecordSize, 0u) << "PLAYER.DAT ends in part of a record";
    std::vector<PlayerRecord> records;
    for (size_t at = 0; at + kPlayerRecordSize <= bytes.size(); at += kPlayerRecordSize) {
      uint8_t raw[kPlayerRecordSize];
      std::memcpy(raw, bytes.data() + at, kPlayerRecordSize);
      records.emplace_back();
      DecodePlayerRecord(raw, &records.back());
    }
    return records;
  }

  static int LinesWith(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

 private:
  sighandler_t saved_pipe_handler_ = SIG_DFL;
};

// MAINTAIN past the tournament's length, the RESET job, or the league
// coordinator's reset notice arriving at this member in an archive that
// INBOUND receives.
enum class ResetBy { kLength, kResetJob, kCoordinator };

// This BBS as member 2 of the coordinator's league, with the coordinator's
// archive carrying the reset notice in the inbound folder.
void CoordinatorResetArrives() {
  for (const char* folder : {"IN", "OUTBOUND", "NETMAIL", "INBOUND", "STAGE"})
    std::filesystem::create_directory(folder);
  league_config.links = {{"1:1/1", 1, "Hub Station", 1}, {"1:1/2", 2, "This Board", 1}};
  league_config.address = "1:1/2";
  league_config.netmail_folder = "NETMAIL\\";
  this_bbs_number = 2;
  game_settings.league_id = "001";
  game_settings.inbound_dir = "INBOUND\\";
  game_settings.netmail_dir = "NETMAIL\\";
  game_settings.this_bbs_address = "1:1/2";
  archive::MapArchivers();
  GameFolderFixture::WriteFile("STAGE/FROMBBS.DAT", "1:1/1\n");
  GameFolderFixture::WriteFile("STAGE/ZEP_BJ_N.DAT", EncodeResetNotice());
  ASSERT_EQ(platform::RunProgram({"zip", "-q", "-j", "INBOUND/BJ020001.001", "STAGE/FROMBBS.DAT", "STAGE/ZEP_BJ_N.DAT"},
                                 true),
            0);
}

class ResetUnderCallersTest : public StaleCallerTest, public testing::WithParamInterface<ResetBy> {};

// Two callers are on line when the tournament ends: Ann with account 0
// (the number the first new player gets) and Cid with account 2 (past the
// end of the new file). Dora joins the new tournament meanwhile; then both
// old callers leave. The new PLAYER.DAT holds Dora alone, as she joined.
TEST_P(ResetUnderCallersTest, OldCallersLeavingKeepNothingAndTheNewPlayerKeepsHers) {
  game_settings.tournament_length = 3;
  WriteFile("CURRENT.DAY", std::string("\x03\x00", 2));
  ASSERT_EQ(JoinAndLeave("Bob Real", "Bob"), 0);  // three players of the old tournament
  ASSERT_EQ(JoinAndLeave("Ann Real", "Ann"), 1);
  ASSERT_EQ(JoinAndLeave("Cid Real", "Cid"), 2);
  // Bob's record gone, Ann at 0: the account number Dora will be given.
  {
    PlayerRecord bob;
    ASSERT_EQ(ReadPlayerRecord(&bob, 0, RecordFile::kPlayerFile), 0);
    bob.SetHandle("Deleted");
    ASSERT_EQ(WritePlayerRecord(bob, 0, RecordFile::kPlayerFile), 0);
  }
  OnlineCaller ann("Ann Real", "");
  OnlineCaller cid("Cid Real", "");
  ASSERT_EQ(ann.account(), 1);
  ASSERT_EQ(cid.account(), 2);

  switch (GetParam()) {
    case ResetBy::kLength:
      RunMaintainJob(MaintainAsk::kForced);  // day 4 passes the length of 3
      break;
    case ResetBy::kResetJob:
      ASSERT_EQ(ResetLeague(), 0);  // the RESET job, on a BBS outside a league
      break;
    case ResetBy::kCoordinator:
      CoordinatorResetArrives();
      ReceiveInbound();
      ASSERT_FALSE(std::filesystem::exists("INBOUND/BJ020001.001"));
      break;
  }
  ASSERT_FALSE(std::filesystem::exists("PLAYER.DAT"));

  // Ann's number 1 is not given, 0 is; joining a second lets Dora have 1.
  ASSERT_EQ(JoinAndLeave("Eve Real", "Eve"), 0);
  const int dora = JoinAndLeave("Dora Real", "Dora");
  EXPECT_EQ(dora, 1) << "Dora was not signed on with the freed account number";
  ann.Leave();
  cid.Leave();

  const std::vector<PlayerRecord> records = StoredPlayers();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Handle(), "Eve");
  EXPECT_EQ(records[1].Handle(), "Dora");
  EXPECT_EQ(records[1].RealName(), "Dora Real");
  EXPECT_EQ(records[1].wealth, 1000u);
  EXPECT_EQ(records[1].day_last_played, 0);
  for (const PlayerRecord& record : records) EXPECT_FALSE(record.Handle().empty());
  EXPECT_EQ(LinesWith(Log(), "not written back"), 2) << Log();
}

INSTANTIATE_TEST_SUITE_P(MaintainResetJobAndCoordinator, ResetUnderCallersTest,
                         testing::Values(ResetBy::kLength, ResetBy::kResetJob, ResetBy::kCoordinator));

// The sysop deletes Cid, the player with the highest account number, while
// Cid is on line; Dora joins and is given his number; then Cid leaves. Dora
// keeps her record and Cid stays deleted.
TEST_F(StaleCallerTest, DeletedCallerLeavingNeitherReturnsNorOverwritesTheNewPlayer) {
  ASSERT_EQ(JoinAndLeave("Ann Real", "Ann"), 0);
  ASSERT_EQ(JoinAndLeave("Bob Real", "Bob"), 1);
  ASSERT_EQ(JoinAndLeave("Cid Real", "Cid"), 2);
  OnlineCaller cid("Cid Real", "");
  ASSERT_EQ(cid.account(), 2);

  ASSERT_EQ(DeletePlayer(2), 0);
  EXPECT_EQ(JoinAndLeave("Dora Real", "Dora"), 2) << "Dora was not signed on with the freed account number";
  cid.Leave();

  const std::vector<PlayerRecord> records = StoredPlayers();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Handle(), "Ann");
  EXPECT_EQ(records[1].Handle(), "Bob");
  EXPECT_EQ(records[2].Handle(), "Dora");
  EXPECT_EQ(records[2].RealName(), "Dora Real");
  EXPECT_EQ(records[2].wealth, 1000u);
  EXPECT_EQ(LinesWith(Log(), "not written back"), 1) << Log();

  // Cid calls again: he is a new player, given the next number.
  EXPECT_EQ(JoinAndLeave("Cid Real", "Cid"), 3);
}

// Deleted, or the tournament reset, while at the table: his next stake is
// refused, he is told once and returned to the BBS, and the log has one
// line, not one per stake. The stakes reach no file.
TEST_F(StaleCallerTest, ACallerAtTheTableWhoseRecordWentIsToldOnceAndLoggedOnce) {
  struct Case {
    const char* name;
    bool reset;  // the tournament reset; the player deleted otherwise
    const char* notice;
    const char* log_line;
  };
  static const Case kCases[] = {
      {"deleted", false, "The sysop has removed you from the tournament.",
       "Ann was deleted while on-line; record not written back"},
      {"reset", true, "The tournament you were playing has ended, and a new one has begun.",
       "Ann no longer holds account 0 in this tournament; record not written back"},
  };
  constexpr int kToldOnce = 42;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("PLAYER.DAT");
    std::filesystem::remove("test.log");
    ASSERT_EQ(JoinAndLeave("Ann Real", "Ann"), 0);
    static const Case* now;
    now = &c;
    const std::vector<int> codes = RunTogether(1, [](int) {
      od_control.user_name = "Ann Real";
      SignOn();
      if (!signed_on) return 1;
      // The sysop, on another node.
      if (now->reset) {
        ResetLeague();
      } else {
        DeletePlayer(current_player.account);
      }
      doorkit::TakeOutput();
      doorkit::TypeKeys(" ");  // the key after the notice
      od_control.od_before_exit = [] {
        const std::string shown = doorkit::TakeOutput();
        const size_t first = shown.find(now->notice);
        const bool once = first != std::string::npos && shown.find(now->notice, first + 1) == std::string::npos;
        _exit(once && !signed_on ? kToldOnce : 2);
      };
      for (int stake = 0; stake < 5; ++stake) Stake(10);
      return 3;  // played on
    });
    ASSERT_EQ(codes, std::vector<int>{kToldOnce});
    EXPECT_EQ(LinesWith(Log(), "not written back"), 1) << Log();
    EXPECT_EQ(LinesWith(Log(), c.log_line), 1) << Log();
    const std::vector<PlayerRecord> records = StoredPlayers();
    if (c.reset) {
      EXPECT_TRUE(records.empty());
    } else {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_TRUE(records[0].IsDeleted());
      EXPECT_EQ(records[0].wealth, 1000u);
    }
  }
}

}  // namespace
