// The node locks (see node_lock.h). Two opens of ZEP_NODE.LCK: one holds this
// node's byte for the whole visit, the other takes the bytes of nodes whose
// doors are gone, with a shared lock that keeps a new door of that node out
// while its seat is cleared. The locks of two opens conflict like those of
// two processes, so the second open never mistakes our own byte for free.
#include "tournament/node_lock.h"

#include <string>

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "platform/platform.h"

namespace {

constexpr int kBusyTries = 20;
constexpr int kBusyPauseMs = 100;

int own_fd = -1;    // holds this node's byte
int own_node = -1;  // whose byte own_fd holds
// The open that holds gone nodes' bytes while they are cleared up: made for
// each look at the nodes (one probe or several, until EndGoneNodeLooks), so
// it is always of the game folder's file as it is now.
int probe_fd = -1;
int probe_holds = 0;  // bytes probe_fd holds

}  // namespace

bool HoldNodeLock(int node) {
  if (node < 0) return false;
  if (own_node == node) return true;
  if (own_fd < 0) own_fd = platform::OpenShared(NodeLockFileName(), true);
  if (own_fd < 0) {
    od_log_write("Cannot open " + NodeLockFileName() +
                 "; a node that dies may hold its seat until the table's time-out");
    return false;
  }
  for (int tries = 0; tries < kBusyTries; ++tries) {
    switch (platform::LockByte(own_fd, node)) {
      case platform::ByteLock::kHeld:
        if (own_node >= 0) platform::UnlockByte(own_fd, own_node);
        own_node = node;
        return true;
      case platform::ByteLock::kBusy:
        od_sleep(kBusyPauseMs);
        continue;
      case platform::ByteLock::kFailed:
        od_log_write("Cannot lock node " + std::to_string(node) + " in " + NodeLockFileName() +
                     "; a node that dies may hold its seat until the table's time-out");
        return false;
    }
  }
  od_log_write("Node " + std::to_string(node) + " is in use by another door; check the node numbers the BBS gives");
  return false;
}

bool TakeGoneNode(int node) {
  if (node < 0 || node == own_node) return false;
  // Read-only, with a shared lock: a look of ours is never a change that
  // wakes the nodes waiting on the folder, as closing a writable open is.
  if (probe_fd < 0) probe_fd = platform::OpenSharedForReading(NodeLockFileName());
  if (probe_fd < 0) return false;
  const bool gone = platform::LockByteForReading(probe_fd, node) == platform::ByteLock::kHeld;
  if (gone) ++probe_holds;
  return gone;
}

void ReleaseGoneNode(int node) {
  if (probe_fd < 0 || node < 0) return;
  platform::UnlockByte(probe_fd, node);
  if (probe_holds > 0) --probe_holds;
}

void EndGoneNodeLooks() {
  if (probe_fd < 0 || probe_holds > 0) return;
  platform::CloseShared(probe_fd);
  probe_fd = -1;
}
