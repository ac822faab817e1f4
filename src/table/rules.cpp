// The rules of the table's hands: how a hand is settled against the
// dealer's, what a winning hand is paid, and when the dealer draws. There
// is no dealer's blackjack as such: a two-card 21 only pushes against
// another, and beats a dealer's 21 of more cards.
#include "table/rules.h"

bool IsNatural(const Card* hand, int count) {
  return count == 2 && HandTotal(hand, count) == 21 && CardSuit(hand[0]) == CardSuit(hand[1]);
}

bool IsThreeSevens(const Card* hand, int count) {
  return count >= 3 && CardRank(hand[0]) == 7 && CardRank(hand[1]) == 7 && CardRank(hand[2]) == 7 &&
         HandTotal(hand, count) == 21;
}

// The conditions in this order; the first that holds decides.
HandResult SettleHand(const Card* hand, int count, const Card* dealer, int dealer_count) {
  const int total = HandTotal(hand, count);
  const int dealer_total = HandTotal(dealer, dealer_count);
  if (total > 21) return HandResult::kLost;  // even when the dealer busts too
  if (total > dealer_total) return HandResult::kWon;
  if (dealer_total > 21) return HandResult::kWon;
  if (total == 21 && count == 2 && dealer_total == 21 && dealer_count >= 3) return HandResult::kWon;
  if (total == dealer_total) return HandResult::kPush;
  return HandResult::kLost;
}

// Bets reach 65,535, so twice a bet needs more than 16 bits.
uint32_t WinningPayout(const Card* hand, int count, uint16_t bet) {
  const uint32_t amount = bet;
  if (IsThreeSevens(hand, count) || IsNatural(hand, count)) return 2 * amount;
  if (count == 2 && HandTotal(hand, count) == 21) return amount * 3 / 2;
  return amount;
}

// Below 17 and room for another card; every 17 stands, soft 17 included.
bool DealerDraws(const Card* dealer, int dealer_count) {
  return dealer_count < kMaxDealerCards && HandTotal(dealer, dealer_count) < 17;
}
