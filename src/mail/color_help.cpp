// The colour help screen of the message editor. Its texts are colour-code
// formats: a colour name between two delimiters sets the colour. Where the
// screen shows back-quoted names as examples the delimiter is switched to a
// tilde, so the back-quotes show as text; the colour samples themselves use
// the back-quote.
#include <string>

#include "doorkit/attributes.h"
#include "doorkit/opendoor.h"
#include "game/screens.h"
#include "mail/mail.h"

namespace {

// The window's colours: a green frame with a bright green title, the text
// in green.
using doorkit::MakeAttribute;
constexpr uint8_t kFrameColour = MakeAttribute(doorkit::kGreen, doorkit::kBlack);
constexpr uint8_t kTitleColour = MakeAttribute(doorkit::kGreen | doorkit::kBrightBit, doorkit::kBlack);
constexpr uint8_t kInsideColour = MakeAttribute(doorkit::kGreen, doorkit::kBlack);

const char* const kIntroduction[] = {
    // One line in two pieces: the parentheses tell the compiler no comma is missing.
    ("   ~Bright Green~If you want to use ~Red~C~Blue~O~Bright White~L~Yellow~O~Cyan~R~MAGENTA~S~Bright Green~ in "
     "your messages, just enclose the "),
    " ~bright green~following color names in back-quotes (e.g. `red`) within your message.",
    "  ~bright green~To use the background colors or modifiers, use the following format",
    "          ~Bright green~`[Modifier] [Foreground] on [Modifier] [Background]`.",
};

// The setting is global to the kit and outlasts the call. Whoever switches to the tilde must
// switch back before printing back-quoted codes or returning.
void Delimiter(char delimiter) { od_control.od_colour_delimiter = delimiter; }

// Expects the back-quote as delimiter and a line from 0 to 2. Three samples padded to ten
// characters make a row 30 wide, so from column 5 it ends before the background samples at column
// 40.
void ForegroundSamples(int line) {
  switch (line) {
    case 0:
      od_printf("`bright Black`%-10s`Blue`%-10s`Green`%-10s``", "  Black", "  Blue", "  Green");
      break;
    case 1:
      od_printf("`Cyan`%-10s`red`%-10s`Magenta`%-10s``", "  Cyan", "  Red", "  Magenta");
      break;
    default:
      od_printf("`brown`%-10s`white`%-10s`yellow`%-10s``", "  Brown", "  White", "  Yellow");
  }
}

// Needs the back-quote too. The last row has only two samples, and white is shown with black text
// because white on white could not be read.
void BackgroundSamples(int line) {
  switch (line) {
    case 0:
      od_printf("`white on black`%-10s`white on blue`%-10s`white on green`%-10s``", "  Black", "  Blue", "  Green");
      break;
    case 1:
      od_printf("`white on Cyan`%-10s`white on red`%-10s`white on Magenta`%-10s``", "  Cyan", "  Red", "  Magenta");
      break;
    default:
      od_printf("`white on brown`%-10s`black on white`%-10s``", "  Brown", "  White");
  }
}

void Modifiers() { od_printf("  `Bright green`Bright    `Dark green`Dark    `Green on Flashing`Flashing``"); }

// Must run with the tilde as delimiter: the tilde pair sets the colour, and the back-quoted name
// prints literally in that colour, showing the sysop what to type.
void Example(int line) {
  if (line == 0)
    od_printf("~blue on grey~`Blue on grey`~~ ~bright red on blue~`Bright red on blue`~~");
  else
    od_printf("  ~bright white on flashing red~`Bright white on flashing red`~~");
}

// In a window, each text at its place.
void ShowInWindow() {
  od_clr_scr();
  ODWindow* window = od_window_create(3, 2, 77, 19, "Color Help Screen", kFrameColour, kTitleColour, kInsideColour, 0);
  Delimiter('~');
  for (int i = 0; i < 4; ++i) {
    od_set_cursor(3 + i, 5);
    od_disp_str(kIntroduction[i]);
  }
  Delimiter('`');
  od_set_cursor(9, 12);
  od_printf("`bright green`%-25s", "Foreground Colors");
  od_set_cursor(9, 47);
  od_printf("`bright green`%-25s", "Background Colors");
  for (int i = 0; i < 3; ++i) {
    od_set_cursor(10 + i, 5);
    ForegroundSamples(i);
    od_set_cursor(10 + i, 40);
    BackgroundSamples(i);
  }
  od_set_cursor(14, 12);
  od_printf("`bright green`Color Modifiers");
  od_set_cursor(15, 5);
  Modifiers();
  Delimiter('~');
  od_set_cursor(14, 49);
  od_printf("~bright green~%-20s", "Some Examples");
  od_set_cursor(15, 40);
  Example(0);
  od_set_cursor(16, 40);
  Example(1);
  Delimiter('`');
  od_set_cursor(18, 22);
  od_printf("`dark green`< `bright green`Press any key to continue`dark green` >");
  od_get_key(true);
  od_window_remove(window);
}

// Line after line, for a terminal without cursor codes.
void ShowAsLines() {
  od_printf(
      "`Bright Green`Color Help Screen\n\r `Dark Green`(Note: you may not be able to see colors, but others will)\n\r");
  Delimiter('~');
  for (const char* line : kIntroduction) od_disp_str(std::string(line) + "\n\r");
  Delimiter('`');
  od_printf("`bright green`%-25s", "Foreground Colors\n\r");
  for (int i = 0; i < 3; ++i) {
    ForegroundSamples(i);
    od_printf("\n\r");
  }
  od_printf("`bright green`%-25s", "Background Colors");
  for (int i = 0; i < 3; ++i) {
    BackgroundSamples(i);
    od_printf("\n\r");
  }
  od_printf("`bright green`Color Modifiers");
  Modifiers();
  od_printf("\n\r");
  Delimiter('~');
  od_printf("~bright green~%-20s", "Some Examples");
  for (int i = 0; i < 2; ++i) {
    Example(i);
    od_printf("\n\r");
  }
  Delimiter('`');
  PressAnyKey();
}

}  // namespace

void ShowColorHelp() {
  od_save_screen(screen_buffer);
  if (od_caller_has_graphics())
    ShowInWindow();
  else
    ShowAsLines();
  od_restore_screen(screen_buffer);
}
