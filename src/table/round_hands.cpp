// The lines that show a hand in the message area, for this caller and the
// other nodes, and the shoe's check before a hand takes a card.
#include "table/round_hands.h"

#include <algorithm>

#include "doorkit/opendoor.h"
#include "table/chat.h"
#include "table/render.h"
#include "table/rules.h"
#include "tournament/players.h"

namespace {

// Cards in the shoe, with the deck count held to what the store can hold.
int ShoeSize() { return 52 * std::clamp<int>(shoe.decks, 1, kMaxDecks); }

}  // namespace

bool ShoeHolds(int n) { return shoe.position >= 0 && shoe.position + n <= ShoeSize(); }

std::string CardsText(const Card* cards, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += CardName(cards[k]) + " ";
  return text;
}

void PadTo(std::string& text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
}

std::string TwentyOneText(const Card* cards, int count) {
  if (count == 2)
    return std::string(IsNatural(cards, count) ? "`Bright green flashing` Natural" : "") +
           "`Bright red` Blackjack!``\n\r";
  return std::string(IsThreeSevens(cards, count) ? "`Bright red flashing` Three 7's" : "") +
         "`bright blue` Twenty-one``\n\r";
}

// The text is never used as a format: a handle or a chat line may hold "%".
void PrintFixed(const std::string& text) { PrintInArea(Fixed(text)); }

void ShowHandLine(int total, const std::string& text) {
  PrintFixed(od_format("`Bright cyan`You `cyan`                      (%2d) %s", total, text.c_str()));
  BroadcastChat(od_format("`Bright cyan`%-25s `cyan`(%2d) %s", current_player.Handle().c_str(), total, text.c_str()));
}
