// Art screens and prompts: which form of a screen a caller's terminal gets,
// finding and showing art library entries, and the prompts' exact output.
#include "game/screens.h"
#include "game/game_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/game_folder.h"
#include "doorkit/emulation.h"
#include "doorkit/testing.h"
#include "game/art_library.h"
#include "platform/platform.h"

namespace {

using doorkit::Emulation;

// A line as a library stores it.
std::string Stored(const std::string& text) {
  std::string stored;
  std::string why;
  // A line that cannot be stored is reported with its text and the reason. ADD_FAILURE fails the
  // test without ending it, and unlike ASSERT_TRUE it may stand in a function that returns a
  // value.
  if (!ScrambleArtLine(text, &stored, &why)) ADD_FAILURE() << "cannot store [" << text << "]: " << why;
  return stored;
}
// An entry begins with the mark @# in the clear; only the name after it is scrambled. The lines
// that follow belong to the entry until the next such mark.
std::string Entry(const std::string& name) { return "@#" + Stored(name) + "\n"; }
std::string Line(const std::string& text) { return Stored(text) + "\n"; }

// A temporary game folder with a memory link to the caller.
class Screens : public GameFolderFixture {
 protected:
  Screens() : GameFolderFixture("screens") {}

  void SetUp() override { Caller(Emulation::kAnsi, false, true, false); }
  // od_control is a global that outlives each test, so the caller's flags are cleared here;
  // otherwise a RIP or AVATAR flag would carry over into whichever test runs next.
  void TearDown() override { Caller(Emulation::kPlain, false, false, false); }
  // The emulation of the link and the three flags are set separately: a RIP caller is passed as
  // kAnsi with rip and ansi both true, an AVATAR caller as kAvatar with avatar alone.
  static void Caller(Emulation emulation, bool rip, bool ansi, bool avatar) {
    doorkit::UseMemoryLink(emulation);
    od_control.user_rip = rip;
    od_control.user_ansi = ansi;
    od_control.user_avatar = avatar;
  }
  static void Put(const std::string& name, const std::string& content) { WriteFile(name, content); }
  // Empties whatever folder is current, so it may run only while the fixture's temporary folder is
  // the current one.
  static void RemoveAll() {
    for (const auto& file : std::filesystem::directory_iterator(".")) std::filesystem::remove(file.path());
  }
  // Copies the whole screen, with coordinates counted from 1 and both corners included. A cell is
  // two bytes, the character and then its colour attribute, so comparing two copies also catches a
  // changed colour.
  static std::vector<uint8_t> Screen() {
    std::vector<uint8_t> cells(OD_SCREEN_BYTES);
    od_gettext(1, 1, OD_SCREEN_WIDTH, OD_SCREEN_HEIGHT, cells.data());
    return cells;
  }
};

// The four letters include the underscore: ZEP_ followed by RIP, ANS or ASC. The paths have DOS
// form, while the tests below create the same libraries by their bare native names.
TEST_F(Screens, LibraryPathsUseTheFirstFourLettersOfTheProgram) {
  EXPECT_EQ(ArtLibraryPath(ArtLibrary::kRip), ".\\ZEP_RIP.ART");
  EXPECT_EQ(ArtLibraryPath(ArtLibrary::kAnsi), ".\\ZEP_ANS.ART");
  EXPECT_EQ(ArtLibraryPath(ArtLibrary::kAscii), ".\\ZEP_ASC.ART");
}

TEST_F(Screens, EachTerminalGetsItsFormFromAFileOrTheLibrary) {
  struct Case {
    const char* what;
    Emulation emulation;
    bool rip, ansi, avatar;
    std::vector<std::string> files;  // of those below
    const char* output;
    int result;
  };
  // clang-format off
  const Case cases[] = {
      {"RIP file", Emulation::kAnsi, true, true, false, {"ZEP_1.RIP", "ZEP_1.ANS"}, "rip file", 1},
      {"RIP caller, no RIP form: the ANSI file", Emulation::kAnsi, true, true, false,
       {"ZEP_RIP.ART", "ZEP_1.ANS", "ZEP_ANS.ART"}, "ansi file", 1},
      {"ANSI library entry", Emulation::kAnsi, false, true, false, {"ZEP_ANS.ART", "ZEP_1.ASC"}, "ansi entry", 1},
      {"ANSI caller, no ANSI form: ASCII entry", Emulation::kAnsi, false, true, false, {"ZEP_ASC.ART"},
       "ascii entry\r\n", 1},
      {"AVATAR only: the ASCII file", Emulation::kAvatar, false, false, true, {"ZEP_1.ANS", "ZEP_1.ASC"},
       "ascii file", 1},
      // A plain terminal's art starts at column 1, wherever its cursor was.
      {"plain: no RIP or ANSI form", Emulation::kPlain, false, false, false,
       {"ZEP_1.RIP", "ZEP_1.ANS", "ZEP_ANS.ART", "ZEP_1.ASC"}, "\rascii file", 1},
      {"plain: the ASCII entry", Emulation::kPlain, false, false, false, {"ZEP_ASC.ART"}, "\rascii entry\r\n", 1},
      {"nothing at all", Emulation::kPlain, false, false, false, {"ZEP_1.RIP", "ZEP_1.ANS"}, "", 0},
  };
  // clang-format on
  // The RIP library holds another screen only.
  const std::pair<std::string, std::string> available[] = {
      {"ZEP_1.RIP", "rip file"},
      {"ZEP_1.ANS", "ansi file"},
      {"ZEP_1.ASC", "ascii file"},
      {"ZEP_RIP.ART", Entry("ZEP_2") + Line("rip entry of ZEP_2")},
      {"ZEP_ANS.ART", Entry("ZEP_1") + Line("ansi entry")},
      {"ZEP_ASC.ART", Entry("ZEP_1") + Line("ascii entry")},
  };
  for (const Case& c : cases) {
    // Each case must start with an empty folder: ZEP_1.RIP left over from the first case would
    // give the RIP caller of the second one "rip file" where the ANSI file is expected.
    RemoveAll();
    // A name in files that this table does not hold is skipped silently, so a new case must spell
    // it exactly as it stands here.
    for (const auto& [name, content] : available)
      if (std::find(c.files.begin(), c.files.end(), name) != c.files.end()) Put(name, content);
    Caller(c.emulation, c.rip, c.ansi, c.avatar);
    EXPECT_EQ(ShowScreen("ZEP_1"), c.result) << c.what;
    EXPECT_EQ(doorkit::TakeOutput(), c.output) << c.what;
  }
}

TEST_F(Screens, EntriesAreFoundByNameAndShownToTheirEnd) {
  // The wanted entry is the last one; it has empty lines and no line end at
  // the end of the file.
  const std::string library = Entry("ZEP_2") + Line("other screen") + "@#\n" + Line("nameless entry") + Entry("    ") +
                              Line("entry named by spaces") + Entry("ZEP_1   ") + Line("line one") + "\n  \t\n\n" +
                              Line("line two") + Stored("line three");
  // The same library with CR LF line ends. It is searched for the same cases with the same
  // expected output, so a CR must neither spoil the match of a name nor show up in a line.
  std::string dos_library;
  for (char c : library) dos_library += c == '\n' ? std::string("\r\n") : std::string(1, c);

  struct Case {
    const char* name;
    ArtLibrary kind;
    const char* output;
    int result;
  };
  // The stored name "ZEP_1   " must match in either letter case and without its trailing blanks.
  // ASCII lines each get a CR LF, also the last one, which has none in the library, and the blank
  // lines between them leave no trace in the output. The empty name must match neither the bare @#
  // nor the entry named by spaces.
  const Case cases[] = {
      {"ZEP_1", ArtLibrary::kAscii, "line one\r\nline two\r\nline three\r\n", 1},
      {"zep_1", ArtLibrary::kAscii, "line one\r\nline two\r\nline three\r\n", 1},
      {"ZEP_1", ArtLibrary::kAnsi, "line oneline twoline three", 1},  // ANSI lines carry their own ends
      {"ZEP_2", ArtLibrary::kAscii, "other screen\r\n", 1},
      {"", ArtLibrary::kAscii, "", 0},  // a name that is empty never matches
      {"ZEP_3", ArtLibrary::kAscii, "", 0},
  };
  for (const std::string& content : {library, dos_library}) {
    for (const Case& c : cases) {
      Put("ZEP_ASC.ART", content);
      Put("ZEP_ANS.ART", content);
      // Only the DOS copy is longer, by one CR for each line, so the size tells the two apart for
      // the failure messages.
      const bool dos = content.size() != library.size();
      EXPECT_EQ(ShowArtEntry(c.name, c.kind), c.result) << c.name << (dos ? " (DOS)" : "");
      // Taking the output also empties it. No new link is made between these cases, so without
      // this call the text of one case would be found in front of the next.
      EXPECT_EQ(doorkit::TakeOutput(), c.output) << c.name << (dos ? " (DOS)" : "");
    }
  }
}

// The key is already waiting when the display starts, yet the first line still comes out whole. A
// stopped display counts as shown, so the result stays 1.
TEST_F(Screens, KeyStopsTheDisplayAfterTheCurrentLineAndIsUsedUp) {
  Put("ZEP_ASC.ART", Entry("ZEP_5") + Line("first line") + Line("second line") + Line("third line"));
  doorkit::TypeKeys("x");
  EXPECT_EQ(ShowArtEntry("ZEP_5", ArtLibrary::kAscii), 1);
  EXPECT_EQ(doorkit::TakeOutput(), "first line\r\n");
  // Called with false, od_get_key does not wait and gives 0 when no key is there; an x left behind
  // would answer the next prompt by accident.
  EXPECT_EQ(od_get_key(false), 0);
}

TEST_F(Screens, OverlongLibraryLineIsReadInPieces) {
  // Stored 0xC1 shows as 'A'; 300 of them are more than a library line holds.
  Put("ZEP_ASC.ART", "@#" + std::string(300, 'x') + "\n" + Entry("LONG") + std::string(300, '\xC1') + "\n");
  // The header of the entry before LONG is overlong too, 302 bytes with its mark, so the search
  // has to get past a header read in pieces before it finds the wanted name.
  EXPECT_EQ(ShowArtEntry("LONG", ArtLibrary::kAscii), 1);
  // A piece is 263 characters, which leaves 300 - 263 = 37 for the second. Each piece is shown as
  // a line of its own, with its own line end.
  EXPECT_EQ(doorkit::TakeOutput(), std::string(263, 'A') + "\r\n" + std::string(37, 'A') + "\r\n");
}

TEST_F(Screens, LibraryHeldByAWriterCountsAsMissing) {
  Put("ZEP_ASC.ART", Entry("ZEP_1") + Line("ascii entry"));
  platform::OpenError error;
  const int writer = platform::ShareOpen("ZEP_ASC.ART", platform::Open::kReadWrite, platform::Share::kExclusive,
                                         &error);
  ASSERT_GE(writer, 0);
  // The writer's exclusive hold must still be open during this call. The entry exists, so the
  // result 0 comes from the refused open alone, which the caller also sees as a message.
  EXPECT_EQ(ShowArtEntry("ZEP_1", ArtLibrary::kAscii), 0);
  const std::string out = doorkit::TakeOutput();
  EXPECT_EQ(out.substr(0, 2), "\n\r");
  EXPECT_NE(out.find("FILE OPEN: ACCESS DENIED\n\r"), std::string::npos) << out;
  EXPECT_EQ(out.find("ascii entry"), std::string::npos);
  close(writer);
}

TEST_F(Screens, NewScreenShowsTheKeyHelpToRipCallersOnly) {
  Put("ZEP_KEYS.RIP", "keys");
  // The help file is there for this caller too, so an output of nothing but the clear codes shows
  // that the RIP flag decides, not the presence of the file.
  Caller(Emulation::kAnsi, false, true, false);
  NewScreen();
  EXPECT_EQ(doorkit::TakeOutput(), doorkit::ClearScreenCodes(Emulation::kAnsi));

  Caller(Emulation::kAnsi, true, true, false);
  NewScreen();
  const std::string out = doorkit::TakeOutput();
  const std::string clear = doorkit::ClearScreenCodes(Emulation::kAnsi);
  // Only the two ends are pinned down: the clear codes with the 4 letters of "keys" right after
  // them, and two line ends last. What stands between them is left open.
  EXPECT_EQ(out.substr(0, clear.size() + 4), clear + "keys") << out;
  EXPECT_EQ(out.substr(out.size() - 4), "\n\r\n\r") << out;
}

TEST_F(Screens, PressAnyKeyPromptHasNoLineEnd) {
  Caller(Emulation::kPlain, false, false, false);
  doorkit::TypeKeys("q");
  EXPECT_EQ(PressAnyKey(), 'q');
  // The 25 blanks centre the prompt of 29 characters on a line of 80. The key comes back as typed,
  // a small q, and is not echoed.
  EXPECT_EQ(doorkit::TakeOutput(), std::string(25, ' ') + "< Press any key to continue >");

  // The colours, read back from the screen: bright blue brackets, bright cyan text.
  Caller(Emulation::kAnsi, false, true, false);
  doorkit::TypeKeys("\r");
  EXPECT_EQ(PressAnyKey(), '\r');
  uint8_t cells[29 * 2];
  // After 25 blanks the prompt starts in column 26 and ends in column 26 + 29 - 1 = 54. Cell n
  // begins at byte 2 * n of the buffer, with its colour in the byte after it.
  ASSERT_TRUE(od_gettext(26, 1, 54, 1, cells));
  EXPECT_EQ(std::string(cells, cells + sizeof cells).substr(0, 2), "<\x09");
  EXPECT_EQ(cells[2 * 2], 'P');
  EXPECT_EQ(cells[2 * 2 + 1], 11);
  EXPECT_EQ(cells[28 * 2], '>');
  EXPECT_EQ(cells[28 * 2 + 1], 9);
  const std::string out = doorkit::TakeOutput();
  EXPECT_EQ(out.substr(out.size() - 2), " >");
}

TEST_F(Screens, PopupWindowTakesOnlyItsKeysAndLeavesTheScreenAsItWas) {
  struct Case {
    const char* keys;
    bool low;
    const char* typed;
    int chosen;
    int left_over;  // the next key: nothing after the choice is taken
  };
  // In the first case x, q, the Up key (ESC [ A) and 7 are passed over, y is taken and returned as
  // a capital, and N stays waiting. ANY in either case takes whatever key comes first, cursor keys
  // included.
  const Case cases[] = {
      {"YN", false, "xq\x1b[A7yN", 'Y', 'N'},
      {"YN", true, "n", 'N', 0},
      {"ANY", false, "qz", 'Q', 'z'},
      {"any", true, "\x1b[Az", OD_KEY_UP, 'z'},
  };
  for (const Case& c : cases) {
    Caller(Emulation::kAnsi, false, true, false);
    // Text is put on row 11 and a full coloured row on 21, the rows where the window's text will
    // appear, so that a cell not put back shows up as a difference.
    od_set_cursor(11, 3);
    od_disp_str("`bright green`The dealer's cards lie where the window will open.");
    od_set_cursor(21, 1);
    od_disp_str("`red on white`" + std::string(80, '#'));
    const std::vector<uint8_t> before = Screen();
    // Drops what drawing the background sent, so that the searches below see only the window's own
    // output.
    doorkit::TakeOutput();

    doorkit::TypeKeys(c.typed);
    EXPECT_EQ(PopupChoice("Leave the table?", "Y/N", c.keys, c.low), c.chosen) << c.typed;
    EXPECT_EQ(od_get_key(false), c.left_over) << c.typed;
    EXPECT_TRUE(Screen() == before) << c.typed;

    const std::string out = doorkit::TakeOutput();
    // The low window has its question on row 21, the other on row 11; the choices stand one row
    // below it, both from column 7.
    const int row = c.low ? 21 : 11;
    EXPECT_NE(out.find(" Make your choice "), std::string::npos);
    EXPECT_NE(out.find(doorkit::CursorCodes(Emulation::kAnsi, row, 7) + "Leave the table?"), std::string::npos)
        << c.keys << c.low;
    EXPECT_NE(out.find(doorkit::CursorCodes(Emulation::kAnsi, row + 1, 7) + "Y/N"), std::string::npos)
        << c.keys << c.low;
  }
}

// AVATAR puts the screen back; a plain terminal cannot be, and is not sent
// the old screen again (a form feed and a copy of it under the prompt):
// the answer ends its line instead.
TEST_F(Screens, PopupOnATerminalWithoutCursorCodesRestoresItsScreen) {
  struct Case {
    Emulation emulation;
    bool avatar;
    const char* keys;
    const char* typed;
    int chosen;
  };
  const Case cases[] = {
      {Emulation::kPlain, false, "YN", "xn", 'N'},
      {Emulation::kAvatar, true, "YN", "y", 'Y'},
      {Emulation::kPlain, false, "ANY", "z", 'z'},
  };
  for (const Case& c : cases) {
    Caller(c.emulation, false, false, c.avatar);
    od_disp_str("You have 500 chips.\r\nThe shoe is empty.");
    const std::vector<uint8_t> before = Screen();
    doorkit::TakeOutput();

    doorkit::TypeKeys(c.typed);
    EXPECT_EQ(PopupChoice("\n\rPlay another round?\n\r", "(Y/N) ", c.keys, false), c.chosen);
    const std::string out = doorkit::TakeOutput();
    // The question brings its own line breaks here, so it must come out unchanged, with no further
    // break put before it or between it and the choices.
    const std::string prompt = "\n\rPlay another round?\n\r(Y/N) ";
    EXPECT_EQ(out.substr(0, prompt.size()), prompt);
    EXPECT_EQ(out.find("Make your choice"), std::string::npos);
    if (c.emulation == Emulation::kPlain) {
      // The whole output is compared: neither the refused x nor the accepted key is echoed, and
      // one line end is all that follows the prompt.
      EXPECT_EQ(out, prompt + "\r\n");
    } else {
      EXPECT_TRUE(Screen() == before);
    }
  }
}

// Lines that bring no line break of their own still get a line each, so the
// second never runs on from the first ("...this BBS.Press any key").
TEST_F(Screens, PlainPopupPutsEachLineOnALineOfItsOwn) {
  Caller(Emulation::kPlain, false, false, false);
  doorkit::TypeKeys("x");
  PopupChoice("Ace is already in use by a player on this BBS.", "Press any key to continue", "ANY", false);
  const std::string lines = "\r\nAce is already in use by a player on this BBS.\r\nPress any key to continue";
  EXPECT_EQ(doorkit::TakeOutput().substr(0, lines.size()), lines);

  doorkit::TypeKeys("n");
  // An empty second text must not produce a line of its own: the one break after the question is
  // the one that ends the answer.
  PopupChoice("Delete this player (y/N)", "", "YN", false);
  const std::string line = "\r\nDelete this player (y/N)";
  EXPECT_EQ(doorkit::TakeOutput(), line + "\r\n");  // and no screen after it
}

}  // namespace
