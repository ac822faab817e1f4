// Races between nodes, run again and again: every round starts real
// processes at the same moment on fresh files and checks what they leave
// behind. New players joining on sixteen nodes, two callers choosing one
// handle, two nodes sitting down at an empty table, four nodes starting
// the day's maintenance, MAINTAIN jobs beside the first callers of a day,
// two netmail writers in an empty folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../common/records.h"
#include "../common/run_together.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "league/netmail.h"
#include "local_game_fixture.h"
#include "platform/platform.h"
#include "shell/daily_run.h"
#include "table/cards.h"
#include "table/round.h"
#include "table/table_record.h"
#include "tournament/players.h"
#include "tournament/signon.h"

namespace {

constexpr int kRounds = 20;

class ConcurrencyTest : public LocalGameFixture {
 protected:
  ConcurrencyTest() : LocalGameFixture("races") {}

  void TearDown() override {
    platform::SetWallClockForTests(nullptr);
    LocalGameFixture::TearDown();
  }

  static PlayerRecord Player(const std::string& handle, const std::string& real_name, uint32_t wealth) {
    PlayerRecord record;
    record.SetHandle(handle);
    record.SetRealName(real_name);
    record.wealth = wealth;
    return record;
  }

  // The records of PLAYER.DAT; false when it does not hold whole records.
  static bool StoredPlayers(std::vector<PlayerRecord>* records) {
    const std::string bytes = ReadFile("PLAYER.DAT");
    if (bytes.size() % kPlayerRecordSize != 0) return false;
    for (size_t at = 0; at < bytes.size(); at += kPlayerRecordSize) {
      uint8_t raw[kPlayerRecordSize];
      std::memcpy(raw, bytes.data() + at, kPlayerRecordSize);
      records->emplace_back();
      DecodePlayerRecord(raw, &records->back());
    }
    return true;
  }

  // A joining player's result as an exit code: the account, or 200 + the
  // refusal's number.
  static int JoinCode(int result) { return result >= 0 ? result : 200 - result; }
};

// Sixteen new callers sign on at once, each answering the join dialogue (Y,
// a handle, no instructions): sixteen account numbers, each record whole,
// at its place and holding the caller who was given that number.
TEST_F(ConcurrencyTest, SixteenPlayersJoiningAtOnceGetDistinctNumbers) {
  constexpr int kNodes = 16;
  game_settings.start_money = 1000;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove("PLAYER.DAT");
    const std::vector<int> codes = RunTogether(kNodes, [](int node) {
      od_control.user_name = "Caller " + std::to_string(node);
      doorkit::TypeKeys("YP" + std::to_string(node) + "\rN");
      SignOn();
      return signed_on ? int(current_player.account) : 255;
    });

    std::vector<PlayerRecord> records;
    ASSERT_TRUE(StoredPlayers(&records)) << "PLAYER.DAT is not a whole number of records";
    ASSERT_EQ(records.size(), size_t(kNodes));
    std::set<int> accounts(codes.begin(), codes.end());
    EXPECT_EQ(accounts.size(), size_t(kNodes));
    for (int node = 0; node < kNodes; ++node) {
      const int account = codes[node];
      ASSERT_TRUE(account >= 0 && account < kNodes) << "node " << node << " ended with " << account;
      const PlayerRecord& stored = records[size_t(account)];
      EXPECT_EQ(stored.account, account);
      EXPECT_EQ(stored.Handle(), "P" + std::to_string(node));
      EXPECT_EQ(stored.RealName(), "Caller " + std::to_string(node));
      EXPECT_EQ(stored.wealth, 1000u);
    }
  }
}

// Two callers on two nodes choose the same handle at the same moment:
// exactly one of them gets it.
TEST_F(ConcurrencyTest, TwoCallersChoosingOneHandleAtOnceGiveItToOne) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove("PLAYER.DAT");
    const std::vector<int> codes = RunTogether(2, [](int node) {
      PlayerRecord record = Player("Twin", node == 0 ? "Ann Real" : "Bob Real", 500);
      return JoinCode(CreatePlayerRecord(&record));
    });
    std::vector<int> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, JoinCode(kHandleTaken)}));
    std::vector<PlayerRecord> records;
    ASSERT_TRUE(StoredPlayers(&records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Handle(), "Twin");
    EXPECT_EQ(records[0].RealName(), codes[0] == 0 ? "Ann Real" : "Bob Real");
  }
}

// Two nodes sit down at an empty table at once: each has its own seat, the
// record is whole, and only the first to sit shuffles the shoe.
TEST_F(ConcurrencyTest, TwoNodesSittingDownAtOnceTakeTheirOwnSeats) {
  game_settings.total_nodes = 2;
  game_settings.total_decks = 1;
  game_settings.shoe_decks = 1;
  constexpr int kSatDown = 1;
  constexpr int kShuffled = 2;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile("ZEP_BJ.DAT", std::string("\0\0\x02\0\0\0\0\0\0", 9));
    std::filesystem::remove("ZEP_BJ.CRD");
    shoe.decks = 1;
    PrepareShoeFile();  // the empty shoe a first start makes
    const std::vector<int> codes = RunTogether(2, [](int index) {
      doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
      doorkit::StayConnected();
      current_player = Player(index == 0 ? "Ann" : "Bob", index == 0 ? "Ann Real" : "Bob Real", 1000);
      current_player.account = static_cast<int16_t>(index);
      signed_on = true;
      table_node = TableNode();
      table_node.my_node = index + 1;
      table_node.my_seat_value = static_cast<uint16_t>(index + 1);
      OpenTableFile();
      const bool sat = JoinTable();
      const bool shuffled = doorkit::TakeOutput().find("Shuffling 1 Deck Shoe...") != std::string::npos;
      CloseTableFile();
      return (sat ? kSatDown : 0) | (shuffled ? kShuffled : 0);
    });
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_TRUE(codes[0] >= 0 && (codes[0] & kSatDown)) << codes[0];
    EXPECT_TRUE(codes[1] >= 0 && (codes[1] & kSatDown)) << codes[1];
    EXPECT_EQ((codes[0] & kShuffled) + (codes[1] & kShuffled), kShuffled)
        << "shuffles: " << codes[0] << " " << codes[1];
    // flags, turn, N = 2, seats 1 and 2 (account + 1), two states.
    const std::string table = ReadFile("ZEP_BJ.DAT");
    ASSERT_EQ(table.size(), 9u);
    EXPECT_EQ(table.substr(0, 7), std::string("\0\0\x02\x01\0\x02\0", 7));
    EXPECT_LE(uint8_t(table[7]), kStateSynchronizingDealer);
    EXPECT_LE(uint8_t(table[8]), kStateSynchronizingDealer);
    // One whole shuffled deck, at its start.
    const std::string crd = ReadFile("ZEP_BJ.CRD");
    ASSERT_EQ(crd.size(), ShoeFileSize(1));
    EXPECT_EQ(crd.substr(21, 3), std::string("\x01\0\0", 3));
    std::set<std::string> cards;
    for (size_t at = 24; at < crd.size(); at += 2) cards.insert(crd.substr(at, 2));
    EXPECT_EQ(cards.size(), 52u);
  }
}

// Four nodes find a new day at the same moment: maintenance runs once, and
// the day moves on by one.
TEST_F(ConcurrencyTest, FourNodesStartingMaintenanceAdvanceTheDayOnce) {
  constexpr int kNodes = 4;
  platform::SetWallClockForTests([] { return LocalNoon(2026, 7, 4); });
  game_settings.tournament_length = 0;
  std::filesystem::create_directory("OUT");
  for (int16_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile("ZEP_BJ_D.DAT", "07/03/26\n");
    std::filesystem::remove("ZEP_BJ.ADV");  // a new day: no advance made on it yet
    const int16_t day = static_cast<int16_t>(round + 5);
    WriteFile("CURRENT.DAY", std::string{char(day), 0});
    const std::vector<int> codes = RunTogether(kNodes, [](int) { return RunDailyMaintenanceIfDue(false) ? 1 : 0; });
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), kNodes - 1);
    EXPECT_EQ(ReadFile("CURRENT.DAY"), (std::string{char(day + 1), 0}));
    EXPECT_EQ(ReadFile("ZEP_BJ_D.DAT"), "07/04/26\n");
  }
}

// MAINTAIN jobs from cron beside the first callers of a new day, all at the
// same moment: one of them runs the day's maintenance, every other finds it
// done (the jobs after waiting for it), and the day moves on by one.
TEST_F(ConcurrencyTest, MaintainJobsBesideFirstCallersAdvanceTheDayOnce) {
  constexpr int kJobs = 4;
  constexpr int kCallers = 16;
  platform::SetWallClockForTests([] { return LocalNoon(2026, 7, 4); });
  game_settings.tournament_length = 0;
  std::filesystem::create_directory("OUT");
  for (int16_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile("ZEP_BJ_D.DAT", "07/03/26\n");
    std::filesystem::remove("ZEP_BJ.ADV");  // a new day: no advance made on it yet
    const int16_t day = static_cast<int16_t>(round + 2);
    WriteFile("CURRENT.DAY", std::string{char(day), 0});
    const std::vector<int> codes = RunTogether(kJobs + kCallers, [](int index) {
      if (index < kJobs) return RunMaintainJob(MaintainAsk::kWhenDue) ? 0 : 1;
      RunDailyMaintenanceIfDue(true);
      return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kJobs + kCallers, 0));
    EXPECT_EQ(ReadFile("CURRENT.DAY"), (std::string{char(day + 1), 0}));
    EXPECT_EQ(ReadFile("ZEP_BJ_D.DAT"), "07/04/26\n");
  }
}

// Two netmail writers in an empty netmail folder: 2.msg and 3.msg (1.msg
// is a tosser's high-water mark), one message each.
TEST_F(ConcurrencyTest, TwoNetmailWritersAtOnceTakeDistinctNumbers) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove_all("NETMAIL");
    std::filesystem::create_directory("NETMAIL");
    const std::vector<int> codes = RunTogether(2, [](int writer) {
      LeagueConfig config;
      config.address = "1:234/50";
      config.league_name = "ZEP_BJ League 042";
      config.netmail_folder = "NETMAIL\\";
      NetmailMessage message;
      message.from_name = message.to_name = "Sysop";
      message.subject = "League mail";
      message.text = "from writer " + std::to_string(writer);
      const LinkEntry link{"1:2/3", 2, "Other BBS", 1};
      return SendNetmail(&config, &link, message);
    });
    EXPECT_EQ(codes, (std::vector<int>{kNetmailDone, kNetmailDone}));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("NETMAIL")) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"2.msg", "3.msg"}));
    const std::string one = ReadFile("NETMAIL/2.msg");
    const std::string two = ReadFile("NETMAIL/3.msg");
    const bool writer0_first = one.find("from writer 0") != std::string::npos;
    EXPECT_NE(one.find(writer0_first ? "from writer 0" : "from writer 1"), std::string::npos);
    EXPECT_NE(two.find(writer0_first ? "from writer 1" : "from writer 0"), std::string::npos);
  }
}

}  // namespace
