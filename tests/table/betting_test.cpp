// The money rules of a round: what a typed bet becomes, the default offered,
// when more stake may go on the table, and the balance after a hand.
#include "table/betting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct BetCase {
  const char* typed;
  uint32_t balance;
  uint16_t offered;
  uint16_t min_bet;
  uint16_t max_bet;
  bool quit;
  uint16_t bet;
  bool over_max;
  bool under_min;
};

TEST(DecideBetTest, TypedAnswers) {
  const BetCase cases[] = {
      // Nothing usable, or below the minimum: the minimum, with its texts.
      {"-5", 1000, 25, 10, 1000, false, 10, false, true},
      {"0", 1000, 25, 10, 1000, false, 10, false, true},
      {"abc", 1000, 25, 10, 1000, false, 10, false, true},
      {"QUIT", 1000, 25, 10, 1000, false, 10, false, true},
      {"5", 1000, 25, 10, 1000, false, 10, false, true},
      {"-9999999999", 1000, 25, 10, 1000, false, 10, false, true},
      // Q alone leaves, in either case.
      {"Q", 1000, 25, 10, 1000, true, 0, false, false},
      {"q", 1000, 25, 10, 1000, true, 0, false, false},
      // Read as a number: blanks and a sign first, digits up to the first other character.
      {" 50", 1000, 25, 10, 1000, false, 50, false, false},
      {"+50", 1000, 25, 10, 1000, false, 50, false, false},
      {"50abc", 1000, 25, 10, 1000, false, 50, false, false},
      {"10", 1000, 25, 10, 1000, false, 10, false, false},
      {"1000", 1000, 25, 10, 1000, false, 1000, false, false},
      // Above the maximum: the maximum, or the balance when that is smaller.
      {"5000", 70000, 25, 10, 10000, false, 5000, false, false},
      {"20000", 70000, 25, 10, 10000, false, 10000, true, false},
      {"5000", 500, 25, 10, 1000, false, 500, true, false},
      {"9999999999", 70000, 25, 10, 10000, false, 10000, true, false},
      // Not below the balance: the balance, without a word.
      {"50", 30, 25, 10, 100, false, 30, false, false},
      {"30", 30, 25, 10, 100, false, 30, false, false},
      // Empty: the default offered.
      {"", 1000, 25, 10, 1000, false, 25, false, false},
      // Minimum and maximum alike.
      {"50", 1000, 100, 100, 100, false, 100, false, true},
      {"", 1000, 100, 100, 100, false, 100, false, false},
  };
  for (const BetCase& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\", balance " + std::to_string(c.balance));
    const BetDecision d = DecideBet(c.typed, c.balance, c.offered, c.min_bet, c.max_bet);
    EXPECT_EQ(d.quit, c.quit);
    if (!c.quit) {
      EXPECT_EQ(d.bet, c.bet);
    }
    EXPECT_EQ(d.over_max_message, c.over_max);
    EXPECT_EQ(d.under_min_message, c.under_min);
  }
}

TEST(DecideBetTest, EmptyAnswerTakesTheLastBetOrTheWholeBalance) {
  // A balance of 30 with a default of 40 offers and bets 30.
  EXPECT_EQ(OfferedBet(30, 40), 30);
  EXPECT_EQ(DecideBet("", 30, OfferedBet(30, 40), 10, 100).bet, 30);
  EXPECT_EQ(OfferedBet(1000, 25), 25);
  EXPECT_EQ(OfferedBet(25, 25), 25);
  // Balances beyond 16 bits still offer the last bet.
  EXPECT_EQ(OfferedBet(100000, 500), 500);
  EXPECT_EQ(OfferedBet(65536, 65535), 65535);
}

TEST(StakeTest, AnotherBetNeedsEveryStandingBetCovered) {
  const uint16_t two_hands[] = {100, 100, 0, 0};
  EXPECT_TRUE(CoversAnotherBet(300, two_hands, 2, 100));
  EXPECT_FALSE(CoversAnotherBet(299, two_hands, 2, 100));
  // A doubled first hand and a split hand: 300 stand, 100 more needs 400.
  const uint16_t doubled[] = {200, 100, 0, 0};
  EXPECT_FALSE(CoversAnotherBet(300, doubled, 2, 100));
  EXPECT_TRUE(CoversAnotherBet(400, doubled, 2, 100));
  // Large bets are summed without wrapping.
  const uint16_t large[] = {65535, 65535, 65535, 65535};
  EXPECT_FALSE(CoversAnotherBet(200000, large, 4, 65535));
  EXPECT_TRUE(CoversAnotherBet(5 * 65535u, large, 4, 65535));
}

TEST(StakeTest, SettledBalanceStaysWithinItsRange) {
  EXPECT_EQ(SettledBalance(1000, HandResult::kWon, 100, 150), 1150u);
  EXPECT_EQ(SettledBalance(1000, HandResult::kPush, 100, 0), 1000u);
  EXPECT_EQ(SettledBalance(1000, HandResult::kLost, 100, 0), 900u);
  EXPECT_EQ(SettledBalance(100, HandResult::kLost, 100, 0), 0u);
  // A loss never takes more than is left, a win never wraps round.
  EXPECT_EQ(SettledBalance(50, HandResult::kLost, 100, 0), 0u);
  const uint32_t top = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(SettledBalance(top - 10, HandResult::kWon, 100, 131070), top);
}

}  // namespace
