// Reading the waiting messages: what each text shows line by line and page
// by page, damaged and cut-off records, the mailbox taken away from writers
// that append at the same moment, and the reply offered after each message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/game_files.h"
#include "game/shared_file.h"
#include "mail/mail.h"
#include "mail_fixture.h"
#include "platform/platform.h"

namespace {

// Asked once after each message. (A plain caller's screen is drawn again
// after each prompt, so the texts above it may show twice.)
constexpr char kReplyOffer[] = "Do you want to reply to this message";

class ReaderTest : public MailTest {
 protected:
  // Reads the caller's mailbox (account 3) with the keys given; the output.
  static std::string Read(const std::string& mailbox, const std::string& keys) {
    WriteFile("3.MSG", mailbox);
    doorkit::TypeKeys(keys);
    ReadPlayerMessages();
    return doorkit::TakeOutput();
  }

  // The attribute of one cell of the virtual screen.
  static int AttributeAt(int row, int column) {
    uint8_t cell[2];
    od_gettext(column, row, column, row, cell);
    return cell[1];
  }

  // What a plain caller was shown of the first message's text: from the
  // header's end to the key prompt.
  static std::string ShownText(const std::string& out) {
    const std::string header = "From: Sender on Home BBS\n\r\n\r";
    const size_t from = out.find(header);
    const size_t to = out.find("                         < Press any key", from);
    if (from == std::string::npos || to == std::string::npos) return "(not shown) " + out;
    return out.substr(from + header.size(), to - from - header.size());
  }
};

TEST_F(ReaderTest, EachLineBreakEndsALineAndTheLastLineShowsToo) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"abc", "abc\r\n"},                    // no line break at the end
      {"abc\r\ndef", "abc\r\n\r\ndef\r\n"},  // CR LF: the line, then an empty one
      {"abc\ndef\r", "abc\r\ndef\r\n"},      // a lone LF or CR ends a line as well
      {"", ""},
      {"colour `bright red`red``!", "colour red!\r\n"},  // a sender's colour names take no room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShownText(Read(Message("Sender", 0, c.text), " n")), c.shown);
    EXPECT_FALSE(platform::FileExists("3.MSG"));
    EXPECT_FALSE(platform::FileExists("3.TMP"));
  }
}

TEST_F(ReaderTest, LongTextsAreShownWholeAndLongLinesBrokenToTheScreen) {
  UseAnsi(true);
  // 2,000 characters: all shown, in rows of at most 79 (a row without a
  // blank is broken at 79), 15 rows to a page.
  std::string out = Read(Message("Sender", 0, std::string(2000, 'x')), "  n");
  const std::string text_shown = out.substr(0, out.find(kReplyOffer));
  EXPECT_EQ(Count(text_shown, "x"), 2000);
  EXPECT_EQ(Count(out, std::string(79, 'x') + "\r\n"), 25);
  EXPECT_NE(out.find("\r\n" + std::string(25, 'x') + "\r\n"), std::string::npos);

  // A line of words is broken after a blank, never inside a word.
  std::string words;
  for (int i = 0; i < 25; ++i) words += "word" + std::to_string(i % 10) + " ";  // 150 characters
  out = Read(Message("Sender", 0, words + "\r\nend"), " n");
  EXPECT_EQ(ScreenRow(8).size(), 77u) << ScreenRow(8);  // 13 words and their blanks
  EXPECT_EQ(ScreenRow(8).substr(0, 12), "word0 word1 ");
  EXPECT_EQ(ScreenRow(9).substr(0, 6), "word3 ");
  EXPECT_EQ(ScreenRow(9).size(), 71u);  // the other 12 words
  EXPECT_EQ(ScreenRow(10), "");
  EXPECT_EQ(ScreenRow(11), "end");
}

TEST_F(ReaderTest, TheFifteenthLineBringsAKeyPromptAndAContinuedPage) {
  UseAnsi(true);
  std::string text;
  for (int i = 1; i <= 16; ++i) text += "Line " + std::to_string(i) + "\r";
  const std::string out = Read(Message("Sender", 0, text), "  n");
  const size_t line15 = out.find("Line 15");
  const size_t prompt = out.find("Press any key", line15);
  const size_t continued = out.find("Continued", line15);
  const size_t line16 = out.find("Line 16");
  EXPECT_LT(line15, prompt);
  EXPECT_LT(prompt, continued);
  EXPECT_LT(continued, line16);
  EXPECT_EQ(Count(out, "Continued"), 1);
  // The continued page: its header at row 6, column 7, the text from row 8.
  EXPECT_EQ(ScreenRow(6), "      From: Sender on Home BBS <Continued>");
  EXPECT_EQ(ScreenRow(8), "Line 16");
}

// A page is turned only when a row follows a full one: a text that ends on
// the page's last row brings no empty page of its own (fifteen Enters give
// thirty rows: two pages).
TEST_F(ReaderTest, ATextEndingOnAPageBreakBringsNoEmptyPage) {
  UseAnsi(true);
  auto lines = [](int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r";
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    int pages;
  };
  const Case cases[] = {
      {"15 lines", lines(15), 1},
      {"16 lines", lines(16), 2},
      {"30 lines", lines(30), 2},
      {"15 Enters", std::string(15, '\r') + std::string(15, '\n'), 2},
      {"15 CR LF",
       [] {
         std::string t;
         for (int i = 0; i < 15; ++i) t += "\r\n";
         return t;
       }(),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = Read(Message("Sender", 0, c.text), std::string(static_cast<size_t>(c.pages), ' ') + "n");
    EXPECT_EQ(Count(out, "Press any key"), c.pages) << out;
    EXPECT_EQ(Count(out, "Continued"), c.pages - 1) << out;
    EXPECT_EQ(Count(out, kReplyOffer), 1) << out;
  }
}

// A colour the text leaves on goes on over a page break but not into the
// key prompts: the blanks in front of "< Press any key" are in the
// default colour.
TEST_F(ReaderTest, ColoursEndWithTheMessage) {
  UseAnsi(true);
  std::string text = "`white on red`";
  for (int i = 1; i <= 16; ++i) text += "Line " + std::to_string(i) + "\r";
  // Stopped at the last prompt, before the reply is offered over it.
  int prompts = 0;
  std::vector<std::pair<int, int>> first_page_prompt, last_page;
  doorkit::WatchKeyWaits([&] {
    ++prompts;
    const int row = prompts == 1 ? 23 : 9;
    std::vector<std::pair<int, int>>& seen = prompts == 1 ? first_page_prompt : last_page;
    if (prompts > 2) return;
    seen.push_back({AttributeAt(row, 1), AttributeAt(row, 25)});
    if (prompts == 2) seen.push_back({AttributeAt(8, 1), AttributeAt(8, 6)});
  });
  Read(Message("Sender", 0, text), "  n");
  doorkit::WatchKeyWaits(nullptr);
  constexpr int kDefault = 0x07;
  constexpr int kWhiteOnRed = 0x47;
  ASSERT_EQ(first_page_prompt.size(), 1u);
  EXPECT_EQ(first_page_prompt[0], std::make_pair(kDefault, kDefault));
  ASSERT_EQ(last_page.size(), 2u);
  EXPECT_EQ(last_page[0], std::make_pair(kDefault, kDefault));        // the prompt after the text
  EXPECT_EQ(last_page[1], std::make_pair(kWhiteOnRed, kWhiteOnRed));  // "Line 16" keeps its colour
}

TEST_F(ReaderTest, DamagedAndCutOffRecordsStayInsideTheBuffer) {
  struct Case {
    const char* what;
    std::string mailbox;
    const char* keys;
    int messages;  // replies offered
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      // Too long for the buffer: what fits is kept, the rest passed over,
      // and the next record is read where it starts.
      {"length 4000",
       MessageWithLength("Sender", 4000, std::string(4000, 'y')) + Message("Next", 0, "after"),
       "    n n",
       2,
       {"after"}},
      // The file ends inside the text: what was read is shown.
      {"cut text", MessageWithLength("Sender", 10, "abc"), " n", 1, {"abc\r\n"}},
      // The file ends inside the next head: its sender shows, no text.
      {"cut head", Message("Sender", 0, "first") + Message("Next", 0, "gone").substr(0, 30), " n n", 2, {"first\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = Read(c.mailbox, c.keys);
    EXPECT_EQ(Count(out, kReplyOffer), c.messages) << out;
    for (const std::string& text : c.shown) EXPECT_NE(out.find(text), std::string::npos) << out;
    EXPECT_EQ(out.find("lost"), std::string::npos);
    EXPECT_FALSE(platform::FileExists("3.TMP"));
  }
  // Of the 4,000-byte text the 3,749 characters a message holds were shown:
  // 47 rows of 79 and one of 36, over four pages.
  const std::string out = Read(MessageWithLength("Sender", 4000, std::string(4000, 'y')), "    n");
  EXPECT_EQ(Count(out, std::string(79, 'y') + "\r\n"), 47);
  EXPECT_NE(out.find("\n" + std::string(36, 'y') + "\r\n"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "Press any key"), 4);
}

// A length no writer makes leaves no place after it where the next record
// can be known to start: the record is skipped, what came before it is
// shown, and the log says where and how much was left unread.
TEST_F(ReaderTest, ARecordWithALengthNoMessageHasIsSkippedAndLogged) {
  struct Case {
    const char* what;
    std::string mailbox;
    std::vector<std::string> shown;  // one reply offered after each
    std::string logged;
  };
  const std::string first = Message("First", 0, "good one");
  const Case cases[] = {
      {"negative at the start",
       MessageWithLength("Sender", -1, "zz") + Message("Next", 0, "lost"),
       {},
       "3.MSG: message at byte 0 skipped: text length -1; the rest of the file (" +
           std::to_string(78 + Message("Next", 0, "lost").size()) + " bytes) is not read"},
      {"negative after a good message",
       first + MessageWithLength("Sender", -200, "lost") + Message("Next", 0, "lost"),
       {"good one"},
       "3.MSG: message at byte " + std::to_string(first.size()) + " skipped: text length -200"},
      {"too long, past the end",
       first + MessageWithLength("Sender", 5000, "lost lost"),
       {"good one"},
       "3.MSG: message at byte " + std::to_string(first.size()) + " skipped: text length 5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseAnsi(false);  // the keys a case leaves unused are dropped
    // Keys to spare: a record shown that should not be asks for more.
    const std::string out = Read(c.mailbox, " n n n");
    EXPECT_EQ(Count(out, kReplyOffer), static_cast<int>(c.shown.size())) << out;
    for (const std::string& text : c.shown) EXPECT_NE(out.find(text), std::string::npos) << out;
    EXPECT_EQ(out.find("lost"), std::string::npos) << out;
    EXPECT_EQ(out.find("zz"), std::string::npos) << out;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_FALSE(platform::FileExists("3.MSG"));
    EXPECT_FALSE(platform::FileExists("3.TMP"));
  }
}

// An old copy that cannot be removed (here a folder of its name) stands in
// the way of the rename: the mailbox is read where it stands, once, and
// the log says why.
TEST_F(ReaderTest, AnOldCopyThatCannotBeRemovedHidesNothing) {
  WritePlayers({Player("Ace"), Player("Bee"), Player("Cy"), current_player});
  platform::MakeFolder("3.TMP");
  const std::string out = Read(Message("Sender", 0, "still here") + Message("Other", 0, "and me"), " n n");
  EXPECT_EQ(Count(out, kReplyOffer), 2) << out;
  EXPECT_NE(out.find("still here"), std::string::npos) << out;
  EXPECT_NE(out.find("and me"), std::string::npos) << out;
  EXPECT_NE(Log().find("3.MSG could not be renamed to 3.TMP: Is a directory"), std::string::npos) << Log();
  EXPECT_NE(Log().find("3.MSG read where it stands"), std::string::npos) << Log();

  // Read once: the next visit finds nothing waiting, and a new message
  // lands in the emptied mailbox as its only one.
  doorkit::TypeKeys(" n");
  ReadPlayerMessages();
  EXPECT_EQ(Count(doorkit::TakeOutput(), kReplyOffer), 0);
  EXPECT_EQ(DeliverMessage(Recipient(3, 0, "Reader"), "later"), 0);
  EXPECT_EQ(ReadFile("3.MSG"), Message("Reader", 0, "later"));
}

TEST_F(ReaderTest, AnOldCopyIsRemovedUnreadAndAMissingMailboxShowsNothing) {
  WriteFile("3.TMP", Message("Stale", 0, "old news"));
  const std::string out = Read(Message("Sender", 0, "new"), " n");
  EXPECT_EQ(out.find("old news"), std::string::npos);
  EXPECT_NE(out.find("new"), std::string::npos);
  EXPECT_FALSE(platform::FileExists("3.TMP"));

  ReadPlayerMessages();  // nothing waits: no key is asked for
  EXPECT_EQ(doorkit::TakeOutput(), "");
}

// A writer on another node is in the middle of its record when the mailbox
// is taken: the record is read whole once the writer is done with it.
TEST_F(ReaderTest, AWriterInTheMiddleOfItsRecordFinishesItFirst) {
  const std::string record = Message("Slow", 0, "the whole text");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = NOpen("3.MSG", kOpenAppend);
    platform::WriteAt(fd, 0, record.data(), 80);
    (void)!write(ready[1], "w", 1);
    usleep(300 * 1000);
    platform::WriteAt(fd, 80, record.data() + 80, record.size() - 80);
    platform::CloseShared(fd);
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);
  close(ready[0]);
  close(ready[1]);
  doorkit::TypeKeys(" n");
  ReadPlayerMessages();
  waitpid(writer, nullptr, 0);
  EXPECT_NE(doorkit::TakeOutput().find("the whole text\r\n"), std::string::npos);
  EXPECT_FALSE(platform::FileExists("3.MSG"));
  EXPECT_FALSE(platform::FileExists("3.TMP"));
}

// Another node appends while this one reads, again and again: every message
// is shown exactly once, either now or at the next look.
TEST_F(ReaderTest, AWriterAppendingMeanwhileLosesNothing) {
  constexpr int kMessages = 400;
  std::string keys;
  for (int i = 0; i < kMessages; ++i) keys += " n";
  doorkit::TypeKeys(keys);

  WritePlayers({Player("Ace"), Player("Bee"), Player("Cy"), current_player});
  const PlayerListEntry reader = Recipient(current_player.account, 0, "Reader");
  // The reader says on a pipe each time it has looked; the writer waits for
  // such a word before every hundredth message, so the looks fall between
  // the writes however busy the machine is.
  int looked[2];
  ASSERT_EQ(pipe(looked), 0);
  ASSERT_EQ(fcntl(looked[1], F_SETFL, O_NONBLOCK), 0);  // a full pipe never stops the reader
  constexpr int kPause = 100;
  const pid_t writer = fork();
  if (writer == 0) {
    current_player = Player("Writer");
    for (int i = 0; i < kMessages; ++i) {
      char word;
      if (i % kPause == 0 && read(looked[0], &word, 1) != 1) _exit(2);
      if (DeliverMessage(reader, "<" + std::to_string(i) + ">") != 0) _exit(1);
    }
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  int status = -1;
  int looks = 0;
  for (bool writing = true; writing; ++looks) {
    writing = waitpid(writer, &status, WNOHANG) == 0;
    ReadPlayerMessages();  // after the writer ended, one last look
    const char word = 'L';
    (void)!write(looked[1], &word, 1);
  }
  close(looked[0]);
  close(looked[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // As many messages shown as were written, and each of them among them.
  const std::string out = doorkit::TakeOutput();
  EXPECT_EQ(Count(out, kReplyOffer), kMessages);
  for (int i = 0; i < kMessages; ++i) EXPECT_GE(Count(out, "<" + std::to_string(i) + ">"), 1) << i;
  EXPECT_FALSE(platform::FileExists("3.MSG"));
  EXPECT_GT(looks, kMessages / kPause);  // the reader did look while the writer wrote
}

TEST_F(ReaderTest, AReplyGoesToTheLastMatchingPlayerOrNowhere) {
  // Two players whose handles differ only in letter case: in wealth order
  // the poorer one comes last, and it is the one the reply goes to.
  WritePlayers({Player("Sam", 10), Player("sam", 500), Player("Reader", 1000)});
  // y: reply; n: no quote; the line editor's text and Ctrl-Z.
  Read(Message("SAM", 0, "hello"), " yn" + std::string("thanks\x1a"));
  EXPECT_EQ(ReadFile("0.MSG"), Message("Reader", 0, "thanks"));
  EXPECT_FALSE(platform::FileExists("1.MSG"));

  // A sender deleted since is not found, and nothing is written.
  const std::string out = Read(Message("Gone", 0, "bye"), " y ");
  EXPECT_NE(out.find("The user was not found in the database, unable to respond."), std::string::npos) << out;
  EXPECT_NE(out.find("Press any key to continue"), std::string::npos);
  EXPECT_FALSE(platform::FileExists("2.MSG"));
}

TEST_F(ReaderTest, AReplyToAnotherBbsGoesToItsOutboundFileHeadedByTheSender) {
  JoinLeague();
  platform::MakeFolder("OUT");
  current_player.home_bbs = 1;
  const std::string out = Read(Message("Far", 2, "from afar"), " yn" + std::string("back\x1a"));
  EXPECT_NE(out.find("From: Far on Far BBS"), std::string::npos) << out;
  EXPECT_NE(out.find("To: Far on Far BBS"), std::string::npos) << out;
  EXPECT_EQ(ReadFile("OUT/ZEP_BJ_M.2"), EncodeLeagueMessageHead("Far", "Far Real") + Message("Reader", 1, "back"));
}

}  // namespace
