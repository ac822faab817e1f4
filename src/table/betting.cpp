// The money side of a round: the bet prompt's answer, the stake the caller
// may still add, and the balance after a settled hand.
#include "table/betting.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/settings.h"

BetDecision DecideBet(const std::string& typed, uint32_t balance, uint16_t offered, uint16_t min_bet,
                      uint16_t max_bet) {
  BetDecision decision;
  if (typed == "Q" || typed == "q") {
    decision.quit = true;
    return decision;
  }
  // Every comparison is made in 64 bits, so a negative answer or one far
  // above the range is compared as typed.
  int64_t bet = offered;
  if (!typed.empty()) {
    const int64_t number = ParseSettingsNumber(typed.c_str());
    if (number > max_bet) {
      bet = std::min<int64_t>(max_bet, balance);
      decision.over_max_message = true;
    } else {
      bet = number < static_cast<int64_t>(balance) ? number : static_cast<int64_t>(balance);
    }
  }
  if (bet < min_bet) {
    bet = min_bet;
    decision.under_min_message = true;
  }
  decision.bet = static_cast<uint16_t>(bet);
  return decision;
}

uint16_t OfferedBet(uint32_t balance, uint16_t base_bet) {
  return base_bet < balance ? base_bet : static_cast<uint16_t>(balance);
}

bool CoversAnotherBet(uint32_t balance, const uint16_t* bets, int hands, uint16_t base_bet) {
  uint64_t stake = base_bet;
  for (int h = 0; h < hands; ++h) stake += bets[h];
  return stake <= balance;
}

uint32_t SettledBalance(uint32_t balance, HandResult result, uint16_t bet, uint32_t payout) {
  switch (result) {
    case HandResult::kWon:
      return payout > std::numeric_limits<uint32_t>::max() - balance ? std::numeric_limits<uint32_t>::max()
                                                                     : balance + payout;
    case HandResult::kLost:
      return bet < balance ? balance - bet : 0;
    case HandResult::kPush:
      break;
  }
  return balance;
}
