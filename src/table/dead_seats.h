// Seats held by doors that are gone: a node killed without its clean-up (a
// SIGKILL, a crash, a BBS that kills its doors) leaves its seat, its state
// and its files behind. A node that finds one clears it as the dead door's
// own clean-up would have, so the turn moves on and the lists show only
// live nodes.
#pragma once

// Clears the seat of every other node in this node's copy of the table
// whose door is gone, with its presence and chat files, logging each; the
// copy is read again afterwards. True when a seat was cleared.
bool ClearDeadSeats();
