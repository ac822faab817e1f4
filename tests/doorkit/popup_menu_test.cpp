// The pop-up menu on a memory link: the keys that choose, the menu as the
// caller sees it while it waits, and the caller's screen put back exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"

using doorkit::Emulation;
using doorkit::TakeOutput;
using doorkit::TypeKeys;
using doorkit::UseMemoryLink;

namespace {

// The menu the message editor shows.
constexpr const char* kTitle = "Editor Help (Use NumPad or Arrows)";
constexpr const char* kItems = " /^S Save Message | /^A Abort Message | /^C Color Help | /^? Display Help ";

const doorkit::VirtualScreen& Screen() { return doorkit::kit().screen; }

std::vector<uint8_t> WholeScreen() {
  std::vector<uint8_t> cells(OD_SCREEN_BYTES);
  od_gettext(1, 1, OD_SCREEN_WIDTH, OD_SCREEN_HEIGHT, cells.data());
  return cells;
}

// A screen full of text in several colours, the cursor and colour left
// somewhere in the middle.
void FillScreen() {
  od_clr_scr();
  for (int row = 1; row <= OD_SCREEN_HEIGHT; ++row) {
    od_set_cursor(row, 1);
    od_set_attrib(row % 2 ? 0x02 : 0x1e);
    std::string line;
    for (int column = 0; column < 79; ++column) line += static_cast<char>('a' + (row + column) % 26);
    od_disp_str(line);
  }
  od_set_cursor(7, 12);
  od_set_attrib(0x03);
}

TEST(PopupMenu, KeysThatChooseAndKeysThatLeave) {
  struct Case {
    const char* keys;
    unsigned flags;
    int expected;
  };
  const Case cases[] = {
      {"\r", 1, 1},
      {"\x1b[B\x1b[B\r", 1, 3},        // down twice
      {"\x1b[A\r", 1, 4},              // up from the first wraps to the last
      {"\x1bOB\x1bOB\x1bOA\r", 1, 2},  // the arrows in application mode
      {"22228\r", 1, 4},               // the keypad's 2 and 8 (the fourth down wraps)
      {"\x1b[F\r", 1, 4},              // End
      {"\x1b[4~\x1b[1~\r", 1, 1},      // End then Home, as PuTTY and the console send them
      {"c", 1, 3},                     // a hot key chooses at once, in either case
      {"A", 1, 2},
      {"\x1b[B?", 1, 4},
      {"\x1bq", 1, 0},          // Esc leaves with the flag ...
      {"\x1bq\x1b[B\r", 0, 2},  // ... and is ignored without it; q is no hot key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    UseMemoryLink(Emulation::kAnsi);
    TypeKeys(c.keys);
    EXPECT_EQ(od_popup_menu(kTitle, kItems, 1, 1, 1, c.flags), c.expected);
  }
}

TEST(PopupMenu, EscapeAloneLeavesWhenTheCallerStopsTyping) {
  UseMemoryLink(Emulation::kAnsi);
  doorkit::StayConnected();
  TypeKeys("\x1b");  // the rest of a sequence never comes: it is the Escape key
  EXPECT_EQ(od_popup_menu(kTitle, kItems, 1, 1, 1, OD_MENU_ESC_LEAVES), 0);
}

// What the caller sees while the menu waits: the frame with the title in its
// top border, the items without their "^", the hot keys and the highlighted
// item in their colours, the highlight following the arrows.
TEST(PopupMenu, TheMenuAsTheCallerSeesIt) {
  for (Emulation emulation : {Emulation::kAnsi, Emulation::kAvatar}) {
    UseMemoryLink(emulation);
    FillScreen();
    std::vector<doorkit::VirtualScreen> frames;
    doorkit::WatchKeyWaits([&frames] { frames.push_back(Screen()); });
    TypeKeys("\x1b[Bs");
    EXPECT_EQ(od_popup_menu(kTitle, kItems, 1, 1, 1, OD_MENU_ESC_LEAVES), 1);
    ASSERT_EQ(frames.size(), 2u);

    const doorkit::VirtualScreen& first = frames[0];
    const unsigned char* box = od_control.od_box_chars;
    // Title of 34 characters with a blank each side: 36 columns inside.
    EXPECT_EQ(first.RowText(1).substr(0, 38), std::string(1, char(box[0])) + " " + kTitle + " " + char(box[2]));
    const char* shown[] = {" /S Save Message", " /A Abort Message", " /C Color Help", " /? Display Help"};
    for (int i = 0; i < 4; ++i) {
      std::string row = first.RowText(2 + i).substr(0, 38);
      EXPECT_EQ(row, std::string(1, char(box[3])) + shown[i] + std::string(36 - strlen(shown[i]), ' ') + char(box[7]));
      EXPECT_EQ(first.At(2 + i, 4).attribute, i == 0 ? 0x3e : 0x0e) << "hot key of item " << i + 1;
      EXPECT_EQ(first.At(2 + i, 8).attribute, i == 0 ? 0x3f : 0x03) << "text of item " << i + 1;
      EXPECT_EQ(first.At(2 + i, 37).attribute, i == 0 ? 0x3f : 0x03) << "the highlight spans the item";
    }
    EXPECT_EQ(first.RowText(6).substr(0, 38),
              std::string(1, char(box[4])) + std::string(36, char(box[6])) + char(box[5]));
    // Beside and below the menu the screen is untouched.
    EXPECT_EQ(first.At(1, 39).ch, 'a' + (1 + 38) % 26);
    EXPECT_EQ(first.At(7, 1).ch, 'h');
    EXPECT_EQ(first.Row(), 2);  // the cursor waits on the highlighted item

    const doorkit::VirtualScreen& second = frames[1];
    EXPECT_EQ(second.At(2, 8).attribute, 0x03);
    EXPECT_EQ(second.At(3, 8).attribute, 0x3f);
    EXPECT_EQ(second.Row(), 3);
  }
}

TEST(PopupMenu, TheCallersScreenCursorAndColourComeBackExactly) {
  struct Case {
    int left, top;
    const char* keys;
  };
  // At the top left, and asked for near the bottom right (moved onto the screen).
  for (Case c : {Case{1, 1, "\x1b[B\x1b[B\x1b[A\r"}, Case{70, 24, "\x1bq"}}) {
    UseMemoryLink(Emulation::kAnsi);
    FillScreen();
    const std::vector<uint8_t> before = WholeScreen();
    int menu_right = 0, menu_bottom = 0;
    doorkit::WatchKeyWaits([&] {
      // The lowest, rightmost corner drawn.
      for (int row = 1; row <= OD_SCREEN_HEIGHT; ++row)
        for (int column = 1; column <= OD_SCREEN_WIDTH; ++column)
          if (Screen().At(row, column).ch == od_control.od_box_chars[5]) menu_right = column, menu_bottom = row;
    });
    TypeKeys(c.keys);
    od_popup_menu(kTitle, kItems, c.left, c.top, 1, OD_MENU_ESC_LEAVES);
    EXPECT_GT(menu_right, 0);
    EXPECT_LE(menu_right, OD_SCREEN_WIDTH);
    EXPECT_LE(menu_bottom, OD_SCREEN_HEIGHT);
    EXPECT_EQ(WholeScreen(), before);
    EXPECT_EQ(Screen().Row(), 7);
    EXPECT_EQ(Screen().Column(), 12);
    EXPECT_EQ(Screen().Attribute(), 0x03);
    // The terminal itself, fed everything sent, ends in the same state.
    doorkit::VirtualScreen terminal;
    terminal.Feed(TakeOutput(), false);
    EXPECT_EQ(terminal.Attribute(), 0x03);
    EXPECT_EQ(terminal.Row(), 7);
    EXPECT_EQ(terminal.Column(), 12);
    EXPECT_EQ(terminal.RowText(OD_SCREEN_HEIGHT), Screen().RowText(OD_SCREEN_HEIGHT));
    EXPECT_EQ(terminal.RowText(1), Screen().RowText(1));
  }
}

TEST(PopupMenu, PlainTerminalsGetANumberedList) {
  struct Case {
    const char* keys;
    int expected;
  };
  for (Case c : {Case{"x2", 2}, Case{"?", 4}, Case{"9\x1bq", 0}}) {
    UseMemoryLink(Emulation::kPlain);
    TypeKeys(c.keys);
    EXPECT_EQ(od_popup_menu(kTitle, kItems, 1, 1, 1, OD_MENU_ESC_LEAVES), c.expected) << c.keys;
    EXPECT_EQ(TakeOutput(),
              "\r\nEditor Help (Use NumPad or Arrows)\r\n  1)  /S Save Message \r\n  2)  /A Abort Message \r\n"
              "  3)  /C Color Help \r\n  4)  /? Display Help \r\n\r\n");
  }
}

TEST(PopupMenu, AMenuThatCannotFitIsNotShown) {
  UseMemoryLink(Emulation::kAnsi);
  std::string many;
  for (int i = 0; i < 24; ++i) many += "item|";
  EXPECT_EQ(od_popup_menu("", many.c_str(), 1, 1, 1, 0), -1);
  EXPECT_EQ(od_popup_menu(std::string(79, 'T').c_str(), "a|b", 1, 1, 1, 0), -1);
  EXPECT_EQ(TakeOutput(), "");
}

}  // namespace
