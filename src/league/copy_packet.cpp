// Copying a packet archive: small files through a buffer of our own, larger
// ones by the copy command run through od_spawn; either way the copy takes
// the destination's name only when it is whole.
#include <new>
#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/shared_file.h"
#include "league/outbound.h"
#include "platform/platform.h"

namespace {

constexpr int64_t kBufferBytes = 5000;  // larger files go to the copy command
constexpr size_t kBlockBytes = 1000;    // read and written at a time

void ReportOpenFailure(const std::string& path, const char* logged) {
  ReportFailure(logged, "`bright red`ERROR: Opening file: %s.\n\r", path.c_str());
}

// The copy command for a large file; 0 when it copied, -1 when it ran and
// failed. One that cannot be run ends the door.
int CopyByCommand(const std::string& source, const std::string& destination) {
  std::string from;
  std::string to;
  bool ran = false;
  if (DosCommandWord(source, &from) && DosCommandWord(destination, &to)) {
    ran = od_spawn("copy " + from + " " + to + " >NUL");
    if (ran && od_spawn_errorlevel() == 0) return 0;
  }
  ReportFailure("ERROR: Copying file for routing.", "`bright red`ERROR: Copying file for routing.\n\r");
  if (!ran) od_exit(-1, false);
  return -1;
}

}  // namespace

bool DosCommandWord(const std::string& path, std::string* word) {
  if (path.find('"') != std::string::npos) return false;
  *word = path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
  return true;
}

int CopyPacketFile(const std::string& source, const std::string& destination) {
  std::vector<char> block;
  try {
    block.resize(kBufferBytes);
  } catch (const std::bad_alloc&) {
    ReportFailure("ERROR: Unable to allocate memory for copy buffer",
                  "`bright red`ERROR: Unable to allocate memory for copy buffer\r\n");
    od_exit(-1, false);
  }

  // The copy is written under a temporary name beside the destination and
  // renamed over it when whole (as the copy command does), so the
  // destination never holds half an archive, whatever ends the run.
  int64_t destination_length = 0;
  if (platform::FileExists(destination)) {
    const int old = NOpen(destination, kOpenRead);
    if (old >= 0) {
      destination_length = platform::FileLength(old);
      platform::CloseShared(old);
    }
  }
  const std::string temporary = destination + kCopyTemporarySuffix;
  const int to = NOpen(temporary, O_CREATE | O_WRITE_ONLY | O_TRUNCATE);
  if (to < 0) {
    ReportOpenFailure(destination, "ERROR: Opening to file for copying");
    return -1;
  }
  const int from = NOpen(source, kOpenRead);
  if (from < 0) {
    ReportOpenFailure(source, "ERROR: Opening from file for copying");
    platform::CloseShared(to);
    platform::RemoveFile(temporary);
    return -1;
  }
  const int64_t source_length = platform::FileLength(from);

  if (source_length > kBufferBytes || destination_length > kBufferBytes) {
    platform::CloseShared(from);
    platform::CloseShared(to);
    platform::RemoveFile(temporary);
    platform::RemoveFile(destination);
    return CopyByCommand(source, destination);
  }

  int64_t offset = 0;
  bool written = true;
  for (;;) {
    const long got = platform::ReadAt(from, offset, block.data(), kBlockBytes);
    if (got <= 0) break;
    if (!platform::WriteAt(to, offset, block.data(), static_cast<size_t>(got))) {
      written = false;
      break;
    }
    offset += got;
  }
  platform::CloseShared(from);
  platform::CloseShared(to);
  if (!written || !platform::RenameFile(temporary, destination)) {
    // Half a packet archive is no archive: say so rather than send it.
    ReportFailure("ERROR: Writing to file for copying", "`bright red`ERROR: Writing file: %s.\n\r",
                  destination.c_str());
    platform::RemoveFile(temporary);
    return -1;
  }
  return 0;
}
