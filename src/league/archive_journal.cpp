// The journal of the archives in work and the record of those received
// (see archive_journal.h). Lines are text, "<key> <step> <values>\n",
// appended whole; a line cut short by a kill has no line end and is not
// read.
#include "league/archive_journal.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "platform/platform.h"

ArchiveJournal* inbound_journal = nullptr;

namespace {

// The first 16 digits of the digest name an archive within the journal.
std::string KeyOf(const std::string& digest) { return digest.substr(0, 16); }

// The whole lines of a file: those that end with a line end.
std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::string bytes;
  if (!platform::ReadWholeFile(file, &bytes)) return lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

// Replaces the file's lines by these, through a new file renamed over it,
// so a kill leaves either the old lines or the new ones.
bool RewriteLines(const std::string& file, const std::vector<std::string>& lines) {
  if (lines.empty()) return platform::RemoveFile(file) || !platform::FileExists(file);
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  const std::string fresh = file + ".NEW";
  if (!platform::RewriteFile(fresh, bytes) || !platform::RenameFile(fresh, file)) {
    platform::RemoveFile(fresh);
    return false;
  }
  return true;
}

bool Append(ArchiveJournal* journal, const std::string& step) {
  if (platform::AppendToFile(journal->file, journal->key + " " + step + "\n")) return true;
  ReportFailure("ERROR Writing: " + InGameFolder(journal->file), "`bright red`ERROR WRITING %s\n\r",
                journal->file.c_str());
  return false;
}

void Read(const std::string& step, std::istringstream& values, ArchiveJournal* journal) {
  if (step == "P") {
    ArchiveJournal pending;
    if (values >> pending.pending_offset >> pending.pending_account >> pending.pending_length) {
      journal->pending = true;
      journal->pending_offset = pending.pending_offset;
      journal->pending_account = pending.pending_account;
      journal->pending_length = pending.pending_length;
    }
  } else if (step == "M") {
    int64_t next = 0;
    if (values >> next) {
      journal->messages_done = next;
      journal->pending = false;
    }
  } else {
    int16_t bbs = 0;
    std::string archive;
    if (!(values >> bbs)) return;
    if (step == "C" && values >> archive) journal->copying[bbs] = archive;
    if (step == "S" && values >> archive) {
      journal->copying.erase(bbs);
      journal->copied[bbs] = archive;
    }
    if (step == "D") {
      journal->copying.erase(bbs);
      journal->copied.erase(bbs);
      journal->sent.insert(bbs);
    }
  }
}

}  // namespace

void OpenJournal(const std::string& file, const std::string& digest, ArchiveJournal* journal) {
  *journal = ArchiveJournal{};
  journal->file = file;
  journal->key = KeyOf(digest);
  std::vector<std::string> others;
  for (const std::string& line : Lines(file)) {
    std::istringstream values(line);
    std::string key;
    std::string step;
    values >> key >> step;
    if (key == journal->key) {
      Read(step, values, journal);
    } else {
      others.push_back(line);
    }
  }
  // Our own archive is the only one ZEP_BJ.SND speaks of: another's lines
  // are left from one whose work ended without them being dropped.
  if (file == SendJournalFileName() && !others.empty()) RewriteLines(file, {});
}

bool JournalMessagePending(ArchiveJournal* journal, int64_t offset, int account, int64_t mailbox_length) {
  char step[80];
  std::snprintf(step, sizeof step, "P %" PRId64 " %d %" PRId64, offset, account, mailbox_length);
  if (!Append(journal, step)) return false;
  journal->pending = true;
  journal->pending_offset = offset;
  journal->pending_account = account;
  journal->pending_length = mailbox_length;
  return true;
}

bool JournalMessageDone(ArchiveJournal* journal, int64_t next_offset) {
  if (!Append(journal, "M " + std::to_string(next_offset))) return false;
  journal->messages_done = next_offset;
  journal->pending = false;
  return true;
}

bool JournalCopying(ArchiveJournal* journal, int16_t bbs, const std::string& archive) {
  if (!Append(journal, "C " + std::to_string(bbs) + " " + archive)) return false;
  journal->copying[bbs] = archive;
  return true;
}

bool JournalCopied(ArchiveJournal* journal, int16_t bbs, const std::string& archive) {
  if (!Append(journal, "S " + std::to_string(bbs) + " " + archive)) return false;
  journal->copying.erase(bbs);
  journal->copied[bbs] = archive;
  return true;
}

bool JournalSent(ArchiveJournal* journal, int16_t bbs) {
  if (!Append(journal, "D " + std::to_string(bbs))) return false;
  journal->copying.erase(bbs);
  journal->copied.erase(bbs);
  journal->sent.insert(bbs);
  return true;
}

void DropJournal(const std::string& file, const std::string& digest) {
  const std::string key = KeyOf(digest);
  std::vector<std::string> kept;
  bool dropped = false;
  for (const std::string& line : Lines(file)) {
    if (line.compare(0, key.size() + 1, key + " ") == 0) {
      dropped = true;
    } else {
      kept.push_back(line);
    }
  }
  if (dropped || kept.empty()) RewriteLines(file, kept);
}

void CloseJournal(ArchiveJournal* journal) {
  DropJournal(journal->file, journal->key);
  const std::string file = journal->file;
  *journal = ArchiveJournal{};
  journal->file = file;
}

bool WasReceived(const std::string& digest, std::string* first_name) {
  for (const std::string& line : Lines(ReceivedArchivesFileName())) {
    if (line.compare(0, digest.size(), digest) != 0 || line.size() <= digest.size() || line[digest.size()] != ' ')
      continue;
    if (first_name != nullptr) *first_name = line.substr(digest.size() + 1);
    return true;
  }
  return false;
}

bool RecordReceived(const std::string& digest, const std::string& name) {
  const std::string file = ReceivedArchivesFileName();
  if (!platform::AppendToFile(file, digest + " " + name + "\n")) {
    ReportFailure("ERROR Writing: " + InGameFolder(file), "`bright red`ERROR WRITING %s\n\r", file.c_str());
    return false;
  }
  std::vector<std::string> lines = Lines(file);
  if (lines.size() > 2 * kRememberedArchives)
    RewriteLines(file, std::vector<std::string>(lines.end() - kRememberedArchives, lines.end()));
  return true;
}
