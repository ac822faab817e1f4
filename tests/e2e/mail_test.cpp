// Player mail through the real program: a message written by one local
// player (in the line editor on a plain terminal, in the full-screen editor
// on an ANSI one) lands in the other's mailbox as one record, and is shown
// at the recipient's next visit, after which the mailbox is gone. A mailbox
// belongs to one player: mail to a player the sysop deletes meanwhile is
// not stored, and a new player given a freed account number finds none.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/records.h"
#include "game/coding.h"
#include "harness.h"
#include "mail/message_record.h"
#include "tournament/players.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr int kWaitMs = 10000;

std::string PlayerBytes(const char* handle, const char* real_name, uint32_t wealth, int16_t account) {
  PlayerRecord record;
  record.SetHandle(handle);
  record.SetRealName(real_name);
  record.wealth = wealth;
  record.account = account;
  return PlayerRecordBytes(record);
}

// The record the composer appends for a sender of this BBS.
std::string MessageBytes(const char* handle, const char* real_name, const std::string& text) {
  MessageRecord record;
  SetFieldText(&record.handle, handle);
  SetFieldText(&record.real_name, real_name);
  record.text = text;
  return EncodeMessageRecord(record);
}

PlayerRecord RecordAt(const TempFolder& folder, int account) { return RecordIn(folder.Read("PLAYER.DAT"), account); }

// Ace (Al Smith) and Bee (Bea Jones) play here.
void MakeGameFolder(const TempFolder& folder) {
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  ASSERT_TRUE(
      folder.Write("PLAYER.DAT", PlayerBytes("Ace", "Al Smith", 5000, 0) + PlayerBytes("Bee", "Bea Jones", 3000, 1)));
}

// A remote caller on node 1, ANSI (emulation 1) or plain (0).
std::unique_ptr<PtyProcess> StartCaller(const TempFolder& folder, const std::string& real_name, bool ansi) {
  folder.Write("door32.sys", "0\r\n0\r\n38400\r\nTest BBS 1.0\r\n7\r\n" + real_name + "\r\n\r\n100\r\n60\r\n" +
                                 (ansi ? "1" : "0") + "\r\n1\r\n");
  return std::make_unique<PtyProcess>(
      std::vector<std::string>{TABLEWIN_BINARY, "-N", "1", "-D", folder.Path("door32.sys")}, folder.path());
}

void Quit(PtyProcess& door, bool ansi) {
  door.Type("q");
  if (ansi) {
    ASSERT_TRUE(door.WaitForText("THANKS FOR PLAYING", kWaitMs)) << door.Screen();
    ASSERT_TRUE(door.WaitForText("Press any key to continue", kWaitMs)) << door.Screen();
    door.Type(" ");
  }
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
}

// Bee's visit: the message is shown before the menu, then the mailbox is gone.
void ReadAsBee(const TempFolder& folder, bool ansi, const std::string& text_line) {
  auto door = StartCaller(folder, "Bea Jones", ansi);
  ASSERT_TRUE(door->WaitForText("From: Ace on Test BBS", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
  EXPECT_NE(door->Screen().find(text_line), std::string::npos) << door->Screen();
  if (ansi) {
    EXPECT_EQ(door->Row(6), "      From: Ace on Test BBS");
    EXPECT_EQ(door->Row(8), text_line);
  }
  door->Type(" ");
  ASSERT_TRUE(door->WaitForText("Do you want to reply to this message", kWaitMs)) << door->Screen();
  door->Type("n");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  EXPECT_FALSE(folder.Exists("1.MSG"));
  EXPECT_FALSE(folder.Exists("1.TMP"));
  Quit(*door, ansi);
}

// S, Enter (no listing), the name, and yes to the player found.
void ChooseBee(PtyProcess& door) {
  ASSERT_TRUE(door.WaitForText("Which:", kWaitMs)) << door.Screen();
  door.Type("s");
  ASSERT_TRUE(door.WaitForText("Do you want to view the list of players", kWaitMs)) << door.Screen();
  door.Type("\r");
  ASSERT_TRUE(door.WaitForText("Enter the name of the person you want to send mail to:", kWaitMs)) << door.Screen();
  door.Type("bee\r");
  ASSERT_TRUE(door.WaitForText("Do you mean Bee on Test BBS", kWaitMs)) << door.Screen();
  door.Type("y");
}

TEST(Mail, APlainCallerWritesInTheLineEditor) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
  auto door = StartCaller(folder, "Al Smith", false);
  ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
  ASSERT_TRUE(door->WaitForText(" 1:", kWaitMs)) << door->Screen();
  EXPECT_NE(door->Screen().find("Use Ctrl-Z, Ctrl-K, or Escape to save message, Ctrl-C to abort (15 line Max)"),
            std::string::npos);
  EXPECT_NE(door->Screen().find("To: Bee on Test BBS"), std::string::npos) << door->Screen();
  door->Type("Hello Bee\r");
  ASSERT_TRUE(door->WaitForText(" 2:", kWaitMs)) << door->Screen();
  door->Type("See you at the table\x1a");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  EXPECT_EQ(folder.Read("1.MSG"), MessageBytes("Ace", "Al Smith", "Hello Bee\r\nSee you at the table"));
  Quit(*door, false);

  ReadAsBee(folder, false, "Hello Bee");
}

TEST(Mail, AnAnsiCallerWritesInTheFullScreenEditor) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
  auto door = StartCaller(folder, "Al Smith", true);
  ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
  ASSERT_TRUE(door->WaitForText("To: Bee on Test BBS", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForQuietScreen(100, kWaitMs));
  EXPECT_EQ(door->Row(7), "      To: Bee on Test BBS");
  door->Type("Hi from the editor");
  door->Type("\x1a");
  ASSERT_TRUE(door->WaitForText("Save Message", kWaitMs)) << door->Screen();
  door->Type("s");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  EXPECT_EQ(folder.Read("1.MSG"), MessageBytes("Ace", "Al Smith", "Hi from the editor\r\n"));
  Quit(*door, true);

  ReadAsBee(folder, true, "Hi from the editor");
}

// The sysop's DELETE job deletes Bee.
void DeleteBee(const TempFolder& folder) {
  PtyProcess job({TABLEWIN_BINARY, "DELETE"}, folder.path());
  ASSERT_TRUE(job.WaitForText("Do you want to view the list of players", kWaitMs)) << job.Screen();
  job.Type("\r");
  ASSERT_TRUE(job.WaitForText("Enter the handle of the person you want to delete:", kWaitMs)) << job.Screen();
  job.Type("bee\r");
  ASSERT_TRUE(job.WaitForText("Do you mean Bee", kWaitMs)) << job.Screen();
  job.Type("y");
  ASSERT_TRUE(job.WaitForText("Do you want to delete this player", kWaitMs)) << job.Screen();
  job.Type("y");
  job.ReadFor(300);
  job.Type("q");
  int code = -1;
  ASSERT_TRUE(job.WaitExit(kWaitMs, &code)) << job.Screen();
  EXPECT_EQ(code, 0);
  ASSERT_EQ(RecordAt(folder, 1).Handle(), "Deleted");
}

// Ace writes to Bee; while he types, the sysop deletes Bee. The message is
// not stored and Ace is told.
TEST(Mail, MailToAPlayerDeletedMeanwhileIsNotStored) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
  auto door = StartCaller(folder, "Al Smith", false);
  ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
  ASSERT_TRUE(door->WaitForText(" 1:", kWaitMs)) << door->Screen();
  door->Type("Private note for Bee only: my PIN is 1234.\r");
  ASSERT_TRUE(door->WaitForText(" 2:", kWaitMs)) << door->Screen();

  ASSERT_NO_FATAL_FAILURE(DeleteBee(folder));

  door->Type("\x1a");
  ASSERT_TRUE(door->WaitForText("That player has left the tournament; the message was not sent.", kWaitMs))
      << door->Screen();
  door->Type(" ");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  EXPECT_EQ(folder.Read("1.MSG").find("PIN"), std::string::npos);
  EXPECT_NE(folder.Read("ZEP1.LOG").find("Message from Ace to Bee (account 1) not stored"), std::string::npos)
      << folder.Read("ZEP1.LOG");
  Quit(*door, false);
}

// Bee has mail waiting when she stops being a player (deleted by the DELETE
// job, or deleted by an older version that left her mailbox); a new caller
// joins and is given her account number: he finds no mail.
TEST(Mail, ANewPlayerGivenAFreedAccountNumberFindsNoMail) {
  for (const bool by_job : {true, false}) {
    SCOPED_TRACE(by_job ? "deleted by the DELETE job" : "a mailbox left beside a deleted record");
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
    ASSERT_TRUE(folder.Write("1.MSG", MessageBytes("Ace", "Al Smith", "Private note for Bee only: my PIN is 1234.")));
    if (by_job) {
      ASSERT_NO_FATAL_FAILURE(DeleteBee(folder));
    } else {
      ASSERT_TRUE(folder.Write("PLAYER.DAT",
                               PlayerBytes("Ace", "Al Smith", 5000, 0) + PlayerBytes("Deleted", "Bea Jones", 3000, 1)));
    }

    auto door = StartCaller(folder, "Cy Young", false);
    ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs)) << door->Screen();
    door->Type("y");
    ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs)) << door->Screen();
    door->Type("Cy\r");
    ASSERT_TRUE(door->WaitForText("Would you like to read the instructions", kWaitMs)) << door->Screen();
    door->Type("n");
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    EXPECT_EQ(RecordAt(folder, 1).Handle(), "Cy");
    EXPECT_EQ(door->Text().find("PIN"), std::string::npos) << door->Text();
    EXPECT_EQ(door->Text().find("From: Ace"), std::string::npos) << door->Text();
    EXPECT_FALSE(folder.Exists("1.MSG"));
    Quit(*door, false);
  }
}

}  // namespace
