// The account lock of a visit: one byte per account number in ZEP_BJ.LCK,
// held from sign-on until the process ends. The file's bytes are never
// written; only the locks on them count.
#include "tournament/account_lock.h"

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "platform/platform.h"

namespace {

// The open that holds the lock, kept for the whole visit, and the account
// whose byte it holds (-1 for none).
int lock_fd = -1;
int locked_account = -1;

}  // namespace

bool LockAccount(int account) {
  if (lock_fd < 0) lock_fd = platform::OpenShared(AccountLockFileName(), true);
  if (lock_fd < 0) {
    od_log_write("Cannot open " + AccountLockFileName() + "; a player may now sign on at two nodes at once");
    return true;
  }
  if (locked_account == account) return true;
  switch (platform::LockByte(lock_fd, account)) {
    case platform::ByteLock::kHeld:
      if (locked_account >= 0) platform::UnlockByte(lock_fd, locked_account);
      locked_account = account;
      return true;
    case platform::ByteLock::kBusy:
      return false;
    case platform::ByteLock::kFailed:
      break;
  }
  od_log_write("Cannot lock account " + std::to_string(account) + " in " + AccountLockFileName() +
               "; a player may now sign on at two nodes at once");
  return true;
}
