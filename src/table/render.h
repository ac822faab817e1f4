// Drawing the table: card names inside text lines, suit letters for
// terminals without the symbols, card pictures for ANSI callers, the table
// frame, the results screen, and the scrolling message area under them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table/cards.h"

// The table's screens, in rows and columns counted from 1 as the kit's
// cursor places are. A card picture is 11 columns by 7 rows; a hand's later
// cards lie 4 columns right of the one before, each over its neighbour, and
// each hand after a split lies 2 rows below the one before it, over it.
inline constexpr int kCardWidth = 11;
inline constexpr int kCardHeight = 7;
inline constexpr int kHandCardStep = 4;
inline constexpr int kHandRowStep = 2;

// The message area: rows scroll_top..kLastRow, columns kAreaLeft..kAreaRight.
// With no picture above it (the wait for a seat, a caller without ANSI) it
// starts on the screen's first row.
inline constexpr int kScreenTop = 1;
inline constexpr int kAreaLeft = 1;
inline constexpr int kAreaRight = 75;
// The area ends at row 23. It scrolls when the next line would start on
// row 22, so that a prompt that begins with a line end and the line end the
// caller's answer brings still land inside it; it scrolls two rows at a
// time, so that the pictures above stay put.
inline constexpr int kLastRow = 23;
inline constexpr int kScrollRow = 22;
inline constexpr int kScrollRows = 2;
// No line of the table runs past this column: a line that reaches the
// screen's last column makes some terminals wrap.
inline constexpr int kLineWidth = 79;

// The play screen: a frame over the area's columns and rows 1..scroll_top - 1
// with its titles on the top edge, the caller's cards at the left and the
// dealer's two at the right; the area starts under the first hand's cards
// and the frame's bottom edge. A split adds kHandRowStep rows to the frame
// and moves the area down as much.
inline constexpr int kFrameTop = 1;
inline constexpr int kFrameLeft = kAreaLeft;
inline constexpr int kFrameRight = kAreaRight;
// The column of card k (from 0) of a hand's picture, on both screens.
constexpr int HandCardColumn(int k) { return 2 + kHandCardStep * k; }
// The top row of the pictures of the caller's hand numbered from 0.
constexpr int HandRow(int hand) { return 2 + kHandRowStep * hand; }
inline constexpr int kDealerCardRow = HandRow(0);
inline constexpr int kDealerHoleCardColumn = 55;  // its back
inline constexpr int kDealerUpCardColumn = kDealerHoleCardColumn + kHandCardStep;
inline constexpr int kPlayAreaTop = HandRow(0) + kCardHeight + 1;

// The results screen: its art over rows 1..5, then "YOU" down the first
// column and "DEALER" down a column at the middle; the caller's hands beside
// "YOU", the dealer's cards, 3 columns apart, beside "DEALER", and the area
// under the last hand's cards.
inline constexpr int kResultsTopRow = 6;
inline constexpr int kYouLettersColumn = 1;
inline constexpr int kDealerLettersColumn = 44;
// The top row of a hand's pictures on the results screen.
constexpr int ResultsHandRow(int hand) { return kResultsTopRow + kHandRowStep * hand; }
inline constexpr int kResultsDealerRow = kResultsTopRow;
// The column of the dealer's card k (from 0) on the results screen.
constexpr int ResultsDealerCardColumn(int k) { return kDealerLettersColumn + 1 + 3 * k; }
// The results' message area, right under the pictures of the last hand.
constexpr int ResultsAreaTop(int hands) { return ResultsHandRow(hands - 1) + kCardHeight; }

// The rows of the caller's terminal, as the kit knows them.
int CallerScreenRows();
// The columns a text takes on the screen: its colour names and line ends
// take none, every other character one.
size_t VisibleWidth(const std::string& text);

// The message area's first row, and the row its next line starts on.
extern int8_t scroll_top;
extern int8_t current_row;
// Card suits shown as the symbols 3 to 6 (true) or as the letters H, D, C, S.
extern bool card_symbols;
// Sets the area to start at a row and puts current_row there.
void SetMessageArea(int top);
// Puts the cursor back at the start of current_row, after a picture.
void CursorToMessages();

// A card inside a text line: rank and suit symbol in the suit's colour on
// white, three columns with the blank before a one-character rank.
std::string CardName(Card card);
// The suit symbols in a text become the letters H, D, C, S.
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

// The results screen's message area, for a caller whose cursor the kit
// places. Its first rows hold the caller's own results, the dealer's line
// and one line per hand, in the order they are printed; they stay where
// they are until the caller's key. What other nodes send (their results,
// chat, the play of a later seat) goes to the rows under them, which never
// scroll: an item that no longer fits there is held back, and then every
// item received is shown again on a second page once the caller has read
// his own. No line ends on the terminal's last row, where only the key
// prompt may stand. Elsewhere (plain callers, or no area started) the
// results lines are ordinary lines of the message area.
void StartResultsArea(int hands);
// One of the caller's own results lines.
void PrintOwnResult(const std::string& text);
// An item from another node's inbox, on this caller's screen.
void PrintReceived(const std::string& text);
// True while the results area leaves no row under the caller's own lines
// for anything he types (four hands at 80x24).
bool NoRowForInput();
// Ends the results area after the caller's key and gives the area under
// the pictures back to the running text. Returns every item received
// while it stood when one of them could not be shown; otherwise nothing.
std::vector<std::string> EndResultsArea();
// A card's picture, its upper left corner at (column, row).
void DrawCardFace(int column, int row, Card card);
// Over the one row a picture shows of itself when the next hand's lies
// over it, the card's rank and suit side by side where its rank stands
// (a 10 one column to the left), as a corner index.
void DrawCoveredIndex(int column, int row, Card card);
// A hand's pictures from its top row, each card over the one before; with
// covered set (the next hand will lie over it) every card's corner index.
void DrawHandPictures(const Card* cards, int count, int row, bool covered);
// The back of a card (the dealer's hole card) at (column, row).
void DrawCardBack(int column, int row);
// The frame box and its three titles over rows 1..scroll_top - 1.
void DrawTableFrame();
// Two more rows for a split hand. The pictures stay where they are: the
// frame's top edge is drawn again, with its titles, and the rows it takes
// in are blanked.
void EnlargeTableFrame();
// "YOU" and "DEALER" down the results screen.
void DrawResultsLetters();
