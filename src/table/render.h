// Drawing the table: card names inside text lines, suit letters for
// terminals without the symbols, card pictures for ANSI callers, the table
// frame, the results screen, and the scrolling message area under them.
#pragma once

#include <cstdint>
#include <string>

#include "table/cards.h"

// The message area: rows scroll_top..23, columns 1..75.
extern int8_t scroll_top;
extern int8_t current_row;
// Card suits shown as the symbols 3 to 6 (true) or as the letters H, D, C, S.
extern bool card_symbols;
// Sets the area to start at a row and puts current_row there.
void SetMessageArea(int top);

std::string CardName(Card card);
void SymbolsToLetters(std::string& text);
// The text as this caller is shown it: suit symbols become letters when
// card_symbols is off.
std::string Fixed(std::string text);
// Ends a line of the message area: current_row becomes the row where the
// next line starts, as the caller's cursor really stands (the row after it
// when its row holds text not yet ended), and when that row has reached 22
// the area scrolls up so that two more line ends still stay inside it.
// Calling it again changes nothing. Plain callers' terminals scroll by
// themselves; for them it only counts.
void AdvanceLine();
// The same after a line end the kit printed itself (the one that ends the
// caller's typed answer); nothing for plain callers, whose rows are counted
// by the lines the program prints.
void FollowCursor();
// Prints a text into the message area, advancing a line after each line
// end in it and, when advance is set, once at its end: a text of several
// lines never runs below the area.
void PrintInArea(const std::string& text, bool advance = true);
// Ends a row that holds text without a line end (a prompt, "You have $"),
// so that what comes next starts on a row of its own (on terminals whose
// cursor the kit places).
void StartLine();
// While set, AdvanceLine lets lines run on to row 24 before it scrolls: the
// caller's own results stand together on the screen even with four hands.
void KeepLinesTogether(bool keep);
void DrawCardFace(int column, int row, Card card);
void DrawCardBack(int column, int row);
// The frame box and its three titles over rows 1..scroll_top - 1.
void DrawTableFrame();
// Two more rows for a split hand.
void EnlargeTableFrame();
// "YOU" and "DEALER" down the results screen.
void DrawResultsLetters();
