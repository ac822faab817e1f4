// Keeping the nodes in step. At the start of each hand one node, the
// synchronising node, waits until every other seated node has reached the
// synchronisation, gives the turn to the first seat and sets everybody
// "playing". From then on the turn token turn_node passes from seat to seat
// in node order. Every wait looks at the table record whenever it changes
// (table_wait.h), lets the caller chat meanwhile, and gives up after more
// than 300 seconds.
//
// A node without a seat in the record (its number is 0 or above the node
// count) never changes the table and never waits for it.
#include "table/turns.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "doorkit/opendoor.h"
#include "platform/platform.h"
#include "table/chat.h"
#include "table/dead_seats.h"
#include "table/render.h"
#include "table/table_record.h"
#include "table/table_wait.h"

namespace {

constexpr char kDealingText[] = "`Bright white`Dealing...\r\n``";

// This node's seat in the copy; 0 when it has none in the record.
uint16_t MySeat() { return NodeAtTable() ? table_node.table.Seat(table_node.my_node) : 0; }

uint8_t MyState() { return NodeAtTable() ? table_node.table.State(table_node.my_node) : uint8_t{kStateBetting}; }

void SetMyState(uint8_t state) {
  if (NodeAtTable()) table_node.table.State(table_node.my_node) = state;
}

bool TimedOut(int64_t start) { return platform::WallSeconds() - start > kTableWaitSeconds; }

// One round of a waiting loop: the caller's key or the chat lines, the
// pause, and a fresh look at the table. A chat line or menu the caller
// opens gives up once the table has waited on this node (waits_on_me) for
// the table's time-out. The turn comes to this node after seats_before_turn
// more seats' steps (0 when the table waits on it now).
void Poll(TableWaitTest waits_on_me, int seats_before_turn) {
  HandleWaitingKey(waits_on_me);
  const bool door_ended = SleepUntilTableChanges(DeadSeatLookDueInMs(), PaceMs(seats_before_turn));
  if (TakeTableMayHaveChanged()) ReadTable();
  ClearDeadSeatsWhileWaiting(door_ended);
}

// A node whose seat was cleared while it waits (the table file was made
// anew, say) takes it back and goes on.
void RestoreSeatIfCleared() {
  if (!NodeAtTable() || MySeat() != 0) return;
  TableLock lock;
  if (NodeAtTable()) table_node.table.Seat(table_node.my_node) = table_node.my_seat_value;
  lock.Write();
}

// A seated node other than this one that has not reached the synchronisation.
bool SomebodyNotSynchronizing() {
  for (int node = 1; node <= table_node.table.node_count; ++node) {
    if (node != table_node.my_node && table_node.table.Seated(node) &&
        table_node.table.State(node) != kStateSynchronizing) {
      return true;
    }
  }
  return false;
}

// The seated node after `from` in node order, wrapping around; 0 when there
// is none. A turn number beyond the table (from a damaged file) wraps too.
int NextSeatAfter(int from) {
  for (int node = from + 1; node <= table_node.table.node_count; ++node) {
    if (table_node.table.Seated(node)) return node;
  }
  for (int node = 1; node < from && node <= table_node.table.node_count; ++node) {
    if (table_node.table.Seated(node)) return node;
  }
  return 0;
}

// The seats the turn passes from `from` on until it reaches this node,
// this node's included (1 when it comes next); 1 without a turn at all.
int SeatsFromTo(int from) {
  const TableRecord& table = table_node.table;
  if (from < 1 || from > table.node_count) return 1;
  int seats = 0;
  for (int k = 1; k <= table.node_count; ++k) {
    const int node = (from - 1 + k) % table.node_count + 1;
    if (node == table_node.my_node) return seats + 1;
    if (table.Seated(node)) ++seats;
  }
  return 1;
}

// What the table waits on this node for in each wait: the others have all
// reached the synchronisation; the turn is this node's (or belongs to a
// node that has left, and this node would pass it on).
bool OthersSynchronized() { return !SomebodyNotSynchronizing(); }
bool TurnIsHere() {
  const TableRecord& table = table_node.table;
  return table.turn_node == table_node.my_node || (table.turn_node != 0 && !table.Seated(table.turn_node));
}
bool SynchronizedAndTurnIsHere() { return MyState() != kStateSynchronizing && TurnIsHere(); }

// The turn to the next seat, in the copy held under the lock.
void MoveTurnOn() {
  if ((table_node.table.turn_node == 0 || table_node.players_seated == 1) && MySeat() != 0) {
    table_node.table.turn_node = static_cast<uint8_t>(table_node.my_node);
  } else {
    table_node.table.turn_node = static_cast<uint8_t>(NextSeatAfter(table_node.table.turn_node));
  }
}

// The turn of a node that has left moves on past its seat, once: of the
// nodes that all saw it at once, only the first moves it, or the next seat
// would be skipped.
void PassTurnOfLeftNode(int gone) {
  TableLock lock;
  if (NodeAtTable() && table_node.table.turn_node == gone && !table_node.table.Seated(gone)) MoveTurnOn();
  lock.Write();
}

}  // namespace

bool HandHasSynchronizer() {
  TableRecord& table = table_node.table;
  const int nodes = std::min<int>(
      {table.node_count, static_cast<int>(table.seats.size()), static_cast<int>(table.states.size())});
  for (int node = 1; node <= nodes; ++node)
    if (table.Seated(node) && table.State(node) == kStateSynchronizingDealer) return true;
  return false;
}

// The lock round play holds goes with the state written here.
void SyncAsDealer(TableLock held) {
  SetMyState(kStateSynchronizingDealer);
  held.Write();
  if (!NodeAtTable()) return;

  const int64_t start = platform::WallSeconds();
  ReadTable();
  for (bool timed_out = false;;) {
    while (!timed_out && table_node.players_seated > 0 && SomebodyNotSynchronizing()) {
      Poll(OthersSynchronized, 0);
      RestoreSeatIfCleared();
      if (TimedOut(start)) {
        PrintInArea("\r\nsyncdealer: timeout\r\n");
        timed_out = true;
      }
    }
    // Looked at again under the lock that starts the hand: a newcomer who
    // sat down since the last look (while no hand was in progress) is
    // waited for like the others, never handed a turn he is not there to
    // take.
    TableLock lock;
    if (NodeAtTable() && !timed_out && table_node.players_seated > 0 && SomebodyNotSynchronizing())
      continue;  // the lock is let go unwritten
    if (NodeAtTable()) {
      table_node.table.flags |= kHandInProgress;
      table_node.table.SetDealerStage(kDealerNoCards);
      table_node.table.turn_node = static_cast<uint8_t>(FirstSeat());
    }
    lock.Write();
    break;
  }

  ShowChatLines();
  PrintInArea(kDealingText);
  BroadcastChat(kDealingText);

  TableLock lock;
  if (NodeAtTable()) {
    for (int node = 1; node <= table_node.table.node_count; ++node) {
      if (table_node.table.Seated(node)) table_node.table.State(node) = kStatePlaying;
    }
  }
  lock.Write();
}

// Called with round play's lock, like SyncAsDealer. The wait ends when the
// synchronising node sets this node "playing".
void SyncAsPlayer(TableLock held) {
  SetMyState(kStateSynchronizing);
  held.Write();
  if (!NodeAtTable()) return;

  const int64_t start = platform::WallSeconds();
  while (MySeat() != 0 && MyState() == kStateSynchronizing) {
    // The first seat takes the turn as the hand starts.
    Poll(SynchronizedAndTurnIsHere, SeatsFromTo(table_node.table.node_count));
    RestoreSeatIfCleared();
    // The synchronising node died before it let the hand start: the first
    // waiting node to see it takes its place.
    if (!HandHasSynchronizer()) {
      TableLock lock;
      if (MyState() == kStateSynchronizing && !HandHasSynchronizer()) {
        SyncAsDealer(std::move(lock));
        return;
      }
    }
    if (TimedOut(start)) {
      PrintInArea("\r\nsyncplayer: timeout\r\n");
      return;
    }
  }
}

bool WaitForTurn() {
  if (!NodeAtTable()) return false;
  const int64_t start = platform::WallSeconds();
  {
    TableLock lock;
    // A turn that is here already is taken at once: the other nodes need
    // not see this one wait for it.
    const bool here = NodeAtTable() && table_node.table.turn_node == table_node.my_node;
    SetMyState(here ? kStatePlaying : kStateWaitingForTurn);
    lock.Write();
    if (here) return true;
  }

  while (table_node.table.turn_node != table_node.my_node) {
    Poll(TurnIsHere, SeatsFromTo(table_node.table.turn_node));
    // The node holding the turn has left: the turn moves on past its seat.
    if (table_node.table.turn_node != 0 && !table_node.table.Seated(table_node.table.turn_node))
      PassTurnOfLeftNode(table_node.table.turn_node);
    RestoreSeatIfCleared();
    if (TimedOut(start)) {
      PrintInArea("\r\nwaitturn: timeout\r\n");
      break;
    }
  }

  TableLock lock;
  SetMyState(kStatePlaying);
  const bool mine = table_node.table.turn_node == table_node.my_node;
  lock.Write();
  return mine;
}

void PassTurn() {
  TableLock lock;
  if (NodeAtTable()) MoveTurnOn();
  lock.Write();
}

bool IsLastSeat() {
  ReadTable();
  if (!NodeAtTable()) return false;
  if (table_node.players_seated == 1 && MySeat() != 0) return true;
  for (int node = table_node.my_node + 1; node <= table_node.table.node_count; ++node) {
    if (table_node.table.Seated(node)) return false;
  }
  return true;
}

int FirstSeat() {
  for (int node = 1; node <= table_node.table.node_count; ++node) {
    if (table_node.table.Seated(node)) return node;
  }
  return 0;
}
