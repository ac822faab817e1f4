// The caller's hands in the current round, and the lines that show a hand
// in the message area: what the round's play, the dealer's line and the
// settlement share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "table/cards.h"

inline constexpr int kMaxHands = 4;
inline constexpr int kMaxHandCards = 10;
// A hand's text is padded to this width so that the results line up.
inline constexpr size_t kHandTextWidth = 19;

// The caller's hands in the current round. The dealer's hand lives in the
// shared shoe.
struct Round {
  std::array<std::array<Card, kMaxHandCards>, kMaxHands> cards{};
  std::array<int, kMaxHands> count{};
  std::array<uint16_t, kMaxHands> bet{};
  int hands = 1;
  uint16_t base_bet = 0;  // the bet placed at the prompt; doubles and splits add it
};

// Whether the node's copy of the shoe has n more cards to deal.
bool ShoeHolds(int n);
// The card names of a hand, each followed by a blank.
std::string CardsText(const Card* cards, int count);
// Pads a hand's text to a width; colour codes count like other characters.
void PadTo(std::string& text, size_t width);
// What follows a hand of 21 (the dealer's too).
std::string TwentyOneText(const Card* cards, int count);
// A line of the message area as this caller is shown cards: letters when
// the symbols are off.
void PrintFixed(const std::string& text);
// A hand's line: the name, blanks up to the total's column, the total and
// the text. When the line would run past kLineWidth the blanks give way
// first (ten cards and a payout of six digits still fit beside a full
// handle).
std::string HandLine(const std::string& name, int total, const std::string& text);
// The same for the dealer's line.
std::string DealerLine(int total, const std::string& text);
// A hand's line for this caller, and the same line for the other nodes.
void ShowHandLine(int total, const std::string& text);
// The same for a settled hand: the caller's line goes with his own results.
void ShowResultLine(int total, const std::string& text);
