// The door kit's full-screen editor and pop-up menu on a real pseudo-terminal,
// read through libvterm: the message composer's screen (a box around the
// edit area), typing with word wrap, the editor menu over it, and the text
// handed back. The test starts its own program as the door: this test binary,
// asked through the environment to play the door's part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/exit_guard.h"
#include "doorkit/opendoor.h"
#include "harness.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr const char* kDoorSwitch = "TABLEWIN_EDITOR_DOOR=1";
constexpr int kWaitMs = 10000;

char message[3750];

// The menu the composer offers on Ctrl-Z or Esc: Save leaves, Abort leaves
// with nothing written, the rest go on editing.
int EditorMenu() {
  const int item = od_popup_menu("Editor Help (Use NumPad or Arrows)",
                                 " /^S Save Message | /^A Abort Message | /^C Color Help | /^? Display Help ", 1, 1, 1,
                                 OD_MENU_ESC_LEAVES);
  if (item == 2) message[0] = '\0';
  return item == 1 || item == 2 ? 1 : 0;
}

// The door's part: the composer's screen, the editor on a quoted reply, then
// the text handed back with its line ends shown as "|".
[[noreturn]] void RunDoor() {
  ThisTestEndsItsProcess();
  od_parse_cmd_line("-L");
  od_control.od_prog_name = "Editor check";
  od_init();
  od_clr_scr();
  od_set_cursor(7, 7);
  od_printf("`cyan`To: `bright cyan`Bob`cyan` on `bright cyan`The Board`cyan`\n\r\n\r");
  od_set_cursor(8, 1);
  od_printf("`bright cyan`");
  od_draw_box(4, 9, 76, 23);
  od_printf("`cyan`");
  strcpy(message, ">Are you in?\r\n>\r\n");
  ODEditOptions options;
  options.left = 5;
  options.top = 10;
  options.right = 75;
  options.bottom = 22;
  options.menu_callback = EditorMenu;
  od_multiline_edit(message, sizeof message, options);
  std::string shown;
  for (const char* p = message; *p != '\0'; ++p) {
    if (*p == '\r' && p[1] == '\n') {
      shown += '|';
      ++p;
    } else {
      shown += *p;
    }
  }
  od_printf("\n\r\n\rText: [%s]", shown.c_str());
  od_get_key(true);
  od_exit(0, false);
}

// A row of the box with this text in the edit area.
std::string BoxRow(const std::string& text) { return "   │" + text + std::string(71 - text.size(), ' ') + "│"; }

// A row of the menu with this item.
std::string MenuRow(const std::string& item) { return "│" + item + std::string(36 - item.size(), ' ') + "│"; }

std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

TEST(EditorOnATerminal, TypingWrappingTheMenuAndTheTextHandedBack) {
  if (getenv("TABLEWIN_EDITOR_DOOR") != nullptr) RunDoor();
  TempFolder folder;
  PtyProcess door({"/proc/self/exe", "--gtest_filter=EditorOnATerminal.*"}, folder.path(), {kDoorSwitch});
  ASSERT_TRUE(door.started());
  ASSERT_TRUE(door.WaitForText(">Are you in?", kWaitMs)) << door.Screen();
  // The rest of the box and the cursor's move back may arrive a moment later.
  int row = 0, column = 0;
  for (int waited = 0; waited < kWaitMs && !(row == 10 && column == 5); waited += 20) {
    door.ReadFor(20);
    door.Cursor(&row, &column);
  }
  EXPECT_EQ(door.Row(9), "   ┌" + Repeat("─", 71) + "┐");
  EXPECT_EQ(door.Row(10), BoxRow(">Are you in?"));
  EXPECT_EQ(door.Row(11), BoxRow(">"));
  EXPECT_EQ(row, 10);
  EXPECT_EQ(column, 5);

  // Below the quote (Down twice, as PuTTY sends arrows in application
  // mode), a sentence too long for one row: the words wrap inside the box.
  door.Type("\x1bOB\x1bOB");
  const std::string sentence =
      "Yes, I am in for the tournament this week, and I will bring the whole crew from the board along.";
  door.Type(sentence);
  ASSERT_TRUE(door.WaitForText("along.", kWaitMs)) << door.Screen();
  EXPECT_TRUE(door.WaitForRowText(13, "crew from the board along.", kWaitMs)) << door.Screen();
  EXPECT_EQ(door.Row(12), BoxRow("Yes, I am in for the tournament this week, and I will bring the whole"));
  EXPECT_EQ(door.Row(13), BoxRow("crew from the board along."));
  for (int r = 14; r <= 22; ++r) EXPECT_EQ(door.Row(r), BoxRow("")) << "row " << r;
  EXPECT_EQ(door.Row(23), "   └" + Repeat("─", 71) + "┘");
  door.Cursor(&row, &column);
  EXPECT_EQ(row, 13);
  EXPECT_EQ(column, 5 + 26);

  // Ctrl-Z: the menu at the top left, over nothing but blank rows.
  door.Type("\x1a");
  ASSERT_TRUE(door.WaitForText("Display Help", kWaitMs)) << door.Screen();
  ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
  EXPECT_EQ(door.Row(1), "┌ Editor Help (Use NumPad or Arrows) ┐");
  EXPECT_EQ(door.Row(2), MenuRow(" /S Save Message"));
  EXPECT_EQ(door.Row(5), MenuRow(" /? Display Help"));
  EXPECT_EQ(door.Row(6), "└" + Repeat("─", 36) + "┘");
  EXPECT_EQ(door.Row(7), "      To: Bob on The Board");
  // Down three times (the keypad's 2 once) and Enter: Display Help goes on.
  door.Type("\x1b[B2\x1b[B\r");
  ASSERT_TRUE(door.WaitForQuietScreen(300, kWaitMs));
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(door.Row(r), "") << "row " << r << " after the menu";
  EXPECT_EQ(door.Row(7), "      To: Bob on The Board");
  EXPECT_EQ(door.Row(13), BoxRow("crew from the board along."));
  door.Cursor(&row, &column);
  EXPECT_EQ(row, 13);
  EXPECT_EQ(column, 5 + 26);

  // Home, as the Linux console sends it, and a word in front: the paragraph
  // re-flows. Then Esc and S: saved.
  door.Type("\x1b[1~Oh, ");
  ASSERT_TRUE(door.WaitForText("Oh, crew", kWaitMs)) << door.Screen();
  EXPECT_TRUE(door.WaitForRowText(13, "Oh, crew from the board along.", kWaitMs)) << door.Screen();
  EXPECT_EQ(door.Row(12), BoxRow("Yes, I am in for the tournament this week, and I will bring the whole"));
  EXPECT_EQ(door.Row(13), BoxRow("Oh, crew from the board along."));
  door.Type("\x1b");
  ASSERT_TRUE(door.WaitForText("Save Message", kWaitMs)) << door.Screen();
  door.Type("s");
  ASSERT_TRUE(door.WaitForText("Text: [", kWaitMs)) << door.Screen();
  ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
  EXPECT_EQ(door.Row(24).substr(0, 6), "Text: ");
  EXPECT_NE(door.Text().find("Text: [>Are you in?|>|Yes, I am in for the tournament this week, and I will bring "
                             "the whole|Oh, crew from the board along.|]"),
            std::string::npos)
      << door.Screen();
  door.Type("x");
  int exit_code = -1;
  EXPECT_TRUE(door.WaitExit(kWaitMs, &exit_code));
  EXPECT_EQ(exit_code, 0);
}

}  // namespace
