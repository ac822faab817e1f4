// The rules of the table's hands, as pure functions: what the round play
// uses to settle hands and what the simulator plays with.
#pragma once

#include <cstdint>

#include "table/cards.h"

enum class HandResult { kLost, kPush, kWon };

// Settles one hand of `count` cards against the dealer's hand.
HandResult SettleHand(const Card* hand, int count, const Card* dealer, int dealer_count);

// What a winning hand of that bet is paid (7-7-7 and a suited two-card 21
// twice the bet, another two-card 21 one and a half times, fraction dropped,
// any other once).
uint32_t WinningPayout(const Card* hand, int count, uint16_t bet);

// The dealer draws below 17 and stands on every 17, soft 17 included.
bool DealerDraws(const Card* dealer, int dealer_count);

// A two-card 21 whose cards share a suit.
bool IsNatural(const Card* hand, int count);
// Three sevens as the first three cards of a 21.
bool IsThreeSevens(const Card* hand, int count);
