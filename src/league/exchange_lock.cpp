// The exchange lock (see exchange_lock.h), a whole-file lock the system
// lets go of when the process ends, however it ends.
#include "league/exchange_lock.h"

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "platform/platform.h"

ExchangeLock::ExchangeLock() : fd_(platform::OpenShared(ExchangeLockFileName(), true)) {
  od_flush_output();  // the sysop sees where we are while another run finishes
  if (fd_ >= 0 && platform::LockWholeFileWaiting(fd_)) return;
  od_log_write("Cannot lock " + ExchangeLockFileName() + "; the league exchange runs without it");
}

ExchangeLock::~ExchangeLock() {
  if (fd_ >= 0) platform::CloseShared(fd_);
}
