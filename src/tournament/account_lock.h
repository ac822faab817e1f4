// One player, one node: while a caller plays an account, their node holds
// that account's byte of the lock file ZEP_BJ.LCK. The lock is the system's
// (an open-file-description lock), so it ends with the process, also with a
// killed one, and never locks a player out after a crash.
#pragma once

// Byte k of the file (AccountLockFileName()) stands for account number k.

// Takes the account's byte for the rest of this process (giving up a byte
// taken before for another account). False when a live process on another
// node holds it. When the lock file cannot be used at all, the check is
// logged and passed over: true.
bool LockAccount(int account);
