// Cards and the shoe: hand totals, the random numbers, the shuffle, the
// reshuffle rule, dealing, and ZEP_BJ.CRD on file (exact bytes, damaged
// files, the start-up check).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../common/game_folder.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/settings.h"
#include "table/cards.h"
#include "table/table_record.h"

namespace {

constexpr Card kAce = 14, kKing = 13, kQueen = 12, kJack = 11;

// Hearts cards by rank; the suit plays no part in a total.
std::vector<Card> Ranks(std::initializer_list<int> ranks) {
  std::vector<Card> cards;
  for (int rank : ranks) cards.push_back(MakeCard(rank, 0));
  return cards;
}

// How often each card code appears among the first 52 * decks cards.
std::map<Card, int> CodeCounts(const ShoeRecord& record) {
  std::map<Card, int> counts;
  for (int i = 0; i < 52 * record.decks; ++i) ++counts[record.cards[i]];
  return counts;
}

// Every one of the 52 codes exactly `copies` times, and nothing else.
testing::AssertionResult HoldsDecks(const ShoeRecord& record, int copies) {
  const std::map<Card, int> counts = CodeCounts(record);
  if (counts.size() != 52) return testing::AssertionFailure() << counts.size() << " distinct codes";
  for (int rank = 2; rank <= 14; ++rank) {
    for (int suit = 0; suit < 4; ++suit) {
      auto found = counts.find(MakeCard(rank, suit));
      if (found == counts.end() || found->second != copies) {
        return testing::AssertionFailure() << "rank " << rank << " suit " << suit << " appears "
                                           << (found == counts.end() ? 0 : found->second) << " times";
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST(HandTotal, AcesCountElevenOnlyWhileTheHandStaysAt21OrLess) {
  struct Case {
    std::vector<Card> hand;
    int total;
  } cases[] = {
      {Ranks({kAce, kAce}), 12},
      {Ranks({kAce, 6}), 17},
      {Ranks({kAce, 6, 10}), 17},
      {Ranks({kAce, 9, kKing, kAce}), 21},
      {Ranks({kKing, kQueen, 2}), 22},
      {Ranks({kAce, kJack}), 21},
      {Ranks({10, 6, kAce}), 17},         // the late ace cannot be 11
      {Ranks({9, kAce, kAce}), 21},       // one ace 11, the other 1
      {Ranks({kAce, kAce, 10, 10}), 22},  // both aces 1 and still bust
      {Ranks({7, 7, 7}), 21},
      {Ranks({2, 3, 4, 5}), 14},
      {{}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HandTotal(c.hand.data(), static_cast<int>(c.hand.size())), c.total) << c.hand.size() << " cards";
  }
  // Only the first `count` cards count.
  const std::vector<Card> hand = Ranks({10, 5, kKing});
  EXPECT_EQ(HandTotal(hand.data(), 2), 15);
}

TEST(RandomUpto, StaysInRangeAndReachesBothEnds) {
  SeedRandom(11);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomUpto(0), 0);
  for (int n : {1, 10, 51, 311, 5199, 32767}) {
    int low = n;
    int high = 0;
    // Enough draws that missing an end by chance is out of the question.
    const int draws = 30 * (n + 1);
    for (int i = 0; i < draws; ++i) {
      const int value = RandomUpto(n);
      ASSERT_GE(value, 0) << n;
      ASSERT_LE(value, n) << n;
      low = std::min(low, value);
      high = std::max(high, value);
    }
    EXPECT_EQ(low, 0) << n;
    EXPECT_EQ(high, n) << n;
  }
}

// Every generator value r, for shoe-sized ranges: the results climb from 0
// to n in steps of one, each result gets an even share of the 32768 values
// (one more or less), and n is reached only from r * (n + 1) / 32767 >= n
// on. A remainder (r % (n + 1)) breaks the climb; scaling by n instead of
// n + 1 leaves n one value of r.
TEST(RandomUpto, ScalesTheGeneratorEvenlyAndInOrder) {
  for (int n : {1, 2, 10, 51, 311, 5199}) {
    std::vector<int> share(static_cast<size_t>(n) + 1);
    int previous = 0;
    int first_n = -1;
    for (int r = 0; r <= 32767; ++r) {
      const int value = ScaleRandom(r, n);
      ASSERT_TRUE(value == previous || value == previous + 1) << "n " << n << " r " << r;
      if (value == n && first_n < 0) first_n = r;
      ++share[static_cast<size_t>(value)];
      previous = value;
    }
    EXPECT_EQ(ScaleRandom(0, n), 0);
    EXPECT_EQ(previous, n);
    auto [fewest, most] = std::minmax_element(share.begin(), share.end());
    EXPECT_LE(*most - *fewest, 1) << n;
    const int64_t threshold = (32767LL * n + n) / (n + 1);  // ceil(32767 * n / (n + 1))
    EXPECT_EQ(first_n, threshold) << n;
  }

  // And RandomUpto is that scaling of the generator's values, seen by
  // replaying one seed.
  SeedRandom(42);
  std::vector<int> values;
  for (int i = 0; i < 2000; ++i) values.push_back(RandomValue());
  for (int n : {0, 10, 51, 311}) {
    SeedRandom(42);
    for (int value : values) ASSERT_EQ(RandomUpto(n), ScaleRandom(value, n)) << "n " << n << " r " << value;
  }
}

TEST(RandomUpto, ReplaysFromASeedAndTakesFreshEntropyOtherwise) {
  auto sequence = [] {
    std::vector<int> values;
    for (int i = 0; i < 64; ++i) values.push_back(RandomUpto(32767));
    return values;
  };
  const char* outside = getenv("TABLEWIN_SEED");
  const bool had_seed = outside != nullptr;
  const std::string saved = had_seed ? outside : "";
  setenv("TABLEWIN_SEED", "987654321", 1);
  SeedRandom();
  const std::vector<int> from_environment = sequence();
  unsetenv("TABLEWIN_SEED");
  SeedRandom(987654321);
  EXPECT_EQ(sequence(), from_environment);
  SeedRandom(987654322);
  EXPECT_NE(sequence(), from_environment);

  // Two seeds taken within the same moment differ: not the clock.
  SeedRandom();
  const std::vector<int> first = sequence();
  SeedRandom();
  EXPECT_NE(sequence(), first);
  if (had_seed) setenv("TABLEWIN_SEED", saved.c_str(), 1);
}

TEST(ShuffleCards, FillsTheShoeWithEachCardOncePerDeck) {
  SeedRandom(5);
  for (int decks : {1, 6, 100}) {
    ShoeRecord record;
    record.decks = static_cast<uint8_t>(decks);
    record.position = 17;
    record.dealer_card_count = 2;
    record.dealer_cards[1] = MakeCard(kAce, 3);
    record.cards.fill(0xffff);  // no slot may keep this
    ShuffleCards(record);
    EXPECT_TRUE(HoldsDecks(record, decks)) << decks << " decks";
    if (decks < kMaxDecks) {
      EXPECT_EQ(record.cards[52 * decks], 0xffff) << "past " << decks << " decks";
    }
    EXPECT_EQ(record.position, 17);
    EXPECT_EQ(record.dealer_card_count, 2);
    EXPECT_EQ(record.dealer_cards[1], MakeCard(kAce, 3));
  }
}

TEST(ShoeNeedsShuffle, WhenFewerThanTenCardsAreLeftPerPlayerAndDealer) {
  struct Case {
    int decks, players, position;
    bool shuffle;
  } cases[] = {
      {1, 2, 22, false},  {1, 2, 23, true},  // 52 - 20 - 10 = 22 < position
      {6, 1, 292, false}, {6, 1, 293, true}, {6, 0, 302, false},
      {6, 0, 303, true},  {1, 4, 0, false},  {1, 5, 0, true},  // six seats' worth is more than a deck
  };
  for (const Case& c : cases) {
    ShoeRecord record;
    record.decks = static_cast<uint8_t>(c.decks);
    record.position = static_cast<int16_t>(c.position);
    EXPECT_EQ(ShoeNeedsShuffle(record, c.players), c.shuffle)
        << c.decks << " decks, " << c.players << " players, position " << c.position;
  }
}

TEST(TakeCard, DealsInOrderAndShufflesAShoeWithNoCardLeft) {
  SeedRandom(3);
  ShoeRecord record;
  record.decks = 1;
  ShuffleCards(record);
  const ShoeRecord shuffled = record;
  bool reshuffled = true;
  record.position = 50;
  EXPECT_EQ(TakeCard(record, &reshuffled), shuffled.cards[50]);
  EXPECT_FALSE(reshuffled);
  EXPECT_EQ(TakeCard(record, &reshuffled), shuffled.cards[51]);
  EXPECT_EQ(record.position, 52);

  // Used up, past the end, before the start, or at a slot that holds no
  // card (a new shoe): a fresh shuffle, dealt from its first card. The
  // dealer's hand stays.
  struct Case {
    int position;
    Card card_there;
  } cases[] = {{52, 0}, {300, 0}, {-4, 0}, {10, 0}, {10, 0x0410}};
  for (const Case& c : cases) {
    record.position = static_cast<int16_t>(c.position);
    if (c.position >= 0 && c.position < 52) record.cards[c.position] = c.card_there;
    record.dealer_card_count = 1;
    record.dealer_cards[0] = MakeCard(9, 2);
    const Card card = TakeCard(record, &reshuffled);
    EXPECT_TRUE(reshuffled) << c.position;
    EXPECT_EQ(record.position, 1) << c.position;
    EXPECT_EQ(card, record.cards[0]) << c.position;
    EXPECT_TRUE(HoldsDecks(record, 1)) << c.position;
    EXPECT_EQ(record.dealer_card_count, 1);
    EXPECT_EQ(record.dealer_cards[0], MakeCard(9, 2));
  }
}

// ZEP_BJ.CRD in an empty game folder of its own, the kit talking to memory.
class ShoeFileTest : public GameFolderFixture {
 protected:
  ShoeFileTest() : GameFolderFixture("shoe") {}

  void SetUp() override {
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    LogToTestFile();
    game_folder = ".\\";
    game_settings.total_decks = 1;
    game_settings.shoe_decks = 1;
    table_node.table = TableRecord();  // nobody else seated: broadcasts go nowhere
    shoe = ShoeRecord();
    SeedRandom(77);
  }

  void TearDown() override { shoe = ShoeRecord(); }

  // ZEP_BJ.CRD unless another file is named.
  static void WriteFile(const std::string& bytes) { ScratchGameFolder::WriteFile("ZEP_BJ.CRD", bytes); }
  static std::string ReadFile(const std::string& name = "ZEP_BJ.CRD") { return ScratchGameFolder::ReadFile(name); }

  // The file's bytes as written by hand: header fields, then the cards.
  static std::string ShoeBytes(uint8_t dealer_count, const std::vector<Card>& dealer, uint8_t decks, int16_t position,
                               const std::vector<Card>& cards) {
    std::string bytes(1, static_cast<char>(dealer_count));
    auto put16 = [&bytes](uint16_t value) {
      bytes += static_cast<char>(value & 0xff);
      bytes += static_cast<char>(value >> 8);
    };
    for (int i = 0; i < 10; ++i) put16(i < static_cast<int>(dealer.size()) ? dealer[i] : 0);
    bytes += static_cast<char>(decks);
    put16(static_cast<uint16_t>(position));
    for (Card card : cards) put16(card);
    return bytes;
  }

  // A one-deck shoe in fresh order, each code's low byte its rank.
  static std::vector<Card> FreshDeck() {
    std::vector<Card> cards;
    for (int rank = 2; rank <= 14; ++rank) {
      for (int suit = 0; suit < 4; ++suit) cards.push_back(MakeCard(rank, suit));
    }
    return cards;
  }
};

TEST_F(ShoeFileTest, FileBytesAreTheRecordFieldByFieldLittleEndian) {
  const std::vector<Card> dealer = {MakeCard(kQueen, 3), MakeCard(5, 1), MakeCard(kAce, 2)};
  const std::string bytes = ShoeBytes(3, dealer, 1, 0x23, FreshDeck());
  ASSERT_EQ(bytes.size(), 128u);
  // The start of the fixture spelled out: count, hole card 0x030C, up card
  // 0x0105, third card 0x020E, seven empty entries, decks, position.
  EXPECT_EQ(bytes.substr(0, 7), std::string("\x03\x0c\x03\x05\x01\x0e\x02", 7));
  EXPECT_EQ(bytes.substr(21, 5), std::string("\x01\x23\x00\x02\x00", 5));

  WriteFile(bytes);
  ReadShoe();
  EXPECT_EQ(shoe.dealer_card_count, 3);
  EXPECT_EQ(shoe.dealer_cards[0], MakeCard(kQueen, 3));
  EXPECT_EQ(shoe.dealer_cards[2], MakeCard(kAce, 2));
  EXPECT_EQ(shoe.decks, 1);
  EXPECT_EQ(shoe.position, 0x23);
  EXPECT_EQ(shoe.cards[0], 0x0002);
  EXPECT_EQ(shoe.cards[4], 0x0003);
  EXPECT_EQ(shoe.cards[51], 0x030E);

  // Written back from the copy: the same 128 bytes.
  std::filesystem::remove("ZEP_BJ.CRD");
  WriteShoe();
  EXPECT_EQ(ReadFile(), bytes);
  EXPECT_EQ(doorkit::TakeOutput(), "");
}

TEST_F(ShoeFileTest, ReadingTakesTheStoredDeckCount) {
  game_settings.total_decks = 6;
  game_settings.shoe_decks = 6;
  shoe.decks = 6;
  std::vector<Card> cards(104, MakeCard(4, 1));
  WriteFile(ShoeBytes(0, {}, 2, 100, cards));
  ReadShoe();
  EXPECT_EQ(shoe.decks, 2);
  EXPECT_EQ(game_settings.shoe_decks, 2);
  EXPECT_EQ(shoe.position, 100);
  EXPECT_EQ(shoe.cards[103], MakeCard(4, 1));
}

// Whatever a damaged file says, nothing is read from it: the copy stays as
// it was, the log says why, and the start-up check makes an empty shoe of
// the configured size that the next round or the next caller to sit down
// shuffles.
TEST_F(ShoeFileTest, DamagedFilesAreNeverReadAndAreMadeAnewAtStartUp) {
  const std::string one_deck = ShoeBytes(2, {MakeCard(3, 0), MakeCard(4, 0)}, 1, 5, FreshDeck());
  std::string zero_decks = one_deck.substr(0, 24);
  zero_decks[21] = 0;
  std::string decks_101 = ShoeBytes(0, {}, 101, 0, std::vector<Card>(52 * 101, MakeCard(2, 0)));
  std::string decks_255 = ShoeBytes(0, {}, 255, 0, std::vector<Card>(52 * 255, MakeCard(2, 0)));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no decks", zero_decks},
      {"101 decks", decks_101},
      {"255 decks", decks_255},
      {"one byte short", one_deck.substr(0, 127)},
      {"one byte long", one_deck + "x"},
      {"two decks said, one held",
       [&] {
         std::string b = one_deck;
         b[21] = 2;
         return b;
       }()},
      {"header cut off", one_deck.substr(0, 10)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_settings.total_decks = 3;
    game_settings.shoe_decks = 3;
    ShoeRecord copy;
    copy.decks = 3;
    copy.position = 44;
    copy.cards[0] = MakeCard(8, 3);
    shoe = copy;
    std::filesystem::remove(dir_ + "/test.log");
    WriteFile(c.bytes);

    ReadShoe();
    EXPECT_EQ(shoe.decks, 3);
    EXPECT_EQ(shoe.position, 44);
    EXPECT_EQ(shoe.cards[0], MakeCard(8, 3));
    EXPECT_NE(Log().find("ZEP_BJ.CRD is damaged"), std::string::npos) << Log();

    PrepareShoeFile();
    const std::string made = ReadFile();
    ASSERT_EQ(made.size(), 24u + 104u * 3u);
    EXPECT_EQ(made.substr(0, 21), std::string(21, '\0'));
    EXPECT_EQ(made[21], 3);
    EXPECT_EQ(made.substr(22, 2), std::string("\x9c\x00", 2));  // position 156: used up
    EXPECT_EQ(made.substr(24), std::string(312, '\0'));
    EXPECT_EQ(shoe.position, 156);
  }
}

TEST_F(ShoeFileTest, PositionAndDealerCountFromFileAreKeptInsideTheShoe) {
  struct Case {
    int16_t position;
    uint8_t dealer_count;
    int16_t read_position;
    uint8_t read_dealer_count;
  } cases[] = {{52, 10, 52, 10}, {53, 11, 52, 10}, {-1, 255, 52, 10}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    WriteFile(ShoeBytes(c.dealer_count, {}, 1, c.position, FreshDeck()));
    ReadShoe();
    EXPECT_EQ(shoe.position, c.read_position) << c.position;
    EXPECT_EQ(shoe.dealer_card_count, c.read_dealer_count) << int{c.dealer_count};
  }
}

TEST_F(ShoeFileTest, AMissingFileCannotBeReadOrIsCreatedEmptyAtStartUp) {
  shoe.decks = 1;
  shoe.position = 9;
  ReadShoe();
  EXPECT_EQ(doorkit::TakeOutput(), "\n\rError opening ZEP_BJ.CRD\r\n");
  EXPECT_NE(Log().find("Error opening ZEP_BJ.CRD"), std::string::npos);
  EXPECT_EQ(shoe.position, 9);

  for (int decks : {1, 6, 100}) {
    std::filesystem::remove("ZEP_BJ.CRD");
    game_settings.total_decks = static_cast<uint8_t>(decks);
    game_settings.shoe_decks = static_cast<uint8_t>(decks);
    PrepareShoeFile();
    std::string expected(ShoeFileSize(decks), '\0');
    expected[21] = static_cast<char>(decks);
    EXPECT_EQ(ReadFile(), expected) << decks;
    EXPECT_EQ(shoe.decks, decks);
    EXPECT_EQ(shoe.position, 0);
  }
  EXPECT_EQ(doorkit::TakeOutput(), "");
}

TEST_F(ShoeFileTest, StartUpKeepsAShoeOfTheConfiguredSizeAndRemakesAnother) {
  const std::string one_deck = ShoeBytes(2, {MakeCard(3, 0), MakeCard(kKing, 1)}, 1, 30, FreshDeck());
  WriteFile(one_deck);
  PrepareShoeFile();
  EXPECT_EQ(ReadFile(), one_deck);

  // Two decks wanted now: the dealer's hand of a round under way stays, the
  // shoe counts as used up until it is shuffled.
  game_settings.total_decks = 2;
  PrepareShoeFile();
  const std::string made = ReadFile();
  ASSERT_EQ(made.size(), 232u);
  EXPECT_EQ(made.substr(0, 5), one_deck.substr(0, 5));
  EXPECT_EQ(made[21], 2);
  EXPECT_EQ(shoe.position, 104);
  EXPECT_EQ(game_settings.shoe_decks, 2);
  EXPECT_TRUE(ShoeNeedsShuffle(shoe, 0));
}

TEST_F(ShoeFileTest, DrawingTakesTheNextCardAndStoresThePosition) {
  std::vector<Card> cards = FreshDeck();
  std::reverse(cards.begin(), cards.end());
  const std::string bytes = ShoeBytes(1, {MakeCard(6, 2)}, 1, 5, cards);
  WriteFile(bytes);
  shoe.position = 40;  // stale copy: the file decides
  EXPECT_EQ(DrawCard(), cards[5]);
  EXPECT_EQ(DrawCard(), cards[6]);
  std::string expected = bytes;
  expected[22] = 7;
  EXPECT_EQ(ReadFile(), expected);
  EXPECT_EQ(doorkit::TakeOutput(), "");
}

TEST_F(ShoeFileTest, ShufflingStoresAFreshShoeAndSaysSo) {
  WriteFile(ShoeBytes(3, {MakeCard(2, 0), MakeCard(3, 0), MakeCard(4, 0)}, 2, 90, std::vector<Card>(104, 0)));
  ShuffleShoe();
  EXPECT_EQ(doorkit::TakeOutput(), "\r\nShuffling 2 Deck Shoe...\r\n");
  const std::string stored = ReadFile();
  ASSERT_EQ(stored.size(), 232u);
  EXPECT_EQ(stored[0], 0);
  EXPECT_EQ(stored.substr(22, 2), std::string("\0\0", 2));
  shoe = ShoeRecord();
  ReadShoe();
  EXPECT_TRUE(HoldsDecks(shoe, 2));

  // A shoe dealt to its end is shuffled before the next card, also in the
  // middle of a round: the dealer's hand stays.
  std::string used_up = stored;
  used_up[0] = 1;
  used_up[22] = 104;
  WriteFile(used_up);
  const Card card = DrawCard();
  EXPECT_EQ(doorkit::TakeOutput(), "\r\nShuffling 2 Deck Shoe...\r\n");
  ReadShoe();
  EXPECT_EQ(shoe.position, 1);
  EXPECT_EQ(shoe.cards[0], card);
  EXPECT_EQ(shoe.dealer_card_count, 1);
  EXPECT_TRUE(HoldsDecks(shoe, 2));
}

TEST_F(ShoeFileTest, WritingCutsAFileLeftTooLong) {
  WriteFile(ShoeBytes(0, {}, 1, 3, FreshDeck()) + std::string(500, 'x'));
  ReadShoe();  // damaged: the copy stays
  shoe.decks = 1;
  shoe.position = 3;
  WriteShoe();
  EXPECT_EQ(ReadFile().size(), 128u);
  shoe.position = 0;
  ReadShoe();
  EXPECT_EQ(shoe.position, 3);
}

TEST_F(ShoeFileTest, CounterShowsPositionAndShoeSize) {
  shoe.decks = 6;
  shoe.position = 123;
  PrintShoeCounter();
  EXPECT_EQ(doorkit::TakeOutput(), "\r\nShoe: 123/312\r\n");
}

}  // namespace
