// The kit's operations as a program uses them, on a memory link: colours per
// emulation, the virtual screen following the output, editing input, windows
// and saved screens, outside programs, and the exit on a hang-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../common/scratch_folder.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"

using doorkit::Emulation;
using doorkit::TakeOutput;
using doorkit::TypeKeys;
using doorkit::UseMemoryLink;

namespace {

int CountOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(KitOutput, ColourNamesBecomeCodesOfTheCallersTerminal) {
  struct Case {
    Emulation emulation;
    const char* code_start;  // what every attribute change begins with
  };
  for (Case c : {Case{Emulation::kAnsi, "\x1b["}, Case{Emulation::kAvatar, "\x16\x01"}}) {
    UseMemoryLink(c.emulation);
    od_printf("`bright white`Hi`bright white` there``!");
    std::string out = TakeOutput();
    // Only changes are sent: the repeated colour costs nothing.
    EXPECT_EQ(CountOf(out, c.code_start), 2) << out;
    EXPECT_NE(out.find("Hi there"), std::string::npos);
    EXPECT_EQ(doorkit::kit().screen.At(1, 1).attribute, 0x0f);
    EXPECT_EQ(doorkit::kit().screen.At(1, 9).attribute, 0x07);
  }
  UseMemoryLink(Emulation::kPlain);
  od_printf("`Bright Red`%s `red on white`%d``\n\r", "bust", 22);
  EXPECT_EQ(TakeOutput(), "bust 22\n\r");
  EXPECT_EQ(doorkit::kit().screen.At(1, 1).attribute, 0x0c);  // the pen is kept for saved screens
}

TEST(KitOutput, UnknownColourNamesAndFormattedBackQuotesPrintAsText) {
  UseMemoryLink(Emulation::kPlain);
  od_printf("`sparkly` %s", "O`Brien");
  EXPECT_EQ(TakeOutput(), "`sparkly` O`Brien");
}

// A name or a line put in with %s is text: its back-quotes never switch
// colours, however much they look like colour names.
TEST(KitOutput, ValuesPutInAreNeverColourNames) {
  for (Emulation emulation : {Emulation::kPlain, Emulation::kAnsi, Emulation::kAvatar}) {
    UseMemoryLink(emulation);
    od_printf("`bright cyan`%s`cyan` and %s``!", "`red`Eve``", "`blue");
    const std::string out = TakeOutput();
    EXPECT_NE(out.find("`red`Eve``"), std::string::npos) << out;
    EXPECT_NE(out.find(" and `blue"), std::string::npos) << out;
    if (emulation == Emulation::kPlain) {
      EXPECT_EQ(out, "`red`Eve`` and `blue!");
    }
    const auto& screen = doorkit::kit().screen;
    EXPECT_EQ(screen.At(1, 1).ch, '`');
    EXPECT_EQ(screen.At(1, 1).attribute, 0x0b);  // still bright cyan
    EXPECT_EQ(screen.At(1, 10).attribute, 0x0b);
    EXPECT_EQ(screen.At(1, 11).attribute, 0x03);  // " and ": the format's own cyan
    EXPECT_EQ(screen.At(1, 16).attribute, 0x03);
  }
}

// Each conversion is formatted on its own, with its argument taken as the
// type it names: the result is what printf makes of the whole format.
TEST(KitOutput, ConversionsFormatAsPrintfDoes) {
  UseMemoryLink(Emulation::kPlain);
  const long long big = -1234567890123LL;
  const unsigned long wealth = 4000000000UL;
  const size_t size = 186;
  od_printf("[%-6s|%5d|%lu|%03u|%c|%#x|%.2f|%*d|%-*d|%.*s|%zu|%lld|%hd|%%|%5.1s|%e]", "ab", -42, wealth, 7u, 'Z', 255u,
            3.14159, 4, 9, 3, 1, 2, "xyz", size, big, static_cast<short>(-3), "long", 1e10);
  char expected[256];
  snprintf(expected, sizeof expected, "[%-6s|%5d|%lu|%03u|%c|%#x|%.2f|%*d|%-*d|%.*s|%zu|%lld|%hd|%%|%5.1s|%e]", "ab",
           -42, wealth, 7u, 'Z', 255u, 3.14159, 4, 9, 3, 1, 2, "xyz", size, big, static_cast<short>(-3), "long", 1e10);
  EXPECT_EQ(TakeOutput(), expected);
}

// A link that counts its writes, as a terminal would count the system calls.
class CountingLink : public doorkit::CallerLink {
 public:
  int Read(char*, size_t, int, int) override { return 0; }
  bool Write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return true;
  }
  std::vector<std::string> writes;
};

// Output waits in the kit until the door waits, then goes out in one write;
// a long screen goes out in parts of a few KB before that.
TEST(KitOutput, AScreenGoesOutInOneWriteWhenTheDoorWaits) {
  UseMemoryLink(Emulation::kAnsi);
  auto owned = std::make_unique<CountingLink>();
  CountingLink& link = *owned;
  doorkit::kit().link = std::move(owned);

  od_printf("`bright red`Dealer`cyan` shows `bright white`10\r\n");
  od_printf("`bright yellow`Hit or Stand: ");
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(od_get_key(false), 0);
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_NE(link.writes[0].find("Dealer"), std::string::npos);
  EXPECT_NE(link.writes[0].find("Hit or Stand: "), std::string::npos);

  od_printf("before a pause");
  od_sleep(0);
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[1], "before a pause");

  for (int row = 0; row < 200; ++row) od_printf("%-78s\r\n", "a long listing");
  EXPECT_GE(link.writes.size(), 4u);
  for (size_t i = 2; i < link.writes.size(); ++i) EXPECT_LE(link.writes[i].size(), 4096u + 80u);
  UseMemoryLink(Emulation::kPlain);
}

TEST(KitInput, EditedLineHonoursLengthRangeAndBothBackspaces) {
  struct Case {
    const char* typed;
    int max_length;
    unsigned char low, high;
    const char* expected;
    const char* echo;
  };
  const Case cases[] = {
      {"Bob\x7f\x08x\r", 35, 32, 127, "Bx", "Bob\b \b\b \bx\r\n"},  // PuTTY's 127 and BS both rub out
      {"abcdef\r", 3, 32, 127, "abc", "abc\r\n"},                   // the rest is refused
      {"12a3\r", 10, '0', '9', "123", "123\r\n"},                   // out of range
      {"\x08\x08hi\r\n", 10, 32, 127, "hi", "hi\r\n"},              // backspace on nothing; CR LF is one Enter
      {"\x1b[Dok\r", 10, 32, 127, "ok", "ok\r\n"},                  // a cursor key is no text
  };
  for (const Case& c : cases) {
    UseMemoryLink(Emulation::kAnsi);
    TypeKeys(c.typed);
    EXPECT_EQ(od_input_str(c.max_length, c.low, c.high), c.expected) << c.typed;
    EXPECT_EQ(TakeOutput(), c.echo) << c.typed;
  }
}

// 127 is Backspace until the caller's terminal has sent an 8; from then on
// it is that terminal's Delete. The Delete key's sequence is Delete always.
TEST(KitInput, BackspaceAndDeleteAsTheTerminalSendsThem) {
  UseMemoryLink(Emulation::kPlain);
  TypeKeys("\x7f\x1b[3~\x08\x7f");
  const int first = od_get_key(true), sequence = od_get_key(true);
  EXPECT_TRUE(od_key_is_backspace(first));
  EXPECT_FALSE(od_key_is_delete(first));
  EXPECT_TRUE(od_key_is_delete(sequence));
  EXPECT_TRUE(od_key_is_backspace(od_get_key(true)));
  const int after_an_8 = od_get_key(true);
  EXPECT_EQ(after_an_8, 127);
  EXPECT_FALSE(od_key_is_backspace(after_an_8));
  EXPECT_TRUE(od_key_is_delete(after_an_8));
}

// The step the game's own line inputs share with od_input_str.
TEST(KitInput, OneKeyOnALineAddsErasesEndsOrChangesNothing) {
  struct Case {
    const char* line;
    int key;
    int max_length;
    unsigned char low, high;
    ODLineStep step;
    const char* after;
  };
  const Case cases[] = {
      {"ab", 'c', 3, 32, 127, ODLineStep::kAdded, "abc"},
      {"abc", 'd', 3, 32, 127, ODLineStep::kIgnored, "abc"},  // full
      {"ab", 127, 10, 32, 127, ODLineStep::kErased, "a"},     // 127 in range is still Backspace
      {"ab", 8, 10, 0, 255, ODLineStep::kErased, "a"},
      {"", 8, 10, 32, 127, ODLineStep::kIgnored, ""},    // nothing to erase
      {"ab", 13, 10, 0, 255, ODLineStep::kEnded, "ab"},  // Enter in range still ends
      {"1", 'x', 10, '0', '9', ODLineStep::kIgnored, "1"},
      {"", 200, 10, 32, 255, ODLineStep::kAdded, "\xc8"},     // CP437 above 127
      {"", OD_KEY_UP, 10, 0, 255, ODLineStep::kIgnored, ""},  // a decoded key is no byte
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(od_edit_line(&line, c.key, c.max_length, c.low, c.high), c.step) << c.line << " + " << c.key;
    EXPECT_EQ(line, c.after) << c.line << " + " << c.key;
  }
}

TEST(KitInput, KeysAnswersAndTheEmptyBuffer) {
  UseMemoryLink(Emulation::kAnsi);
  TypeKeys("q\x1b[Ay");
  EXPECT_EQ(od_get_key(false), 'q');
  EXPECT_EQ(od_get_key(false), OD_KEY_UP);
  EXPECT_EQ(od_get_answer("YN"), 'Y');  // lower case is accepted, answered as allowed
  EXPECT_EQ(od_get_key(false), 0);      // nothing pressed: no wait
  TypeKeys("abc");
  od_clear_keybuffer();
  EXPECT_EQ(od_get_key(false), 0);
}

TEST(KitScreen, RestoreScreenAndWindowsPutBackWhatWasThere) {
  UseMemoryLink(Emulation::kAnsi);
  od_clr_scr();
  od_set_cursor(10, 5);
  od_printf("`green`under the window");
  std::vector<uint8_t> before(OD_SCREEN_BYTES), after(OD_SCREEN_BYTES), saved(OD_SCREEN_BYTES);
  od_gettext(1, 1, 80, 25, before.data());

  ODWindow* window = od_window_create(5, 9, 40, 12, "Make your choice", 9, 11, 0, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(doorkit::kit().screen.At(9, 5).ch, od_control.od_box_chars[0]);
  EXPECT_NE(doorkit::kit().screen.RowText(9).find("Make your choice"), std::string::npos);
  EXPECT_TRUE(od_window_remove(window));
  od_gettext(1, 1, 80, 25, after.data());
  EXPECT_EQ(before, after);
  EXPECT_EQ(doorkit::kit().screen.Row(), 10);
  EXPECT_EQ(doorkit::kit().screen.Column(), 21);

  od_save_screen(saved.data());
  od_clr_scr();
  od_printf("something else");
  od_restore_screen(saved.data());
  od_gettext(1, 1, 80, 25, after.data());
  EXPECT_EQ(before, after);
  EXPECT_EQ(doorkit::kit().screen.Attribute(), 0x02);
}

// A caller whose terminal has 24 rows: the lines that scroll it scroll the
// kit's screen alike, so that a window, a saved screen put back and a
// warning taken down draw what the terminal showed, never the 25th row
// over the 24th. The terminal here is a virtual screen of 24 rows fed with
// what the caller was sent.
TEST(KitScreen, A24RowTerminalAndTheKitAgreeAfterItScrolled) {
  UseMemoryLink(Emulation::kAnsi);
  od_control.user_screen_length = 24;
  doorkit::VirtualScreen terminal;
  terminal.SetHeight(24);
  auto send_to_terminal = [&] { terminal.Feed(TakeOutput(), false); };
  auto same_screens = [&](const std::string& moment) {
    for (int row = 1; row <= 24; ++row)
      EXPECT_EQ(terminal.RowText(row), doorkit::kit().screen.RowText(row)) << moment << ", row " << row;
    EXPECT_EQ(terminal.Row(), doorkit::kit().screen.Row()) << moment;
    EXPECT_EQ(terminal.Column(), doorkit::kit().screen.Column()) << moment;
  };
  od_clr_scr();
  for (int line = 1; line <= 30; ++line) od_printf("line %d\r\n", line);
  od_printf("Which: ");
  send_to_terminal();
  EXPECT_EQ(terminal.RowText(1), "line 8");
  same_screens("scrolled");

  std::vector<uint8_t> saved(OD_SCREEN_BYTES);
  od_save_screen(saved.data());
  ODWindow* window = od_window_create(5, 10, 75, 13, "Make your choice", 9, 11, 0, 0);
  ASSERT_NE(window, nullptr);
  od_window_remove(window);
  send_to_terminal();
  same_screens("a window removed");
  EXPECT_EQ(terminal.RowText(10), "line 17");

  od_clr_scr();
  od_restore_screen(saved.data());
  send_to_terminal();
  same_screens("the screen restored");
  EXPECT_EQ(terminal.RowText(24), "Which:");
  // Nothing is drawn below the caller's last row, nor any window put there.
  EXPECT_EQ(od_window_create(5, 21, 75, 25, "Too low", 9, 11, 0, 0), nullptr);
  od_control.user_screen_length = 25;
}

TEST(KitScreen, ScrollMovesARegionOnTheCallersScreen) {
  UseMemoryLink(Emulation::kAnsi);
  od_clr_scr();
  for (int row = 1; row <= 4; ++row) {
    od_set_cursor(row, 1);
    od_printf("line %d", row);
  }
  EXPECT_TRUE(od_scroll(1, 1, 20, 4, 1, SCROLL_NORMAL));
  EXPECT_EQ(doorkit::kit().screen.RowText(1), "line 2");
  EXPECT_EQ(doorkit::kit().screen.RowText(3), "line 4");
  EXPECT_EQ(doorkit::kit().screen.RowText(4), "");
  UseMemoryLink(Emulation::kPlain);
  EXPECT_FALSE(od_scroll(1, 1, 20, 4, 1, SCROLL_NORMAL));  // no cursor placement
}

// Lines that scroll an area several times while the screen is held reach
// the terminal as the rows they changed, once: the terminal then shows what
// the kit's screen holds, cell by cell and colour by colour, with the cursor
// where the kit has it, after fewer bytes than the scrolls drawn one by one.
TEST(KitScreen, AHeldScreenSendsTheRowsItChangedOnce) {
  for (Emulation emulation : {Emulation::kAnsi, Emulation::kAvatar}) {
    SCOPED_TRACE(emulation == Emulation::kAnsi ? "ANSI" : "AVATAR");
    size_t sent[2] = {};
    for (bool held : {false, true}) {
      UseMemoryLink(emulation);
      doorkit::VirtualScreen terminal;
      od_clr_scr();
      od_printf("`bright white on blue`A heading over the area``");
      for (int row = 5; row <= 12; ++row) {
        od_set_cursor(row, 1);
        od_printf("`cyan`old line %d``", row);
      }
      od_printf("`bright red`");
      terminal.Feed(TakeOutput(), emulation == Emulation::kAvatar);

      if (held) od_hold_screen();
      for (int line = 1; line <= 6; ++line) {
        od_scroll(1, 5, OD_SCREEN_WIDTH, 12, 2, SCROLL_NORMAL);
        od_set_cursor(11, 1);
        od_printf("`bright green`new line %d and more", line);
      }
      od_set_cursor(12, 7);
      if (held) od_release_screen();
      const std::string output = TakeOutput();
      sent[held] = output.size();
      terminal.Feed(output, emulation == Emulation::kAvatar);

      const doorkit::VirtualScreen& kit_screen = doorkit::kit().screen;
      for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= OD_SCREEN_WIDTH; ++column) {
          ASSERT_EQ(terminal.At(row, column).ch, kit_screen.At(row, column).ch) << row << "," << column;
          ASSERT_EQ(terminal.At(row, column).attribute, kit_screen.At(row, column).attribute) << row << "," << column;
        }
      EXPECT_EQ(terminal.RowText(11), "new line 6 and more");
      EXPECT_EQ(terminal.RowText(5), "new line 3 and more");
      EXPECT_EQ(terminal.Row(), 12);
      EXPECT_EQ(terminal.Column(), 7);
      // The colour the door set last is the terminal's too.
      od_printf("x");
      terminal.Feed(TakeOutput(), emulation == Emulation::kAvatar);
      EXPECT_EQ(terminal.At(12, 7).attribute, kit_screen.At(12, 7).attribute);
    }
    EXPECT_LT(2 * sent[true], sent[false]);
  }
  // A terminal that cannot place the cursor is never held.
  UseMemoryLink(Emulation::kPlain);
  od_hold_screen();
  od_printf("plain\r\n");
  EXPECT_EQ(TakeOutput(), "plain\r\n");
  od_release_screen();
  EXPECT_EQ(TakeOutput(), "");
}

int copied_arguments = 0;
int FakeCopy(const std::vector<std::string>& arguments) {
  copied_arguments = static_cast<int>(arguments.size());
  return arguments.size() == 2 ? 0 : 1;
}

TEST(KitSpawn, MappedNamesBuiltinsAndPrograms) {
  od_spawn_map_builtin("copy", FakeCopy);
  EXPECT_TRUE(od_spawn("COPY OUT\\A.ZIP \"C:\\FD\\OUT BOUND\\A.ZIP\" >NUL"));
  EXPECT_EQ(copied_arguments, 2);
  EXPECT_EQ(od_spawn_errorlevel(), 0);

  od_spawn_map_program("PKZIP.EXE", "/bin/false");
  EXPECT_TRUE(od_spawn("C:\\UTIL\\pkzip -ex -m A OUT\\*.*"));  // it ran, and failed
  EXPECT_EQ(od_spawn_errorlevel(), 1);
  EXPECT_TRUE(od_spawn("/bin/true"));
  EXPECT_FALSE(od_spawn("/no/such/program arg"));
  EXPECT_FALSE(od_spawn(""));
}

TEST(KitLog, LinesAreTimeStampedAndOffWhenDisabled) {
  ScratchFolder folder("log");
  std::string log = folder.Path("ZEP3.LOG");
  od_control.od_logfile_name = log;
  od_control.od_logfile = true;
  od_control.od_logging_disabled = false;
  EXPECT_TRUE(od_log_write("Running Maintenance"));
  od_control.od_logging_disabled = true;
  EXPECT_FALSE(od_log_write("not written"));
  od_control.od_logfile = false;
  od_control.od_logging_disabled = false;

  std::ifstream in(log);
  std::string line, rest;
  std::getline(in, line);
  EXPECT_FALSE(std::getline(in, rest));
  // "YYYY-MM-DD HH:MM:SS  text"
  ASSERT_EQ(line.size(), 19 + 2 + 19);
  EXPECT_EQ(line.substr(21), "Running Maintenance");
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[13], ':');
}

std::vector<std::string> program_keywords;
void CollectKeyword(const char* keyword, const char* value) {
  program_keywords.push_back(std::string(keyword) + "=" + value);
}

TEST(KitInit, SettingsFileFeedsTheKitAndTheProgramsCallback) {
  char path[] = "/tmp/tablewin-cfg-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string settings =
      "SysopName Jane Sysop\r\nsystemname The Board\n;DisableLogging\nTotal_Decks 6\n"
      "NOTUSED NOTUSED\nInactivityTimeout 120\nBBSDir /home/bbs/node1/\n";
  ASSERT_EQ(write(fd, settings.data(), settings.size()), static_cast<ssize_t>(settings.size()));
  close(fd);

  UseMemoryLink(Emulation::kAnsi);  // the link is chosen; od_init keeps it
  ODControl saved = od_control;
  od_control.od_config_file = true;
  od_control.od_config_filename = path;
  od_control.config_callback = CollectKeyword;
  od_control.od_logfile = false;
  od_init();
  EXPECT_EQ(od_control.sysop_name, "Jane Sysop");
  EXPECT_EQ(od_control.system_name, "The Board");
  EXPECT_FALSE(od_control.od_logging_disabled);  // commented out
  EXPECT_EQ(od_control.od_inactivity, 120);
  EXPECT_EQ(od_control.od_dropfile_path, "/home/bbs/node1/");
  EXPECT_EQ(program_keywords, (std::vector<std::string>{"Total_Decks=6", "NOTUSED=NOTUSED"}));

  od_control = saved;
  doorkit::kit().initialised = false;
  unlink(path);
}

void MarkCleanUp() { fputs("clean-up ran", stderr); }

TEST(KitExitDeathTest, AHangUpWhileWaitingEndsThroughTheCleanUp) {
  EXPECT_EXIT(
      {
        UseMemoryLink(Emulation::kAnsi);
        od_control.od_before_exit = MarkCleanUp;
        od_get_key(true);  // nothing more will ever come
      },
      testing::ExitedWithCode(0), "clean-up ran");
}

// What the caller is sent last, as text a death test can match: control
// bytes as \xNN.
void ShowLastOutput() {
  std::string shown;
  for (unsigned char c : TakeOutput()) {
    char hex[8];
    snprintf(hex, sizeof hex, c < 32 || c > 126 ? "\\x%02x" : "%c", c);
    shown += hex;
  }
  fprintf(stderr, "[%s]", shown.c_str());
}

// The terminal goes back in its default colours with the cursor on a fresh
// line at the bottom of the caller's rows, in each terminal's codes; the
// last row holds text here, so a line end scrolls it up. A plain terminal
// gets a fresh line.
TEST(KitExitDeathTest, TheTerminalIsHandedBackInItsColoursAtTheBottom) {
  struct Case {
    Emulation emulation;
    const char* sent;  // after the clean-up
  };
  for (const Case c :
       {Case{Emulation::kAnsi, "\\[\\\\x1b\\[0m\\\\x1b\\[24;1H\\\\x0d\\\\x0a\\]"},
        Case{Emulation::kAvatar, "\\[\\\\x16\\\\x01\\\\x07\\\\x16\\\\x08\\\\x18\\\\x01\\\\x0d\\\\x0a\\]"},
        Case{Emulation::kPlain, "\\[\\\\x0d\\\\x0a\\]"}}) {
    EXPECT_EXIT(
        {
          UseMemoryLink(c.emulation);
          od_control.user_screen_length = 24;
          od_printf("\x0c`bright blue`goodbye art");
          od_set_cursor(24, 1);
          od_printf("last row");
          od_set_cursor(10, 5);
          od_printf("`bright blue`bye");
          TakeOutput();
          std::atexit(ShowLastOutput);
          od_exit(0, false);
        },
        testing::ExitedWithCode(0), c.sent);
  }
}

}  // namespace
