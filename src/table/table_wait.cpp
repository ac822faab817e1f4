// The table's waits (see table_wait.h). The watch covers the whole game
// folder; only changes of the files a waiting node cares about end a sleep,
// so the log lines and records other nodes write do not wake it.
#include "table/table_wait.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "platform/platform.h"
#include "table/table_record.h"

namespace {

constexpr int kPollMs = 100;
constexpr int kSafetyNetMs = 1000;
// A node that writes into the others' inboxes mostly changes the table
// right after (a result line, then the turn passed on): a wake-up for the
// inbox alone waits this long for the table too, so that the lines are
// shown where the turn takes the node, not on the screen it is leaving.
constexpr int kInboxSettleMs = 25;
constexpr uint32_t kInboxOnly = 1u << 2;  // watched[2]

int watch_fd = -1;
std::vector<std::string> watched;  // file names, as the folder holds them

}  // namespace

void WatchTable() {
  StopWatchingTable();
  if (std::getenv("TABLEWIN_POLL_ONLY") != nullptr) return;
  watch_fd = platform::WatchFolder(game_folder);
  // A door that dies closes its opens of ZEP_NODE.LCK (giving up its lock)
  // and ZEP_BJ.DAT, so its end wakes us too.
  watched = {InGameFolder(TableFileName()), InGameFolder(NodeLockFileName()),
             InGameFolder(ChatFileName(table_node.my_node))};
}

void StopWatchingTable() {
  platform::CloseWatch(watch_fd);
  watch_fd = -1;
}

void SleepUntilTableChanges() {
  if (watch_fd < 0) {
    od_sleep(kPollMs);
    return;
  }
  const int64_t end = platform::MonotonicMs() + kSafetyNetMs;
  for (int64_t left = kSafetyNetMs; left > 0; left = end - platform::MonotonicMs()) {
    const bool key = od_wait_for_event(static_cast<int>(left), watch_fd);
    const uint32_t changed = platform::FolderChanged(watch_fd, watched);
    if (changed == kInboxOnly && !key) {
      const int64_t settled = platform::MonotonicMs() + kInboxSettleMs;
      for (int64_t wait = kInboxSettleMs; wait > 0; wait = settled - platform::MonotonicMs()) {
        if (od_wait_for_event(static_cast<int>(wait), watch_fd)) return;
        if (platform::FolderChanged(watch_fd, watched) & ~kInboxOnly) return;
      }
      return;
    }
    if (changed != 0 || key) return;
  }
}
