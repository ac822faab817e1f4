// The table's rules: settling a hand against the dealer's, the payouts of
// a winning hand, and the dealer's drawing rule.
#include "table/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the table's rules through tables of example hands, each pairing cards with the answer
// expected from the rules code. Hands are built either by Mixed, where suits must not matter, or
// card by card with MakeCard, where they do. Each test loops over its own rows and passes a hand
// as a pointer and a count. The checks are EXPECT macros, so a failing row is reported and the
// remaining rows still run. No state is shared between the tests.
constexpr int kAce = 14, kKing = 13, kQueen = 12, kJack = 11;
constexpr int kHearts = 0, kDiamonds = 1, kClubs = 2, kSpades = 3;

// A hand of ranks in mixed suits, so that no two-card hand is suited by
// accident.
std::vector<Card> Mixed(std::initializer_list<int> ranks) {
  std::vector<Card> cards;
  // The suit comes from the number of cards already in the hand, so it runs 0, 1, 2, 3 and then
  // starts again at 0. Mixed({7, 7, 7}) therefore holds three different suits, and a fifth card
  // repeats the suit of the first.
  for (int rank : ranks) cards.push_back(MakeCard(rank, static_cast<int>(cards.size()) % 4));
  return cards;
}

const char* Name(HandResult result) {
  switch (result) {
    case HandResult::kLost:
      return "Lost";
    case HandResult::kPush:
      return "Push";
    case HandResult::kWon:
      return "Won";
  }
  // Reached only by a value outside the three cases. "?" equals none of the expected names, so
  // such a result fails its row.
  return "?";
}

// The rows fix which rule wins when several could apply. A player's bust loses even if the dealer
// busts too. A two-card 21 beats a longer 21, but a dealer's two-card 21 only pushes against the
// player's 7, 7, 7.
TEST(SettleHand, EveryRowInItsOrder) {
  struct Case {
    const char* what;
    std::vector<Card> hand;
    std::vector<Card> dealer;
    HandResult result;
  } cases[] = {
      {"bust", Mixed({10, 6, kKing}), Mixed({10, 7}), HandResult::kLost},
      {"bust against a dealer's bust", Mixed({kKing, kQueen, 5}), Mixed({kKing, 6, 9}), HandResult::kLost},
      {"higher", Mixed({kKing, kQueen}), Mixed({10, 9}), HandResult::kWon},
      {"dealer busts", Mixed({10, 2}), Mixed({kKing, 6, 6}), HandResult::kWon},
      {"two-card 21 against a three-card 21", Mixed({kAce, kJack}), Mixed({7, 7, 7}), HandResult::kWon},
      {"two-card 21 against a four-card 21", Mixed({kAce, kJack}), Mixed({2, 9, kAce, 9}), HandResult::kWon},
      {"two-card 21 against a two-card 21", Mixed({kAce, kJack}), Mixed({kKing, kAce}), HandResult::kPush},
      {"three-card 21 against a two-card 21", Mixed({7, 7, 7}), Mixed({kKing, kAce}), HandResult::kPush},
      {"three-card 21 against a three-card 21", Mixed({5, 6, 10}), Mixed({7, 7, 7}), HandResult::kPush},
      {"equal", Mixed({10, 8}), Mixed({9, 9}), HandResult::kPush},
      {"lower", Mixed({10, 7}), Mixed({10, 8}), HandResult::kLost},
      {"20 against a two-card 21", Mixed({kQueen, kKing}), Mixed({kAce, 10}), HandResult::kLost},
      {"soft 18 against a dealer's 17 of an ace and a six", Mixed({kAce, 7}), Mixed({kAce, 6}), HandResult::kWon},
  };
  for (const Case& c : cases) {
    const HandResult result = SettleHand(c.hand.data(), static_cast<int>(c.hand.size()), c.dealer.data(),
                                         static_cast<int>(c.dealer.size()));
    // Compares names rather than enum values so that a failure prints words such as "Won" and
    // "Push".
    EXPECT_STREQ(Name(result), Name(c.result)) << c.what;
  }
}

TEST(WinningPayout, FirstMatchingRowPays) {
  struct Case {
    const char* what;
    std::vector<Card> hand;
    // The largest bet this type holds is 65535, which the "largest" rows use.
    uint16_t bet;
    // Wider than the bet, because doubling 65535 gives 131070, which does not fit in 16 bits.
    uint32_t payout;
  } cases[] = {
      {"ace and king of hearts", {MakeCard(kAce, kHearts), MakeCard(kKing, kHearts)}, 25, 50},
      {"ten and ace of spades", {MakeCard(10, kSpades), MakeCard(kAce, kSpades)}, 25, 50},
      {"ace of hearts, king of spades", {MakeCard(kAce, kHearts), MakeCard(kKing, kSpades)}, 25, 37},
      {"seven, seven, seven", Mixed({7, 7, 7}), 25, 50},
      {"seven, seven, seven of one suit", {MakeCard(7, kClubs), MakeCard(7, kClubs), MakeCard(7, kClubs)}, 25, 50},
      {"seven, seven, six, ace", Mixed({7, 7, 6, kAce}), 25, 25},
      {"seven, seven, ace, six", Mixed({7, 7, kAce, 6}), 25, 25},
      {"three-card 21 of one suit", {MakeCard(5, kHearts), MakeCard(6, kHearts), MakeCard(10, kHearts)}, 25, 25},
      {"20 of one suit", {MakeCard(kKing, kDiamonds), MakeCard(kQueen, kDiamonds)}, 25, 25},
      {"largest natural", {MakeCard(kAce, kClubs), MakeCard(kQueen, kClubs)}, 65535, 131070},
      {"largest blackjack", {MakeCard(kAce, kClubs), MakeCard(kQueen, kHearts)}, 65535, 98302},
      {"largest three sevens", Mixed({7, 7, 7}), 65535, 131070},
      {"largest other", Mixed({10, 9}), 65535, 65535},
  };
  for (const Case& c : cases) {
    // A mixed-suit ace and king pay three to two with the half dropped: 25 gives 37, and 65535
    // gives 98302. A suited two-card 21 and three sevens pay double; other wins pay the bet
    // itself.
    EXPECT_EQ(WinningPayout(c.hand.data(), static_cast<int>(c.hand.size()), c.bet), c.payout) << c.what;
  }
}

TEST(HandNames, NaturalAndThreeSevens) {
  struct Case {
    std::vector<Card> hand;
    // True only for a two-card 21 in one suit; the same ranks in two suits are not natural.
    bool natural;
    bool three_sevens;
  } cases[] = {
      {{MakeCard(kAce, kDiamonds), MakeCard(kJack, kDiamonds)}, true, false},
      {{MakeCard(kAce, kDiamonds), MakeCard(kJack, kHearts)}, false, false},
      {{MakeCard(kKing, kDiamonds), MakeCard(kJack, kDiamonds)}, false, false},  // suited 20
      {{MakeCard(7, kSpades), MakeCard(7, kSpades), MakeCard(7, kSpades)}, false, true},
      {Mixed({7, 7, 6, kAce}), false, false},
      {Mixed({7, 7}), false, false},
  };
  for (const Case& c : cases) {
    const int count = static_cast<int>(c.hand.size());
    // These rows have no label, so the card count helps to tell them apart in a failure.
    EXPECT_EQ(IsNatural(c.hand.data(), count), c.natural) << count << " cards";
    EXPECT_EQ(IsThreeSevens(c.hand.data(), count), c.three_sevens) << count << " cards";
  }
}

TEST(DealerDraws, Below17AndStandsOnEvery17) {
  struct Case {
    const char* what;
    std::vector<Card> dealer;
    // False at 17 or more, and also for a full hand of ten cards: eight aces and two twos make
    // only 12, yet no card may be drawn. An ace, a five and a six would be 22 with the ace as 11,
    // so it counts 1 and the dealer draws on 12.
    bool draws;
  } cases[] = {
      {"16", Mixed({10, 6}), true},
      {"soft 16", Mixed({kAce, 5}), true},
      {"soft 17", Mixed({kAce, 6}), false},
      {"hard 17", Mixed({10, 7}), false},
      {"soft 17 of three cards", Mixed({kAce, 2, 4}), false},
      {"12 of an ace, a five and a six", Mixed({kAce, 5, 6}), true},
      {"ten cards, no room for more", Mixed({kAce, kAce, kAce, kAce, kAce, kAce, kAce, kAce, 2, 2}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DealerDraws(c.dealer.data(), static_cast<int>(c.dealer.size())), c.draws) << c.what;
  }
}

}  // namespace
