// Clearing the seats of dead doors (see dead_seats.h).
#include "table/dead_seats.h"

#include <string>

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "platform/platform.h"
#include "table/table_record.h"
#include "tournament/node_lock.h"
#include "tournament/presence.h"

bool ClearDeadSeats() {
  if (!NodeAtTable()) return false;
  bool cleared = false;
  for (int node = 1; node <= table_node.table.node_count; ++node) {
    if (node == table_node.my_node || !table_node.table.Seated(node)) continue;
    // Held while the seat is cleared: no new door of that node starts
    // meanwhile and has its fresh files taken for the dead one's.
    if (!TakeGoneNode(node)) continue;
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
      continue;
    }
    RemovePresenceFile(node);
    if (platform::FileExists(ChatFileName(node))) platform::RemoveFile(ChatFileName(node));
    ReleaseGoneNode(node);
    od_log_write("Node " + std::to_string(node) + "'s door ended without its clean-up; its seat was cleared");
    cleared = true;
  }
  if (cleared) ReadTable();
  return cleared;
}
