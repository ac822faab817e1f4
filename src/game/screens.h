// Art screens and the prompts every part of the game uses: a screen is shown
// from a file the sysop may replace (.RIP, .ANS, .ASC) or from our art
// libraries, for the kind of terminal the caller has.
#pragma once

#include <cstdint>
#include <string>

#include "doorkit/opendoor.h"
#include "game/art_library.h"

// The one saved screen of the game (80 x 25 cells of character and attribute).
extern uint8_t screen_buffer[OD_SCREEN_BYTES];

// Shows a screen by name ("ZEP_1"); non-zero when something was shown.
int ShowScreen(const std::string& name);

// Shows one entry of an art library; 1 when the entry was found (also when
// a key cut its display short), 0 otherwise.
int ShowArtEntry(const std::string& name, ArtLibrary library);

// Clears the caller's screen; RIP callers also get the key help ZEP_KEYS.
void NewScreen();

// "< Press any key to continue >", and the key.
int PressAnyKey();

// The next key the caller presses, upper-cased.
int WaitKey();

// A name as it may stand inside a text the kit reads colour names from (a
// pop-up line): without the back-quotes that would start one.
std::string LiteralName(std::string name);

// A name as it is shown where a row has room for at most width characters
// of it: cut there. (Files keep the whole name.)
std::string CutToWidth(const std::string& name, size_t width);

// The "Make your choice" window of two lines, columns 5 to 75 from row top,
// in its colours, with the text colour set for its lines.
ODWindow* OpenChoiceWindow(int top);

// A two-line choice in a pop-up window (or plain lines on a plain
// terminal); keys is the text of the acceptable keys in upper case, or "ANY".
int PopupChoice(const std::string& first_line, const std::string& second_line, const std::string& keys, bool low);
