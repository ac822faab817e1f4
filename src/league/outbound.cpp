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
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "game/shared_file.h"
#include "league/archive_journal.h"
#include "league/broadcast.h"
#include "league/digest.h"
#include "league/exchange_lock.h"
#include "league/netmail.h"
#include "league/packets.h"
#include "platform/platform.h"
#include "platform/text.h"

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

// Whether a stored message of the netmail folder attaches the archive: its
// subject names the file (with whatever path and ^ in front).
bool NetmailAttaches(const std::string& archive) {
  const size_t slash = archive.find_last_of("\\/");
  const std::string name = platform::UpperCase(slash == std::string::npos ? archive : archive.substr(slash + 1));
  const std::string& folder = league_config.netmail_folder;
  for (const std::string& file : platform::FindFiles(folder, "*.msg")) {
    char path[512];
    std::string bytes;
    if (!JoinPath(folder.c_str(), file.c_str(), path, sizeof path) || !platform::ReadWholeFile(path, &bytes) ||
        bytes.size() < kStoredMessageHeaderSize)
      continue;
    StoredMessageHeader header;
    DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &header);
    const std::string subject = platform::UpperCase(FieldText(header.subject));
    if (subject.size() < name.size() || subject.compare(subject.size() - name.size(), name.size(), name) != 0) continue;
    const size_t before = subject.size() - name.size();
    if (before == 0 || subject[before - 1] == '\\' || subject[before - 1] == '/' || subject[before - 1] == '^')
      return true;
  }
  return false;
}

// Copies the archive to the link's own one and writes the file attach that
// points at it. The netmail result, or -1 when the archive could not be made
// (no message then: it would point at nothing).
//
// With a journal, each member gets the archive once over runs that are
// killed: the copy is written down before it is made ("copying", under its
// name) and when it is whole ("copied"), and the member as done after its
// netmail. A copy begun but never written down whole is removed (nobody
// attaches it); one copied whole is attached now unless a netmail names it
// already, or it is gone (the mailer sent it, so its netmail was there).
int SendToLink(const LinkEntry& link, const std::string& source, ArchiveJournal* journal) {
  od_printf("`cyan`     - Sending information to `bright cyan`%s\r\n", link.name.c_str());
  const int16_t bbs = link.bbs_number;
  if (journal != nullptr) {
    const auto copied = journal->copied.find(bbs);
    if (copied != journal->copied.end()) {
      const std::string name = copied->second;
      int result = kNetmailDone;
      if (platform::FileExists(name) && !NetmailAttaches(name)) {
        result = AttachArchive(link, name);
        if (result != kNetmailDone && platform::FileExists(name)) KeepUnsent(name);
      }
      JournalSent(journal, bbs);
      return result;
    }
    const auto copying = journal->copying.find(bbs);
    if (copying != journal->copying.end() && platform::FileExists(copying->second))
      platform::RemoveFile(copying->second);
  }
  const std::string name = FreeOutboundArchiveName(bbs, CentisecondsIntoMinute());
  if (journal != nullptr && !JournalCopying(journal, bbs, name)) return -1;
  if (platform::FileExists(source) && CopyPacketFile(source, name) != 0) return -1;
  if (journal != nullptr && !JournalCopied(journal, bbs, name)) {
    platform::RemoveFile(name);
    return -1;
  }
  const int result = AttachArchive(link, name);
  // Without its netmail nobody would ever send the copy: it waits for the
  // next run instead of being lost.
  if (result != kNetmailDone && platform::FileExists(name)) KeepUnsent(name);
  if (journal != nullptr) JournalSent(journal, bbs);
  return result;
}

// What sending one archive to its destinations came to.
struct SendOutcome {
  bool failed = false;
  int last_result = kNetmailDone;  // of the last netmail written
  bool sent_any = false;           // a destination was found (and the archive there)
  bool nothing = false;            // "No Data to Send" was shown
};

// Sends `source` (our TEMPFILE.ZIP, or ROUTING.ZIP when routing) to every
// member a sender's archive is for, skipping those the journal says have it.
SendOutcome SendToDestinations(int16_t sender, bool routing, const std::string& source, ArchiveJournal* journal) {
  SendOutcome outcome;
  auto send = [&](const LinkEntry& link) {
    outcome.sent_any = true;
    if (journal != nullptr && journal->sent.count(link.bbs_number) != 0) return;
    const int result = SendToLink(link, source, journal);
    if (result == -1) {
      outcome.failed = true;
      return;
    }
    outcome.last_result = result;
    if (result != kNetmailDone) {
      ShowNetmailResult(result);
      outcome.failed = true;
    }
  };
  const bool spoke = Use_Wagon_Wheel && !league_config.links.empty() && !IsHub();
  if (spoke) {
    // Spokes never pass archives on.
    if (routing) return outcome;
    if (!platform::FileExists(source)) {
      od_printf("`bright cyan`     - No Data to Send\n\r");
      outcome.nothing = true;
      return outcome;
    }
    send(league_config.links[0]);
    return outcome;
  }
  bool first = true;
  for (const LinkEntry& link : league_config.links) {
    if (!IsDestination(link, sender)) continue;
    if (routing && first) od_printf("`bright cyan`     - Copying file for routing\n\r");
    first = false;
    if (!platform::FileExists(source)) {
      od_printf("`bright cyan`     - No Data to Send\n\r");
      outcome.nothing = true;
      return outcome;
    }
    send(link);
  }
  return outcome;
}

// The journal of our own TEMPFILE.ZIP as it is now.
void OpenSendJournal(ArchiveJournal* journal) {
  std::string digest;
  if (!FileDigest(TempArchive(), &digest)) digest = "unreadable";
  OpenJournal(SendJournalFileName(), digest, journal);
}

// A TEMPFILE.ZIP that a killed run had begun to send goes to the members it
// did not reach yet, alone: adding OUT\ to it would send those who have it
// its messages again. One that nobody got yet is left for the zip to add to.
// 0, or -1 when a send failed.
int FinishKilledSend() {
  if (!platform::FileExists(TempArchive())) {
    platform::RemoveFile(SendJournalFileName());
    return 0;
  }
  ArchiveJournal journal;
  OpenSendJournal(&journal);
  if (!journal.Sending()) return 0;
  od_log_write("Sending " + InGameFolder(TempArchive()) + " on to the members an earlier run did not reach");
  const SendOutcome outcome = SendToDestinations(this_bbs_number, false, TempArchive(), &journal);
  if (outcome.failed) return -1;
  platform::RemoveFile(TempArchive());
  CloseJournal(&journal);
  return 0;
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

void RemoveKilledRunLeftovers() {
  auto remove = [](const std::string& folder, const std::string& pattern) {
    const std::string path = folder.empty() ? game_folder : game_folder + folder + "\\";
    for (const std::string& name : platform::FindFiles(path, pattern)) platform::RemoveFile(path + name);
  };
  for (const char* folder : {"OUT", "OUTBOUND"}) remove(folder, std::string("*") + kCopyTemporarySuffix);
  // PKZIP writes an archive as "<name>.<six letters>" and renames it when
  // whole; PKUNZIP each file as ".PKUNZIP.<n>.TMP" beside its place.
  remove("OUTBOUND", "TEMPFILE.ZIP.*");
  remove("OUTBOUND", "ROUTING.ZIP.*");
  remove("IN", ".PKUNZIP.*.TMP");
  remove("", ".PKUNZIP.*.TMP");
  if (platform::FileExists(RoutingArchiveFileName())) platform::RemoveFile(RoutingArchiveFileName());
}

int PackAndSend(int16_t sender, const std::string& routed_archive) {
  const bool routing = !routed_archive.empty();
  // The game folder is the working folder for the whole run (start-up).
  WriteFromBbs();

  bool failed = false;
  const bool spoke = Use_Wagon_Wheel && !league_config.links.empty() && !IsHub();
  ArchiveJournal own;
  ArchiveJournal* journal = nullptr;
  std::string source = TempArchive();
  if (!routing) {
    if (ResendUnsent() != 0) failed = true;
    if (FinishKilledSend() != 0) return -1;
    if (!ZipOwnPackets(&failed)) return -1;
    if (platform::FileExists(TempArchive())) {
      OpenSendJournal(&own);
      journal = &own;
    }
  } else if (spoke) {
    // A spoke passes nothing on: the archive it deletes needs no copy, and
    // no FROMBBS.DAT of ours.
    platform::RemoveFile(routed_archive);
    return 0;
  } else {
    // The received archive stays as it came until all of it is done: our
    // FROMBBS.DAT goes into a copy of our own, which is never our archive.
    source = RoutingArchiveFileName();
    platform::RemoveFile(source);
    if (platform::FileExists(routed_archive) && CopyPacketFile(routed_archive, source) != 0) {
      // The received archive stays, to be passed on by a later run.
      platform::RemoveFile(source);
      return -1;
    }
    if (platform::FileExists(source) && !UpdateForRouting(source)) {
      platform::RemoveFile(source);
      return -1;
    }
    journal = inbound_journal;
  }

  const SendOutcome outcome = SendToDestinations(sender, routing, source, journal);
  if (outcome.failed) failed = true;
  if (routing && !failed) {
    // Passed on: the journal keeps what was sent should a copy of it come
    // in again before the run is over. One not passed on to every member it
    // is for stays, for the inbound run to hold.
    platform::RemoveFile(routed_archive);
  }
  if (outcome.nothing) {
    platform::RemoveFile(RoutingArchiveFileName());
    return failed ? -1 : 0;
  }
  if (!spoke && !outcome.sent_any && !routing && platform::FileExists(TempArchive())) {
    // What was zipped out of OUT\ has nobody to go to: keep it for a run
    // that has, rather than delete it unsent.
    ReportFailure("ERROR: No league member to send the outbound data to.",
                  "`bright red`ERROR: No league member to send the outbound data to.\n\r");
    return -1;
  }
  ShowNetmailResult(outcome.last_result);
  platform::RemoveFile(source);
  if (journal == &own) CloseJournal(&own);
  return failed ? -1 : 0;
}

int MakeOutboundPackets(PacketSet packets) {
  const ExchangeLock lock;
  for (const char* folder : {"OUT", "OUTBOUND"}) {
    const std::string path = game_folder + folder;
    if (!platform::FileExists(path)) platform::MakeFolder(path);
  }
  RemoveKilledRunLeftovers();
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
