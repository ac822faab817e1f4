// Player mail through the real program: a message written by one local
// player (in the line editor on a plain terminal, in the full-screen editor
// on an ANSI one) lands in the other's mailbox as one record, and is shown
// at the recipient's next visit, after which the mailbox is gone. A mailbox
// belongs to one player: mail to a player the sysop deletes meanwhile is
// not stored, and a new player given a freed account number finds none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../common/records.h"
#include "caller_steps.h"
#include "game/coding.h"
#include "harness.h"
#include "mail/message_record.h"
#include "tournament/players.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr int kWaitMs = 10000;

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
  ASSERT_NO_FATAL_FAILURE(caller_steps::AskForRecipient(door, "bee", "Bee on Test BBS", kWaitMs));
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
  ASSERT_TRUE(door->WaitForText("Message sent to Bee.", kWaitMs)) << door->Screen();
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
  EXPECT_NE(door->Row(23).find("Ctrl-Z or Esc for the menu"), std::string::npos) << door->Screen();
  door->Type("Hi from the editor");
  door->Type("\x1a");
  ASSERT_TRUE(door->WaitForText("Save Message", kWaitMs)) << door->Screen();
  door->Type("s");
  ASSERT_TRUE(door->WaitForRowText(24, "Message sent to Bee.", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  EXPECT_EQ(folder.Read("1.MSG"), MessageBytes("Ace", "Al Smith", "Hi from the editor\r\n"));

  // Abort: nothing more is written, and the caller is told.
  ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
  ASSERT_TRUE(door->WaitForText("To: Bee on Test BBS", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForQuietScreen(100, kWaitMs));
  door->Type("Never mind\x1a");
  ASSERT_TRUE(door->WaitForText("Abort Message", kWaitMs)) << door->Screen();
  door->Type("a");
  ASSERT_TRUE(door->WaitForRowText(24, "Message not sent.", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  EXPECT_EQ(folder.Read("1.MSG"), MessageBytes("Ace", "Al Smith", "Hi from the editor\r\n"));
  Quit(*door, true);

  ReadAsBee(folder, true, "Hi from the editor");
}

// The text of a message as long as the editor takes (3,749 characters):
// 52 lines of 70 characters with their line breaks, and a last word. The
// reader shows each line break as the line and an empty row, so the text
// fills 105 rows: seven pages of 15, the last one full.
std::vector<std::string> LongestTextLines() {
  std::vector<std::string> lines;
  const std::string words = "the dealer turns a ten and the whole table groans at once again ";
  for (int i = 1; i <= 52; ++i) {
    char number[8];
    snprintf(number, sizeof number, "L%02d ", i);
    std::string line = number;
    while (line.size() < 70) line += words;
    line.resize(70);
    while (line.back() == ' ') line.back() = '.';
    lines.push_back(line);
  }
  lines.push_back("Last.");
  return lines;
}

// The rows the reader shows of a text: CR and LF each end one (so CR LF
// leaves an empty row after its line), and a last line without a break
// shows too. (No line here is wider than the screen.)
std::vector<std::string> ShownRows(const std::string& text) {
  std::vector<std::string> rows;
  std::string line;
  bool collecting = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      rows.push_back(line);
      line.clear();
      collecting = false;
    } else {
      line += c;
      collecting = true;
    }
  }
  if (collecting) rows.push_back(line);
  return rows;
}

// Bee (ANSI) reads her one waiting message page by page, each page checked
// under its header; then the reply is offered, with no page after the
// last, and she declines and quits.
void ReadPagesAsBee(const TempFolder& folder, const std::vector<std::string>& expected) {
  auto door = StartCaller(folder, "Bea Jones", true);
  const int pages = static_cast<int>((expected.size() + 14) / 15);
  std::vector<std::string> rows;  // every row the pages showed, in order
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page) + " of " + std::to_string(pages));
    const size_t first = static_cast<size_t>(page - 1) * 15;
    const size_t count = std::min<size_t>(15, expected.size() - first);
    // The page is drawn when its first row of text stands where it belongs
    // and the key prompt under the page's last row.
    size_t with_text = first;
    while (with_text < first + count && expected[with_text].empty()) ++with_text;
    if (with_text < first + count) {
      ASSERT_TRUE(door->WaitForRowText(8 + static_cast<int>(with_text - first), expected[with_text], kWaitMs))
          << door->Screen();
    }
    ASSERT_TRUE(door->WaitForRowText(8 + static_cast<int>(count), "< Press any key to continue >", kWaitMs))
        << door->Screen();
    EXPECT_EQ(door->Row(6), page == 1 ? "      From: Ace on Test BBS" : "      From: Ace on Test BBS <Continued>");
    for (int row = 8; row < 8 + static_cast<int>(count); ++row) rows.push_back(door->Row(row));
    door->Type(" ");
  }
  ASSERT_TRUE(door->WaitForText("Do you want to reply to this message", kWaitMs)) << door->Screen();
  EXPECT_EQ(rows, expected);
  const std::string& text = door->Text();
  EXPECT_EQ(text.find("Continued", text.rfind("Press any key to continue", text.rfind("Do you want to reply"))),
            std::string::npos)
      << "a page after the last";
  door->Type("n");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  EXPECT_FALSE(folder.Exists("1.MSG"));
  Quit(*door, true);
}

// Must show: a 3,749-character message, waiting in Bee's mailbox, is read
// whole at her next visit: every line on its page, the pages in order, and
// no empty page after the last one (its 105 rows fill seven pages).
TEST(Mail, ALongestMessageIsReadWholeAtTheNextVisit) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
  std::string text;
  for (const std::string& line : LongestTextLines()) text += line == "Last." ? line : line + "\r\n";
  ASSERT_EQ(text.size(), 3749u);
  ASSERT_TRUE(folder.Write("1.MSG", MessageBytes("Ace", "Al Smith", text)));
  const std::vector<std::string> rows = ShownRows(text);
  ASSERT_EQ(rows.size(), 105u);
  ReadPagesAsBee(folder, rows);
}

// The same through the full-screen editor: Ace types until the editor
// takes no more, saves, and Bee reads all of what was stored.
TEST(Mail, TheFullScreenEditorsLongestMessageIsReadWhole) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
  auto door = StartCaller(folder, "Al Smith", true);
  ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
  ASSERT_TRUE(door->WaitForText("To: Bee on Test BBS", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForQuietScreen(100, kWaitMs));
  for (const std::string& line : LongestTextLines()) {
    ASSERT_TRUE(door->Type(line + "\r"));
    ASSERT_TRUE(door->WaitForQuietScreen(20, kWaitMs));
  }
  ASSERT_TRUE(door->Type("and more than it holds"));
  ASSERT_TRUE(door->WaitForQuietScreen(50, kWaitMs));
  door->Type("\x1a");
  ASSERT_TRUE(door->WaitForText("Save Message", kWaitMs)) << door->Screen();
  door->Type("s");
  ASSERT_TRUE(door->WaitForText("Message sent to Bee.", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  Quit(*door, true);

  const std::string bytes = folder.Read("1.MSG");
  ASSERT_GE(bytes.size(), kMessageHeadSize);
  const std::string text = bytes.substr(kMessageHeadSize);
  EXPECT_EQ(text.size(), kMessageTextSize - 1) << "the editor stops where a message is full";
  EXPECT_EQ(text.substr(0, 72), LongestTextLines()[0] + "\r\n");
  ReadPagesAsBee(folder, ShownRows(text));
}

// A word that fills the line editor's fifteenth row stays in the message,
// the editor says that the message is full, and the "s" typed right after
// is thrown away instead of opening a new message at the menu.
TEST(Mail, TheLineEditorsLastRowKeepsItsWordAndTheKeysAfterItAreDropped) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
  auto door = StartCaller(folder, "Al Smith", false);
  ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
  ASSERT_TRUE(door->WaitForText(" 1:", kWaitMs)) << door->Screen();
  door->Type(std::string(14, '\r'));
  ASSERT_TRUE(door->WaitForText("15:", kWaitMs)) << door->Screen();
  std::string row15;
  for (int i = 0; i < 12; ++i) row15 += "aces ";
  row15 += "blackjack!";  // the word that reaches the row's 70th column
  door->Type(row15 + " s");
  ASSERT_TRUE(door->WaitForText("The message is full (15 lines).", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Message sent to Bee.", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  std::string expected;
  for (int i = 0; i < 14; ++i) expected += "\r\n";
  EXPECT_EQ(folder.Read("1.MSG"), MessageBytes("Ace", "Al Smith", expected + row15));
  const size_t menu = door->Text().rfind("Which:");
  door->ReadFor(500);
  EXPECT_EQ(door->Text().find("Do you want to view the list of players", menu), std::string::npos) << door->Screen();
  Quit(*door, false);
}

// A plain caller is not sent the saved screen again after each pop-up:
// the composer's art comes once per screen it draws (twice), each time
// from column 1.
TEST(Mail, APlainCallerIsNotSentTheScreenAgainAfterAPopup) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeGameFolder(folder));
  auto door = StartCaller(folder, "Al Smith", false);
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  const size_t from = door->Raw().size();
  ASSERT_NO_FATAL_FAILURE(ChooseBee(*door));
  ASSERT_TRUE(door->WaitForText(" 1:", kWaitMs)) << door->Screen();
  const std::string sent = door->Raw().substr(from);
  const std::string title = "S E N D   A   M E S S A G E";
  int shown = 0;
  for (size_t at = sent.find(title); at != std::string::npos; at = sent.find(title, at + 1)) ++shown;
  EXPECT_EQ(shown, 2) << sent;
  const std::string first_row = "  .------";
  for (size_t at = sent.find(first_row); at != std::string::npos; at = sent.find(first_row, at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_TRUE(sent[at - 1] == '\r' || sent[at - 1] == '\n') << "art after " << static_cast<int>(sent[at - 1]);
  }
  door->Type("\x03");
  ASSERT_TRUE(door->WaitForText("Message not sent.", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  Quit(*door, false);
}

// This BBS's name as long as the settings take (80 characters): the
// "Do you mean" line stays inside its window, the "To:" and "From:" lines
// end by column 79, and the name is cut there only.
TEST(Mail, ALongBbsNameIsCutWhereItIsShown) {
  TempFolder folder;
  const std::string name = std::string(40, 'N') + std::string(40, 'M');
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, name));
  ASSERT_TRUE(
      folder.Write("PLAYER.DAT", PlayerBytes("Ace", "Al Smith", 5000, 0) + PlayerBytes("Bee", "Bea Jones", 3000, 1)));
  auto door = StartCaller(folder, "Al Smith", true);
  ASSERT_NO_FATAL_FAILURE(caller_steps::AskForRecipient(*door, "bee", "Bee on NNN", kWaitMs));
  ASSERT_TRUE(door->WaitForQuietScreen(100, kWaitMs));
  // The window's frame still stands at column 75 of the row, the line ends inside it.
  const std::string asked = door->At(11, 7, 68);
  EXPECT_NE(asked.find("(Y/n) ?"), std::string::npos) << door->Screen();
  EXPECT_EQ(door->At(11, 75), door->At(12, 75)) << door->Screen();
  EXPECT_EQ(door->At(11, 76), " ") << door->Screen();
  door->Type("y");
  ASSERT_TRUE(door->WaitForText("To: Bee on NNN", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForQuietScreen(100, kWaitMs));
  EXPECT_EQ(door->Row(7), "      To: Bee on " + name.substr(0, 79 - 17)) << door->Screen();
  door->Type("Hi\x1a");
  ASSERT_TRUE(door->WaitForText("Save Message", kWaitMs)) << door->Screen();
  door->Type("s");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  Quit(*door, true);

  door = StartCaller(folder, "Bea Jones", true);
  ASSERT_TRUE(door->WaitForText("From: Ace on NNN", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
  EXPECT_LE(door->Row(6).size(), 79u) << door->Screen();
  EXPECT_EQ(door->Row(6).substr(0, 19), "      From: Ace on ") << door->Screen();
  EXPECT_EQ(door->Row(7), "") << door->Screen();
  door->Type(" ");
  ASSERT_TRUE(door->WaitForText("Do you want to reply to this message", kWaitMs)) << door->Screen();
  door->Type("n");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  Quit(*door, true);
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
