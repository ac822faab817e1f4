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
void AdvanceLine();
void DrawCardFace(int column, int row, Card card);
void DrawCardBack(int column, int row);
// The frame box and its three titles over rows 1..scroll_top - 1.
void DrawTableFrame();
// Two more rows for a split hand.
void EnlargeTableFrame();
// "YOU" and "DEALER" down the results screen.
void DrawResultsLetters();
