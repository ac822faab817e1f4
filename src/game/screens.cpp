// Showing art screens and the small prompts every part of the game uses.
// A screen comes from the sysop's own file (.RIP, .ANS or .ASC in the game
// folder) when there is one, else from an entry of our art library of the
// same kind.
#include "game/screens.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "doorkit/attributes.h"
#include "game/art_library.h"
#include "game/identity.h"
#include "game/shared_file.h"
#include "platform/platform.h"

uint8_t screen_buffer[OD_SCREEN_BYTES];

namespace {

// The choice box's colours: a bright blue frame with a bright cyan title,
// black inside, and its lines in cyan.
using doorkit::MakeAttribute;
constexpr uint8_t kChoiceFrameColour = MakeAttribute(doorkit::kBlue | doorkit::kBrightBit, doorkit::kBlack);
constexpr uint8_t kChoiceTitleColour = MakeAttribute(doorkit::kCyan | doorkit::kBrightBit, doorkit::kBlack);
constexpr uint8_t kChoiceInsideColour = MakeAttribute(doorkit::kBlack, doorkit::kBlack);
constexpr uint8_t kChoiceTextColour = MakeAttribute(doorkit::kCyan, doorkit::kBlack);

// ASCII art starts at column 1 on a plain terminal, which may take the
// form feed of a cleared screen for a line feed and keep the cursor in its
// column.
void StartAsciiArt() {
  if (!od_caller_has_graphics()) od_disp_str("\r");
}

// The sysop's own screen file, else the library entry.
bool ShowScreenAs(const std::string& name, const char* extension, ArtLibrary library) {
  const std::string path = game_folder + name + extension;
  if (library == ArtLibrary::kAscii && platform::FileExists(path)) StartAsciiArt();
  if (od_send_file(path)) return true;
  return ShowArtEntry(name, library) != 0;
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

int ShowScreen(const std::string& name) {
  bool shown = false;
  if (od_caller_has_rip()) shown = ShowScreenAs(name, ".RIP", ArtLibrary::kRip);
  if (!shown && od_caller_has_ansi()) shown = ShowScreenAs(name, ".ANS", ArtLibrary::kAnsi);
  // Plain and AVATAR-only callers get the ASCII form.
  if (!shown) shown = ShowScreenAs(name, ".ASC", ArtLibrary::kAscii);
  return shown ? 1 : 0;
}

int ShowArtEntry(const std::string& name, ArtLibrary library) {
  std::vector<std::string> lines;
  if (!ReadArtEntry(library, name, &lines)) return 0;
  if (library == ArtLibrary::kAscii) StartAsciiArt();
  for (const std::string& line : lines) {
    od_disp_emu(line, true);
    // RIP and ANSI lines carry their own line ends; ASCII lines do not.
    if (library == ArtLibrary::kAscii) od_printf("\r\n");
    // A key cuts a long screen short, and is used up doing so.
    if (od_get_key(false) != 0) break;
  }
  return 1;
}

void NewScreen() {
  od_clr_scr();
  if (od_caller_has_rip()) {
    ShowScreen("ZEP_KEYS");
    od_printf("``\n\r\n\r");
  }
}

int PressAnyKey() {
  od_repeat(' ', 25);
  od_printf("`bright blue`< `bright cyan`Press any key to continue`bright blue` >");
  return od_get_key(true);
}

// A wait for the caller's key like any prompt's: it counts toward the
// inactivity limit, which looks without waiting do not.
int WaitKey() {
  const int key = od_get_key(true);
  return key <= 255 ? std::toupper(key) : key;
}

std::string LiteralName(std::string name) {
  std::erase(name, '`');
  return name;
}

std::string CutToWidth(const std::string& name, size_t width) { return name.substr(0, width); }

ODWindow* OpenChoiceWindow(int top) {
  ODWindow* window = od_window_create(5, top, 75, top + 3, "Make your choice", kChoiceFrameColour, kChoiceTitleColour,
                                      kChoiceInsideColour, 0);
  od_set_attrib(kChoiceTextColour);
  return window;
}

int PopupChoice(const std::string& first_line, const std::string& second_line, const std::string& keys, bool low) {
  const bool any_key = SameText(keys, "ANY");
  int key = 0;

  // A terminal without cursor codes gets the lines as they are, each on a
  // line of its own (a line break goes in front where a line brings none),
  // and its screen back afterwards where the kit can put it back (AVATAR);
  // a plain terminal's cannot be, and gets a line end after the answer.
  if (!od_caller_has_ansi_or_rip()) {
    od_save_screen(screen_buffer);
    const auto is_break = [](char c) { return c == '\r' || c == '\n'; };
    bool at_line_start = false;
    for (const std::string& line : {first_line, second_line}) {
      if (line.empty()) continue;
      if (!at_line_start && !is_break(line.front())) od_disp_str("\r\n");
      od_disp_str(line);
      at_line_start = is_break(line.back());
    }
    key = any_key ? od_get_key(true) : od_get_answer(keys.c_str());
    if (!od_restore_screen(screen_buffer)) od_disp_str("\r\n");
    return key;
  }

  const int top = low ? 20 : 10;
  ODWindow* window = OpenChoiceWindow(top);
  od_set_cursor(top + 1, 7);
  od_disp_str(first_line);
  od_set_attrib(kChoiceTextColour);
  od_set_cursor(top + 2, 7);
  od_disp_str(second_line);

  if (any_key) {
    key = WaitKey();
  } else {
    do {
      key = WaitKey();
    } while (key > 255 || keys.find(static_cast<char>(key)) == std::string::npos);
  }
  od_window_remove(window);
  return key;
}
