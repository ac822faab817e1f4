// The presence file ONLINE.<node>: written at sign-on, read by the other
// nodes for the name of this node's player, removed when the visit ends.
#include "tournament/presence.h"

#include <algorithm>
#include <cstring>

#include "game/game_files.h"
#include "game/shared_file.h"
#include "platform/platform.h"

void WritePresenceFile(int node, const PlayerRecord& player) {
  uint8_t record[kPlayerRecordSize];
  EncodePlayerRecord(player, record);
  const std::string name = PresenceFileName(node);
  RemovePresenceFile(node);
  const int fd = NOpen(name, kOpenCreateUpdate);
  if (fd < 0) return;  // the visit goes on without it
  platform::WriteAt(fd, 0, record, kPresenceHeadSize);
  platform::CloseShared(fd);
}

std::string PresenceHandle(int node) {
  const int fd = NOpen(PresenceFileName(node), kOpenRead);
  if (fd < 0) return "Unknown";
  char head[kPresenceHeadSize] = {};
  const long got = platform::ReadAt(fd, 0, head, sizeof head);
  platform::CloseShared(fd);
  if (got < 0) return "Unknown";
  return std::string(head, strnlen(head, static_cast<size_t>(got)));
}

void RemovePresenceFile(int node) {
  const std::string name = PresenceFileName(node);
  if (platform::FileExists(name)) platform::RemoveFile(name);
}
