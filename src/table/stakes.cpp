// The money of a round. A stake leaves the stored balance the moment it is
// put on the table, so that a caller who leaves before the settlement (his
// door killed included) has lost it; the settlement pays the winning hands
// and stores the balance once, after the last hand.
#include "table/stakes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "doorkit/opendoor.h"
#include "table/betting.h"
#include "table/cards.h"
#include "table/dealer.h"
#include "table/render.h"
#include "table/rules.h"
#include "tournament/players.h"

void Stake(uint16_t amount) {
  stake_in_play += amount;
  WriteCurrentPlayer();
}

void SettleHands(const Round& round) {
  const Card* dealer = shoe.dealer_cards.data();
  const int dealer_count = DealerCount();
  for (int j = 0; j < round.hands; ++j) {
    const size_t h = static_cast<size_t>(j);
    const Card* cards = round.cards[h].data();
    const int count = round.count[h];
    const int total = HandTotal(cards, count);
    std::string text = CardsText(cards, count);
    if (od_caller_has_ansi()) {
      DrawHandPictures(cards, count, ResultsHandRow(j), j + 1 < round.hands);
      CursorToMessages();
    }
    PadTo(text, kHandTextWidth);

    const HandResult result = SettleHand(cards, count, dealer, dealer_count);
    uint32_t payout = 0;
    switch (result) {
      case HandResult::kPush:
        text += " `Bright white`Push";
        break;
      case HandResult::kLost:
        text += " `bright red`Lost";
        break;
      case HandResult::kWon:
        payout = WinningPayout(cards, count, round.bet[h]);
        text += od_format("`Bright Magenta` Won! `bright yellow`$`Bright white`%u", payout);
        break;
    }
    current_player.wealth = SettledBalance(current_player.wealth, result, round.bet[h], payout);
    stake_in_play -= std::min<uint32_t>(stake_in_play, round.bet[h]);
    ShowResultLine(total, text + "\r\n");
  }
  stake_in_play = 0;
  WriteCurrentPlayer();
}
