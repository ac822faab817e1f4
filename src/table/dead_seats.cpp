// Clearing the seats of dead doors (see dead_seats.h).
#include "table/dead_seats.h"

#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "platform/platform.h"
#include "table/table_record.h"
#include "table/table_wait.h"
#include "tournament/node_lock.h"
#include "tournament/presence.h"

namespace {

// A seat that has not changed for this long is looked at, and again after
// as long. Where the wait polls, no door's end is heard, so the looks come
// sooner: a killed node is still cleared within the second.
constexpr int64_t kStalledMs = 1000;
constexpr int64_t kStalledPollingMs = 500;
// After a door ended every seat is looked at, at each wake-up for this long
// and at least this often: the system wakes us as the dead door's files
// close, which may be a moment before its locks are gone.
constexpr int64_t kDoorEndedLooksMs = 200;
constexpr int64_t kDoorEndedStepMs = 40;

// What this node last saw of each seat (by node - 1), and since when.
struct SeatProgress {
  uint16_t seat = 0;
  uint8_t state = 0;
  bool turn = false;
  int64_t since_ms = 0;   // when it last changed
  int64_t looked_ms = 0;  // when its lock was last probed (or since_ms)
};
std::vector<SeatProgress> progress;
int64_t door_ended_until = -1;

int64_t StalledMs() { return TableIsWatched() ? kStalledMs : kStalledPollingMs; }

// Clears the seat if its door is gone; true when this node cleared it.
bool ClearIfGone(int node) {
  // Held while the seat is cleared: no new door of that node starts
  // meanwhile and has its fresh files taken for the dead one's.
  if (!TakeGoneNode(node)) return false;
  bool mine = false;  // another node that found it too may have been first
  {
    TableLock lock;
    if (NodeAtTable() && table_node.table.Seated(node)) {
      table_node.table.Seat(node) = 0;
      table_node.table.State(node) = kStateBetting;
      mine = true;
    }
    lock.Write();
  }
  if (!mine) {
    ReleaseGoneNode(node);
    return false;
  }
  RemovePresenceFile(node);
  if (platform::FileExists(ChatFileName(node))) platform::RemoveFile(ChatFileName(node));
  ReleaseGoneNode(node);
  od_log_write("Node " + std::to_string(node) + "'s door ended without its clean-up; its seat was cleared");
  return true;
}

// Notes what changed of each seat in the copy since the last look.
void NoteProgress(int64_t now) {
  const TableRecord& table = table_node.table;
  progress.resize(table.seats.size());
  for (int node = 1; node <= table.node_count && static_cast<size_t>(node) <= progress.size(); ++node) {
    SeatProgress& seen = progress[static_cast<size_t>(node - 1)];
    const uint16_t seat = table.seats[static_cast<size_t>(node - 1)];
    const uint8_t state = static_cast<size_t>(node) <= table.states.size() ? table.states[static_cast<size_t>(node - 1)]
                                                                           : 0;
    const bool turn = table.turn_node == node;
    if (seen.since_ms == 0 || seen.seat != seat || seen.state != state || seen.turn != turn) {
      seen = {seat, state, turn, now, now};
    }
  }
}

}  // namespace

bool ClearDeadSeats() {
  if (!NodeAtTable()) return false;
  bool cleared = false;
  for (int node = 1; node <= table_node.table.node_count; ++node) {
    if (node == table_node.my_node || !table_node.table.Seated(node)) continue;
    if (ClearIfGone(node)) cleared = true;
  }
  EndGoneNodeLooks();
  if (cleared) ReadTable();
  return cleared;
}

bool ClearDeadSeatsWhileWaiting(bool door_ended) {
  if (!NodeAtTable()) return false;
  const int64_t now = platform::MonotonicMs();
  if (door_ended) door_ended_until = now + kDoorEndedLooksMs;
  NoteProgress(now);
  const bool every_seat = now < door_ended_until;
  const int64_t stalled = StalledMs();
  bool cleared = false;
  for (int node = 1; node <= table_node.table.node_count && static_cast<size_t>(node) <= progress.size(); ++node) {
    if (node == table_node.my_node || !table_node.table.Seated(node)) continue;
    SeatProgress& seen = progress[static_cast<size_t>(node - 1)];
    const bool due = every_seat ? door_ended || now - seen.looked_ms >= kDoorEndedStepMs
                                : now - seen.since_ms >= stalled && now - seen.looked_ms >= stalled;
    if (!due) continue;
    seen.looked_ms = now;
    if (ClearIfGone(node)) cleared = true;
  }
  EndGoneNodeLooks();
  if (cleared) ReadTable();
  return cleared;
}

int64_t DeadSeatLookDueInMs() {
  const int64_t now = platform::MonotonicMs();
  // Otherwise the wait's own pace (its safety net, or its polls) comes as
  // often as the looks at stalled seats are due.
  return now < door_ended_until ? kDoorEndedStepMs : -1;
}
