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

enum class Unzip { kDone, kNotRun, kDamaged, kNotWritten };

// Runs one PKUNZIP command line. The archiver's error level tells a damaged
// archive (set aside) and a full disk (the archive stays for the next run)
// from the rest, which only means "nothing of that kind in it".
Unzip RunPkunzip(const std::string& line) {
  if (!od_spawn(line)) {
    ReportFailure("ERROR: PKUNZIP execution error.", "`bright red`ERROR: PKUNZIP execution error.\n\r");
    return Unzip::kNotRun;
  }
  switch (od_spawn_errorlevel()) {
    case archive::kUnzipDamaged:
    case archive::kUnzipNoArchive:
      return Unzip::kDamaged;
    case archive::kUnzipDiskFull:
      return Unzip::kNotWritten;
    default:
      return Unzip::kDone;
  }
}

// Moves a refused archive to REFUSED\ under a name not yet taken there.
void SetAside(const std::string& path, const std::string& name, const std::string& reason) {
  const std::string folder = game_folder + kRefusedFolder;
  if (!platform::IsFolder(folder)) platform::MakeFolder(folder);
  std::string kept = folder + "\\" + name;
  for (int n = 1; platform::FileExists(kept); ++n) kept = folder + "\\" + name + "." + std::to_string(n);
  const bool moved = platform::RenameFile(path, kept) || (platform::CopyFile(path, kept) && platform::RemoveFile(path));
  ReportFailure("ERROR: Inbound archive " + name + ": " + reason + (moved ? "; kept as " + kept : "; left in place"),
                "`bright red`     ERROR: %s: %s.\n\r", name.c_str(), reason.c_str());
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

// The coordinator's extra files: programs into IN\ (never run), the others
// into the game folder but for the game's own files. False when PKUNZIP
// could not be run.
bool UnzipCoordinatorFiles(const std::string& archive) {
  if (RunPkunzip("PKUNZIP.EXE -o " + archive + " *.exe in\\ >NUL") == Unzip::kNotRun) return false;
  char line[256];
  std::snprintf(line, sizeof line, "PKUNZIP.EXE -o %s -x*.exe -x%s.%d -x%s*.DAT", archive.c_str(), kBaseName,
                this_bbs_number, kBaseName);
  std::string command = line;
  for (const char* name : kNeverShipped) command += std::string(" -x") + name;
  return RunPkunzip(command + " >NUL") != Unzip::kNotRun;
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

// One archive from its arrival to its deletion. True when it carried the
// coordinator's forced reset notice.
bool ProcessArchive(const std::string& name) {
  std::string path = game_settings.inbound_dir + name;
  // A notice found in IN\ must be this archive's, to be judged by its origin.
  if (platform::FileExists(InboundResetNoticeFileName())) platform::RemoveFile(InboundResetNoticeFileName());
  std::string archive;
  if (!IsPlainArchiveName(name) || !DosCommandWord(path, &archive)) {
    ReportFailure("ERROR: Inbound file name refused, file left in place: " + path,
                  "`bright red`     ERROR: Refusing inbound file %s\n\r", path.c_str());
    return false;
  }

  // A FROMBBS.DAT left by an earlier archive, or written by our own routing,
  // must never speak for this one.
  platform::RemoveFile(FromBbsFileName());
  od_printf("`cyan`     - Extracting FROMBBS.DAT\n\r");
  if (RunPkunzip("PKUNZIP.EXE -o " + archive + " FROMBBS.DAT >NUL") == Unzip::kDamaged) {
    SetAside(path, name, "damaged archive, nothing merged");
    return false;
  }
  std::string address;
  const bool from_known = ReadSenderAddress(&address);
  int16_t sender = this_bbs_number;
  if (from_known) {
    sender = SenderByAddress(address);
    if (sender == 0) {
      SetAside(path, name, "sender " + address + " is no member of the league, nothing merged");
      platform::RemoveFile(FromBbsFileName());
      return false;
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
      return false;
    }
  }

  // Told by its content: a second copy is removed, a run killed half way
  // through it is gone on with.
  ReceivedArchive received;
  if (!received.Begin(path, name)) return false;

  char line[256];
  std::snprintf(line, sizeof line, "PKUNZIP.EXE -o %s %s*.DAT %s*.%d IN\\ >NUL", archive.c_str(), kBaseName, kBaseName,
                this_bbs_number);
  switch (RunPkunzip(line)) {
    case Unzip::kDamaged:
      SetAside(path, name, "damaged archive, nothing merged");
      return false;
    case Unzip::kNotWritten:
      ReportFailure("ERROR: No room to unzip " + path + "; it stays for the next run",
                    "`bright red`     ERROR: No room to unzip %s; it stays for the next run.\n\r", name.c_str());
      return false;
    case Unzip::kNotRun:
      platform::RemoveFile(path);
      return false;
    case Unzip::kDone:
      break;
  }
  // Only the coordinator's own archives, not another member's that it
  // passes on, may bring files into the game folder or reset the league.
  const int16_t origin = ArchiveOrigin(sender);
  const bool from_coordinator = from_known && sender == 1 && origin == 1;
  if (from_coordinator && this_bbs_number != 1 && !UnzipCoordinatorFiles(archive)) {
    platform::RemoveFile(path);
    return false;
  }

  MergeInboundPackets(from_known ? sender : 0, name);
  bool reset = false;
  if (TakeResetNotice()) {
    if (from_known && origin == 1) {
      reset = true;
      KeepResetAsked();
    } else {
      od_log_write("ERROR: Inbound archive " + name + ": a reset notice from BBS " + std::to_string(origin) +
                   ", not the league coordinator; ignored");
    }
  }

  if (from_known) {
    PackAndSend(sender, path);
  } else {
    od_printf("`bright cyan`     - Will not route information without FROMBBS.DAT file.\n\r");
  }
  received.Done(name);
  if (platform::FileExists(path)) platform::RemoveFile(path);
  return reset;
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
  // The mailer keeps a second archive of a name already there under that
  // name with a number added (BJ011257.001.1): those are league archives too.
  const std::string pattern = std::string(kShortName) + "*." + game_settings.league_id.substr(0, 3);
  bool reset = false;
  for (const std::string& suffix : {std::string(), std::string(".*")})
    for (const std::string& name : platform::FindFiles(game_settings.inbound_dir, pattern + suffix))
      if (ProcessArchive(name)) reset = true;

  InboundReport report;
  // Also a reset received by a run that was killed before it was done.
  if (reset || platform::FileExists(ResetAskedFileName())) {
    od_printf("`bright cyan`     - Forced reset message found\n\r");
    od_log_write("Game Reset from remote system");
    report.reset_asked = true;
  }
  return report;
}
