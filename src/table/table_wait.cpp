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
// The watched files' bits in what FilesChanged reports: the table file's is
// bit 0.
constexpr uint32_t kNodeLockFile = 1u << 1;  // only a door's end closes a writable open of it
constexpr uint32_t kInboxOnly = 1u << 2;

platform::FileWatch watch;
bool inbox_may_have_changed = true;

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

void StopWatchingTable() { platform::CloseWatch(&watch); }

bool TableIsWatched() { return watch.fd >= 0; }

bool SleepUntilTableChanges(int64_t most_ms) {
  const int64_t limit = most_ms >= 0 ? std::min(most_ms, kSafetyNetMs) : kSafetyNetMs;
  if (watch.fd < 0) {
    od_sleep(static_cast<int>(std::min<int64_t>(limit, kPollMs)));
    return false;
  }
  const int64_t end = platform::MonotonicMs() + limit;
  uint32_t changed = 0;
  for (int64_t left = limit; left > 0; left = end - platform::MonotonicMs()) {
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
    if (changed != 0 || key) break;
  }
  // Without any change the sleep was the safety net's: the inbox is looked
  // at all the same, as a change may have been missed.
  if (changed == 0 || (changed & kInboxOnly) != 0) inbox_may_have_changed = true;
  return (changed & kNodeLockFile) != 0;
}

bool TakeInboxMayHaveChanged() {
  const bool answer = inbox_may_have_changed || watch.fd < 0;
  inbox_may_have_changed = false;
  return answer;
}
