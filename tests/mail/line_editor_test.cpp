// The line editor on a plain terminal: the text it leaves in the buffer,
// the rows it reports, and what the caller sees while typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail_fixture.h"

namespace {

class LineEditorTest : public MailTest {};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(LineEditorTest, KeysMakeRowsAndTheRowsOneText) {
  struct Case {
    const char* what;
    std::string keys;
    int result;
    std::string text;
    std::vector<std::string> shown;  // pieces of the output, in this order
  };
  const std::string sixty = Repeat("aaaa ", 12);
  const Case cases[] = {
      {"Ctrl-Z on an empty first row", "\x1a", 1, "\r\n", {"\r\n 1: "}},
      {"Ctrl-K and Escape save as well", "hi\x0b", 1, "hi", {" 1: hi"}},
      // (The key after Escape tells the kit that no key sequence follows.)
      {"Escape", "hi\r\x1b!", 2, "hi\r\n\r\n", {" 1: hi", "\r\n 2: "}},
      // The row and the word together stay below 70: the word reaching 70
      // is taken off the screen and moves on, after the new row's number.
      {"wrap",
       sixty + "bbbbbbbbbb\x1a",
       2,
       sixty + "bbbbbbbbbb",
       {" 1: " + sixty + "bbbbbbbbbb" + std::string(10, '\b') + std::string(10, ' ') + "\r\n 2: bbbbbbbbbb"}},
      {"a word and its blank reaching 70", sixty + "bbbbbbbbb x\x1a", 2, sixty + "bbbbbbbbb x", {"\r\n 2: bbbbbbbbb "}},
      // A word of 70 at the start of a row: the row keeps a single space.
      {"a 70-character word",
       std::string(70, 'x') + "\x1a",
       3,
       " " + std::string(70, 'x') + "\r\n",
       {"\r\n 2: " + std::string(70, 'x') + "\r\n 3: "}},
      {"tab after 3", "abc\td\x1a", 1, "abc     d", {" 1: abc     d"}},
      {"tab after 8", "abcdefgh\td\x1a", 1, "abcdefgh        d", {}},
      {"tab after a word", "ab cd\tx\x1a", 1, "ab cd   x", {}},
      // Delete erases the row on the screen and in the buffer: the Delete
      // key's sequence, and 127 from a terminal that sends 8 for Backspace.
      {"delete", "abc def\x1b[3~xy\x1a", 1, "xy", {"abc def" + Repeat("\b \b", 7) + "xy"}},
      {"127 after an 8 is Delete", "abx\bc def\x7fxy\x1a", 1, "xy", {" def" + Repeat("\b \b", 7) + "xy"}},
      // Backspace takes from the word, then from the row's committed text;
      // 127 is Backspace until the terminal has sent an 8.
      {"backspace", "ab cd\b\b\bx\x1a", 1, "abx", {}},
      {"127 as Backspace", "ab cd\x7f\x7f\x7fx\x1a", 1, "abx", {"ab cd\b \b\b \b\b \bx"}},
      {"backspace on an empty row", "\b\bq\x1a", 1, "q", {" 1: q"}},
      {"control keys and arrows are ignored", "a\x01\x1c\x1b[Ab\x1a", 1, "ab", {}},
      {"fifteen Enters", std::string(15, '\r'), 15, Repeat("\r\n", 15), {"\r\n15: "}},
      {"enter, then the last row", "one\rtwo\x1a", 2, "one\r\ntwo", {" 1: one\r\n 2: two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    doorkit::TypeKeys(c.keys);
    std::string text = "left over";
    EXPECT_EQ(LineEditor(75, 15, &text), c.result);
    EXPECT_EQ(text, c.text);
    const std::string out = doorkit::TakeOutput();
    size_t at = 0;
    for (const std::string& piece : c.shown) {
      at = out.find(piece, at);
      EXPECT_NE(at, std::string::npos) << piece << "\nin: " << out;
    }
  }
}

TEST_F(LineEditorTest, CtrlCAbortsAtOnce) {
  doorkit::TypeKeys("some text\x03s");
  std::string text = "left over";
  EXPECT_EQ(LineEditor(75, 15, &text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(od_get_key(false), 0) << "the key typed after the abort is not left for the menu";
}

// The last row keeps what it shows, the word that filled it included, and
// the editor ends there and says so; what the caller typed on is thrown
// away, so that it does not reach the menu ("s" would open a new message).
TEST_F(LineEditorTest, AFullEditorStopsAfterItsLastRowKeepingWhatItShows) {
  std::string full_rows;
  for (int i = 0; i < 15; ++i) full_rows += std::string(68, 'a' + i) + " ";
  const std::string sixty = Repeat("aaaa ", 12);
  struct Case {
    const char* what;
    std::string keys;
    std::string text;
    std::string last_row;  // as shown
  };
  const Case cases[] = {
      // Fifteen rows of 69 characters each; typing goes on past the end.
      {"one more key fills the last row", full_rows + "overflow", full_rows + "o",
       "15: " + std::string(68, 'o') + " o"},
      // The word reaching 70 on the last row stays there.
      {"a word reaching 70 on the last row", Repeat("\r", 14) + sixty + "bbbbbbbbbb s",
       Repeat("\r\n", 14) + sixty + "bbbbbbbbbb", "15: " + sixty + "bbbbbbbbbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    doorkit::TypeKeys(c.keys);
    std::string text;
    EXPECT_EQ(LineEditor(75, 15, &text), 15);
    EXPECT_EQ(text, c.text);
    const std::string out = doorkit::TakeOutput();
    EXPECT_NE(out.find(c.last_row + "\r\nThe message is full (15 lines)."), std::string::npos) << out;
    EXPECT_EQ(od_get_key(false), 0) << "a key typed after the end is left";
  }
}

TEST_F(LineEditorTest, WidthsOutsideTheScreenAreTakenAsEighty) {
  std::string text;
  for (int width : {1, 81, 1000}) {
    doorkit::TypeKeys(std::string(74, 'w') + "\x1a");
    EXPECT_EQ(LineEditor(width, 15, &text), 1) << width;  // 74 still fits a row of 80
    EXPECT_EQ(text, std::string(74, 'w'));
  }
  // Rows that could not all lie in the buffer are not asked for.
  doorkit::TypeKeys(std::string(60, '\r'));
  EXPECT_EQ(LineEditor(80, 100, &text), 45);  // 3,750 / 80 - 1
  EXPECT_EQ(text, Repeat("\r\n", 45));
}

}  // namespace
