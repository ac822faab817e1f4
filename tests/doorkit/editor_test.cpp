// The full-screen editor driven with the caller's raw keys on a memory link,
// in the area the message composer gives it (inside a box): what the caller
// sees, the keys of several terminals, scrolling, the menu callback, the
// buffer handed back, and what the editor refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"

using doorkit::Emulation;
using doorkit::TakeOutput;
using doorkit::TypeKeys;
using doorkit::UseMemoryLink;
using namespace std::string_literals;

namespace {

constexpr int kLeft = 5, kTop = 10, kRight = 75, kBottom = 22;
constexpr int kWidth = kRight - kLeft + 1;
constexpr uint8_t kCyan = 0x03;

ODEditOptions Area() {
  ODEditOptions options;
  options.left = kLeft;
  options.top = kTop;
  options.right = kRight;
  options.bottom = kBottom;
  return options;
}

const doorkit::VirtualScreen& Screen() { return doorkit::kit().screen; }

// The composer's screen: a heading, a bright cyan box around the area, the
// text colour cyan.
void DrawComposer(Emulation emulation = Emulation::kAnsi) {
  UseMemoryLink(emulation);
  od_clr_scr();
  od_set_cursor(7, 7);
  od_printf("`cyan`To: `bright cyan`Bob`cyan` on `bright cyan`The Board`cyan`\n\r\n\r");
  od_set_cursor(8, 1);
  od_printf("`bright cyan`");
  od_draw_box(kLeft - 1, kTop - 1, kRight + 1, kBottom + 1);
  od_printf("`cyan`");
}

// One row of the area as the caller sees it, trailing blanks removed.
std::string AreaRow(int row) {
  std::string text;
  for (int column = kLeft; column <= kRight; ++column) text += static_cast<char>(Screen().At(row, column).ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> AreaRows() {
  std::vector<std::string> rows;
  for (int row = kTop; row <= kBottom; ++row) rows.push_back(AreaRow(row));
  return rows;
}

// The text handed back, split at its CR LF line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Runs the editor on a buffer that starts with `start`, with the keys typed.
std::string Edit(const std::string& start, const std::string& keys, const ODEditOptions& options = Area(),
                 size_t size = 3750) {
  std::vector<char> buffer(size, 'X');
  memcpy(buffer.data(), start.c_str(), start.size() + 1);
  TypeKeys(keys);
  EXPECT_EQ(od_multiline_edit(buffer.data(), size, options), OD_EDIT_DONE);
  EXPECT_NE(memchr(buffer.data(), '\0', size), nullptr);
  return buffer.data();
}

bool InArea(int row, int column) { return row >= kTop && row <= kBottom && column >= kLeft && column <= kRight; }

// Counts the cells outside the area that differ from `before`.
int ChangedOutsideArea(const doorkit::VirtualScreen& before) {
  int changed = 0;
  for (int row = 1; row <= OD_SCREEN_HEIGHT; ++row)
    for (int column = 1; column <= OD_SCREEN_WIDTH; ++column) {
      if (InArea(row, column)) continue;
      const auto a = before.At(row, column), b = Screen().At(row, column);
      if (a.ch != b.ch || a.attribute != b.attribute) ++changed;
    }
  return changed;
}

// Typed words wrap into rows that the caller sees as the text handed back;
// at every key the screen outside the area is untouched.
TEST(Editor, TypedTextWrapsOnScreenAsItIsHandedBack) {
  for (Emulation emulation : {Emulation::kAnsi, Emulation::kAvatar}) {
    SCOPED_TRACE(emulation == Emulation::kAnsi ? "ANSI" : "AVATAR");
    DrawComposer(emulation);
    const doorkit::VirtualScreen before = Screen();
    int frames = 0, spoiled = 0;
    doorkit::WatchKeyWaits([&] {
      ++frames;
      spoiled += ChangedOutsideArea(before) > 0;
    });
    std::string paragraph;
    for (int i = 0; i < 5; ++i) paragraph += "The quick brown fox jumps over the lazy dog. `red`Red`` ";
    const std::string text = Edit("", paragraph + "\rSecond line.\x1a");
    EXPECT_EQ(frames, static_cast<int>(paragraph.size()) + 14);  // a wait for every key
    EXPECT_EQ(spoiled, 0);

    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.back(), "Second line.");
    std::string joined;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), static_cast<size_t>(kWidth));
      // A line ends where the next word would no longer have fitted.
      if (i + 2 < lines.size()) {
        const std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(lines[i].size() + 1 + next_word.size(), static_cast<size_t>(kWidth)) << lines[i];
      }
      joined += lines[i] + (i + 2 < lines.size() ? " " : "");  // the blanks wrapped at are left out
    }
    EXPECT_EQ(joined, paragraph);
    std::vector<std::string> shown = AreaRows();
    shown.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(shown[i], lines[i].substr(0, lines[i].find_last_not_of(' ') + 1));
    // The text is in the program's colour, which is left set; the cursor
    // waits at the area's bottom left for what the program prints next.
    EXPECT_EQ(Screen().At(kTop, kLeft).attribute, kCyan);
    EXPECT_EQ(Screen().Attribute(), kCyan);
    EXPECT_EQ(Screen().Row(), kBottom);
    EXPECT_EQ(Screen().Column(), kLeft);
  }
}

// A letter typed at the end of a line costs that letter; one typed inside a
// line redraws the rest of that line only.
TEST(Editor, TypingSendsOnlyWhatChanged) {
  DrawComposer();
  std::vector<std::string> sent;
  doorkit::WatchKeyWaits([&] { sent.push_back(TakeOutput()); });
  EXPECT_EQ(Edit("first\r\nsecond\r\n", "\x1b[B\x1b[F!\x1b[HX\x1a"), "first\r\nXsecond!\r\n");
  // sent[k]: what the k-th key (Down, End, !, Home, X) made the editor send.
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[3], "!");
  EXPECT_EQ(sent[5], "Xsecond!\x1b[11;6H");
}

struct Terminal {
  const char* name;
  std::string up, down, left, right, home, end, insert, del, backspace, enter;
};

// The same editing done with each terminal's keys gives the same text.
TEST(Editor, KeysAsEachTerminalSendsThem) {
  const Terminal terminals[] = {
      {"SyncTERM", "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1b[H", "\x1b[K", "\x1b[@", "\x7f", "\x08", "\r"},
      {"PuTTY", "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1b[1~", "\x1b[4~", "\x1b[2~", "\x1b[3~", "\x7f", "\r\0"s},
      {"PuTTY, application cursor keys", "\x1bOA", "\x1bOB", "\x1bOD", "\x1bOC", "\x1b[1~", "\x1b[4~", "\x1b[2~",
       "\x1b[3~", "\x7f", "\r\n"},
      {"xterm", "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1b[H", "\x1b[F", "\x1b[2~", "\x1b[3~", "\x7f", "\r"},
      {"rxvt", "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1b[7~", "\x1b[8~", "\x1b[2~", "\x1b[3~", "\x7f", "\r"},
      {"Linux console", "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1b[1~", "\x1b[4~", "\x1b[2~", "\x1b[3~", "\x7f",
       "\r"},
  };
  for (const Terminal& t : terminals) {
    SCOPED_TRACE(t.name);
    DrawComposer();
    const std::string keys = "abcc" + t.backspace + t.enter + "defg" + t.up + t.end + "X" + t.home + t.del + t.down +
                             t.home + t.insert + "Z" + t.insert + t.end + t.backspace + t.left + t.left + "-" +
                             t.right + t.right + "." + t.enter + "\x1a";
    EXPECT_EQ(Edit("", keys), "bcX\r\nZ-ef.\r\n");
    EXPECT_EQ(AreaRow(kTop), "bcX");
    EXPECT_EQ(AreaRow(kTop + 1), "Z-ef.");
  }
}

// PgDn and PgUp move by the area's height; the arrows scroll a row at a time
// when the cursor leaves the area.
TEST(Editor, PagesAndScrolling) {
  DrawComposer();
  std::string start;
  for (int i = 1; i <= 40; ++i) start += "line " + std::to_string(i) + "\n";
  struct Frame {
    std::string first_row;  // what the area's first row shows
    int cursor_row;
  };
  std::vector<Frame> frames;
  doorkit::WatchKeyWaits([&] { frames.push_back({AreaRow(kTop), Screen().Row()}); });
  const std::string keys = "\x1b[6~\x1b[6~\x1b[6~\x1b[6~\x1b[5~\x1b[5~\x1b[5~\x1b[5~"s +
                           "\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B" + "\x1a";
  std::string handed_back;
  for (int i = 1; i <= 40; ++i) handed_back += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(Edit(start, keys), handed_back);
  // 41 rows (the last one empty) in an area of 13.
  const Frame expected[] = {
      {"line 1", kTop},          // start
      {"line 14", kTop},         // PgDn: the next page, the cursor on its first row
      {"line 27", kTop},         // PgDn
      {"line 29", kBottom - 1},  // PgDn: the last page shows the end; the cursor on line 40
      {"line 29", kBottom},      // PgDn: to the empty last row
      {"line 16", kBottom},      // PgUp
      {"line 3", kBottom},       // PgUp
      {"line 1", kTop + 1},      // PgUp: the first page
      {"line 1", kTop},          // PgUp: the top
  };
  ASSERT_EQ(frames.size(), 9u + 13u);
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(frames[i].first_row, expected[i].first_row) << "frame " << i;
    EXPECT_EQ(frames[i].cursor_row, expected[i].cursor_row) << "frame " << i;
  }
  // Twelve rows down the cursor reaches the area's last row; the thirteenth
  // scrolls the text up by one.
  EXPECT_EQ(frames[8 + 12].first_row, "line 1");
  EXPECT_EQ(frames[8 + 12].cursor_row, kBottom);
  EXPECT_EQ(frames[8 + 13].first_row, "line 2");
  EXPECT_EQ(AreaRow(kBottom), "line 14");
}

// Ctrl-Z and Esc call the menu callback: 0 goes on editing with the whole
// area drawn again, 1 leaves with the buffer as the callback left it, 2
// leaves with the text dropped.
std::function<int()> on_menu;
int MenuCallback() { return on_menu(); }

TEST(Editor, TheMenuCallbackLeavesOrGoesOn) {
  ODEditOptions options = Area();
  options.menu_callback = MenuCallback;
  // Ctrl-Z: the callback scribbles over the area and the box and goes on;
  // then Esc (followed by more typing) and it leaves.
  DrawComposer();
  doorkit::StayConnected();
  int calls = 0;
  std::vector<std::string> rows_after_first_call;
  on_menu = [&] {
    ++calls;
    if (calls == 1) {
      od_set_cursor(kTop, 1);
      od_printf("`bright red`%s", std::string(80, '#').c_str());
      return 0;
    }
    rows_after_first_call = AreaRows();
    return 1;
  };
  EXPECT_EQ(Edit("quoted\r\n", "ab\032cd\033", options), "abcdquoted\r\n");
  EXPECT_EQ(calls, 2);
  ASSERT_FALSE(rows_after_first_call.empty());
  EXPECT_EQ(rows_after_first_call[0], "abcdquoted");  // redrawn, in the program's colour
  EXPECT_EQ(Screen().At(kTop, kRight).attribute, kCyan);

  // The callback sees the text so far and empties it (Abort): nothing written.
  DrawComposer();
  char buffer[100] = "old text";
  on_menu = [&] {
    EXPECT_STREQ(buffer, "new old text\r\n");
    buffer[0] = '\0';
    return 1;
  };
  TypeKeys("new \x1a");
  EXPECT_EQ(od_multiline_edit(buffer, sizeof buffer, options), OD_EDIT_DONE);
  EXPECT_STREQ(buffer, "");

  // A callback that leaves with the text dropped: the buffer comes back
  // empty, whatever it held.
  DrawComposer();
  strcpy(buffer, "old text");
  on_menu = [] { return OD_EDIT_MENU_DROP; };
  TypeKeys("new \x1a");
  EXPECT_EQ(od_multiline_edit(buffer, sizeof buffer, options), OD_EDIT_DONE);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));

  // A callback that changes the text and goes on: the editor edits that text.
  DrawComposer();
  strcpy(buffer, "");
  calls = 0;
  on_menu = [&] {
    if (++calls == 2) return 1;
    strcpy(buffer, "replaced\r\n");
    return 0;
  };
  TypeKeys("x\x1a!\x1b[F?\x1a");
  EXPECT_EQ(od_multiline_edit(buffer, sizeof buffer, options), OD_EDIT_DONE);
  EXPECT_STREQ(buffer, "!replaced?\r\n");
  EXPECT_EQ(AreaRow(kTop), "!replaced?");
}

TEST(Editor, WithoutACallbackCtrlZAndEscLeave) {
  DrawComposer();
  EXPECT_EQ(Edit("", "one\x1a"), "one\r\n");
  DrawComposer();
  doorkit::StayConnected();
  EXPECT_EQ(Edit("", "two\x1b"), "two\r\n");
}

// The buffer's size holds the text, its line ends and the NUL: a key that
// would pass it is refused with a beep.
TEST(Editor, TheBufferSizeIsRespected) {
  DrawComposer();
  const std::string text = Edit("", "abcdefghij\rklmnopqrst\x1a", Area(), 16);
  EXPECT_EQ(text, "abcdefghij\r\nk\r\n");
  const std::string out = TakeOutput();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 9);
}

// An area at the screen's bottom right corner: typing into its last column
// never scrolls or wraps the caller's screen.
TEST(Editor, AnAreaInTheScreensCorner) {
  UseMemoryLink(Emulation::kAnsi);
  od_clr_scr();
  for (int row = 1; row <= OD_SCREEN_HEIGHT; ++row) {
    od_set_cursor(row, 1);
    od_printf("row %d", row);
  }
  ODEditOptions options;
  options.left = 61;
  options.top = 23;
  options.right = 80;
  options.bottom = 25;
  std::string keys;
  for (int i = 0; i < 12; ++i) keys += "abcdefghij";
  keys += "\x1a";
  EXPECT_EQ(Edit("", keys, options),
            "abcdefghijabcdefghij\r\nabcdefghijabcdefghij\r\nabcdefghijabcdefghij\r\n"
            "abcdefghijabcdefghij\r\nabcdefghijabcdefghij\r\nabcdefghijabcdefghij\r\n");
  for (int row = 1; row <= OD_SCREEN_HEIGHT; ++row) {
    const std::string label = "row " + std::to_string(row);
    EXPECT_EQ(Screen().RowText(row).substr(0, label.size()), label);
  }
  // The last three of the six rows, the last one in the bottom right corner.
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(Screen().RowText(row).substr(60), "abcdefghijabcdefghij");
  // The terminal, fed all that was sent, shows the same.
  doorkit::VirtualScreen terminal;
  terminal.Feed(TakeOutput(), false);
  for (int row = 1; row <= OD_SCREEN_HEIGHT; ++row) EXPECT_EQ(terminal.RowText(row), Screen().RowText(row));
}

TEST(Editor, WhatCannotBeEdited) {
  struct Case {
    const char* name;
    Emulation emulation;
    int left, top, right, bottom;
    bool buffer;
    size_t size;
  };
  const Case cases[] = {
      {"no buffer", Emulation::kAnsi, 5, 10, 75, 22, false, 100},
      {"size 0", Emulation::kAnsi, 5, 10, 75, 22, true, 0},
      {"past the right edge", Emulation::kAnsi, 5, 10, 81, 22, true, 100},
      {"below the screen", Emulation::kAnsi, 5, 10, 75, 26, true, 100},
      {"left of its right", Emulation::kAnsi, 50, 10, 40, 22, true, 100},
      {"a plain terminal", Emulation::kPlain, 5, 10, 75, 22, true, 100},
  };
  for (const Case& c : cases) {
    UseMemoryLink(c.emulation);
    char buffer[100] = "kept";
    ODEditOptions options;
    options.left = c.left;
    options.top = c.top;
    options.right = c.right;
    options.bottom = c.bottom;
    EXPECT_EQ(od_multiline_edit(c.buffer ? buffer : nullptr, c.size, options), -1) << c.name;
    EXPECT_STREQ(buffer, "kept") << c.name;
    EXPECT_EQ(TakeOutput(), "") << c.name;
  }
}

}  // namespace
