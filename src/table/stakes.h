// A round's money on the caller's balance: the stakes, which go off the
// stored balance as they are put on the table, and the settlement, which
// pays each hand against the dealer's or keeps its stake.
#pragma once

#include <cstdint>

#include "table/round_hands.h"

// Money put on the table: off the stored balance at once (see
// stake_in_play), back with the winnings when the hand is settled.
void Stake(uint16_t amount);
// Settles each hand against the dealer's and shows it; the balance changes
// here and only here.
void SettleHands(const Round& round);
