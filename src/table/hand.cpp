// The blackjack total of a hand.
#include "table/cards.h"

// Aces count 11 while that keeps the hand at 21 or less; only one ever can,
// and a single correction at the end turns it back into 1 when later cards
// pushed the hand over 21.
int8_t HandTotal(const Card* cards, int count) {
  int total = 0;
  bool soft = false;
  for (int i = 0; i < count; ++i) {
    const int rank = CardRank(cards[i]);
    if (rank == 14) {
      if (total + 11 <= 21) {
        total += 11;
        soft = true;
      } else {
        total += 1;
      }
    } else if (rank >= 11 && rank <= 13) {
      total += 10;
    } else {
      total += rank;
    }
  }
  if (total > 21 && soft) total -= 10;
  return static_cast<int8_t>(total);
}
