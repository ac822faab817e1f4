// The daily run: the marker that says whether today's run is done, the
// lock that makes one run of a day whatever the number of nodes that find
// it due at the same moment, and maintenance, whose steps are the league's
// inbound run, the tournament's day and end, and the league's outbound run.
#include "shell/daily_run.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/shared_file.h"
#include "league/inbound.h"
#include "league/outbound.h"
#include "platform/platform.h"
#include "tournament/days.h"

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

// The marker's word is read as a scanf "%63s" reads it: white space (of the
// C locale) skipped, then at most this much up to the next white space.
constexpr size_t kMarkerWordLength = 63;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The marker's first word (empty for an empty file); false when the file
// cannot be read.
bool ReadMarker(std::string* word) {
  std::string text;
  if (!platform::ReadWholeFile(DailyMarkerFileName(), &text)) return false;
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  size_t end = at;
  while (end < text.size() && end - at < kMarkerWordLength && !IsSpace(text[end])) ++end;
  *word = text.substr(at, end - at);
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
bool WriteMarker() { return platform::RewriteFile(DailyMarkerFileName(), MarkerDate() + "\n"); }

void ReportMarkerNotCreated() {
  ReportFailure(std::string("ERROR Creating: ") + kBaseName + "_D.DAT file", "`BRIGHT RED`ERROR CREATING %s\n\r",
                DailyMarkerFileName().c_str());
}

}  // namespace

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

bool ReceiveInbound() {
  const InboundReport report = ProcessInbound();
  if (report.reset_asked) {
    CheckTournamentEnd(TournamentEnd::kForced);
    ResetDone();
  }
  od_printf("\n\r");
  return !report.failed;
}

bool RunMaintenance(bool again) {
  // A league file that cannot be read as a league cannot say who sent an
  // archive or who gets ours: the tournament's own day goes on, the
  // exchange waits until the file is mended, and the run reports it undone.
  const bool exchange = league_file_fault.empty();
  if (!exchange) {
    ReportFailure("Maintenance without the league's exchange: INTERBBS.CFG cannot be read as a league",
                  "`bright red`Maintenance leaves out the league's exchange: INTERBBS.CFG cannot be read as a "
                  "league.\n\r");
  }
  // What the other BBSs sent belongs to the day that ends now. A reset it
  // asks for comes before the day's advance, so the new tournament starts
  // at day 1 and is not reset again by its own length below.
  const bool received = exchange && ReceiveInbound();
  AdvanceDay(MarkerDate(), again);
  const bool sent = exchange && (!platform::FileExists(LeagueFileName()) || MakeOutboundPackets(PacketSet::kFull) == 0);
  CheckTournamentEnd(TournamentEnd::kByLength);
  // Last, after everything else: a run that fails before this point is run
  // again by the next caller.
  if (!WriteMarker()) {
    ReportMarkerNotCreated();
    return false;
  }
  return received && sent;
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
  RunMaintenance(false);
  return true;
}

bool RunMaintainJob(MaintainAsk ask) {
  const MaintenanceLock lock;
  // Decided under the lock, so that a MAINTAIN beside the first callers of
  // the day (or another MAINTAIN) sees the run they made. A missing marker
  // is due without IsNewDay's error line: the run makes it.
  if (MarkerSaysToday()) {
    if (ask == MaintainAsk::kWhenDue) {
      od_printf("`cyan`Maintenance has already run today; `bright cyan`MAINTAIN FORCE`cyan` runs it again.\n\r");
      od_log_write("Maintenance has already run today; nothing done");
      return true;
    }
    od_log_write("Maintenance forced: it had already run today");
    return RunMaintenance(true);
  }
  return RunMaintenance(false);
}
