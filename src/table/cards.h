// Cards and the shared shoe: the 16-bit card code, the shoe record in
// ZEP_BJ.CRD (with the dealer's hand of the current round), the shuffle,
// drawing a card, the blackjack total of a hand, and the random numbers the
// table uses everywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/settings.h"  // kMaxDecks

// Rank in the low byte (2..10, 11 jack, 12 queen, 13 king, 14 ace), suit in
// the high byte (0 hearts, 1 diamonds, 2 clubs, 3 spades).
using Card = uint16_t;
inline constexpr int CardRank(Card card) { return card & 0xff; }
inline constexpr int CardSuit(Card card) { return card >> 8; }
inline constexpr Card MakeCard(int rank, int suit) { return static_cast<Card>((suit << 8) | rank); }

inline constexpr int kMaxShoeCards = 52 * kMaxDecks;
inline constexpr int kMaxDealerCards = 10;

// The content of ZEP_BJ.CRD: 24 + 104 * decks bytes, little-endian.
struct ShoeRecord {
  uint8_t dealer_card_count = 0;
  std::array<Card, kMaxDealerCards> dealer_cards{};  // entry 0 the hole card, 1 the up card
  uint8_t decks = 0;
  int16_t position = 0;  // the next card to deal
  std::array<Card, kMaxShoeCards> cards{};
};

// This node's copy of the shoe, re-read before and written after every use.
extern ShoeRecord shoe;

// Bytes of ZEP_BJ.CRD for a deck count.
constexpr size_t ShoeFileSize(int decks) { return 24 + 104 * static_cast<size_t>(decks); }

// The file's bytes, with the cards of `decks` decks: the dealer's count
// (1 byte), the dealer's 10 cards, the deck count (1 byte), the position,
// then the cards, each 16 bits.
std::vector<uint8_t> EncodeShoe(const ShoeRecord& record, int decks);
// The record from exactly ShoeFileSize(decks) bytes for the deck count
// (1..100) they state; false, and the record untouched, for anything else.
bool DecodeShoe(const uint8_t* bytes, size_t size, ShoeRecord* record);

// Seeds the generator once per process: from TABLEWIN_SEED when it is set
// (to replay a game), otherwise from the system's entropy, never the clock.
void SeedRandom();
// Seeds it from a number of the caller's (tests, the simulator).
void SeedRandom(uint64_t seed);
// An integer 0..n, both ends included (n >= 0), from a generator whose
// values run 0..32767. Seeds itself on first use if SeedRandom was not called.
int RandomUpto(int n);
// The generator's next value, 0..32767, as RandomUpto takes it.
int RandomValue();
// RandomUpto's scaling of one generator value r (0..32767) to 0..n:
// r / 32767 * (n + 1) in single precision, capped at n, truncated.
int ScaleRandom(int r, int n);

// The blackjack total of the first count cards of a hand.
int8_t HandTotal(const Card* cards, int count);

// Re-reads this node's copy from ZEP_BJ.CRD. A file that cannot be opened,
// or whose deck count (1..100) and length disagree, leaves the copy as it
// was (the next WriteShoe mends the file). A position outside the shoe reads
// as its end, a dealer's count above 10 as 10.
void ReadShoe();
// Stores this node's copy; the file ends where the record does. False when
// the file could not be opened or written (the caller is told, the log says
// why); a shoe that could not be written whole leaves the file as it was.
bool WriteShoe();
// One deal: read the shoe, take the card at the position, write the shoe.
Card DrawCard();
// The next card of this node's copy, for the deals that read the shoe once
// and take several cards (a split, the dealer's cards); the caller writes
// the shoe afterwards. A shoe with no card left at its position is shuffled
// afresh first (announced as ShuffleShoe does), so nothing past the cards is
// ever dealt.
Card TakeShoeCard();
// The same on any shoe, without a word on screen: *reshuffled tells whether
// the shoe had to be shuffled first. The dealer's hand is kept.
Card TakeCard(ShoeRecord& record, bool* reshuffled);
// Fills the record's 52 * decks cards with a fresh shuffle of that many
// decks: slots taken from a work deck of fresh decks by RandomUpto until an
// untaken card is found. Position and dealer's hand are left alone. A deck
// count outside 1..100 shuffles nothing.
void ShuffleCards(ShoeRecord& record);
// The start-of-round rule: fewer than 10 cards left for each seated player
// and the dealer (52 * decks - 10 * players - 10 < position).
bool ShoeNeedsShuffle(const ShoeRecord& record, int players);
// A fresh shuffle of the stored deck count, announced on screen and to the
// other seated nodes.
void ShuffleShoe();
// The start-up check of ZEP_BJ.CRD.
void PrepareShoeFile();
// "\r\n`Bright White`Shoe: %u/%u\r\n" with the position and the shoe size;
// the caller advances the line.
void PrintShoeCounter();
