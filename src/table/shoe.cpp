// The shared shoe in ZEP_BJ.CRD: its encoding, this node's copy read from
// and written back to the file, dealing a card, the shuffle, and the
// start-up check of the file.
//
// ZEP_BJ.CRD, little-endian, no header, no padding, 24 + 104 * D bytes:
//   0  u8        dealer_card_count (0..10)
//   1  10 x u16  dealer_cards (0 the hole card, 1 the up card)
//  21  u8        decks D (1..100)
//  22  i16       position, the next card to deal (0..52 * D)
//  24  52D x u16 cards, in dealing order
// A file whose deck count is outside 1..100 or whose length is not the one
// its deck count gives is damaged: it is never decoded, so nothing is read
// past the 100 decks a copy can hold.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/settings.h"
#include "game/shared_file.h"
#include "platform/platform.h"
#include "table/cards.h"
#include "table/chat.h"
#include "table/render.h"

ShoeRecord shoe;

namespace {

constexpr size_t kDealerCountAt = 0;
constexpr size_t kDealerCardsAt = 1;
constexpr size_t kDecksAt = 21;
constexpr size_t kPositionAt = 22;
constexpr size_t kCardsAt = 24;
static_assert(ShoeFileSize(1) == kCardsAt + 104 && ShoeFileSize(kMaxDecks) == 10424);

enum class ShoeRead { kRead, kNotRead, kDamaged };

void OpenFailed() { ReportFailure("Error opening ZEP_BJ.CRD", "\n\r`bright red`Error opening ZEP_BJ.CRD\r\n"); }

// ReadShoe, telling the start-up check whether the file was damaged.
ShoeRead ReadShoeFile() {
  // One byte more than the largest shoe shows a file that is too long.
  std::vector<uint8_t> bytes(ShoeFileSize(kMaxDecks) + 1);
  const int fd = NOpen(ShoeFileName(), kOpenRead);
  if (fd < 0) {
    OpenFailed();
    return ShoeRead::kNotRead;
  }
  const long length = platform::ReadAt(fd, 0, bytes.data(), bytes.size());
  platform::CloseShared(fd);
  if (length < 0) {
    od_log_write("Error reading ZEP_BJ.CRD");
    return ShoeRead::kNotRead;
  }
  const size_t size = static_cast<size_t>(length);
  if (!DecodeShoe(bytes.data(), size, &shoe)) {
    const int decks = size > kDecksAt ? bytes[kDecksAt] : 0;
    od_log_write(
        "ZEP_BJ.CRD is damaged (" + std::to_string(decks) + " decks in " +
        (size == bytes.size() ? "more than " + std::to_string(ShoeFileSize(kMaxDecks)) : std::to_string(size)) +
        " bytes); this node keeps its own copy of the shoe");
    return ShoeRead::kDamaged;
  }
  const int decks = shoe.decks;

  // Other nodes index the copy with these: keep them inside it.
  if (shoe.position < 0 || shoe.position > 52 * decks) {
    od_log_write("ZEP_BJ.CRD position " + std::to_string(shoe.position) + " lies outside its " +
                 std::to_string(52 * decks) + " cards; taken as the end of the shoe");
    shoe.position = static_cast<int16_t>(52 * decks);
  }
  if (shoe.dealer_card_count > kMaxDealerCards) {
    od_log_write("ZEP_BJ.CRD holds " + std::to_string(shoe.dealer_card_count) + " dealer's cards; taken as " +
                 std::to_string(kMaxDealerCards));
    shoe.dealer_card_count = kMaxDealerCards;
  }
  game_settings.shoe_decks = shoe.decks;
  return ShoeRead::kRead;
}

// A card code that a shuffle can have put there: rank 2..14, suit 0..3.
bool IsCard(Card card) { return CardRank(card) >= 2 && CardRank(card) <= 14 && CardSuit(card) <= 3; }

// The shuffle line, on this caller's screen and to the other seated nodes.
void AnnounceShuffle(int decks) {
  const std::string text = "`Bright White`\r\nShuffling " + std::to_string(decks) + " Deck Shoe...";
  od_disp_str(text);
  AdvanceLine();
  BroadcastChat(text + "\r\n");
}

// A shoe of `decks` decks holding no card yet, with this shoe position.
void MakeEmptyShoe(int decks, int position) {
  shoe = ShoeRecord{};
  shoe.decks = static_cast<uint8_t>(decks);
  shoe.position = static_cast<int16_t>(position);
  game_settings.shoe_decks = shoe.decks;
}

}  // namespace

std::vector<uint8_t> EncodeShoe(const ShoeRecord& record, int decks) {
  std::vector<uint8_t> bytes(ShoeFileSize(decks));
  bytes[kDealerCountAt] = record.dealer_card_count;
  for (int i = 0; i < kMaxDealerCards; ++i) EncodeFixed16(&bytes[kDealerCardsAt + 2 * i], record.dealer_cards[i]);
  bytes[kDecksAt] = record.decks;
  EncodeSigned16(&bytes[kPositionAt], record.position);
  for (int i = 0; i < 52 * decks; ++i) EncodeFixed16(&bytes[kCardsAt + 2 * i], record.cards[i]);
  return bytes;
}

bool DecodeShoe(const uint8_t* bytes, size_t size, ShoeRecord* record) {
  const int decks = size > kDecksAt ? bytes[kDecksAt] : 0;
  if (decks < 1 || decks > kMaxDecks || size != ShoeFileSize(decks)) return false;
  record->dealer_card_count = bytes[kDealerCountAt];
  for (int i = 0; i < kMaxDealerCards; ++i) record->dealer_cards[i] = DecodeFixed16(&bytes[kDealerCardsAt + 2 * i]);
  record->decks = bytes[kDecksAt];
  record->position = DecodeSigned16(&bytes[kPositionAt]);
  for (int i = 0; i < 52 * decks; ++i) record->cards[i] = DecodeFixed16(&bytes[kCardsAt + 2 * i]);
  return true;
}

void ReadShoe() { ReadShoeFile(); }

bool WriteShoe() {
  // The copy never holds more than 100 decks, whatever its count says.
  const int decks = std::min<int>(shoe.decks, kMaxDecks);
  const std::vector<uint8_t> bytes = EncodeShoe(shoe, decks);
  const int fd = NOpen(ShoeFileName(), kOpenWrite);
  if (fd < 0) {
    OpenFailed();
    return false;
  }
  // The file must end with the record (a damaged file left longer would
  // stay damaged for every reader), and a shoe that cannot be written whole
  // leaves the old one as it was.
  const bool written = platform::WriteWholeFile(fd, bytes.data(), bytes.size());
  if (!written) {
    const std::string reason = std::strerror(errno);
    ReportFailure("Error writing ZEP_BJ.CRD: " + reason, "\n\r`bright red`Error writing ZEP_BJ.CRD\r\n");
  }
  platform::CloseShared(fd);
  return written;
}

void ShuffleCards(ShoeRecord& record) {
  const int decks = record.decks;
  if (decks < 1 || decks > kMaxDecks) return;
  const int count = 52 * decks;
  // D fresh decks: ranks 2..ace, the four suits within each rank.
  Card work[kMaxShoeCards];
  for (int i = 0; i < count; ++i) work[i] = MakeCard(2 + (i % 52) / 4, i % 4);
  Card* cards = record.cards.data();
  for (int i = 0; i < count; ++i) {
    int k = 0;
    do {
      k = RandomUpto(count - 1);
    } while ((work[k] & 0xff) == 0);
    cards[i] = work[k];
    work[k] = static_cast<Card>(work[k] & 0xff00);  // rank 0 marks it taken
  }
}

bool ShoeNeedsShuffle(const ShoeRecord& record, int players) {
  return 52 * record.decks - 10 * players - 10 < record.position;
}

Card TakeCard(ShoeRecord& record, bool* reshuffled) {
  const int size = 52 * std::min<int>(record.decks, kMaxDecks);
  const bool empty = record.position < 0 || record.position >= size || !IsCard(record.cards[record.position]);
  if (empty) {
    ShuffleCards(record);
    record.position = 0;
  }
  if (reshuffled != nullptr) *reshuffled = empty;
  if (size == 0) return 0;  // no decks at all: nothing to deal
  return record.cards[record.position++];
}

Card TakeShoeCard() {
  bool reshuffled = false;
  const Card card = TakeCard(shoe, &reshuffled);
  if (reshuffled) {
    AnnounceShuffle(shoe.decks);
    od_printf("\r\n");
    AdvanceLine();
  }
  return card;
}

Card DrawCard() {
  ReadShoe();
  const Card card = TakeShoeCard();
  WriteShoe();
  return card;
}

void ShuffleShoe() {
  ReadShoe();
  AnnounceShuffle(shoe.decks);
  ShuffleCards(shoe);
  shoe.position = 0;
  shoe.dealer_card_count = 0;
  WriteShoe();
  od_printf("\r\n");
  AdvanceLine();
}

void PrepareShoeFile() {
  const int wanted = game_settings.total_decks;
  shoe.decks = game_settings.shoe_decks;
  if (!platform::FileExists(ShoeFileName())) {
    // Never dealt from: the first caller to sit at the empty table shuffles.
    MakeEmptyShoe(wanted, 0);
    WriteShoe();
    return;
  }
  switch (ReadShoeFile()) {
    case ShoeRead::kNotRead:
      return;  // go on with this node's copy
    case ShoeRead::kDamaged:
      // An empty shoe: the next round, or the next caller to sit down,
      // shuffles a new one.
      od_log_write("ZEP_BJ.CRD made anew with " + std::to_string(wanted) + " decks");
      platform::RemoveFile(ShoeFileName());
      MakeEmptyShoe(wanted, 52 * wanted);
      WriteShoe();
      return;
    case ShoeRead::kRead:
      if (shoe.decks == wanted) return;
      // The dealer's hand of a round under way stays; the shoe counts as
      // used up, so that no card beyond the old shoe is dealt before the
      // next shuffle. The file is written over, not removed first: when the
      // new one cannot be written the old shoe stays.
      shoe.decks = static_cast<uint8_t>(wanted);
      shoe.position = static_cast<int16_t>(52 * wanted);
      game_settings.shoe_decks = shoe.decks;
      WriteShoe();
      return;
  }
}

void PrintShoeCounter() {
  od_printf("\r\n`Bright White`Shoe: %u/%u\r\n", static_cast<unsigned>(shoe.position),
            static_cast<unsigned>(52 * shoe.decks));
}
