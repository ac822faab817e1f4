// The sysop's removal of players (the DELETE job).
#pragma once

// Asks for players to delete until the sysop quits; a deleted player's
// record keeps its place in PLAYER.DAT with "Deleted" for a handle.
void DeletePlayerMode();

// Marks the player of the account deleted where his record stands. 0 when
// done, -1 when the record could not be read or written.
int DeletePlayer(int account);
