// The player list: its orders and ties, the records it leaves out, and the
// agreement of the whole-file load with inserting one entry at a time.
#include <random>

#include "game_folder_fixture.h"

namespace {

using PlayerListTest = GameFolderTest;

// Ties, deleted records in three letter cases, a wealth of 2^31 and a
// negative home BBS number.
std::vector<PlayerRecord> OrderFixture() {
  return {
      GameFolderTest::Player("Ann", 500, 3),          // 0
      GameFolderTest::Player("Bob", 0x80000000, 1),   // 1
      GameFolderTest::Player("Deleted", 9999999, 9),  // 2
      GameFolderTest::Player("Cid", 500, 3),          // 3
      GameFolderTest::Player("DELETED", 1, 1),        // 4
      GameFolderTest::Player("Eve", 100, -2),         // 5
      GameFolderTest::Player("Fay", 500, 1),          // 6
      GameFolderTest::Player("deleted", 7, 7),        // 7
      GameFolderTest::Player("Gus", 0x80000000, 3),   // 8
  };
}

TEST_F(PlayerListTest, OrdersPutLaterRecordsBeforeTheirEquals) {
  WritePlayers(OrderFixture());
  const std::vector<std::pair<PlayerOrder, std::vector<int>>> cases = {
      {PlayerOrder::kByWealth, {8, 1, 6, 3, 0, 5}},
      {PlayerOrder::kByBbs, {8, 3, 0, 6, 1, 5}},
      {PlayerOrder::kReverseFileOrder, {8, 6, 5, 3, 1, 0}},
      {PlayerOrder::kByWealth, {8, 1, 6, 3, 0, 5}},  // loaded again: rebuilt, not added to
  };
  for (const auto& [order, accounts] : cases) {
    LoadPlayerList(order);
    EXPECT_EQ(ListAccounts(), accounts) << "order " << static_cast<int>(order);
  }

  const PlayerListEntry& gus = player_list.front();
  EXPECT_EQ(gus.handle, "Gus");
  EXPECT_EQ(gus.real_name, "Gus Real");
  EXPECT_EQ(gus.home_bbs, 3);
  EXPECT_EQ(gus.wealth, 0x80000000u);
}

TEST_F(PlayerListTest, LoadingAgreesWithInsertingEachRecordInTurn) {
  std::mt19937 random(7);
  std::vector<PlayerRecord> records;
  for (int i = 0; i < 300; ++i) {
    const uint32_t wealth = random() % 2 ? random() % 8 : 0x7FFFFFFEu + random() % 4;
    const int16_t bbs = static_cast<int16_t>(static_cast<int>(random() % 9) - 3);
    records.push_back(Player(random() % 10 == 0 ? "Deleted" : "P" + std::to_string(i), wealth, bbs));
  }
  WritePlayers(records);

  for (PlayerOrder order : {PlayerOrder::kByWealth, PlayerOrder::kByBbs, PlayerOrder::kReverseFileOrder}) {
    player_list.clear();
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].IsDeleted()) continue;
      PlayerListEntry entry;
      entry.account = static_cast<int16_t>(i);
      entry.wealth = records[i].wealth;
      entry.home_bbs = records[i].home_bbs;
      InsertPlayerSorted(entry, order);
    }
    const std::vector<int> inserted = ListAccounts();
    LoadPlayerList(order);
    EXPECT_EQ(ListAccounts(), inserted) << "order " << static_cast<int>(order);
  }
}

TEST_F(PlayerListTest, LeavesOutWhatNamesNoPlayer) {
  // No PLAYER.DAT: an empty list, and loading creates no file.
  player_list.push_back(PlayerListEntry());
  LoadPlayerList(PlayerOrder::kByWealth);
  EXPECT_TRUE(player_list.empty());
  EXPECT_FALSE(std::filesystem::exists("PLAYER.DAT"));
  EXPECT_FALSE(std::filesystem::exists("CURRENT.DAY"));

  // Only deleted players.
  WritePlayers({Player("Deleted"), Player("DELETED")});
  LoadPlayerList(PlayerOrder::kByWealth);
  EXPECT_TRUE(player_list.empty());

  // A record cut off at the end of the file is no player.
  WritePlayers({Player("Ann", 1), Player("Bob", 2)});
  WriteFile("PLAYER.DAT", ReadFile("PLAYER.DAT") + Bytes(Player("Cut", 3)).substr(0, 100));
  LoadPlayerList(PlayerOrder::kByWealth);
  EXPECT_EQ(ListAccounts(), (std::vector<int>{1, 0}));
}

TEST_F(PlayerListTest, RecordsPastTheLastAccountNumberAreLeftOut) {
  // One record more than account numbers can name: without the limit its
  // number would wrap to -32768 and point at nobody's record.
  std::string bytes;
  for (int i = 0; i <= kMaxAccountNumber + 1; ++i) {
    PlayerRecord record = Player("P", static_cast<uint32_t>(i));
    record.account = static_cast<int16_t>(i);
    bytes += Bytes(record);
  }
  WriteFile("PLAYER.DAT", bytes);
  LoadPlayerList(PlayerOrder::kByWealth);
  ASSERT_EQ(player_list.size(), static_cast<size_t>(kMaxAccountNumber + 1));
  EXPECT_EQ(player_list.front().account, kMaxAccountNumber);
  EXPECT_EQ(player_list.back().account, 0);
  EXPECT_NE(Log().find("PLAYER.DAT holds 32769 records"), std::string::npos);
}

}  // namespace
