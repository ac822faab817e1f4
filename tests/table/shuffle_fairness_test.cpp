// Whether the shuffle is fair: many one-deck shuffles from fixed seeds (so
// the outcome never changes from run to run), counting which card lands at
// which position. Every card must be about equally likely at every
// position (a chi-square bound per position and over the whole table), no
// slot may be left without a card, and neighbouring cards must not keep
// the order of a fresh deck. A biased or out-of-range RandomUpto, or a
// shuffle that skips a slot, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "table/cards.h"

namespace {

constexpr int kCards = 52;
constexpr int kShuffles = kCards * 2000;  // 2000 expected per card and position
constexpr Card kNoCard = 0xffff;

// A card's index in the fresh-deck order (rank by rank, the suits within
// each rank), or -1 for a code that is no card.
int FreshIndex(Card card) {
  const int rank = CardRank(card);
  const int suit = CardSuit(card);
  if (rank < 2 || rank > 14 || suit > 3) return -1;
  return (rank - 2) * 4 + suit;
}

// The chi-square value that `degrees` degrees of freedom pass only with
// the probability of a normal variable beyond z (Wilson-Hilferty).
double ChiSquareBound(int degrees, double z) {
  const double k = degrees;
  const double a = 2.0 / (9.0 * k);
  return k * std::pow(1.0 - a + z * std::sqrt(a), 3.0);
}

struct Tally {
  std::array<std::array<int, kCards>, kCards> at{};  // [position][card]
  int missing = 0;                                   // slots that held no card after a shuffle
  int in_fresh_order = 0;                            // neighbours in fresh-deck order
};

Tally ShuffleMany(uint64_t seed) {
  Tally tally;
  SeedRandom(seed);
  ShoeRecord record;
  record.decks = 1;
  for (int s = 0; s < kShuffles; ++s) {
    std::fill(record.cards.begin(), record.cards.begin() + kCards, kNoCard);
    ShuffleCards(record);
    int previous = -2;
    for (int position = 0; position < kCards; ++position) {
      const int index = FreshIndex(record.cards[position]);
      if (index < 0) {
        ++tally.missing;
      } else {
        ++tally.at[position][index];
        if (index == previous + 1) ++tally.in_fresh_order;
      }
      previous = index;
    }
  }
  return tally;
}

// One run of shuffles, shared by the tests below.
const Tally& Shuffled() {
  static const Tally tally = ShuffleMany(20240601);
  return tally;
}

TEST(ShuffleFairness, EveryCardIsEquallyLikelyAtEveryPosition) {
  const Tally& tally = Shuffled();
  ASSERT_EQ(tally.missing, 0) << "slots left without a card";

  const double expected = static_cast<double>(kShuffles) / kCards;
  const double position_bound = ChiSquareBound(kCards - 1, 5.0);
  const double overall_bound = ChiSquareBound(kCards * (kCards - 1), 5.0);
  double overall = 0;
  double worst = 0;
  int worst_position = 0;
  for (int position = 0; position < kCards; ++position) {
    double chi_square = 0;
    for (int card = 0; card < kCards; ++card) {
      const double off = tally.at[position][card] - expected;
      chi_square += off * off / expected;
    }
    EXPECT_LT(chi_square, position_bound) << "position " << position;
    if (chi_square > worst) {
      worst = chi_square;
      worst_position = position;
    }
    overall += chi_square;
  }
  EXPECT_LT(overall, overall_bound);
  RecordProperty("worst_position", worst_position);
  RecordProperty("worst_chi_square", std::to_string(worst));
  RecordProperty("overall_chi_square", std::to_string(overall));
}

// A cut of a fresh deck, or any shuffle that moves runs of it, puts every
// position's cards about evenly and still keeps neighbours together. In a
// fair shuffle the card after any card is its fresh-deck successor once in
// 52 tries, 51/52 times per shoe.
TEST(ShuffleFairness, NeighboursDoNotKeepTheFreshOrder) {
  const Tally& tally = Shuffled();
  ASSERT_EQ(tally.missing, 0);
  const double expected = kShuffles * 51.0 / 52.0;
  EXPECT_LT(std::fabs(tally.in_fresh_order - expected), 6.0 * std::sqrt(expected))
      << tally.in_fresh_order << " neighbours in fresh order, about " << expected << " expected";
}

}  // namespace
