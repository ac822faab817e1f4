// Tests of the virtual screen: the bytes a caller's terminal receives, fed in
// as the kit sends them, and the grid of characters and attributes they leave.
#include "doorkit/vscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace doorkit {
namespace {

using Screen = VirtualScreen;

// Checks that row holds text from column on, every cell with attribute.
void ExpectSpan(const Screen& screen, int row, int column, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Screen::Cell cell = screen.At(row, column + static_cast<int>(i));
    EXPECT_EQ(cell.ch, static_cast<uint8_t>(text[i])) << "row " << row << " column " << column + i;
    EXPECT_EQ(cell.attribute, attribute) << "row " << row << " column " << column + i;
  }
}

// Fills every cell with a letter that names its row ('A' for row 1...) so
// that moved lines can be told apart.
void FillByRow(Screen& screen) {
  // Put takes the attribute with the cell, so these letters carry 0x07 whatever the current
  // attribute is. Tests then set another current attribute, which lets them tell a cell that was
  // blanked or scrolled in from one that was left alone or moved. Row 25 becomes 'Y'.
  for (int row = 1; row <= Screen::kHeight; ++row)
    for (int column = 1; column <= Screen::kWidth; ++column)
      screen.Put(row, column, {static_cast<uint8_t>('A' + row - 1), 0x07});
}

bool SameScreen(const Screen& a, const Screen& b) {
  if (a.Row() != b.Row() || a.Column() != b.Column() || a.Attribute() != b.Attribute()) return false;
  for (int row = 1; row <= Screen::kHeight; ++row) {
    for (int column = 1; column <= Screen::kWidth; ++column) {
      if (a.At(row, column).ch != b.At(row, column).ch || a.At(row, column).attribute != b.At(row, column).attribute)
        return false;
    }
  }
  return true;
}

TEST(VirtualScreenTest, CursorMovesAreClampedToTheScreen) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, since an Avatar position may hold zero bytes; such
    // a case is built with an explicit length.
    std::string bytes;
    bool avatar;
    int row, column;  // after starting from row 10, column 40
  };
  // Tab stops are columns 1, 9, 17 and so on, so a tab from 40 goes to 41. In the last tab case
  // the cursor goes from 40 to 75; the next stop would be 81, so it is held at 80 and the second
  // tab changes nothing. Avatar positions are raw bytes, row first: \xc8 is 200 and clamps to 25
  // and 80, while 0 becomes 1.
  const Case cases[] = {
      {"up", "\x1b[A", false, 9, 40},
      {"up 0 is 1", "\x1b[0A", false, 9, 40},
      {"up past top", "\x1b[50A", false, 1, 40},
      {"down 5", "\x1b[5B", false, 15, 40},
      {"down past bottom", "\x1b[99B", false, 25, 40},
      {"right", "\x1b[C", false, 10, 41},
      {"right past edge", "\x1b[200C", false, 10, 80},
      {"left 39", "\x1b[39D", false, 10, 1},
      {"left past edge", "\x1b[100D", false, 10, 1},
      {"home", "\x1b[H", false, 1, 1},
      {"position", "\x1b[5;7H", false, 5, 7},
      {"position with f", "\x1b[5;7f", false, 5, 7},
      {"row defaults to 1", "\x1b[;7H", false, 1, 7},
      {"column defaults to 1", "\x1b[12H", false, 12, 1},
      {"zeros are 1", "\x1b[0;0H", false, 1, 1},
      {"position clamped", "\x1b[99;999H", false, 25, 80},
      {"huge number clamped", "\x1b[99999999999999;99999999999H", false, 25, 80},
      {"save and restore", "\x1b[s\x1b[H\x1b[u", false, 10, 40},
      {"backspace", "\b", false, 10, 39},
      {"backspace stops at column 1", "\r\b\b", false, 10, 1},
      {"carriage return", "\r", false, 10, 1},
      {"line feed keeps the column", "\n", false, 11, 40},
      {"tab", "\t", false, 10, 41},
      {"tab from column 1", "\r\t", false, 10, 9},
      {"tab from column 9", "\r\t\t", false, 10, 17},
      {"tab stops at column 80", "\x1b[35C\t\t", false, 10, 80},
      {"avatar up", "\x16\x03", true, 9, 40},
      {"avatar down", "\x16\x04", true, 11, 40},
      {"avatar left", "\x16\x05", true, 10, 39},
      {"avatar right", "\x16\x06", true, 10, 41},
      {"avatar up clamped", "\x1b[H\x16\x03", true, 1, 1},
      {"avatar position", std::string("\x16\x08\x03\x04", 4), true, 3, 4},
      {"avatar position clamped", "\x16\x08\xc8\xc8", true, 25, 80},
      {"avatar position 0 clamped", std::string("\x16\x08\x00\x00", 4), true, 1, 1},
  };
  for (const Case& c : cases) {
    // A new screen for each case keeps a saved cursor or an unfinished sequence from reaching the
    // next one.
    Screen screen;
    screen.MoveTo(10, 40);
    screen.Feed(c.bytes, c.avatar);
    EXPECT_EQ(screen.Row(), c.row) << c.name;
    EXPECT_EQ(screen.Column(), c.column) << c.name;
    // RowText leaves off trailing blanks, so an untouched row reads as an empty string.
    EXPECT_EQ(screen.RowText(10), "") << c.name << ": a move drew something";
  }
}

TEST(VirtualScreenTest, EveryByteIsAGlyphOrItsControl) {
  // Bytes that are not stored as glyphs outside avatar mode.
  const std::vector<int> controls = {0, 7, 8, 9, 10, 12, 13, 27};
  for (int byte = 0; byte < 256; ++byte) {
    Screen screen;
    screen.MoveTo(2, 2);
    screen.Feed(std::string(1, static_cast<char>(byte)), false);
    const bool is_control = std::find(controls.begin(), controls.end(), byte) != controls.end();
    if (is_control) {
      EXPECT_EQ(screen.At(2, 2).ch, ' ') << "byte " << byte;
    } else {
      EXPECT_EQ(screen.At(2, 2).ch, byte) << "byte " << byte;
      EXPECT_EQ(screen.Column(), 3) << "byte " << byte;
    }
  }
  Screen screen;
  screen.Feed(std::string("a\0b\ac", 6), false);
  EXPECT_EQ(screen.RowText(1), "abc");
}

TEST(VirtualScreenTest, WritingColumn80LeavesAPendingWrap) {
  Screen screen;
  // The 80th glyph leaves the cursor on column 80 and the wrap waits for another glyph. Wrapping
  // at once would make a full row followed by CR LF skip a line.
  screen.Feed(std::string(80, 'x'), false);
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 80);
  EXPECT_EQ(screen.RowText(2), "");

  // A colour change keeps the wrap pending; the next glyph starts row 2.
  screen.Feed("\x1b[31my", false);
  EXPECT_EQ(screen.RowText(1), std::string(80, 'x'));
  ExpectSpan(screen, 2, 1, "y", 0x04);
  EXPECT_EQ(screen.Row(), 2);
  EXPECT_EQ(screen.Column(), 2);

  // CR LF after a full line moves one line down, not two.
  screen.Feed("\r" + std::string(79, 'z') + "Z\r\nw", false);
  // The CR returns to column 1 of row 2 and the 80 new glyphs write over the y. The next CR drops
  // the pending wrap, so the LF alone moves down, to row 3.
  EXPECT_EQ(screen.RowText(2), std::string(79, 'z') + "Z");
  EXPECT_EQ(screen.RowText(3), "w");

  // A cursor move cancels the wrap: the backspace lands on column 79.
  screen.Feed("\r\n" + std::string(80, 'q') + "\bk", false);
  // The backspace goes from 80 to 79 and k replaces the q there; the q in column 80 stays, which
  // gives 78 q's, k, q.
  EXPECT_EQ(screen.RowText(4), std::string(78, 'q') + "kq");
  EXPECT_EQ(screen.RowText(5), "");

  // So does an erase: the glyph after it takes the erased column 80.
  screen.Feed("\r\n" + std::string(80, 'e') + "\x1b[Kf", false);
  EXPECT_EQ(screen.RowText(5), std::string(79, 'e') + "f");
  EXPECT_EQ(screen.RowText(6), "");
}

TEST(VirtualScreenTest, BottomRowScrollsTheScreen) {
  Screen screen;
  FillByRow(screen);
  screen.SetAttribute(0x1e);

  // A line feed on row 25 scrolls up; the new line takes the current attribute.
  screen.MoveTo(25, 5);
  screen.Feed("\n", false);
  EXPECT_EQ(screen.Row(), 25);
  EXPECT_EQ(screen.Column(), 5);
  // Row 1 now has the letter of the old row 2, and row 24 has the 'Y' of the old row 25. The moved
  // cells keep their contents; only the new bottom line takes 0x1e.
  EXPECT_EQ(screen.RowText(1), std::string(80, 'B'));
  EXPECT_EQ(screen.RowText(24), std::string(80, 'Y'));
  ExpectSpan(screen, 25, 1, std::string(80, ' '), 0x1e);

  // Wrapping off the last row scrolls too.
  screen.MoveTo(25, 1);
  screen.Feed(std::string(80, 'w') + "v", false);
  // The 80 w's fill row 25 without scrolling. The v carries out the pending wrap, which scrolls
  // once more: the w's move to row 24 and 'C' reaches the top.
  EXPECT_EQ(screen.RowText(1), std::string(80, 'C'));
  EXPECT_EQ(screen.RowText(24), std::string(80, 'w'));
  EXPECT_EQ(screen.RowText(25), "v");
  EXPECT_EQ(screen.Row(), 25);
  EXPECT_EQ(screen.Column(), 2);
}

// A caller's terminal of 24 rows: the cursor stays on them, and a line
// feed or a wrap on row 24 scrolls rows 1 to 24 as the terminal does; row
// 25 is never touched.
TEST(VirtualScreenTest, AShorterTerminalScrollsAtItsLastRow) {
  Screen screen;
  FillByRow(screen);
  screen.SetHeight(24);
  screen.Feed("\x1b[30;5H", false);
  EXPECT_EQ(screen.Row(), 24);
  EXPECT_EQ(screen.Column(), 5);
  screen.Feed("\n", false);
  EXPECT_EQ(screen.Row(), 24);
  EXPECT_EQ(screen.RowText(1), std::string(80, 'B'));
  EXPECT_EQ(screen.RowText(23), std::string(80, 'X'));
  EXPECT_EQ(screen.RowText(24), "");
  EXPECT_EQ(screen.RowText(25), std::string(80, 'Y'));
  screen.Feed("\r" + std::string(80, 'w') + "v", false);
  EXPECT_EQ(screen.RowText(23), std::string(80, 'w'));
  EXPECT_EQ(screen.RowText(24), "v");
  EXPECT_EQ(screen.RowText(25), std::string(80, 'Y'));
  // A cursor below the new last row is brought up to it.
  screen.SetHeight(25);
  screen.MoveTo(25, 1);
  screen.SetHeight(24);
  EXPECT_EQ(screen.Row(), 24);
}

TEST(VirtualScreenTest, GraphicRenditionSetsAttributes) {
  struct Case {
    uint8_t before;
    const char* params;
    uint8_t after;
  };
  // clang-format off
  const Case cases[] = {
      {0x4e, "", 0x07},         {0x4e, "0", 0x07},        {0x07, "1", 0x0f},
      {0x0f, "2", 0x07},        {0x0f, "22", 0x07},       {0x07, "5", 0x87},
      {0x07, "6", 0x87},        {0x87, "25", 0x07},       {0x07, "30", 0x00},
      {0x07, "31", 0x04},       {0x07, "32", 0x02},       {0x07, "33", 0x06},
      {0x07, "34", 0x01},       {0x07, "35", 0x05},       {0x07, "36", 0x03},
      {0x07, "37", 0x07},       {0x70, "40", 0x00},       {0x07, "41", 0x47},
      {0x07, "42", 0x27},       {0x07, "43", 0x67},       {0x07, "44", 0x17},
      {0x07, "45", 0x57},       {0x07, "46", 0x37},       {0x07, "47", 0x77},
      {0x1c, "39", 0x1f},       {0x9c, "49", 0x8c},       {0x07, "7", 0x70},
      {0x9e, "7", 0xe9},        {0x07, "8", 0x07},        {0x07, "1;31;44", 0x1c},
      {0x07, "0;1;5;33;41", 0xce},  {0x0f, ";31", 0x04},  {0x07, "99", 0x07},
      {0x07, "38;5;1", 0x07},   {0x07, "48;2;1;5;7;31", 0x04},
  };
  // clang-format on
  for (const Case& c : cases) {
    Screen screen;
    screen.SetAttribute(c.before);
    // The X shows that the sequence was used up to its final m, and that a glyph drawn afterwards
    // takes the new attribute.
    screen.Feed(std::string("\x1b[") + c.params + "mX", false);
    EXPECT_EQ(screen.Attribute(), c.after) << "ESC[" << c.params << "m";
    EXPECT_EQ(screen.At(1, 1).attribute, c.after) << "ESC[" << c.params << "m";
    EXPECT_EQ(screen.RowText(1), "X") << "ESC[" << c.params << "m";
  }
}

TEST(VirtualScreenTest, EraseSequencesBlankWithTheCurrentAttribute) {
  struct Case {
    const char* bytes;
    bool avatar;
    // Whether each probe is blanked: (9,80) (10,1) (10,39) (10,40) (10,41) (10,80) (11,1).
    bool blank[7];
    int row, column;
  };
  const int probes[7][2] = {{9, 80}, {10, 1}, {10, 39}, {10, 40}, {10, 41}, {10, 80}, {11, 1}};
  const Case cases[] = {
      {"\x1b[J", false, {false, false, false, true, true, true, true}, 10, 40},
      {"\x1b[0J", false, {false, false, false, true, true, true, true}, 10, 40},
      {"\x1b[1J", false, {true, true, true, true, false, false, false}, 10, 40},
      {"\x1b[2J", false, {true, true, true, true, true, true, true}, 1, 1},
      {"\x1b[K", false, {false, false, false, true, true, true, false}, 10, 40},
      {"\x1b[1K", false, {false, true, true, true, false, false, false}, 10, 40},
      {"\x1b[2K", false, {false, true, true, true, true, true, false}, 10, 40},
      {"\x0c", false, {true, true, true, true, true, true, true}, 1, 1},
      {"\x16\x07", true, {false, false, false, true, true, true, false}, 10, 40},
      {"\x0c", true, {true, true, true, true, true, true, true}, 1, 1},
  };
  for (const Case& c : cases) {
    Screen screen;
    FillByRow(screen);
    screen.SetAttribute(0x1e);
    screen.MoveTo(10, 40);
    screen.Feed(c.bytes, c.avatar);
    for (int i = 0; i < 7; ++i) {
      const Screen::Cell cell = screen.At(probes[i][0], probes[i][1]);
      const std::string where = std::string("\"") + c.bytes + "\" at " + std::to_string(probes[i][0]) + "," +
                                std::to_string(probes[i][1]);
      if (c.blank[i]) {
        EXPECT_EQ(cell.ch, ' ') << where;
        EXPECT_EQ(cell.attribute, 0x1e) << where;
      } else {
        EXPECT_EQ(cell.ch, 'A' + probes[i][0] - 1) << where;
        EXPECT_EQ(cell.attribute, 0x07) << where;
      }
    }
    EXPECT_EQ(screen.Row(), c.row) << c.bytes;
    EXPECT_EQ(screen.Column(), c.column) << c.bytes;
  }
}

TEST(VirtualScreenTest, SequencesWeDoNotFollowDrawNothing) {
  const std::string runaway = "\x1b[" + std::string(40, '1') + "C";
  // clang-format off
  const std::string sequences[] = {
      "\x1b[?7h",  "\x1b[?25l", "\x1b[=255h", "\x1b[1;2;3Z", "\x1b[0 q", "\x1b[38:5:1m",
      "\033c", "\x1b(",     "\x1b\x1b[C\b", "\x1b[3J",    "\x1b[5K",  runaway,
  };
  // clang-format on
  for (const std::string& sequence : sequences) {
    Screen screen;
    screen.Feed("A" + sequence + "B", false);
    EXPECT_EQ(screen.RowText(1), "AB") << sequence;
    EXPECT_EQ(screen.Column(), 3) << sequence;
    EXPECT_EQ(screen.Attribute(), 0x07) << sequence;
  }
}

TEST(VirtualScreenTest, ABrokenSequenceGivesBackTheTextAfterIt) {
  Screen screen;
  // A CR in the middle ends the sequence and is carried out; a new ESC
  // starts over.
  screen.Feed("ab\x1b[3\rX\x1b[1\x1b[31mY", false);
  EXPECT_EQ(screen.RowText(1), "XY");
  EXPECT_EQ(screen.At(1, 2).attribute, 0x04);

  // ESC followed by a byte that cannot end a sequence: the byte still acts
  // (the CR returns, the block is drawn), as the caller's terminal shows it.
  Screen lone;
  lone.Feed("ab\x1b\rX\x1b\xdbY", false);
  EXPECT_EQ(lone.RowText(1), "X\xdbY");
}

TEST(VirtualScreenTest, SequencesSplitAcrossFeedCallsAtEveryByte) {
  struct Stream {
    std::string bytes;
    bool avatar;
  };
  const Stream streams[] = {
      {"\x1b[2J\x1b[1;33;44mHi\x1b[5;10HThere\x1b[3D\x1b[K\x1bx!\x1b[s\x1b[Hq\x1b[u\x1b[?25l.", false},
      {"\x0c\x16\x01\x1ePa\x16\x08\x04\x05Q\x19\xdb\x06\x16\x02R\x16\x05\x16\x07", true},
  };
  for (const Stream& stream : streams) {
    Screen whole;
    whole.Feed(stream.bytes, stream.avatar);
    ASSERT_NE(whole.Row(), 1) << "the stream should have moved the cursor";
    for (size_t split = 1; split < stream.bytes.size(); ++split) {
      Screen parts;
      parts.Feed(std::string_view(stream.bytes).substr(0, split), stream.avatar);
      parts.Feed(std::string_view(stream.bytes).substr(split), stream.avatar);
      EXPECT_TRUE(SameScreen(whole, parts)) << "split at byte " << split;
    }
  }
  // What the streams draw, so that the comparison is against something.
  Screen ansi;
  ansi.Feed(streams[0].bytes, false);
  ExpectSpan(ansi, 1, 1, "qi", 0x1e);
  ExpectSpan(ansi, 5, 10, "Th!", 0x1e);
  EXPECT_EQ(ansi.RowText(5), std::string(9, ' ') + "Th!.");
  Screen avatar;
  avatar.Feed(streams[1].bytes, true);
  ExpectSpan(avatar, 1, 1, "Pa", 0x1e);
  ExpectSpan(avatar, 4, 5, "Q" + std::string(6, '\xdb'), 0x1e);
  ExpectSpan(avatar, 4, 12, " ", 0x9e);
  EXPECT_EQ(avatar.Column(), 12);
}

TEST(VirtualScreenTest, AvatarCommands) {
  Screen screen;
  screen.SetAttribute(0x4f);
  screen.Feed("x\x0c", true);  // ^L clears with the current attribute
  ExpectSpan(screen, 1, 1, " ", 0x4f);

  // ^V^A sets the attribute, ^V^B adds flashing, ^Y repeats a character.
  // clang-format off
  screen.Feed("\x16\x01\036A\x16\002B\x19\xc4\005C", true);
  ExpectSpan(screen, 1, 1, "A", 0x1e);
  ExpectSpan(screen, 1, 2, "B\xc4\xc4\xc4\xc4\304C", 0x9e);
  // clang-format on

  // ^V^G clears to the end of the line only.
  screen.Feed("\r\n0123456789\r\nnext\x16\x08\x02\x05\x16\x07", true);
  EXPECT_EQ(screen.RowText(2), "0123");
  EXPECT_EQ(screen.RowText(3), "next");
  EXPECT_EQ(screen.At(2, 5).attribute, 0x9e);

  // A repeat of zero draws nothing; a repeat across column 80 wraps.
  screen.Feed(std::string("\x16\x08\x05\x4e\x19*\x00\x19-\x05", 10), true);
  EXPECT_EQ(screen.RowText(5), std::string(77, ' ') + "---");
  EXPECT_EQ(screen.RowText(6), "--");

  // Outside avatar mode ^V and ^Y are glyphs.
  Screen plain;
  plain.Feed("\x16\x01\x19x\x03", false);
  EXPECT_EQ(plain.RowText(1), "\x16\x01\x19x\x03");
  EXPECT_EQ(plain.Attribute(), 0x07);
}

TEST(VirtualScreenTest, GetTextAndPutTextRoundTrip) {
  Screen screen;
  screen.Feed("\x1b[3;5H\x1b[1;32mabcd\x1b[4;5H\x1b[44mefgh", false);
  // Two rows of four cells, each a character byte followed by its attribute byte, row after row.
  // The second row therefore starts at 1 * 4 * 2 = 8, and byte 15 is the last attribute.
  std::vector<uint8_t> block(2 * 4 * 2);
  // Rectangles are given as left, top, right, bottom, columns first, unlike At and MoveTo, which
  // take the row first.
  ASSERT_TRUE(screen.GetText(5, 3, 8, 4, block.data()));
  EXPECT_EQ(block[0], 'a');
  EXPECT_EQ(block[1], 0x0a);
  EXPECT_EQ(block[8], 'e');
  EXPECT_EQ(block[9], 0x1a);
  EXPECT_EQ(block[15], 0x1a);

  Screen other;
  ASSERT_TRUE(other.PutText(77, 24, 80, 25, block.data()));
  ExpectSpan(other, 24, 77, "abcd", 0x0a);
  ExpectSpan(other, 25, 77, "efgh", 0x1a);
  // The block ends in the bottom right corner; written as ordinary output it would wrap and might
  // scroll. PutText must do neither, so row 23 stays empty.
  EXPECT_EQ(other.RowText(23), "");
  EXPECT_EQ(other.At(24, 76).ch, ' ');

  // The whole screen in one block.
  std::vector<uint8_t> full(2 * 80 * 25);
  ASSERT_TRUE(screen.GetText(1, 1, 80, 25, full.data()));
  Screen copy;
  ASSERT_TRUE(copy.PutText(1, 1, 80, 25, full.data()));
  // A block holds cells only, so the cursor and attribute are copied by hand before the
  // comparison.
  copy.MoveTo(screen.Row(), screen.Column());
  copy.SetAttribute(screen.Attribute());
  EXPECT_TRUE(SameScreen(screen, copy));
}

TEST(VirtualScreenTest, RectanglesOffTheScreenAreRejected) {
  const int rectangles[][4] = {
      {0, 1, 10, 10}, {1, 0, 10, 10}, {1, 1, 81, 10},   {1, 1, 10, 26},
      {10, 1, 9, 10}, {1, 10, 10, 9}, {-5, -5, -1, -1}, {81, 26, 81, 26},
  };
  std::vector<uint8_t> block(2 * 81 * 26, 'z');
  for (const auto& r : rectangles) {
    Screen screen;
    FillByRow(screen);
    EXPECT_FALSE(screen.GetText(r[0], r[1], r[2], r[3], block.data()));
    EXPECT_FALSE(screen.PutText(r[0], r[1], r[2], r[3], block.data()));
    EXPECT_FALSE(screen.Scroll(r[0], r[1], r[2], r[3], 1, true));
    EXPECT_EQ(screen.RowText(1), std::string(80, 'A'));
  }
  EXPECT_EQ(block[0], 'z');
  Screen screen;
  EXPECT_FALSE(screen.GetText(1, 1, 1, 1, nullptr));
  EXPECT_FALSE(screen.PutText(1, 1, 1, 1, nullptr));
}

TEST(VirtualScreenTest, ScrollMovesLinesInsideTheRectangle) {
  struct Case {
    int distance;
    bool clear;
    const char* rows;  // rows 2 to 7, columns 11 to 20; '.' for blanked
  };
  // The rectangle is columns 11-20, rows 3-6 (letters C to F).
  // clang-format off
  const Case cases[] = {
      {0, true, "BCDEFG"},   {1, true, "BDEF.G"},  {2, false, "BEFEFG"},
      {-1, true, "B.CDEG"},  {-3, false, "BCDECG"}, {-1, false, "BCCDEG"},
      {4, true, "B....G"},   {9, true, "B....G"},  {-9, true, "B....G"},
      {9, false, "BCDEFG"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Screen screen;
    FillByRow(screen);
    screen.SetAttribute(0x30);
    screen.MoveTo(12, 12);
    ASSERT_TRUE(screen.Scroll(11, 3, 20, 6, c.distance, c.clear));
    for (int row = 2; row <= 7; ++row) {
      const char expected = c.rows[row - 2];
      const std::string name = "distance " + std::to_string(c.distance) + " row " + std::to_string(row);
      if (expected == '.') {
        ExpectSpan(screen, row, 11, std::string(10, ' '), 0x30);
      } else {
        ExpectSpan(screen, row, 11, std::string(10, expected), 0x07);
      }
      // Outside the rectangle nothing moves.
      EXPECT_EQ(screen.At(row, 10).ch, 'A' + row - 1) << name;
      EXPECT_EQ(screen.At(row, 21).ch, 'A' + row - 1) << name;
    }
    EXPECT_EQ(screen.Row(), 12);
    EXPECT_EQ(screen.Column(), 12);
  }
}

TEST(VirtualScreenTest, CellAccessOutsideTheScreen) {
  Screen screen;
  // Writes off the screen are ignored and reads there give a blank in 0x07, so callers may run
  // past an edge.
  screen.Put(0, 1, {'x', 0x4f});
  screen.Put(26, 1, {'x', 0x4f});
  screen.Put(1, 81, {'x', 0x4f});
  screen.Put(25, 80, {'y', 0x4f});
  EXPECT_EQ(screen.At(0, 0).ch, ' ');
  EXPECT_EQ(screen.At(26, 81).attribute, 0x07);
  ExpectSpan(screen, 25, 80, "y", 0x4f);
  EXPECT_EQ(screen.RowText(0), "");
  EXPECT_EQ(screen.RowText(26), "");
  EXPECT_EQ(screen.RowText(25), std::string(79, ' ') + "y");
  // Column 81 of row 1 must not spill into the first cell of row 2.
  for (int row = 1; row < 25; ++row) EXPECT_EQ(screen.RowText(row), "") << row;
}

TEST(VirtualScreenTest, DrawsAnsiArt) {
  // The way art programs save a screen: a clear, colour changes, cursor
  // forward for runs of blanks, and rows exactly 80 wide that rely on the
  // terminal's wrap, with and without a CR LF after them.
  const std::string art =
      "\x1b[?7h\x1b[40m\x1b[2J\x1b[0;1;34m\xdb\xdb\x1b[0m  \x1b[31mRED\x1b[5C\x1b[1;33;44mYB\r\n"
      "\x1b[0;32m" +
      std::string(78, '\xb0') +
      "\x1b[1m\xb1\xb2"
      "\x1b[0;36m" +
      std::string(40, '\xdc') +
      "\x1b[40C\x1b[35m\xdf\r\n"
      "\x1b[10C\x1b[47;30mINV\x1b[0m\x1b[2Ct\tu\r\n";
  Screen screen;
  screen.Feed(art, false);

  ExpectSpan(screen, 1, 1, "\xdb\xdb", 0x09);
  ExpectSpan(screen, 1, 3, "  ", 0x07);
  ExpectSpan(screen, 1, 5, "RED", 0x04);
  ExpectSpan(screen, 1, 8, "     ", 0x07);
  ExpectSpan(screen, 1, 13, "YB", 0x1e);
  EXPECT_EQ(screen.RowText(1), "\xdb\xdb  RED     YB");

  ExpectSpan(screen, 2, 1, std::string(78, '\xb0'), 0x02);
  ExpectSpan(screen, 2, 79, "\xb1\xb2", 0x0a);

  // Row 3 came by the wrap; its cursor-forward run stops at column 80,
  // where the last glyph goes.
  ExpectSpan(screen, 3, 1, std::string(40, '\xdc'), 0x03);
  ExpectSpan(screen, 3, 41, std::string(39, ' '), 0x07);
  ExpectSpan(screen, 3, 80, "\xdf", 0x05);

  // No blank line after the full row 3: the CR LF only ended it.
  ExpectSpan(screen, 4, 11, "INV", 0x70);
  ExpectSpan(screen, 4, 16, "t", 0x07);
  ExpectSpan(screen, 4, 25, "u", 0x07);
  EXPECT_EQ(screen.RowText(4), std::string(10, ' ') + "INV  t" + std::string(8, ' ') + "u");
  EXPECT_EQ(screen.RowText(5), "");
  EXPECT_EQ(screen.Row(), 5);
  EXPECT_EQ(screen.Column(), 1);
}

}  // namespace
}  // namespace doorkit
