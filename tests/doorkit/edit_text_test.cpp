// The editor's text model without a screen: typing, word wrap and re-flow,
// the joins of Enter, Backspace and Delete, the cursor, the text handed back
// and the size limit.
#include "doorkit/edit_text.h"

#include <gtest/gtest.h>

#include <string>

namespace doorkit {
namespace {

// A script is typed text with these bytes for the other keys.
#define LEFT "\x02"
// The keys are string literals so that they can stand next to text and be joined by the compiler.
// Escapes are decoded before joining, so HOME "abc" is byte 1 and then "abc"; written as one
// literal, "\x01abc" would take the letters as hex digits.
#define RIGHT "\x06"
#define UP "\x10"
#define DOWN "\x0e"
#define HOME "\x01"
#define END "\x05"
#define BS "\x08"
#define DEL "\x7f"
#define INS "\x0f"

// Runs a script; counts the edits that were refused.
int Play(EditText& text, const std::string& script) {
  int refused = 0;
  for (char c : script) {
    // Cursor moves and the overwrite toggle have nothing to refuse, so only Backspace, Delete,
    // Enter and Type can clear this.
    bool kept = true;
    switch (c) {
      case '\x02':
        text.Left();
        break;
      case '\x06':
        text.Right();
        break;
      case '\x10':
        text.Up();
        break;
      case '\x0e':
        text.Down();
        break;
      case '\x01':
        text.Home();
        break;
      case '\x05':
        text.End();
        break;
      case '\x0f':
        text.ToggleOverwrite();
        break;
      case '\x08':
        kept = text.Backspace();
        break;
      case '\x7f':
        kept = text.Delete();
        break;
      case '\r':
        kept = text.Enter();
        break;
      default:
        // char may be signed; the cast keeps a byte from 0x80 up from arriving as a negative
        // number.
        kept = text.Type(static_cast<unsigned char>(c));
        break;
    }
    refused += kept ? 0 : 1;
  }
  return refused;
}

struct Case {
  const char* name;
  int width;
  const char* loaded;  // the text the editor starts with
  const char* script;
  const char* exported;
  int cursor_row, cursor_column;
};

TEST(EditText, EditsWrapAndTheTextHandedBack) {
  // Rows and columns count from 0. A wrap is not a line break: with width 10, "one two three"
  // shows as "one two " and "three", and Backspace at the start of row 1 removes the blank. "one
  // twothree" is then 12 long, so it wraps after "one " and the cursor, still behind "two", lands
  // at row 1, column 3.
  const Case cases[] = {
      {"typing", 10, "", "hello", "hello\r\n", 0, 5},
      {"a word past the width moves down", 10, "", "hello big world", "hello big\r\nworld\r\n", 1, 5},
      {"and comes back when room is made", 10, "", "aaaa bbbb c" BS BS, "aaaa bbbb\r\n", 0, 9},
      {"text put in ahead re-flows the rest", 10, "", "one two three four" UP HOME "XXX ",
       "XXX one\r\ntwo three\r\nfour\r\n", 0, 4},
      {"a word longer than the row is cut", 10, "", "abcdefghijkl", "abcdefghij\r\nkl\r\n", 1, 2},
      {"a blank after a full row hangs", 5, "", "abcde f", "abcde\r\nf\r\n", 1, 1},
      {"a full last row keeps the cursor on its last column", 5, "", "abcde", "abcde\r\n", 0, 4},
      {"Enter splits the line", 10, "", "abcdef" LEFT LEFT LEFT "\r", "abc\r\ndef\r\n", 1, 0},
      {"Backspace at column 1 joins with the line above", 10, "", "abc\rdef" HOME BS, "abcdef\r\n", 0, 3},
      {"the joined line re-flows", 12, "", "hello\rworld again" HOME BS, "helloworld\r\nagain\r\n", 0, 5},
      {"Backspace inside a wrapped paragraph", 10, "", "one two three" HOME BS, "one\r\ntwothree\r\n", 1, 3},
      {"Delete at the end joins the next line", 10, "", "abc\rdef" UP END DEL, "abcdef\r\n", 0, 3},
      {"Delete under the cursor", 10, "", "abc" HOME DEL, "bc\r\n", 0, 0},
      {"Insert toggles overwrite", 10, "", "abc" HOME INS "XY" INS "Z", "XYZc\r\n", 0, 3},
      {"blank lines inside stay, those at the end go", 10, "", "a\r\rb\r\r  \r", "a\r\n\r\nb\r\n", 5, 0},
      {"nothing written", 10, "", "", "", 0, 0},
      {"blanks only are nothing written", 10, "", "   \r  ", "", 1, 2},
      {"Backspace and Delete at the ends of the text do nothing", 10, "", BS DEL "x" BS BS, "", 0, 0},
      {"a starting text with CR LF", 10, "abc\r\ndef\r\n", "", "abc\r\ndef\r\n", 0, 0},
      {"with LF and a lone CR", 10, "abc\ndef\rghi", "", "abc\r\ndef\r\nghi\r\n", 0, 0},
      {"a long starting line wraps", 10, "one two three four", "", "one two\r\nthree four\r\n", 0, 0},
      {"a quoted reply", 20, ">abc\r\n>def\r\n>", DOWN DOWN END "x", ">abc\r\n>def\r\n>x\r\n", 2, 2},
      {"control bytes become blanks", 20, "a\x1b[2Jb\tc\x07", "", "a [2Jb c \r\n", 0, 0},
      {"colour names are text", 20, "", "`red`hi``", "`red`hi``\r\n", 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capacity is far above what these cases need, so a wrong result here comes from the
    // editing and not from a refused key.
    EditText text(c.width, 1000);
    text.Load(c.loaded);
    Play(text, c.script);
    // Export trims only the copy it returns. In the case with blank lines at the end, three lines
    // are handed back, yet the cursor is still on row 5 when read afterwards.
    EXPECT_EQ(text.Export(), c.exported);
    EXPECT_EQ(text.CursorRow(), c.cursor_row);
    EXPECT_EQ(text.CursorColumn(), c.cursor_column);
  }
}

TEST(EditText, RowsAsShown) {
  EditText text(10, 1000);
  Play(text, "one two three four\rabcdefghijkl");
  ASSERT_EQ(text.RowCount(), 4);
  // The blank that the row wrapped at is still part of the row here; Export leaves it out.
  EXPECT_EQ(text.RowText(0), "one two ");
  EXPECT_EQ(text.RowText(1), "three four");
  EXPECT_EQ(text.RowText(2), "abcdefghij");
  EXPECT_EQ(text.RowText(3), "kl");
}

// Up and Down keep the column the cursor was put in, on shorter rows too;
// End stops on a wrapped row's last column, not on the next row.
TEST(EditText, CursorMovesKeepTheirColumn) {
  // The moves run on one text, so each starts where the one before ended, and their order matters.
  // The cursor starts at column 9 and passes through "ab" at column 2, yet returns to 9 on the
  // longer row above. "one two " stops it at 7, since column 8 would already be the next row.
  // HOME, END, LEFT and RIGHT set a new column to keep.
  struct Move {
    const char* keys;
    int row, column;
  };
  EditText text(10, 1000);
  Play(text, "one two three four\rab\rlast line");  // rows: "one two ", "three four", "ab", "last line"
  const Move moves[] = {
      {UP, 2, 2},    {UP, 1, 9},        {UP, 0, 7},  {DOWN DOWN DOWN, 3, 9},
      {HOME, 3, 0},  {UP UP, 1, 0},     {END, 1, 9}, {UP END, 0, 7},
      {RIGHT, 1, 0}, {LEFT LEFT, 0, 6}, {UP, 0, 6},  {DOWN DOWN DOWN DOWN DOWN, 3, 6},
  };
  for (const Move& m : moves) {
    Play(text, m.keys);
    // PrintToString escapes the key bytes, which would otherwise reach the log as raw control
    // characters.
    EXPECT_EQ(text.CursorRow(), m.row) << "after " << testing::PrintToString(std::string(m.keys));
    EXPECT_EQ(text.CursorColumn(), m.column) << "after " << testing::PrintToString(std::string(m.keys));
  }
}

// The text handed back, its line ends included, never exceeds the capacity:
// keys that would pass it are refused and change nothing.
TEST(EditText, TheCapacityIsNeverPassed) {
  struct Limit {
    const char* name;
    int width;
    size_t capacity;
    const char* loaded;
    const char* script;
    const char* exported;
    int refused;
  };
  // A line costs its text plus two for CR LF, so capacity 7 holds five letters and the last three
  // of "abcdefgh" are refused. A wrap costs too: "abc d" needs 7, but one more letter makes it
  // "abc" and "de", 5 + 4 = 9. Enters at the end do not show in the export, but the fourth is
  // refused at capacity 6, as three line ends already take 6.
  const Limit limits[] = {
      {"letters", 80, 7, "", "abcdefgh", "abcde\r\n", 3},
      {"a line break counts", 80, 8, "", "abc\rde", "abc\r\nd\r\n", 1},
      {"so does a wrap", 5, 9, "", "abc def", "abc\r\nde\r\n", 1},
      {"deleting makes room again", 80, 7, "", "abcdef" BS "x", "abcdx\r\n", 1},
      {"Enter at the end is free until text follows", 80, 8, "", "abc\r\r\rx", "abc\r\n", 1},
      {"but the lines are counted", 80, 6, "", "\r\r\r\r\r", "", 2},
      {"a starting text too long is cut", 80, 10, "abcdefghijklmnop", "", "abcdefgh\r\n", 0},
      {"LF lines that grow into CR LF are cut", 80, 8, "ab\ncd\nef", "", "ab\r\ncd\r\n", 0},
      {"size 1 holds nothing", 80, 0, "abc", "x\r", "", 2},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.name);
    EditText text(l.width, l.capacity);
    text.Load(l.loaded);
    // Only keys are counted: a starting text that Load cuts down to the capacity adds nothing to
    // the number.
    EXPECT_EQ(Play(text, l.script), l.refused);
    EXPECT_EQ(text.Export(), l.exported);
    EXPECT_LE(text.Export().size(), l.capacity);
  }
}

}  // namespace
}  // namespace doorkit
