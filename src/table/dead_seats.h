// Seats held by doors that are gone: a node killed without its clean-up (a
// SIGKILL, a crash, a BBS that kills its doors) leaves its seat, its state
// and its files behind. A node that finds one clears it as the dead door's
// own clean-up would have, so the turn moves on and the lists show only
// live nodes.
//
// A look costs a probe of the seat's node lock, in one file all nodes
// share; a waiting node therefore looks only where it has a reason to: at
// every seat once it heard a door end, and otherwise at a seat that has
// made no progress for a while.
#pragma once

#include <cstdint>

// Clears the seat of every other node in this node's copy of the table
// whose door is gone, with its presence and chat files, logging each; the
// copy is read again afterwards. True when a seat was cleared.
bool ClearDeadSeats();

// The same for a node waiting at the table, after each fresh look at the
// record: every seat is looked at for a moment after a door ended
// (door_ended, from the wait), otherwise only the seats whose seat, state
// and turn have not changed for a while (a second; half of one where the
// wait polls), each once in that time.
bool ClearDeadSeatsWhileWaiting(bool door_ended);

// How long the wait may sleep before the next look of
// ClearDeadSeatsWhileWaiting is due, in milliseconds; -1 when no look is
// due before the wait's own safety net.
int64_t DeadSeatLookDueInMs();
