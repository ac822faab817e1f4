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

// Where the total's "(" stands on a hand's line, and on the dealer's.
constexpr size_t kTotalColumn = 27;

// The blanks between a name and the total: up to the total's column, less
// as many as the line would pass kLineWidth by, and never none.
std::string BlanksBefore(size_t name_width, const std::string& rest) {
  const size_t wanted = name_width + 1 < kTotalColumn ? kTotalColumn - 1 - name_width : 1;
  const size_t width = name_width + wanted + VisibleWidth(rest);
  const size_t over = width > kLineWidth ? width - kLineWidth : 0;
  return std::string(over < wanted ? wanted - over : 1, ' ');
}

// The caller's own line for a hand, as the other nodes' but with "You".
std::string YouLine(int total, const std::string& text) {
  const std::string rest = od_format("(%2d) %s", total, text.c_str());
  // "You " and then the colour change before the rest of the blanks.
  const std::string blanks = BlanksBefore(3, rest);
  return "`Bright cyan`You " + std::string("`cyan`") + blanks.substr(1) + rest;
}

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

std::string HandLine(const std::string& name, int total, const std::string& text) {
  const std::string rest = od_format("(%2d) %s", total, text.c_str());
  const std::string blanks = BlanksBefore(name.size(), rest);
  // The blank right before the total carries the colour change.
  return "`Bright cyan`" + name + blanks.substr(1) + " `cyan`" + rest;
}

std::string DealerLine(int total, const std::string& text) {
  const std::string rest = od_format("`Magenta`(%2d) ", total) + text;
  return "`Bright white`Dealer" + BlanksBefore(6, rest) + rest;
}

void ShowHandLine(int total, const std::string& text) {
  PrintFixed(YouLine(total, text));
  BroadcastChat(HandLine(current_player.Handle(), total, text));
}

void ShowResultLine(int total, const std::string& text) {
  PrintOwnResult(Fixed(YouLine(total, text)));
  BroadcastChat(HandLine(current_player.Handle(), total, text));
}
