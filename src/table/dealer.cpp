// The dealer's hand. It lives in the shared shoe, and its stage in the table
// record: the last seat deals the hole card after the first pass round the
// table and the up card after the second, and plays the hand once every
// caller has played his. When the last seat left before its turn came, the
// highest seat that remains catches the dealer up. Every stage is dealt
// under the table lock, so it is dealt once whoever does it.
#include "table/dealer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "doorkit/opendoor.h"
#include "table/cards.h"
#include "table/render.h"
#include "table/round_hands.h"
#include "table/rules.h"
#include "table/table_record.h"
#include "table/turns.h"

int DealerCount() { return std::min<int>(shoe.dealer_card_count, kMaxDealerCards); }

// Deals the hole card, the up card (with the hole card when nobody dealt it:
// the last seat left before its turn came) or plays the hand, drawing below
// 17 and standing on every 17, soft 17 included. The stage is read and moved
// on under the table lock.
bool AdvanceDealer(int stage) {
  TableLock lock;
  if (!NodeAtTable() || table_node.table.DealerStage() >= stage) {
    lock.Write();
    return false;
  }
  ReadShoe();
  int count = DealerCount();
  for (int next = table_node.table.DealerStage() + 1; next <= stage; ++next) {
    if (next == kDealerHoleCard || next == kDealerUpCard) {
      count = next;
      shoe.dealer_cards[static_cast<size_t>(next - 1)] = TakeShoeCard();
    } else {
      while (DealerDraws(shoe.dealer_cards.data(), count) && count < kMaxDealerCards && ShoeHolds(1))
        shoe.dealer_cards[static_cast<size_t>(count++)] = TakeShoeCard();
    }
  }
  shoe.dealer_card_count = static_cast<uint8_t>(count);
  WriteShoe();
  table_node.table.SetDealerStage(stage);
  lock.Write();
  return true;
}

// When the last seat left before the stage was reached, the turn goes on
// round the table to the highest seat that remains; that node does the
// dealer's part and passes the turn on to the first seat, as the last seat
// would have, and every node on the way waits for the turn to come back.
bool CatchUpDealer(int stage) {
  for (int passes = 0; passes <= table_node.table.node_count; ++passes) {
    ReadTable();
    if (table_node.table.DealerStage() >= stage) return false;
    if (IsLastSeat()) {
      AdvanceDealer(stage);
      PassTurn();
      return true;
    }
    PassTurn();
    if (!WaitForTurn()) return false;
  }
  return false;
}

void DrawDealerCards() {
  DrawCardBack(kDealerHoleCardColumn, kDealerCardRow);
  DrawCardFace(kDealerUpCardColumn, kDealerCardRow, shoe.dealer_cards[1]);
  CursorToMessages();
}

// The last seat plays the dealer's hand and hands the turn to the first
// seat for the results; when it left before it could, the highest seat that
// remains plays it.
void PlayDealer() {
  if (IsLastSeat()) AdvanceDealer(kDealerPlayed);
  PassTurn();
  if (!IsLastSeat()) {
    WaitForTurn();
    CatchUpDealer(kDealerPlayed);
  }
}

// Not sent to the other nodes: each shows its own.
void ShowDealerResult() {
  const Card* dealer = shoe.dealer_cards.data();
  const int count = DealerCount();
  const int total = HandTotal(dealer, count);
  std::string text = CardsText(dealer, count);
  if (od_caller_has_ansi()) {
    DrawResultsLetters();
    for (int k = 0; k < count; ++k) DrawCardFace(ResultsDealerCardColumn(k), kResultsDealerRow, dealer[k]);
    CursorToMessages();
  }
  if (total > 21)
    text += "`Bright red flashing` Bust``\n\r";
  else if (total == 21)
    text += TwentyOneText(dealer, count);
  else
    text += "\r\n";
  PrintOwnResult(Fixed(DealerLine(total, text)));
}
