// The sysop's removal of players (the DELETE job).
#pragma once

// Asks for players to delete until the sysop quits; a deleted player's
// record keeps its place in PLAYER.DAT with "Deleted" for a handle.
void DeletePlayerMode();
