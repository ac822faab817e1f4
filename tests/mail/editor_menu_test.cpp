// The full-screen editor's menu and colour help, and a message written in
// the full-screen editor, on an ANSI terminal in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/test_clock.h"
#include "mail_fixture.h"
#include "platform/platform.h"

namespace {

// Types keys ahead into an in-memory ANSI terminal, runs the full-screen editor's menu, its colour
// help or a whole composed message, and checks the virtual screen, the message text and the
// mailbox file. Keys are queued before the call that reads them. What shows only while a key is
// awaited is captured by a watcher that runs at the key wait, and that watcher writes into
// variables of the test itself.
class EditorMenuTest : public MailTest {
 protected:
  void SetUp() override {
    MailTest::SetUp();
    UseAnsi(true);
  }
  void TearDown() override {
    // The last test leaves its watcher set, and it refers to a vector local to that test, so it is
    // dropped before anything can wait for a key again.
    doorkit::WatchKeyWaits(nullptr);
    MailTest::TearDown();
  }

  // The attribute of one cell of the virtual screen.
  static int AttributeAt(int row, int column) {
    // A cell is two bytes, the character and then its attribute.
    uint8_t cell[2];
    od_gettext(column, row, column, row, cell);
    return cell[1];
  }
};

// Save leaves the editor with the text, Abort leaves it with the text
// dropped (the editor hands back an empty text), the rest go on editing.
TEST_F(EditorMenuTest, EachChoiceActsOnTheText) {
  struct Case {
    const char* what;
    std::string keys;
    int result;
  };
  const Case cases[] = {
      {"save", "s", OD_EDIT_MENU_LEAVE},
      {"abort", "A", OD_EDIT_MENU_DROP},
      {"the second item, by arrow and Enter", "\x1b[B\r", OD_EDIT_MENU_DROP},
      {"colour help, then any key", "c ", 0},
      {"display help", "?", 0},
      {"Esc leaves the menu", "\x1b!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseAnsi(true);
    od_printf("`bright cyan`the editor's screen");
    uint8_t before[OD_SCREEN_BYTES];
    od_save_screen(before);
    doorkit::TypeKeys(c.keys);
    EXPECT_EQ(EditorMenuCallback(), c.result);
    uint8_t after[OD_SCREEN_BYTES];
    od_save_screen(after);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(before), sizeof before),
              std::string(reinterpret_cast<char*>(after), sizeof after));  // the screen is put back
  }
  // Without graphics there is no menu.
  UseAnsi(false);
  EXPECT_EQ(EditorMenu(), 0);
  EXPECT_EQ(doorkit::TakeOutput(), "");
}

TEST_F(EditorMenuTest, TheColourHelpShowsBackQuotesAsTextAndColoursAsColours) {
  std::vector<std::string> rows;
  std::vector<int> attributes;
  doorkit::WatchKeyWaits([&] {
    for (int row = 1; row <= OD_SCREEN_HEIGHT; ++row) rows.push_back(ScreenRow(row));
    // C and O of COLORS, a foreground and a background sample, the flashing example.
    for (auto [row, column] : {std::pair{3, 27}, {3, 28}, {10, 7}, {10, 52}, {16, 43}})
      attributes.push_back(AttributeAt(row, column));
  });
  doorkit::TypeKeys(" ");
  ShowColorHelp();
  doorkit::WatchKeyWaits(nullptr);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[1].find("Color Help Screen"), std::string::npos) << rows[1];
  const std::vector<std::pair<int, std::string>> expected = {
      {3, "   If you want to use COLORS in your messages, just enclose the"},
      {4, " following color names in back-quotes (e.g. `red`) within your message."},
      {5, "  To use the background colors or modifiers, use the following format"},
      {6, "          `[Modifier] [Foreground] on [Modifier] [Background]`."},
      {9, "       Foreground Colors"},
      {10, "  Black     Blue      Green"},
      {12, "  Brown     White     Yellow"},
      {15, "  Bright    Dark    Flashing"},
      {18, "                 < Press any key to continue >"},
  };
  for (const auto& [row, text] : expected) {
    const std::string& shown = rows[static_cast<size_t>(row - 1)];
    EXPECT_EQ(shown.substr(4, text.size()), text) << "row " << row << ": " << shown;
  }
  EXPECT_EQ(rows[14].substr(39, 35), "`Blue on grey` `Bright red on blue`");
  EXPECT_EQ(rows[15].substr(39, 32), "  `Bright white on flashing red`");
  EXPECT_EQ(rows[8].substr(46, 17), "Background Colors");
  EXPECT_EQ(rows[13].substr(48, 13), "Some Examples");
  for (const std::string& row : rows) EXPECT_LE(row.size(), 77u) << row;  // inside the window's frame
  EXPECT_EQ(attributes, (std::vector<int>{0x04, 0x01, 0x08, 0x17, 0xcf}));
  EXPECT_EQ(od_control.od_colour_delimiter, '`');

  // A plain terminal gets the same as lines.
  UseAnsi(false);
  doorkit::TypeKeys(" ");
  ShowColorHelp();
  const std::string out = doorkit::TakeOutput();
  EXPECT_EQ(out.rfind("Color Help Screen\n\r (Note: you may not be able to see colors, but others will)\n\r"
                      "   If you want to use COLORS in your messages, just enclose the \n\r"
                      " following color names in back-quotes (e.g. `red`) within your message.\n\r",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("Foreground Colors\n\r        "), std::string::npos) << out;
  EXPECT_NE(out.find("Background Colors          Black"), std::string::npos) << out;
  EXPECT_NE(out.find("Color Modifiers  Bright    Dark    Flashing\n\r"), std::string::npos) << out;
  EXPECT_NE(out.find("Some Examples       `Blue on grey` `Bright red on blue`\n\r"), std::string::npos) << out;
  EXPECT_EQ(od_control.od_colour_delimiter, '`');
}

TEST_F(EditorMenuTest, AnAnsiCallerWritesInABoxUnderTheToLine) {
  TestClock clock;  // the pause after the outcome takes no time
  WritePlayers({Player("A"), Player("B"), Player("C"), Player("D"), Player("E"), Player("Bob")});
  const PlayerListEntry bob = Recipient(5, 0, "Bob");
  std::vector<std::string> first_screen;
  doorkit::WatchKeyWaits([&] {
    if (!first_screen.empty()) return;
    for (int row = 1; row <= OD_SCREEN_HEIGHT; ++row) first_screen.push_back(ScreenRow(row));
  });
  doorkit::TypeKeys("Hello Bob\x1as");
  ComposeMessage(2, bob);
  ASSERT_EQ(first_screen.size(), 25u);
  EXPECT_EQ(first_screen[6], "      To: Bob on Home BBS");
  EXPECT_EQ(first_screen[8].substr(3), "\xda" + std::string(71, '\xc4') + "\xbf");
  // The bottom border names the keys that call up the menu.
  EXPECT_EQ(first_screen[22].substr(3),
            "\xc0" + std::string(21, '\xc4') + " Ctrl-Z or Esc for the menu " + std::string(22, '\xc4') + "\xd9");
  EXPECT_EQ(ReadFile("5.MSG"), Message("Reader", 0, "Hello Bob\r\n"));
  // Under the box, the outcome.
  EXPECT_EQ(ScreenRow(24), "Message sent to Bob.");

  // Abort: nothing is sent, and the caller is told.
  doorkit::TypeKeys("Never\032a");
  ComposeMessage(2, bob);
  EXPECT_EQ(ReadFile("5.MSG"), Message("Reader", 0, "Hello Bob\r\n"));
  EXPECT_EQ(ScreenRow(24), "Message not sent.");
}

}  // namespace
