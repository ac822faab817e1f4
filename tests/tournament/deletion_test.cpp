// The DELETE job's dialogue on a plain console: the player picked and
// confirmed is marked deleted where the record stands, and leaves the list.
#include "tournament/deletion.h"

#include <gtest/gtest.h>

#include <string>

#include "game_folder_fixture.h"
#include "platform/platform.h"

namespace {

class DeletionTest : public GameFolderTest {};

TEST_F(DeletionTest, APickedAndConfirmedPlayerIsMarkedDeletedInPlace) {
  WritePlayers({Player("Ace", 100), Player("Deuce", 500), Player("Trey", 300)});
  const std::string before = ReadFile("PLAYER.DAT");
  // Enter at the first question goes straight to the handle; "euc" finds
  // Deuce, Y accepts, Y deletes; then Y lists the players, a key, and a
  // handle that matches nobody now; then N keeps a found player; Q ends.
  doorkit::TypeKeys(std::string("\r") + "euc\r" + "y" + "y" + "y" + " " + "euc\r" + " " + "n" + "tre\r" + "y" + "n" +
                    "q");
  DeletePlayerMode();
  const std::string out = doorkit::TakeOutput();

  const std::string after = ReadFile("PLAYER.DAT");
  ASSERT_EQ(after.size(), before.size());
  PlayerRecord deuce = Player("Deuce", 500);
  deuce.account = 1;
  deuce.SetHandle("Deleted");
  // Only the handle's first bytes change: "Deleted" and its NUL over "Deuce".
  EXPECT_EQ(after.substr(kPlayerRecordSize, kPlayerRecordSize), Bytes(deuce));
  EXPECT_EQ(after.substr(0, kPlayerRecordSize), before.substr(0, kPlayerRecordSize));
  EXPECT_EQ(after.substr(2 * kPlayerRecordSize), before.substr(2 * kPlayerRecordSize));

  EXPECT_NE(out.find("Handle: Deuce,  Real Name: Deuce Real"), std::string::npos) << out;
  EXPECT_NE(out.find("euc is an Invalid Name!"), std::string::npos) << out;  // deleted: not found again
  EXPECT_NE(out.find("Handle: Trey,  Real Name: Trey Real"), std::string::npos) << out;
  LoadPlayerList(PlayerOrder::kByWealth);
  EXPECT_EQ(ListAccounts(), (std::vector<int>{2, 0}));
  EXPECT_NE(Log().find("Deleted player Deuce (Deuce Real, account 1)"), std::string::npos) << Log();
}

// The mailbox goes with the player (his waiting messages and the copy a
// visit of his reads them from); the other players' stay.
TEST_F(DeletionTest, TheDeletedPlayersMailboxGoesWithHim) {
  WritePlayers({Player("Ace", 100), Player("Deuce", 500), Player("Trey", 300)});
  for (const char* name : {"0.MSG", "1.MSG", "1.TMP", "2.MSG"}) WriteFile(name, "mail");
  doorkit::TypeKeys(std::string("\r") + "euc\r" + "y" + "y" + "q");
  DeletePlayerMode();
  doorkit::TakeOutput();
  EXPECT_FALSE(platform::FileExists("1.MSG"));
  EXPECT_FALSE(platform::FileExists("1.TMP"));
  EXPECT_EQ(ReadFile("0.MSG"), "mail");
  EXPECT_EQ(ReadFile("2.MSG"), "mail");
}

// Several handles match: they are offered richest first, and the first one
// accepted is the one deleted.
TEST_F(DeletionTest, OfSeveralMatchesTheFirstAcceptedIsDeleted) {
  WritePlayers({Player("Dan", 300), Player("anna", 200), Player("Brian", 100)});
  doorkit::TypeKeys(std::string("\r") + "AN\r" + "n" + "y" + "y" + "q");
  DeletePlayerMode();
  const std::string out = doorkit::TakeOutput();

  const size_t dan = out.find("Do you mean Dan ");
  const size_t anna = out.find("Do you mean anna ");
  ASSERT_NE(dan, std::string::npos) << out;
  ASSERT_NE(anna, std::string::npos) << out;
  EXPECT_LT(dan, anna);
  EXPECT_EQ(out.find("Do you mean Brian "), std::string::npos) << out;
  LoadPlayerList(PlayerOrder::kByWealth);
  EXPECT_EQ(ListAccounts(), (std::vector<int>{0, 2}));
}

}  // namespace
