// The outbound run: this BBS's packets written into OUT\, OUT\ zipped into
// OUTBOUND\TEMPFILE.ZIP with FROMBBS.DAT added, and a copy of that archive
// sent to each destination as a file-attach netmail; the same sending step
// passes a received archive on when this BBS routes.
//
// PKZIP and copy run through od_spawn with fixed command lines, never a
// shell. A PKZIP that cannot be run ends the door; one that runs and fails,
// or a netmail that cannot be written, is shown and logged and makes the
// run's result -1, so no job reports a send done that was not.
#include "league/outbound.h"

#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "game/shared_file.h"
#include "league/broadcast.h"
#include "league/netmail.h"
#include "league/packets.h"
#include "platform/platform.h"

namespace {

constexpr int kCentisecondsPerMinute = 6000;

// PKZIP's error levels that the run tells apart. Nothing to do is no
// failure: OUT\ was empty, or the archive holds this FROMBBS.DAT already. A
// file it could not open (a packet another node is still writing) stays in
// OUT\ for the next run while the rest is sent; it is reported all the same.
constexpr int kPkzipOk = 0;
constexpr int kPkzipNothingToDo = 12;
constexpr int kPkzipCannotOpenFile = 18;

std::string TempArchive() { return TempArchiveFileName(); }

// Runs "PKZIP.EXE -ex <switch> <archive> <files> >NUL". A PKZIP that cannot
// be run ends the door; otherwise its error level.
int RunPkzip(const char* zip_switch, const std::string& archive_word, const char* files) {
  const std::string line = std::string("PKZIP.EXE -ex ") + zip_switch + " " + archive_word + " " + files + " >NUL";
  if (!od_spawn(line)) {
    ReportFailure("ERROR: PKZIP execution error.", "`bright red`ERROR: PKZIP execution error.\n\r");
    od_exit(-1, false);
  }
  return od_spawn_errorlevel();
}

void ReportPkzipFailure(int errorlevel) {
  ReportFailure("ERROR: PKZIP ended with error level " + std::to_string(errorlevel) + ".",
                "`bright red`ERROR: PKZIP ended with error level %d.\n\r", errorlevel);
}

// FROMBBS.DAT: our address, so that the receiver knows who sent the archive.
void WriteFromBbs() {
  const std::string path = FromBbsFileName();
  const std::string line = game_settings.this_bbs_address + "\n";
  const int fd = NOpen(path, O_CREATE | O_WRITE_ONLY | O_TRUNCATE);
  if (fd < 0) {
    ReportFailure("ERROR Opening: FROMBBS.DAT file", "`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
    return;
  }
  platform::WriteAt(fd, 0, line.data(), line.size());
  platform::CloseShared(fd);
}

// Zips OUT\ into TEMPFILE.ZIP and adds FROMBBS.DAT. False when PKZIP failed
// in a way that leaves nothing fit to send; TEMPFILE.ZIP then stays, with
// whatever it had taken out of OUT\, for the next run to send. *partial is
// set when a file of OUT\ was left behind (a node still writing it).
bool ZipOwnPackets(bool* partial) {
  std::string archive;
  DosCommandWord(TempArchive(), &archive);  // our own path: never a quote
  od_printf("`Cyan`     - Zipping outbound data files...\n\r");
  const int moved = RunPkzip("-m", archive, "OUT\\*.*");
  if (moved == kPkzipCannotOpenFile) {
    // The others were zipped; the file left in OUT\ goes with the next run.
    ReportPkzipFailure(moved);
    *partial = true;
  } else if (moved != kPkzipOk && moved != kPkzipNothingToDo) {
    ReportPkzipFailure(moved);
    return false;
  }
  if (!platform::FileExists(TempArchive())) return true;
  // Nothing to do here means the archive holds this FROMBBS.DAT already.
  const int added = RunPkzip("-u", archive, "FROMBBS.DAT");
  if (added != kPkzipOk && added != kPkzipNothingToDo) {
    ReportPkzipFailure(added);
    return false;
  }
  return true;
}

// Puts our FROMBBS.DAT into the received archive, so that the next receiver
// sees us as the sender while the routing record inside still names the
// origin. False when that failed: the archive is then not passed on, for a
// receiver would take the previous sender for ours and could send it back.
bool UpdateForRouting(const std::string& routed_archive) {
  if (!platform::FileExists(routed_archive)) return true;
  std::string archive;
  if (!DosCommandWord(routed_archive, &archive)) {
    ReportFailure("ERROR: Can not route " + routed_archive, "`bright red`ERROR: Can not route %s.\n\r",
                  routed_archive.c_str());
    return false;
  }
  od_printf("`Cyan`     - Updating outbound data file for routing...\n\r");
  // Added (-a), not updated: an update keeps the sender's file when its
  // date and size match ours, as they do when the archive arrived within
  // the same two seconds, and a sender's clock may run ahead of ours.
  const int added = RunPkzip("-a", archive, "FROMBBS.DAT");
  if (added != kPkzipOk && added != kPkzipNothingToDo) {
    ReportPkzipFailure(added);
    return false;
  }
  return true;
}

bool IsHub() { return !league_config.links.empty() && league_config.links[0].bbs_number == this_bbs_number; }

// Whether link L gets what a sender's archive carries, on a hub or without a
// wagon wheel; never this BBS itself, whatever its own LinkHost line says.
bool IsDestination(const LinkEntry& link, int16_t sender) {
  if (link.bbs_number == this_bbs_number || link.bbs_number == sender) return false;
  return link.direct || (Use_Wagon_Wheel && IsHub());
}

// Copies TEMPFILE.ZIP to the link's own archive and writes the file attach
// that points at it. The netmail result, or -1 when the archive could not be
// made (no message then: it would point at nothing).
int SendToLink(const LinkEntry& link) {
  od_printf("`cyan`     - Sending information to `bright cyan`%s\r\n", link.name.c_str());
  const std::string name = FreeOutboundArchiveName(link.bbs_number, CentisecondsIntoMinute());
  if (platform::FileExists(TempArchive()) && CopyPacketFile(TempArchive(), name) != 0) return -1;
  const int result = AttachArchive(link, name);
  // Without its netmail nobody would ever send the copy: it waits for the
  // next run instead of being lost.
  if (result != kNetmailDone && platform::FileExists(name)) KeepUnsent(name);
  return result;
}

}  // namespace

int CentisecondsIntoMinute() { return static_cast<int>(platform::WallMs() / 10 % kCentisecondsPerMinute); }

int AttachArchive(const LinkEntry& link, const std::string& archive) {
  NetmailMessage message;
  message.from_name = league_config.league_name;
  message.to_name = league_config.league_name;
  // The subject form a BinkleyTerm-style mailer expects: a leading ^ asks it
  // to delete the file once sent.
  message.subject = binkley_mode ? "^" + archive : archive;
  message.file_attach = true;
  message.kill_file_sent = true;  // the copy in OUTBOUND\ is ours, made for this message
  return SendNetmail(&league_config, &link, message);
}

std::string FreeOutboundArchiveName(int16_t bbs_number, int centiseconds) {
  for (int step = 0; step < kCentisecondsPerMinute; ++step) {
    const std::string name = OutboundArchiveName(bbs_number, (centiseconds + step) % kCentisecondsPerMinute);
    if (!platform::FileExists(name)) return name;
  }
  return OutboundArchiveName(bbs_number, centiseconds);
}

int PackAndSend(int16_t sender, const std::string& routed_archive) {
  const bool routing = !routed_archive.empty();
  // The game folder is the working folder for the whole run (start-up).
  WriteFromBbs();

  bool failed = false;
  const bool spoke = Use_Wagon_Wheel && !league_config.links.empty() && !IsHub();
  if (!routing) {
    if (ResendUnsent() != 0) failed = true;
    if (!ZipOwnPackets(&failed)) return -1;
  } else if (!UpdateForRouting(routed_archive) && !spoke) {
    return -1;  // a spoke passes nothing on: the archive it deletes needs no FROMBBS.DAT of ours
  }

  int last_result = kNetmailDone;
  if (spoke) {
    if (routing) {
      // Spokes never pass archives on.
      platform::RemoveFile(routed_archive);
    } else {
      if (!platform::FileExists(TempArchive())) {
        od_printf("`bright cyan`     - No Data to Send\n\r");
        return failed ? -1 : 0;
      }
      const int result = SendToLink(league_config.links[0]);
      if (result != kNetmailDone) failed = true;
      if (result != -1) last_result = result;
    }
  } else {
    bool first = true;
    for (const LinkEntry& link : league_config.links) {
      if (!IsDestination(link, sender)) continue;
      if (routing && first) {
        od_printf("`bright cyan`     - Copying file for routing\n\r");
        if (platform::FileExists(routed_archive) && CopyPacketFile(routed_archive, TempArchive()) != 0) {
          // The received archive stays, to be passed on by a later run.
          platform::RemoveFile(TempArchive());
          return -1;
        }
        platform::RemoveFile(routed_archive);
      }
      first = false;
      if (!platform::FileExists(TempArchive())) {
        od_printf("`bright cyan`     - No Data to Send\n\r");
        return failed ? -1 : 0;
      }
      const int result = SendToLink(link);
      if (result == -1) {
        failed = true;
        continue;
      }
      last_result = result;
      if (result != kNetmailDone) {
        ShowNetmailResult(result);
        failed = true;
      }
    }
    if (first && !routing && platform::FileExists(TempArchive())) {
      // What was zipped out of OUT\ has nobody to go to: keep it for a run
      // that has, rather than delete it unsent.
      ReportFailure("ERROR: No league member to send the outbound data to.",
                    "`bright red`ERROR: No league member to send the outbound data to.\n\r");
      return -1;
    }
  }
  ShowNetmailResult(last_result);
  platform::RemoveFile(TempArchive());
  return failed ? -1 : 0;
}

int MakeOutboundPackets(PacketSet packets) {
  for (const char* folder : {"OUT", "OUTBOUND"}) {
    const std::string path = game_folder + folder;
    if (!platform::FileExists(path)) platform::MakeFolder(path);
  }
  od_printf("`Bright cyan`Making Outbound Inter-BBS Packages\n\r\n\r");
  if (packets == PacketSet::kFull) {
    od_printf("`Cyan`     - Creating outbound player information.\n\r");
    WritePlayerPacket();
    WriteRoutingRecord();
  } else {
    od_printf("`Cyan`     - Will ONLY send message information in OUTBOUND mode...\n\r");
    // Whatever waits goes with a routing record: it names the archive's
    // origin to the members the hub passes it on to, who would otherwise
    // take the hub for it (and a hub that is BBS 1 for the coordinator).
    if (!platform::FindFiles(game_folder + "OUT", "*.*").empty()) WriteRoutingRecord();
  }

  bool failed = false;
  if (this_bbs_number != 1) {
    // Files of other programs of the league, passed on unread.
    for (const char* name : {"PLAYINFO.DAT", "NEWDATA.DAT"}) {
      const std::string path = game_folder + name;
      if (platform::FileExists(path)) platform::RenameFile(path, game_folder + "OUT\\" + name);
    }
  } else if (packets == PacketSet::kFull) {
    // The coordinator hands the league configuration out every day.
    const std::string config = LeagueFileName();
    if (platform::FileExists(config) && CopyPacketFile(config, OutboundLeagueFileName()) != 0) failed = true;
  }
  return PackAndSend(this_bbs_number, "") != 0 || failed ? -1 : 0;
}
