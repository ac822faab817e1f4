// ZEP_BJ.CRD, the shared shoe with the dealer's hand: read by a node, cards
// dealt from it, its counter shown and the start-up check made with a deck
// count the input gives. Whatever the file says, no card is taken from
// outside the shoe and a dealt card is a card.
#include "fuzz_support.h"
#include "game/settings.h"
#include "table/cards.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  const int decks = input.Byte() % 8;
  const std::string bytes = input.Rest();
  fuzz::ClearGameFolder();
  fuzz::WriteFile("ZEP_BJ.CRD", bytes);
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
  SeedRandom(size);

  ShoeRecord decoded;
  if (DecodeShoe(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &decoded)) {
    const std::vector<uint8_t> again = EncodeShoe(decoded, decoded.decks);
    FUZZ_CHECK(std::string(again.begin(), again.end()) == bytes);
  }

  shoe = ShoeRecord{};
  shoe.decks = 1;
  ReadShoe();
  FUZZ_CHECK(shoe.decks >= 1 && shoe.decks <= kMaxDecks);
  FUZZ_CHECK(shoe.position >= 0 && shoe.position <= 52 * shoe.decks);
  FUZZ_CHECK(shoe.dealer_card_count <= kMaxDealerCards);
  HandTotal(shoe.dealer_cards.data(), shoe.dealer_card_count);
  PrintShoeCounter();
  for (int i = 0; i < 3; ++i) {
    const Card card = DrawCard();
    FUZZ_CHECK(CardRank(card) >= 2 && CardRank(card) <= 14 && CardSuit(card) <= 3);
  }

  fuzz::WriteFile("ZEP_BJ.CRD", bytes);
  game_settings.total_decks = static_cast<uint8_t>(decks);
  game_settings.shoe_decks = static_cast<uint8_t>(decks);
  PrepareShoeFile();
  FUZZ_CHECK(shoe.position >= 0 && shoe.position <= 52 * std::min<int>(shoe.decks, kMaxDecks));
  doorkit::TakeOutput();
  return 0;
}
