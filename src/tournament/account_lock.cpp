// The account lock of a visit: one byte per account number in ZEP_BJ.LCK,
// held from sign-on until the process ends. The file's bytes are never
// written; only the locks on them count.
#include "tournament/account_lock.h"

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "platform/platform.h"

namespace {

// The open that holds the lock, kept for the whole visit, and the byte it
// holds (-1 for none).
int lock_fd = -1;
int64_t locked_byte = -1;

// Past the 32,768 bytes of serial 0 for every other serial.
int64_t PlayerByte(int account, uint32_t join_serial) {
  return (static_cast<int64_t>(join_serial) << 15) | static_cast<int64_t>(account);
}

}  // namespace

bool LockAccount(int account, uint32_t join_serial) {
  const int64_t byte = PlayerByte(account, join_serial);
  if (lock_fd < 0) lock_fd = platform::OpenShared(AccountLockFileName(), true);
  if (lock_fd < 0) {
    od_log_write("Cannot open " + AccountLockFileName() + "; a player may now sign on at two nodes at once");
    return true;
  }
  if (locked_byte == byte) return true;
  switch (platform::LockByte(lock_fd, byte)) {
    case platform::ByteLock::kHeld:
      if (locked_byte >= 0) platform::UnlockByte(lock_fd, locked_byte);
      locked_byte = byte;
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
