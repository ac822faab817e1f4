// One caller's visit to the shared blackjack table: waiting for a hand in
// progress to end, sitting down, and then round after round of betting, the
// deal, the caller's hands (hit, double, split, stand), the dealer's hand and
// the results, until the caller quits or cannot cover the minimum bet.
// Every node runs this for its own caller; the nodes keep in step through the
// table record and its turn token (turns.h) and deal from the shared shoe.
// Only the node holding the turn draws cards; the last seat deals and plays
// the dealer's hand (dealer.h). The money the round moves is in stakes.h.
#include "table/table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doorkit/control_keys.h"
#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/screens.h"
#include "game/settings.h"
#include "platform/platform.h"
#include "table/betting.h"
#include "table/cards.h"
#include "table/chat.h"
#include "table/dead_seats.h"
#include "table/dealer.h"
#include "table/render.h"
#include "table/round.h"
#include "table/round_hands.h"
#include "table/stakes.h"
#include "table/table_record.h"
#include "table/table_wait.h"
#include "table/talk.h"
#include "table/turns.h"
#include "tournament/players.h"

bool shuffle_on_first_seat = true;

namespace {

// How long a newcomer waits for the hand in progress to end.
constexpr int64_t kJoinWaitSeconds = 300;
// A hand's bet is a 16-bit amount: a double must not pass it.
constexpr int kMaxHandBet = 65535;

// The caller's handle, as the other nodes are shown it.
std::string Handle() { return current_player.Handle(); }

// A line of the message area. The text is never used as a format: a handle
// or a chat line may hold "%".
void Print(const std::string& text) { PrintInArea(text); }

// A phrase after the caller's handle, for the other nodes.
void BroadcastHandleLine(const std::string& phrase) {
  BroadcastChat(od_format("`Bright Magenta`%s `Magenta`%s\r\n", Handle().c_str(), phrase.c_str()));
}

// A hand is under way at the table as this node's copy has it.
bool HandUnderWay() { return table_node.players_seated > 0 && table_node.table.HandInProgress(); }

}  // namespace

// Waits for a hand in progress to end and takes this node's seat. False when
// the caller stops waiting, the wait times out, or this node has no seat at
// the table at all. The seat is taken only under the lock that finds no hand
// under way: a hand that began after the last look (the lock can be slow to
// come) is waited for like any other, or the newcomer would join the turn
// order of a hand he has no part in.
bool JoinTable() {
  SetMessageArea(kScreenTop);
  ReadTable();
  if (!NodeAtTable()) return false;
  platform::RemoveFile(ChatFileName(table_node.my_node));
  // A seat left over from an earlier visit.
  if (table_node.table.Seat(table_node.my_node) != 0) {
    LeaveSeat();
    ReadTable();
  }

  bool waited = false;
  int64_t start = 0;
  int others = 0;  // seated at the table when this node sat down
  for (;;) {
    if (HandUnderWay()) {
      if (!waited) {
        Print("\r\n`Bright White`Waiting for end of hand so you can join the current game in");
        Print("\r\n`Bright White`progress.  (Use Ctrl-A to stop waiting and return)\n\r");
        waited = true;
        start = platform::WallSeconds();
      }
      ReadTable();
      while (HandUnderWay()) {
        if (od_get_key(false) == doorkit::kCtrlA) {
          Print("\r\n");
          return false;
        }
        const bool door_ended = SleepUntilTableChanges(DeadSeatLookDueInMs());
        if (TakeTableMayHaveChanged()) ReadTable();
        ClearDeadSeatsWhileWaiting(door_ended);  // a hand whose seats are all dead never ends
        if (HandUnderWay() && platform::WallSeconds() - start > kJoinWaitSeconds) {
          Print("\r\nTimed out!\r\n");
          return false;
        }
      }
    }
    TableLock lock;
    if (!NodeAtTable()) {
      lock.Write();
      if (waited) Print("\r\n");
      return false;
    }
    if (HandUnderWay()) continue;        // the lock is given up unwritten
    others = table_node.players_seated;  // this node's seat is still empty here
    table_node.table.Seat(table_node.my_node) = table_node.my_seat_value;
    // Not the state the seat's last holder left (one who hung up while he
    // synchronised the hand would make this seat look like its dealer).
    table_node.table.State(table_node.my_node) = kStateBetting;
    lock.Write();
    break;
  }
  if (waited) Print("\r\n");

  if (others == 0) {
    if (shuffle_on_first_seat) ShuffleShoe();
  } else {
    ListPlayers();
  }
  BroadcastHandleLine(JoinPhrase());
  return true;
}

namespace {

// The bet for the next round; nothing when the caller leaves the table
// (typed Q, or cannot cover the minimum bet).
std::optional<uint16_t> Bet(uint16_t base_bet) {
  const GameSettings& s = game_settings;
  const uint32_t balance = current_player.wealth;
  od_printf("`Bright Cyan`You have $`Cyan`%lu`Bright Cyan`.", static_cast<unsigned long>(balance));
  if (s.min_bet > balance) {
    Print(od_format("\n\r`Bright Cyan`Minimum bet: $`Cyan`%u\r\n", s.min_bet));
    Print(od_format("`Bright cyan`Come back tomorrow when you will be given $`cyan`%u`bright cyan`.\r\n",
                    static_cast<unsigned>(s.daily_money)));
    PressAnyKey();
    AdvanceLine();
    return std::nullopt;
  }

  const uint16_t offered = OfferedBet(balance, base_bet);
  const std::string prompt = od_format(
      "  `Bright cyan`Bet amount or `bright red`Q`bright cyan`uit [`cyan`%lu`bright cyan`]: `cyan`",
      static_cast<unsigned long>(offered));
  ShowChatLinesBeforePrompt();
  od_disp_str(prompt);
  const std::string typed = od_input_str(10, 32, 127);
  // The line ends only once the answer is in: the area must not scroll
  // under the caller's typing.
  AdvanceLine();

  const BetDecision decision = DecideBet(typed, balance, offered, s.min_bet, s.max_bet);
  if (decision.over_max_message) {
    Print(od_format("`Bright Cyan`Maximum bet: $`Cyan`%u\r\n", s.max_bet));
    Print(od_format("`cyan`Your bet has been adjusted to `bright cyan`%u`cyan`.\r\n", decision.bet));
    PressAnyKey();
    AdvanceLine();
  }
  if (decision.quit) return std::nullopt;
  if (decision.under_min_message) {
    Print(od_format("`Bright Cyan`Minimum bet: $`Cyan`%u\r\n", s.min_bet));
    Print(od_format("`cyan`Your bet has been adjusted to `bright cyan`%u`cyan`.\r\n", s.min_bet));
    PressAnyKey();
    AdvanceLine();
  }
  return decision.bet;
}

// The caller gets up, and the other nodes are told.
void LeaveTable() {
  LeaveSeat();
  BroadcastHandleLine(LeavePhrase());
}

// One of the caller's first two cards (k = 0 or 1), drawn with the turn.
void DealPlayerCard(Round& round, int k) {
  WaitForTurn();
  ShowChatLines();
  const Card card = DrawCard();
  round.cards[0][static_cast<size_t>(k)] = card;
  const std::string name = CardName(card);
  if (od_caller_has_ansi()) {
    if (k == 0) DrawTableFrame();
    DrawCardFace(HandCardColumn(k), HandRow(0), card);
    CursorToMessages();
  } else {
    PrintFixed(od_format("`Bright magenta`You `magenta` were dealt: %s\r\n", name.c_str()));
  }
  BroadcastChat(od_format("`Bright cyan`%s`cyan` was dealt: %s\r\n", Handle().c_str(), name.c_str()));
}

// Two passes round the table, one card each in turn order; the last seat
// adds the dealer's hole card after the first pass and the up card after the
// second.
void Deal(Round& round) {
  DealPlayerCard(round, 0);
  if (IsLastSeat()) AdvanceDealer(kDealerHoleCard);
  PassTurn();

  DealPlayerCard(round, 1);
  bool drawn = false;
  if (IsLastSeat()) {
    if (!AdvanceDealer(kDealerUpCard)) ReadShoe();
    if (od_caller_has_ansi()) DrawDealerCards();
    drawn = true;
  }
  PassTurn();

  WaitForTurn();
  if (CatchUpDealer(kDealerUpCard)) {
    if (od_caller_has_ansi() && !drawn) DrawDealerCards();
    drawn = true;
    WaitForTurn();
  }
  ShowChatLines();
  ReadShoe();
  if (!drawn && od_caller_has_ansi()) DrawDealerCards();
}

// Asks what to do with hand j; returns 'H', 'D', 'S' or '\r' (stand).
// Double and Split are offered only while the balance covers every bet
// standing in this round plus one more, so losing every hand never takes
// more than the caller has.
int AskPlay(const Round& round, int j) {
  const size_t h = static_cast<size_t>(j);
  const bool two_cards = round.count[h] == 2;
  const bool covered = CoversAnotherBet(current_player.wealth, round.bet.data(), round.hands, round.base_bet);
  std::string prompt = "\r\n`Bright cyan`H`cyan`it";
  std::string answers = "H\r";
  if (two_cards && covered && round.bet[h] + round.base_bet <= kMaxHandBet) {
    prompt += ", `bright cyan`D`cyan`ouble";
    answers += 'D';
  }
  if (two_cards && CardRank(round.cards[h][0]) == CardRank(round.cards[h][1]) && round.hands < kMaxHands && covered) {
    prompt += ", `bright cyan`S`cyan`plit";
    answers += 'S';
  }
  prompt += ", or [`bright cyan`Stand`cyan`]: ";
  ShowChatLinesBeforePrompt();
  od_disp_str(prompt);
  return od_get_answer(answers.c_str());
}

// The pictures of hands j + 1 onwards, drawn again: a card added to hand j
// reaches down over them, and each later hand must lie on top of the ones
// before it. Every hand but the last shows its cards' corner indexes.
void DrawLaterHands(const Round& round, int j) {
  for (int later = j + 1; later < round.hands; ++later) {
    const size_t h = static_cast<size_t>(later);
    DrawHandPictures(round.cards[h].data(), round.count[h], HandRow(later), later + 1 < round.hands);
  }
}

// Hit or double: the phrase, and one card for hand j.
void TakeCard(Round& round, int j, const std::string& phrase) {
  const size_t h = static_cast<size_t>(j);
  Print("\r\n");
  Print(phrase);
  AdvanceLine();
  BroadcastChat(phrase);
  const Card card = DrawCard();
  round.cards[h][static_cast<size_t>(round.count[h]++)] = card;
  if (od_caller_has_ansi()) {
    const int column = HandCardColumn(round.count[h] - 1);
    DrawCardFace(column, HandRow(j), card);
    if (j + 1 < round.hands) DrawCoveredIndex(column, HandRow(j), card);
    DrawLaterHands(round, j);
    CursorToMessages();
  }
}

// Hand j's pair becomes two hands, each completed from the shoe; the new
// hand is played after the hands already there.
void Split(Round& round, int j) {
  const size_t h = static_cast<size_t>(j);
  const int n = round.hands;
  const size_t added = static_cast<size_t>(n);
  Stake(round.base_bet);
  Print("\r\n");
  const std::string phrase = SplitPhrase();
  Print(phrase);
  if (od_caller_has_ansi()) EnlargeTableFrame();
  BroadcastChat(phrase);

  round.cards[added][0] = round.cards[h][1];
  ReadShoe();
  round.cards[h][1] = TakeShoeCard();
  round.cards[added][1] = TakeShoeCard();
  round.count[added] = 2;
  round.bet[added] = round.base_bet;
  round.hands = n + 1;
  if (od_caller_has_ansi()) {
    // Hand j now lies under the next one: its cards show their indexes.
    DrawHandPictures(round.cards[h].data(), round.count[h], HandRow(j), true);
    DrawLaterHands(round, j);  // the new hand last, on top
    CursorToMessages();
  }
  WriteShoe();
}

// Hand j's line in the message area; true when the hand is over (bust, or
// 21, when no further card is offered).
bool ShowHand(const Round& round, int j) {
  const size_t h = static_cast<size_t>(j);
  const Card* cards = round.cards[h].data();
  const int count = round.count[h];
  const int total = HandTotal(cards, count);
  std::string text = CardsText(cards, count);
  PadTo(text, kHandTextWidth);
  if (total > 21) {
    ShowHandLine(total, text + "`Bright red flashing` Bust``\n\r");
    return true;
  }
  if (total == 21) {
    ShowHandLine(total, text + TwentyOneText(cards, count));
    return true;
  }
  ShowHandLine(total, text + "\r\n");
  return false;
}

// The caller plays each hand in turn (this node holds the turn throughout).
// A hand that has reached ten cards takes no more; its line is shown once
// more, so that the caller sees the tenth card and the total it made.
void PlayHands(Round& round) {
  for (int j = 0; j < round.hands; ++j) {
    const size_t h = static_cast<size_t>(j);
    bool stood = false;
    bool doubled = false;
    while (!stood) {
      const bool full = round.count[h] >= kMaxHandCards;
      if (full || !ShoeHolds(1)) {
        if (full) ShowHand(round, j);
        break;
      }
      if (ShowHand(round, j) || doubled) break;
      PrintFixed(od_format("`Bright white`Dealer`Magenta` card up: %s\r\n", CardName(shoe.dealer_cards[1]).c_str()));

      switch (AskPlay(round, j)) {
        case 'H':
          TakeCard(round, j, HitPhrase());
          break;
        case 'D':
          round.bet[h] = static_cast<uint16_t>(round.bet[h] + round.base_bet);
          Stake(round.base_bet);
          TakeCard(round, j, DoublePhrase());
          doubled = true;
          break;
        case 'S':
          Split(round, j);
          break;
        default: {
          Print("\r\n");
          const std::string phrase = StandPhrase();
          Print(phrase);
          BroadcastChat(phrase);
          stood = true;
          break;
        }
      }
    }
  }
}

// The results, shown node by node in seat order.
void ShowResults(const Round& round) {
  const bool first_seat = FirstSeat() == table_node.my_node;
  if (first_seat) ShowChatLines();
  PressAnyKey();
  AdvanceLine();
  NewScreen();
  // The art heads the fresh screen (rows 1..5, above the letters and the
  // cards); the lines go to the message area below the cards.
  if (od_caller_has_ansi_or_rip()) {
    ShowScreen("ZEP_2");
    od_printf(first_seat ? "\r\n\r\n" : "\n\r");
  }
  SetMessageArea(od_caller_has_ansi() ? ResultsAreaTop(round.hands) : kScreenTop);
  if (od_caller_has_ansi()) {
    StartResultsArea(round.hands);
  } else if (od_caller_has_ansi_or_rip()) {
    AdvanceLine();  // the lines follow the art
  } else {
    Print(std::string(first_seat ? "\r\n" : "\n\r") +
          "`cyan`          ***     `bright white`Final Standings`cyan`     ***\n\r\r\n");
  }
  if (!first_seat) {
    if (IsLastSeat()) WaitForTurn();
    ShowChatLines();
  }

  ReadShoe();
  ShowDealerResult();
  SettleHands(round);

  PassTurn();
  if (!IsLastSeat()) {
    WaitForTurn();
    PassTurn();
  }
  ShowChatLines();
  PressAnyKey();
  const std::vector<std::string> received = EndResultsArea();
  if (received.empty()) {
    AdvanceLine();
    return;
  }
  // The second page: what the other nodes sent, once the caller has read
  // his own results. His next bet prompt follows under it.
  NewScreen();
  ShowScreen("ZEP_2");
  SetMessageArea(kResultsTopRow);
  CursorToMessages();
  for (const std::string& item : received) PrintReceived(item);
}

// One round from the bet to the results; false when the caller has left the
// table.
bool PlayRound(uint16_t& base_bet) {
  // The balance after the last settlement is stored before anything else.
  stake_in_play = 0;
  WriteCurrentPlayer();
  PrintShoeCounter();
  AdvanceLine();
  if (ShoeNeedsShuffle(shoe, table_node.players_seated) && IsLastSeat()) ShuffleShoe();

  {
    TableLock lock;
    if (!NodeAtTable()) {
      lock.Write();
      return false;
    }
    table_node.table.flags &= static_cast<uint8_t>(~kHandInProgress);
    table_node.table.State(table_node.my_node) = kStateBetting;
    table_node.table.Seat(table_node.my_node) = table_node.my_seat_value;
    lock.Write();
  }

  const std::optional<uint16_t> bet = Bet(base_bet);
  if (!bet) {
    LeaveTable();
    return false;
  }
  Stake(*bet);

  od_printf("\r\n");
  NewScreen();
  SetMessageArea(od_caller_has_ansi() ? kPlayAreaTop : kScreenTop);
  CursorToMessages();
  if (table_node.players_seated > 1)
    Print(
        "`Bright White`While waiting for your turn hit a key to chat or '`bright cyan`/?`bright white`' for the "
        "command menu.\n\r");

  base_bet = *bet;
  Round round;
  round.base_bet = base_bet;
  round.count[0] = 2;
  round.bet[0] = base_bet;
  ReadTable();
  BroadcastChat(od_format("`Bright Magenta`%s`Magenta` bet $`Bright white`%u\r\n", Handle().c_str(), base_bet));

  // Whether this node synchronises the hand is decided under the lock, so
  // only one node of a hand becomes the synchronising node.
  TableLock lock;
  if (HandHasSynchronizer())
    SyncAsPlayer(std::move(lock));
  else
    SyncAsDealer(std::move(lock));

  Deal(round);
  PlayHands(round);
  PlayDealer();
  ShowResults(round);
  return true;
}

}  // namespace

void PlayTable() {
  if (!JoinTable()) return;
  uint16_t base_bet = game_settings.default_bet;
  while (PlayRound(base_bet)) {
  }
  CloseInboxes();
}
