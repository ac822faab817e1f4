// Daily maintenance: the marker that says whether today's run is done, the
// day counter's advance, and the lock that makes one run of a day whatever
// the number of nodes that find it due at the same moment.
#include "tournament/maintenance.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/identity.h"
#include "game/shared_file.h"
#include "league/inbound.h"
#include "league/outbound.h"
#include "platform/platform.h"
#include "tournament/players.h"

namespace {

// Held from before the new-day check until the marker is written. The lock
// belongs to this one open: closing it (or the end of the process, also a
// killed one) lets the next node in.
class MaintenanceLock {
 public:
  MaintenanceLock() : fd_(platform::OpenShared(MaintenanceLockFileName(), true)) {
    od_flush_output();  // the caller sees where we are while another node finishes
    if (fd_ >= 0 && platform::LockWholeFileWaiting(fd_)) return;
    // Better one maintenance too many than none: the run goes on unguarded.
    od_log_write("Cannot lock " + MaintenanceLockFileName() +
                 "; maintenance runs without it, and another node may run it too");
  }
  ~MaintenanceLock() { platform::CloseShared(fd_); }
  MaintenanceLock(const MaintenanceLock&) = delete;
  MaintenanceLock& operator=(const MaintenanceLock&) = delete;

 private:
  int fd_;
};

// The marker's first word (empty for an empty file); false when the file
// cannot be opened.
bool ReadMarker(std::string* word) {
  FILE* file = std::fopen(platform::NativePath(DailyMarkerFileName()).c_str(), "r");
  if (file == nullptr) return false;
  char text[64] = "";
  if (std::fscanf(file, "%63s", text) != 1) text[0] = '\0';
  std::fclose(file);
  *word = text;
  return true;
}

bool SaysToday(const std::string& word) { return strcasecmp(word.c_str(), MarkerDate().c_str()) == 0; }

// A look at the marker that changes nothing: whether it is worth taking the
// lock at all. A missing marker is due; IsNewDay says so under the lock.
bool MarkerSaysToday() {
  std::string word;
  return ReadMarker(&word) && SaysToday(word);
}

// Replaces the marker with today's date; false when it cannot be written.
bool WriteMarker() {
  FILE* file = std::fopen(platform::NativePath(DailyMarkerFileName()).c_str(), "w");
  if (file == nullptr) return false;
  const bool written = std::fprintf(file, "%s\n", MarkerDate().c_str()) > 0;
  return std::fclose(file) == 0 && written;
}

void ReportMarkerNotCreated() {
  ReportFailure(std::string("ERROR Creating: ") + kBaseName + "_D.DAT file",
                "`BRIGHT RED`ERROR CREATING %s\n\r", DailyMarkerFileName().c_str());
}

// Reads, advances and writes the counter inside one exclusive open, so two
// advances never interleave within the file.
void AdvanceDay() {
  const std::string path = game_folder + "CURRENT.DAY";
  FILE* stream = NOpenStream(path, kOpenUpdate, INTENT_UPDATE);
  if (stream == nullptr) {
    ReportFailure("ERROR Opening: " + path + " to update current day",
                  "`bright red`ERROR OPENING %s to update current day.\n\r", path.c_str());
    return;
  }
  uint8_t bytes[2];
  current_day = std::fread(bytes, 1, sizeof bytes, stream) == sizeof bytes
                    ? static_cast<int16_t>(DecodeSigned16(bytes) + 1)
                    : int16_t{1};
  od_printf("`cyan`Advancing current day to `bright cyan`%d`cyan`.\n\r", current_day);
  EncodeSigned16(bytes, current_day);
  const bool written = std::fseek(stream, 0, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof bytes, stream) == 2 &&
                       std::fflush(stream) == 0;
  if (std::fclose(stream) != 0 || !written) od_log_write("ERROR Writing: " + path);
}

}  // namespace

std::string DailyMarkerFileName() { return game_folder + kBaseName + "_D.DAT"; }

std::string MaintenanceLockFileName() { return game_folder + kBaseName + "_D.LCK"; }

std::string MarkerDate() {
  const platform::LocalDate today = platform::Today();
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", today.month, today.day, today.year % 100);
  return text;
}

bool IsNewDay() {
  std::string word;
  if (ReadMarker(&word)) return !SaysToday(word);
  ReportFailure(std::string("ERROR: ") + kBaseName + "_D.DAT does not exist file",
                "`BRIGHT RED`ERROR %s does not exist\n\r", DailyMarkerFileName().c_str());
  if (!WriteMarker()) ReportMarkerNotCreated();
  return true;
}

bool RunMaintenance() {
  // What the other BBSs sent belongs to the day that ends now.
  ProcessInbound();
  AdvanceDay();
  const bool sent = !platform::FileExists(game_folder + "INTERBBS.CFG") || MakeOutboundPackets(PacketSet::kFull) == 0;
  CheckTournamentEnd();
  // Last, after everything else: a run that fails before this point is run
  // again by the next caller.
  if (!WriteMarker()) {
    ReportMarkerNotCreated();
    return false;
  }
  return sent;
}

bool RunDailyMaintenanceIfDue(bool announce) {
  if (MarkerSaysToday()) return false;
  const MaintenanceLock lock;
  // Another node may have run it while we waited for the lock.
  if (!IsNewDay()) return false;
  if (announce) {
    od_printf("Please wait, doing daily maintenance...\n\r");
    od_flush_output();  // shown while the run goes on, not after it
  }
  RunMaintenance();
  return true;
}

bool RunMaintenanceNow() {
  const MaintenanceLock lock;
  return RunMaintenance();
}
