// Showing art screens and the small prompts every part of the game uses.
// A screen comes from the sysop's own file (.RIP, .ANS or .ASC in the game
// folder) when there is one, else from an entry of our art library of the
// same kind. A library is a text file of scrambled lines: "@#name" starts an
// entry, the lines up to the next "@#" line are its content.
#include "game/screens.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "platform/platform.h"
#include "game/art_scramble.h"
#include "game/identity.h"
#include "game/shared_file.h"

uint8_t screen_buffer[OD_SCREEN_BYTES];

namespace {

// The longest line a library holds; longer ones are read in pieces.
constexpr size_t kMaxArtLine = 263;
// Screen names are compared in a field of this many characters.
constexpr size_t kMaxScreenName = 15;

constexpr char kEntryMarker[] = "@#";

bool IsArtSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool StartsEntry(const std::string& line) { return line.compare(0, 2, kEntryMarker) == 0; }

// The next library line, at most kMaxArtLine bytes (a longer one comes in
// pieces). The white space before a line is passed over, so empty lines
// never count and a stored line loses its leading blanks. "\r\n" ends a
// line as "\n" does (a library written on DOS), and the text ends at a NUL
// as a stored text always did.
bool ReadArtLine(FILE* file, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && IsArtSpace(c)) {
  }
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
    if (c == '\r') {
      const int next = std::fgetc(file);
      if (next == '\n') break;
      if (next != EOF) std::ungetc(next, file);
    }
    line->push_back(static_cast<char>(c));
    if (line->size() == kMaxArtLine) break;
  }
  if (size_t nul = line->find('\0'); nul != std::string::npos) line->resize(nul);
  return true;
}

const char* LibrarySuffix(ArtLibrary library) {
  switch (library) {
    case ArtLibrary::kRip:
      return "RIP.ART";
    case ArtLibrary::kAnsi:
      return "ANS.ART";
    case ArtLibrary::kAscii:
      break;
  }
  return "ASC.ART";
}

// The sysop's own screen file, else the library entry.
bool ShowScreenAs(const std::string& name, const char* extension, ArtLibrary library) {
  if (od_send_file(game_folder + name + extension)) return true;
  return ShowArtEntry(name, library) != 0;
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::string ArtLibraryPath(ArtLibrary library) {
  return game_folder + std::string(kProgramFile).substr(0, 4) + LibrarySuffix(library);
}

int ShowScreen(const std::string& name) {
  bool shown = false;
  if (od_control.user_rip) shown = ShowScreenAs(name, ".RIP", ArtLibrary::kRip);
  if (!shown && od_control.user_ansi) shown = ShowScreenAs(name, ".ANS", ArtLibrary::kAnsi);
  // Plain and AVATAR-only callers get the ASCII form.
  if (!shown) shown = ShowScreenAs(name, ".ASC", ArtLibrary::kAscii);
  return shown ? 1 : 0;
}

int ShowArtEntry(const std::string& name, ArtLibrary library) {
  const std::string path = ArtLibraryPath(library);
  if (!platform::FileExists(path)) return 0;
  // Deny-write: other nodes may show the library with us, nobody rewrites it.
  FILE* file = FOpenRetry(path, "rt", platform::Share::kDenyWrite);
  if (file == nullptr) return 0;

  const std::string wanted = name.substr(0, kMaxScreenName);
  std::string line;
  bool found = false;
  while (!found && ReadArtLine(file, &line)) {
    if (!StartsEntry(line)) continue;
    std::string entry = line.substr(2);
    UnscrambleArtLine(entry);
    // An entry without a name is no entry of any screen.
    found = !entry.empty() && SameText(entry, wanted);
  }
  if (!found) {
    std::fclose(file);
    return 0;
  }

  while (ReadArtLine(file, &line) && !StartsEntry(line)) {
    UnscrambleArtLine(line);
    od_disp_emu(line, true);
    // RIP and ANSI lines carry their own line ends; ASCII lines do not.
    if (library == ArtLibrary::kAscii) od_printf("\r\n");
    // A key cuts a long screen short, and is used up doing so.
    if (od_get_key(false) != 0) break;
  }
  std::fclose(file);
  return 1;
}

void NewScreen() {
  od_clr_scr();
  if (od_control.user_rip) {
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

int PopupChoice(const std::string& first_line, const std::string& second_line, const std::string& keys, bool low) {
  const bool any_key = SameText(keys, "ANY");
  int key = 0;

  // A terminal without cursor codes gets the lines as they are, each on a
  // line of its own (a line break goes in front where a line brings none),
  // and its screen back afterwards.
  if (!od_control.user_ansi && !od_control.user_rip) {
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
    od_restore_screen(screen_buffer);
    return key;
  }

  const int top = low ? 20 : 10;
  ODWindow* window = od_window_create(5, top, 75, top + 3, "Make your choice", 9, 11, 0, 0);
  od_set_attrib(3);
  od_set_cursor(top + 1, 7);
  od_disp_str(first_line);
  od_set_attrib(3);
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
