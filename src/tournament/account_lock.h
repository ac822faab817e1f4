// One player, one node: while a caller plays an account, their node holds
// that account's byte of the lock file ZEP_BJ.LCK. The lock is the system's
// (an open-file-description lock), so it ends with the process, also with a
// killed one, and never locks a player out after a crash.
#pragma once

#include <cstdint>

// A byte of the file (AccountLockFileName()) stands for one player of one
// tournament: the account number and the player's join serial (players.h)
// together, so that a caller still holding the byte of a player who has
// meanwhile been deleted, or of a tournament that has ended, never keeps
// out the new player given that account number. Serial 0 (a player from
// before the serials) takes byte k for account k.

// Takes the player's byte for the rest of this process (giving up a byte
// taken before for another). False when a live process on another node
// holds it. When the lock file cannot be used at all, the check is logged
// and passed over: true.
bool LockAccount(int account, uint32_t join_serial);
