// The table's game as a player who follows basic strategy sees it: one
// seated player against the table's dealer rule, settlement and payouts,
// dealt from the real shuffle with the real reshuffle rule, over many
// rounds. Prints the player's return per unit initially bet with its
// standard error, and the time taken (with the share spent shuffling).
//
//   bench_simulate [rounds] [decks]     defaults 10000000 and 6; decks 4..8
//
// The strategy is the one for 4 to 8 decks, dealer standing on soft 17,
// double after split, no surrender. The table differs from a casino's in
// ways this measures rather than assumes: the dealer never peeks (a
// dealer's two-card 21 is found at the end and takes doubled and split
// bets), a suited two-card 21 and 7-7-7 pay twice the bet, a two-card 21
// on a split hand is paid as one, split hands (aces too) play on as any
// other, and a player's 21 of three cards or more pushes against the
// dealer's two-card 21. TABLEWIN_SEED replaces the fixed seed.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "table/cards.h"
#include "table/rules.h"

namespace {

constexpr uint64_t kDefaultSeed = 20260101;
constexpr long long kDefaultRounds = 10'000'000;
constexpr int kDefaultDecks = 6;
constexpr int kMaxHands = 4;
constexpr int kMaxCards = 10;
constexpr uint16_t kBaseBet = 1000;  // even, so 1.5 times it is whole
constexpr int kPlayers = 1;

struct Hand {
  Card cards[kMaxCards] = {};
  int count = 0;
  uint16_t bet = 0;
};

enum class Play { kHit, kStand, kDouble, kSplit };

// A card's count with the ace as 11: how the strategy names up cards.
int Value(Card card) {
  const int rank = CardRank(card);
  if (rank == 14) return 11;
  return rank > 10 ? 10 : rank;
}

bool IsSoft(const Hand& hand) {
  int hard = 0;
  for (int i = 0; i < hand.count; ++i) hard += CardRank(hand.cards[i]) == 14 ? 1 : Value(hand.cards[i]);
  return HandTotal(hand.cards, hand.count) != hard;
}

bool Between(int value, int low, int high) { return value >= low && value <= high; }

// Whether a pair is split against the up card (2..11).
bool SplitPair(int pair, int up) {
  switch (pair) {
    case 11:
    case 8:
      return true;
    case 9:
      return Between(up, 2, 6) || Between(up, 8, 9);
    case 7:
    case 3:
    case 2:
      return Between(up, 2, 7);
    case 6:
      return Between(up, 2, 6);
    case 4:
      return Between(up, 5, 6);
    default:
      return false;  // tens and fives
  }
}

// Basic strategy for the hand against the up card (2..11).
Play BasicStrategy(const Hand& hand, int up, bool can_split) {
  const bool can_double = hand.count == 2;
  if (can_split && SplitPair(Value(hand.cards[0]), up)) return Play::kSplit;
  const int total = HandTotal(hand.cards, hand.count);
  // "Double" where doubling is not allowed means hit, except soft 18.
  auto double_or = [can_double](Play otherwise) { return can_double ? Play::kDouble : otherwise; };
  if (IsSoft(hand)) {
    if (total >= 19) return Play::kStand;
    if (total == 18) {
      if (Between(up, 3, 6)) return double_or(Play::kStand);
      return Between(up, 9, 11) ? Play::kHit : Play::kStand;
    }
    if (total == 17) return Between(up, 3, 6) ? double_or(Play::kHit) : Play::kHit;
    if (total >= 15) return Between(up, 4, 6) ? double_or(Play::kHit) : Play::kHit;
    if (total >= 13) return Between(up, 5, 6) ? double_or(Play::kHit) : Play::kHit;
    return Play::kHit;  // two aces that may not be split again
  }
  if (total >= 17) return Play::kStand;
  if (total >= 13) return Between(up, 2, 6) ? Play::kStand : Play::kHit;
  if (total == 12) return Between(up, 4, 6) ? Play::kStand : Play::kHit;
  if (total == 11) return up <= 10 ? double_or(Play::kHit) : Play::kHit;
  if (total == 10) return up <= 9 ? double_or(Play::kHit) : Play::kHit;
  if (total == 9) return Between(up, 3, 6) ? double_or(Play::kHit) : Play::kHit;
  return Play::kHit;
}

struct Totals {
  long long rounds = 0;
  double sum = 0;  // the player's result, in units of the first bet
  double squares = 0;
  long long shuffles = 0;
  long long mid_round_shuffles = 0;  // the shoe ran out within a round
  double shuffle_ms = 0;
};

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

class Table {
 public:
  explicit Table(int decks) { shoe_.decks = static_cast<uint8_t>(decks); }

  void PlayRound(Totals& totals) {
    // The start-of-round rule of the last seat.
    if (totals.rounds == 0 || ShoeNeedsShuffle(shoe_, kPlayers)) {
      const double start = NowMs();
      ShuffleCards(shoe_);
      shoe_.position = 0;
      totals.shuffle_ms += NowMs() - start;
      ++totals.shuffles;
    }
    totals_ = &totals;

    Hand hands[kMaxHands];
    int hand_count = 1;
    Card dealer[kMaxCards] = {};
    int dealer_count = 0;
    // One pass round the table, the hole card, another pass, the up card.
    hands[0].cards[0] = Take();
    dealer[dealer_count++] = Take();
    hands[0].cards[1] = Take();
    dealer[dealer_count++] = Take();
    hands[0].count = 2;
    hands[0].bet = kBaseBet;
    const int up = Value(dealer[1]);

    for (int j = 0; j < hand_count; ++j) {
      Hand& hand = hands[j];
      bool doubled = false;
      while (hand.count < kMaxCards && ShoeLeft()) {
        const int total = HandTotal(hand.cards, hand.count);
        if (total >= 21 || doubled) break;
        const bool can_split = hand.count == 2 && hand_count < kMaxHands &&
                               CardRank(hand.cards[0]) == CardRank(hand.cards[1]);
        const Play play = BasicStrategy(hand, up, can_split);
        if (play == Play::kStand) break;
        if (play == Play::kSplit) {
          Hand& added = hands[hand_count++];
          added.cards[0] = hand.cards[1];
          hand.cards[1] = Take();
          added.cards[1] = Take();
          added.count = 2;
          added.bet = kBaseBet;
          continue;
        }
        hand.cards[hand.count++] = Take();
        if (play == Play::kDouble) {
          doubled = true;
          hand.bet = static_cast<uint16_t>(hand.bet + kBaseBet);
        }
      }
    }

    // The dealer plays even when every hand has bust, as at the table.
    while (DealerDraws(dealer, dealer_count) && ShoeLeft()) dealer[dealer_count++] = Take();

    long long result = 0;
    for (int j = 0; j < hand_count; ++j) {
      const Hand& hand = hands[j];
      switch (SettleHand(hand.cards, hand.count, dealer, dealer_count)) {
        case HandResult::kWon:
          result += WinningPayout(hand.cards, hand.count, hand.bet);
          break;
        case HandResult::kLost:
          result -= hand.bet;
          break;
        case HandResult::kPush:
          break;
      }
    }
    const double units = static_cast<double>(result) / kBaseBet;
    ++totals.rounds;
    totals.sum += units;
    totals.squares += units * units;
  }

 private:
  bool ShoeLeft() const { return shoe_.position < 52 * shoe_.decks; }

  Card Take() {
    bool reshuffled = false;
    const Card card = TakeCard(shoe_, &reshuffled);
    if (reshuffled) {
      ++totals_->shuffles;
      ++totals_->mid_round_shuffles;
    }
    return card;
  }

  ShoeRecord shoe_;
  Totals* totals_ = nullptr;
};

bool ParseNumber(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  const long long number = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || number < low || number > high) return false;
  *value = number;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long long rounds = kDefaultRounds;
  long long decks = kDefaultDecks;
  if (argc > 3 || (argc > 1 && !ParseNumber(argv[1], 1, 1'000'000'000'000LL, &rounds)) ||
      (argc > 2 && !ParseNumber(argv[2], 4, 8, &decks))) {
    std::fprintf(stderr, "usage: %s [rounds] [decks 4..8]\n", argv[0]);
    return 2;
  }
  const char* seed_text = std::getenv("TABLEWIN_SEED");
  if (seed_text != nullptr) {
    SeedRandom();
  } else {
    SeedRandom(kDefaultSeed);
  }

  static Table table(static_cast<int>(decks));  // a shoe record is large
  Totals totals;
  const double start = NowMs();
  for (long long i = 0; i < rounds; ++i) table.PlayRound(totals);
  const double elapsed_ms = NowMs() - start;

  const double n = static_cast<double>(totals.rounds);
  const double mean = totals.sum / n;
  const double variance = totals.squares / n - mean * mean;
  const double standard_error = std::sqrt(variance / n);
  std::printf("%lld decks, %lld rounds: return %+.3f%% per unit bet, standard error %.3f%%\n", decks, totals.rounds,
              100.0 * mean, 100.0 * standard_error);
  std::printf("standard deviation per round %.3f units; seed %s\n", std::sqrt(variance),
              seed_text != nullptr ? seed_text : std::to_string(kDefaultSeed).c_str());
  std::printf("%lld shuffles (%lld within a round); time %.2f s, %.0f rounds/s, shuffling %.0f%% of it\n",
              totals.shuffles, totals.mid_round_shuffles, elapsed_ms / 1000.0, n / (elapsed_ms / 1000.0),
              100.0 * totals.shuffle_ms / elapsed_ms);
  return 0;
}
