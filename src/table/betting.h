// The money side of a round, as pure functions: what a typed bet becomes,
// when the caller may put more money on the table, and what a settled hand
// does to the balance.
#pragma once

#include <cstdint>
#include <string>

#include "table/rules.h"

// What the answer at the bet prompt means.
struct BetDecision {
  bool quit = false;               // "Q" or "q" alone: the caller leaves the table
  uint16_t bet = 0;                // the bet placed (when not quitting)
  bool over_max_message = false;   // show the maximum-bet texts (the bet shown is `bet`)
  bool under_min_message = false;  // show the minimum-bet texts
};

// The bet for a typed answer. `offered` is the default an empty answer takes.
// The caller has checked that the balance covers min_bet; the bet is then
// always within min_bet..max_bet and never above the balance.
BetDecision DecideBet(const std::string& typed, uint32_t balance, uint16_t offered, uint16_t min_bet, uint16_t max_bet);

// The default offered at the prompt: the last bet while the balance is above
// it, else the whole balance.
uint16_t OfferedBet(uint32_t balance, uint16_t base_bet);

// Whether the balance covers every bet already standing in the round plus
// one more base bet, so that losing every hand cannot take more than the
// caller has.
bool CoversAnotherBet(uint32_t balance, const uint16_t* bets, int hands, uint16_t base_bet);

// The balance after one hand is settled: a win adds the payout (held at the
// top of the range), a loss takes the bet but never more than is left.
uint32_t SettledBalance(uint32_t balance, HandResult result, uint16_t bet, uint32_t payout);
