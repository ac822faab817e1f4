// The table's waits (see table_wait.h). Each file a waiting node cares about
// has a watch of its own, so the lines other nodes append to their own
// inboxes, and the logs and records they write, do not wake it.
#include "table/table_wait.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "platform/platform.h"
#include "table/table_record.h"

namespace {

constexpr int kPollMs = 100;
constexpr int64_t kSafetyNetMs = 1000;
// A node that writes into the others' inboxes mostly changes the table
// right after (a result line, then the turn passed on): a wake-up for the
// inbox alone waits this long for the table too, so that the lines are
// shown where the turn takes the node, not on the screen it is leaving.
constexpr int kInboxSettleMs = 25;
// A node the turn reaches only after several seats takes the table's
// changes together: it leaves its files unlooked at for 1.5 ms for each
// seat beyond the next two (a seat's step takes longer than that at a table
// where this matters: it sends its lines to every other seat), so that it
// is among the next two, and looking at once, before its turn comes; and
// never longer than the longest pace. Each change of a full table woke
// every node.
constexpr int64_t kPaceUsPerSeat = 1500;
constexpr int64_t kLongestPaceMs = 50;
// The watched files' bits in what FilesChanged reports.
constexpr uint32_t kTableFile = 1u << 0;
constexpr uint32_t kNodeLockFile = 1u << 1;  // only a door's end closes a writable open of it
constexpr uint32_t kInboxOnly = 1u << 2;

platform::FileWatch watch;
// Changes read off the watch outside a sleep, for the next sleep to see.
uint32_t carried = 0;
bool inbox_may_have_changed = true;
bool table_may_have_changed = true;
int64_t last_woken_ms = 0;

}  // namespace

void WatchTable() {
  StopWatchingTable();
  if (std::getenv("TABLEWIN_POLL_ONLY") != nullptr) return;
  // A door that dies closes its opens of ZEP_NODE.LCK (giving up its lock)
  // and ZEP_BJ.DAT, so its end wakes us too.
  platform::WatchFiles(
      game_folder,
      {InGameFolder(TableFileName()), InGameFolder(NodeLockFileName()), InGameFolder(ChatFileName(table_node.my_node))},
      &watch);
}

void StopWatchingTable() {
  platform::CloseWatch(&watch);
  carried = 0;
  inbox_may_have_changed = true;
  table_may_have_changed = true;
}

bool TableIsWatched() { return watch.fd >= 0; }

int64_t PaceMs(int seats_before_turn) {
  return seats_before_turn <= 2 ? 0
                                : std::min<int64_t>((seats_before_turn - 2) * kPaceUsPerSeat / 1000, kLongestPaceMs);
}

bool SleepUntilTableChanges(int64_t most_ms, int64_t pace_ms) {
  const int64_t limit = most_ms >= 0 ? std::min(most_ms, kSafetyNetMs) : kSafetyNetMs;
  if (watch.fd < 0) {
    od_sleep(static_cast<int>(std::min<int64_t>(limit, kPollMs)));
    return false;
  }
  const int64_t start = platform::MonotonicMs();
  const int64_t end = start + limit;
  const int64_t quiet = std::min(limit, last_woken_ms + pace_ms - start);
  // Keys end the quiet part at once; the files' changes wait for its end.
  const bool typed_early = quiet > 0 && od_wait_for_event(static_cast<int>(quiet), -1);
  uint32_t changed = carried;
  carried = 0;
  int64_t left = changed != 0 || typed_early ? 0 : std::max<int64_t>(0, end - platform::MonotonicMs());
  for (; left >= 0; left = end - platform::MonotonicMs()) {
    const bool key = od_wait_for_event(static_cast<int>(left), watch.fd);
    changed |= platform::FilesChanged(&watch);
    if (changed == kInboxOnly && !key) {
      const int64_t settled = platform::MonotonicMs() + kInboxSettleMs;
      for (int64_t wait = kInboxSettleMs; wait > 0; wait = settled - platform::MonotonicMs()) {
        const bool typed = od_wait_for_event(static_cast<int>(wait), watch.fd);
        changed |= platform::FilesChanged(&watch);
        if (typed || (changed & ~kInboxOnly) != 0) break;
      }
      break;
    }
    if (changed != 0 || key || left == 0) break;
  }
  // Without any change the sleep was the safety net's (or a key ended it):
  // the table and the inbox are looked at all the same, as a change may
  // have been missed.
  if (changed == 0 || (changed & kInboxOnly) != 0) inbox_may_have_changed = true;
  if (changed == 0 || (changed & kTableFile) != 0) table_may_have_changed = true;
  last_woken_ms = platform::MonotonicMs();
  return (changed & kNodeLockFile) != 0;
}

bool TakeTableMayHaveChanged() {
  const bool answer = table_may_have_changed || watch.fd < 0;
  table_may_have_changed = false;
  return answer;
}

void InboxEmptied() {
  if (watch.fd < 0) return;
  // Emptying the inbox was a change of it: that one is taken off the
  // watch, so that it wakes nobody, unless items came after it.
  const uint32_t changed = platform::FilesChanged(&watch);
  carried |= changed & ~kInboxOnly;
  if ((changed & kInboxOnly) != 0 && platform::FileLengthAt(ChatFileName(table_node.my_node)) > 0)
    carried |= kInboxOnly;
}

bool TakeInboxMayHaveChanged() {
  const bool answer = inbox_may_have_changed || watch.fd < 0;
  inbox_may_have_changed = false;
  return answer;
}
