// The presence file ONLINE.<node>: while a caller is in the game, it holds
// the first 36 bytes of their player record, from which the other nodes read
// the name of this node's player.
#include <unistd.h>

#include "platform/platform.h"
#include "shell/identity.h"
#include "shell/shared_file.h"
#include "shell/startup.h"

void WritePresenceFile(int node, const unsigned char (&record_head)[36]) {
  std::string name = PresenceFileName(node);
  if (platform::FileExists(name)) platform::RemoveFile(name);
  int fd = NOpen(name, O_CREATE | O_READ_WRITE);
  if (fd < 0) return;  // the visit goes on without it
  ssize_t written = pwrite(fd, record_head, sizeof record_head, 0);
  (void)written;
  close(fd);
}
