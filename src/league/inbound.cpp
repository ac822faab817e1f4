// The inbound run (see inbound.h). PKUNZIP runs through od_spawn with fixed
// command lines, never a shell; the archive path is one quoted word of it.
#include "league/inbound.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "archive/archivers.h"
#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "game/shared_file.h"
#include "league/archive_journal.h"
#include "league/exchange_lock.h"
#include "league/netmail.h"
#include "league/outbound.h"
#include "league/packets.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

constexpr size_t kLongestArchiveName = 64;

// The game's own files, which the coordinator's "other files" step never
// replaces: the program and its archivers as installed on Linux, the
// settings, logs and markers (ZEP_BJ*), and the tournament's data. Only the
// league's shared files, such as INTERBBS.CFG, come through.
constexpr const char* kNeverShipped[] = {"tablewin",    "pkzip",        "pkunzip", "ZEP*.*", "PLAYER.DAT",
                                         "CURRENT.DAY", "ROUTEINF.DAT", "*.MSG",   "*.TMP",  "CHATLINE.*"};

// What one PKUNZIP run came to.
enum class Unzip {
  kDone,     // done, or nothing of that kind in the archive
  kDamaged,  // a damaged or vanished archive: set aside
  kRefused,  // entries refused (a name reaching outside, a link): set aside
  kNotDone,  // not run, ended by a signal, no room, another error: kept
};
struct Unzipped {
  Unzip kind = Unzip::kDone;
  std::string why;  // for kNotDone: the reason the log gives
};

// Runs one PKUNZIP command line and reads its error level.
Unzipped RunPkunzip(const std::string& line) {
  if (!od_spawn(line)) {
    ReportFailure("ERROR: PKUNZIP execution error.", "`bright red`ERROR: PKUNZIP execution error.\n\r");
    return {Unzip::kNotDone, "PKUNZIP did not run to its end"};
  }
  switch (const int level = od_spawn_errorlevel()) {
    case archive::kUnzipOk:
    case archive::kUnzipWarning:
    case archive::kUnzipNoMatch:
      return {};
    case archive::kUnzipDamaged:
    case archive::kUnzipNoArchive:
      return {Unzip::kDamaged, ""};
    case archive::kUnzipRefused:
      return {Unzip::kRefused, ""};
    case archive::kUnzipDiskFull:
      return {Unzip::kNotDone, "no room to unzip it"};
    default:
      return {Unzip::kNotDone, "PKUNZIP ended with error level " + std::to_string(level)};
  }
}

// What the unzipping leaves behind when an archive is not used after all:
// the packets taken out of it, PKUNZIP's half-written files, FROMBBS.DAT.
// The archive gives them again on the next run.
void RemoveUnzipLeftovers() {
  const std::string in = game_folder + "IN";
  for (const std::string& pattern :
       {std::string(kBaseName) + "*.DAT", std::string(kBaseName) + "*." + std::to_string(this_bbs_number),
        std::string(".PKUNZIP.*.TMP")})
    for (const std::string& file : platform::FindFiles(in, pattern)) platform::RemoveFile(in + "\\" + file);
  for (const std::string& file : platform::FindFiles(game_folder, ".PKUNZIP.*.TMP"))
    platform::RemoveFile(game_folder + file);
  platform::RemoveFile(FromBbsFileName());
}

// An archive that could not be used whole this time: it stays where it is
// for the next run, which finds the packets as they came.
void KeepForNextRun(const std::string& name, const std::string& reason) {
  RemoveUnzipLeftovers();
  ReportFailure("ERROR: Inbound archive " + name + ": " + reason + "; it stays for the next run",
                "`bright red`     ERROR: %s: %s; it stays for the next run.\n\r", name.c_str(), reason.c_str());
}

// Moves an archive to a folder below the game folder, under a name not yet
// taken there; the name it has there, or empty when it stays where it was
// (a copy that did not complete is removed).
std::string MoveArchive(const std::string& path, const std::string& name, const std::string& folder) {
  for (size_t end = folder.find('\\');; end = folder.find('\\', end + 1)) {
    const std::string at = game_folder + folder.substr(0, end);
    if (!platform::IsFolder(at)) platform::MakeFolder(at);
    if (end == std::string::npos) break;
  }
  const std::string base = game_folder + folder + "\\" + name;
  std::string kept = base;
  for (int n = 1; platform::FileExists(kept); ++n) kept = base + "." + std::to_string(n);
  if (platform::RenameFile(path, kept)) return kept;
  if (platform::CopyFile(path, kept) && platform::RemoveFile(path)) return kept;
  platform::RemoveFile(kept);
  return "";
}

// Moves a refused archive to REFUSED\ for the sysop to look at.
void SetAside(const std::string& path, const std::string& name, const std::string& reason) {
  RemoveUnzipLeftovers();
  const std::string kept = MoveArchive(path, name, kRefusedFolder);
  ReportFailure(
      "ERROR: Inbound archive " + name + ": " + reason + (!kept.empty() ? "; kept as " + kept : "; left in place"),
      "`bright red`     ERROR: %s: %s.\n\r", name.c_str(), reason.c_str());
}

// The folder where merged archives from the sender wait to be passed on.
std::string HeldFolder(int16_t sender) { return std::string(kHeldFolder) + "\\" + std::to_string(sender); }

// A merged archive that could not be passed on waits in HELD\<sender>\ for
// the next run, which only passes it on: what it carries is merged already.
void HoldForRouting(const std::string& path, const std::string& name, int16_t sender) {
  const std::string held = MoveArchive(path, name, HeldFolder(sender));
  const std::string where = held.empty() ? "it stays for the next run, which merges it again"
                                         : "held as " + held + " for the next run";
  ReportFailure("ERROR: Inbound archive " + name + ": merged, but not passed on; " + where,
                "`bright red`     ERROR: %s: merged, but not passed on; %s.\n\r", name.c_str(), where.c_str());
}

// Passes on the archives held by earlier runs. False when one is still held.
bool RouteHeldArchives() {
  bool all_sent = true;
  for (const LinkEntry& link : league_config.links) {
    const std::string folder = game_folder + HeldFolder(link.bbs_number);
    if (!platform::IsFolder(folder)) continue;
    for (const std::string& name : platform::FindFiles(folder, "*.*")) {
      const std::string path = folder + "\\" + name;
      od_printf("`bright cyan`     - Passing on held archive %s\n\r", name.c_str());
      const bool sent = PackAndSend(link.bbs_number, path) == 0;
      all_sent = all_sent && sent;
      if (!platform::FileExists(path)) continue;
      if (sent) {
        platform::RemoveFile(path);  // nobody it is for
      } else {
        ReportFailure("ERROR: Held archive " + path + ": still not passed on; it stays for the next run",
                      "`bright red`     ERROR: %s: still not passed on.\n\r", name.c_str());
      }
    }
  }
  return all_sent;
}

// The first word of FROMBBS.DAT, or false when the file cannot be read.
bool ReadSenderAddress(std::string* address) {
  const std::string path = FromBbsFileName();
  const int fd = NOpen(path, kOpenRead);
  if (fd < 0) {
    ReportFailure("ERROR Opening: FROMBBS.DAT file", "`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
    return false;
  }
  char text[128]{};
  const long got = platform::ReadAt(fd, 0, text, sizeof text - 1);
  platform::CloseShared(fd);
  address->clear();
  for (long i = 0; i < got && !std::isspace(static_cast<unsigned char>(text[i])); ++i) *address += text[i];
  return true;
}

// The coordinator's league file, unzipped into IN\ and put in the place of
// ours only when it reads as a league for this BBS: a damaged copy would
// take the league away from us, and our last good one stays.
Unzipped TakeCoordinatorLeagueFile(const std::string& archive) {
  const std::string shipped = InboundLeagueFileName();
  if (platform::FileExists(shipped)) platform::RemoveFile(shipped);
  const Unzipped unzipped = RunPkunzip("PKUNZIP.EXE -o " + archive + " INTERBBS.CFG IN\\ >NUL");
  if (unzipped.kind != Unzip::kDone || !platform::FileExists(shipped)) return unzipped;  // none shipped
  const std::string fault = LeagueFileFault(shipped);
  if (!fault.empty()) {
    ReportFailure(
        "The coordinator's new INTERBBS.CFG cannot be read as a league: " + fault + "; the last good copy is kept",
        "`bright red`     The coordinator's new INTERBBS.CFG cannot be read as a league: %s; the last good "
        "copy is kept.\n\r",
        fault.c_str());
    platform::RemoveFile(shipped);
  } else if (!platform::RenameFile(shipped, LeagueFileName())) {
    ReportFailure("Could not put the coordinator's new INTERBBS.CFG in place; the last copy is kept",
                  "`bright red`     Could not put the coordinator's new INTERBBS.CFG in place.\n\r");
    platform::RemoveFile(shipped);
  }
  return unzipped;
}

// The coordinator's extra files: programs into IN\ (never run), the league
// file checked first, the others into the game folder but for the game's
// own files.
Unzipped UnzipCoordinatorFiles(const std::string& archive) {
  const Unzipped programs = RunPkunzip("PKUNZIP.EXE -o " + archive + " *.exe in\\ >NUL");
  if (programs.kind != Unzip::kDone) return programs;
  const Unzipped league_file = TakeCoordinatorLeagueFile(archive);
  if (league_file.kind != Unzip::kDone) return league_file;
  char line[256];
  std::snprintf(line, sizeof line, "PKUNZIP.EXE -o %s -x*.exe -xINTERBBS.CFG -x%s.%d -x%s*.DAT", archive.c_str(),
                kBaseName, this_bbs_number, kBaseName);
  std::string command = line;
  for (const char* name : kNeverShipped) command += std::string(" -x") + name;
  return RunPkunzip(command + " >NUL");
}

// The member whose work the archive carries: the origin its routing record
// names, or the sender when it holds none that names a member. Read before
// the merge consumes the record.
int16_t ArchiveOrigin(int16_t sender) {
  const int fd = NOpen(InboundRoutingFileName(), kOpenRead);
  if (fd < 0) return sender;
  uint8_t bytes[kRoutingRecordSize];
  const long got = platform::ReadAt(fd, 0, bytes, sizeof bytes);
  platform::CloseShared(fd);
  if (got != kRoutingRecordSize) return sender;
  RoutingRecord record;
  DecodeRoutingRecord(bytes, &record);
  return IsLeagueMember(record.origin) ? record.origin : sender;
}

// IN\ZEP_BJ_N.DAT, read and deleted; true when it held the reset notice.
bool TakeResetNotice() {
  const std::string path = InboundResetNoticeFileName();
  if (!platform::FileExists(path)) return false;
  std::string bytes;
  const int fd = NOpen(path, kOpenRead);
  if (fd >= 0) {
    char buffer[kResetNoticeSize + 1];
    const long got = platform::ReadAt(fd, 0, buffer, sizeof buffer);
    if (got > 0) bytes.assign(buffer, static_cast<size_t>(got));
    platform::CloseShared(fd);
  }
  platform::RemoveFile(path);
  return IsResetNotice(bytes);
}

// What became of one archive.
struct ArchiveOutcome {
  bool reset = false;   // it carried the coordinator's forced reset notice
  bool failed = false;  // not all of it was merged and passed on (kept, held or set aside)
};
constexpr ArchiveOutcome kNotUsed = {false, true};

// An archive an unzip result leaves unused: set aside when it is damaged or
// refused, kept for the next run otherwise. False when it was unzipped.
bool LeftUnused(const std::string& path, const std::string& name, const Unzipped& unzipped) {
  switch (unzipped.kind) {
    case Unzip::kDone:
      return false;
    case Unzip::kDamaged:
      SetAside(path, name, "damaged archive, nothing merged");
      break;
    case Unzip::kRefused:
      SetAside(path, name, "entries refused (a path outside the folder, or a link), nothing merged");
      break;
    case Unzip::kNotDone:
      KeepForNextRun(name, unzipped.why);
      break;
  }
  return true;
}

// One archive from its arrival to its deletion.
ArchiveOutcome ProcessArchive(const std::string& name) {
  std::string path = game_settings.inbound_dir + name;
  // A notice found in IN\ must be this archive's, to be judged by its origin.
  if (platform::FileExists(InboundResetNoticeFileName())) platform::RemoveFile(InboundResetNoticeFileName());
  std::string archive;
  if (!IsPlainArchiveName(name) || !DosCommandWord(path, &archive)) {
    ReportFailure("ERROR: Inbound file name refused, file left in place: " + path,
                  "`bright red`     ERROR: Refusing inbound file %s\n\r", path.c_str());
    return kNotUsed;
  }
  // Nothing of it is used before all of it was read whole, also the
  // entries for other members that we only pass on.
  if (LeftUnused(path, name, RunPkunzip("PKUNZIP.EXE -t " + archive + " >NUL"))) return kNotUsed;

  // A FROMBBS.DAT left by an earlier archive, or written by our own routing,
  // must never speak for this one.
  platform::RemoveFile(FromBbsFileName());
  od_printf("`cyan`     - Extracting FROMBBS.DAT\n\r");
  if (LeftUnused(path, name, RunPkunzip("PKUNZIP.EXE -o " + archive + " FROMBBS.DAT >NUL"))) return kNotUsed;
  std::string address;
  const bool from_known = ReadSenderAddress(&address);
  int16_t sender = this_bbs_number;
  if (from_known) {
    sender = SenderByAddress(address);
    if (sender == 0) {
      SetAside(path, name, "sender " + address + " is no member of the league, nothing merged");
      return {};
    }
  }

  od_printf("`bright cyan`     Processing inbound data from `bright cyan`%s\n\r", BbsNameByNumber(sender).c_str());
  od_printf("`bright cyan`     - Unzipping data\n\r");
  if (!platform::FileExists(path)) {
    // The mailer may have shortened a long name to its last characters.
    const size_t keep = std::min<size_t>(12, 9 + game_settings.league_id.size());
    path = game_settings.inbound_dir + path.substr(path.size() > keep ? path.size() - keep : 0);
    if (!platform::FileExists(path) || !DosCommandWord(path, &archive)) {
      ReportFailure("ERROR: Opening", "`bright red`     ERROR: Opening %s\r\n", path.c_str());
      od_log_write(path);
      return kNotUsed;
    }
  }

  // Told by its content: a second copy is removed, a run killed half way
  // through it is gone on with.
  ReceivedArchive received;
  if (!received.Begin(path, name)) return {};  // a second copy, removed

  char line[256];
  std::snprintf(line, sizeof line, "PKUNZIP.EXE -o %s %s*.DAT %s*.%d IN\\ >NUL", archive.c_str(), kBaseName, kBaseName,
                this_bbs_number);
  if (LeftUnused(path, name, RunPkunzip(line))) return kNotUsed;
  // Only the coordinator's own archives, not another member's that it
  // passes on, may bring files into the game folder or reset the league.
  const int16_t origin = ArchiveOrigin(sender);
  const bool from_coordinator = from_known && sender == 1 && origin == 1;
  if (from_coordinator && this_bbs_number != 1 && LeftUnused(path, name, UnzipCoordinatorFiles(archive)))
    return kNotUsed;

  if (MergeInboundPackets(from_known ? sender : 0, name) != 0) {
    KeepForNextRun(name, "not all of it could be stored");
    return kNotUsed;
  }
  ArchiveOutcome outcome;
  if (TakeResetNotice()) {
    if (from_known && origin == 1) {
      outcome.reset = true;
      KeepResetAsked();
    } else {
      od_log_write("ERROR: Inbound archive " + name + ": a reset notice from BBS " + std::to_string(origin) +
                   ", not the league coordinator; ignored");
    }
  }

  if (from_known) {
    outcome.failed = PackAndSend(sender, path) != 0;
    // Not passed on: held, or (when it cannot be moved) left where it is.
    if (outcome.failed && platform::FileExists(path)) {
      HoldForRouting(path, name, sender);
      return outcome;
    }
  } else {
    od_printf("`bright cyan`     - Will not route information without FROMBBS.DAT file.\n\r");
  }
  received.Done(name);
  if (platform::FileExists(path)) platform::RemoveFile(path);
  return outcome;
}

}  // namespace

bool IsPlainArchiveName(const std::string& name) {
  if (name.empty() || name.size() > kLongestArchiveName || name[0] == '-' || name[0] == '.') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

void KeepResetAsked() {
  if (!platform::RewriteFile(ResetAskedFileName(), "The coordinator's reset, received\n"))
    ReportFailure("ERROR Writing: " + InGameFolder(ResetAskedFileName()), "`bright red`ERROR WRITING %s\n\r",
                  ResetAskedFileName().c_str());
}

void ResetDone() { platform::RemoveFile(ResetAskedFileName()); }

int16_t SenderByAddress(const std::string& address) {
  NetAddress from;
  const bool parsed = ParseNetAddress(address, &from);
  for (const LinkEntry& link : league_config.links) {
    NetAddress at;
    if (parsed && ParseNetAddress(link.address, &at)) {
      if (at.zone == from.zone && at.net == from.net && at.node == from.node && at.point == from.point)
        return link.bbs_number;
    } else if (!address.empty() && platform::UpperCase(link.address) == platform::UpperCase(address)) {
      return link.bbs_number;
    }
  }
  return 0;
}

InboundReport ProcessInbound() {
  const ExchangeLock lock;
  for (const char* folder : {"IN", "OUT", "OUTBOUND"}) {
    const std::string path = game_folder + folder;
    if (!platform::FileExists(path)) platform::MakeFolder(path);
  }
  RemoveKilledRunLeftovers();
  od_clr_scr();
  od_printf("`Bright cyan`Processing Incoming %s Inter-BBS Packages\n\r\n\r", kProgramName);
  od_printf("`bright Cyan`  - Searching for Incoming Player Information.\n\r\n\r");

  od_printf("`bright cyan`     - Finding First Inbound File\n\r");
  // Only the folder the sysop names is read: without one, the search would
  // read the working folder, the game's own.
  if (game_settings.inbound_dir.empty()) {
    ReportFailure("InboundDir is not set in ZEP_BJ.CFG; no inbound folder was read",
                  "`bright red`     InboundDir is not set in ZEP_BJ.CFG; no inbound folder was read.\n\r");
    return InboundReport{};
  }
  // The mailer keeps a second archive of a name already there under that
  // name with a number added (BJ011257.001.1): those are league archives too.
  const std::string pattern = std::string(kShortName) + "*." + game_settings.league_id.substr(0, 3);
  InboundReport report;
  report.failed = !RouteHeldArchives();
  bool reset = false;
  for (const std::string& suffix : {std::string(), std::string(".*")})
    for (const std::string& name : platform::FindFiles(game_settings.inbound_dir, pattern + suffix)) {
      const ArchiveOutcome outcome = ProcessArchive(name);
      reset = reset || outcome.reset;
      report.failed = report.failed || outcome.failed;
    }

  // Also a reset received by a run that was killed before it was done.
  if (reset || platform::FileExists(ResetAskedFileName())) {
    od_printf("`bright cyan`     - Forced reset message found\n\r");
    od_log_write("Game Reset from remote system");
    report.reset_asked = true;
  }
  return report;
}
