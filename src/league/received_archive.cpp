// An inbound archive's way through the run, told by its content (see
// ReceivedArchive in archive_journal.h).
#include <string>

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "league/archive_journal.h"
#include "league/digest.h"
#include "platform/platform.h"

ReceivedArchive::~ReceivedArchive() {
  if (inbound_journal == &journal) inbound_journal = nullptr;
}

bool ReceivedArchive::Begin(const std::string& path, const std::string& name) {
  if (!FileDigest(path, &digest)) {
    // Without its content nothing can be told of it: it is used as it was
    // before there was a journal (unzip reports what it finds).
    digest.clear();
    od_log_write("ERROR: Inbound archive " + name + " could not be read for its digest");
    return true;
  }
  std::string first_name;
  if (WasReceived(digest, &first_name)) {
    od_printf("`bright cyan`     - %s was received before; removed\n\r", name.c_str());
    od_log_write("Inbound archive " + name + " was received before (as " + first_name +
                 "), merged and passed on then; removed");
    // A run killed before its lines were dropped may have left them.
    DropJournal(ArchiveJournalFileName(), digest);
    platform::RemoveFile(path);
    return false;
  }
  OpenJournal(ArchiveJournalFileName(), digest, &journal);
  if (journal.messages_done > 0 || journal.pending || journal.Sending())
    od_log_write("Inbound archive " + name + ": going on from where an earlier run of it ended");
  inbound_journal = &journal;
  return true;
}

void ReceivedArchive::Done(const std::string& name) {
  if (inbound_journal == &journal) inbound_journal = nullptr;
  if (digest.empty()) return;
  // Received first, then the journal dropped: a kill between the two leaves
  // lines that the next copy's Begin drops.
  if (RecordReceived(digest, name)) CloseJournal(&journal);
}
