// The journal of the archives in work and the record of those received
// (see archive_journal.h). Lines are text, "<key> <step> <values> .",
// each appended with a line end before and after it. A kill can cut an
// append short (the system stops a write at a page's end for it): the line
// end in front of the next one closes the piece, and a journal line without
// its closing " ." is not read.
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

constexpr char kLineEnd[] = " .";

// The lines of a file that end with a line end, empty ones left out.
std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::string bytes;
  if (!platform::ReadWholeFile(file, &bytes)) return lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start) lines.push_back(bytes.substr(start, end - start));
  return lines;
}

// The journal lines that were written whole, without their closing mark.
std::vector<std::string> JournalLines(const std::string& file) {
  std::vector<std::string> whole;
  const size_t mark = sizeof kLineEnd - 1;
  for (const std::string& line : Lines(file))
    if (line.size() > mark && line.compare(line.size() - mark, mark, kLineEnd) == 0)
      whole.push_back(line.substr(0, line.size() - mark));
  return whole;
}

// Adds a line; the line end in front closes a piece a killed run left.
bool AppendLine(const std::string& file, const std::string& line) {
  return platform::AppendToFile(file, "\n" + line + "\n");
}

// Replaces the file's lines by these, through a new file renamed over it,
// so a kill leaves either the old lines or the new ones.
bool RewriteLines(const std::string& file, const std::vector<std::string>& lines, bool marked) {
  if (lines.empty()) return platform::RemoveFile(file) || !platform::FileExists(file);
  std::string bytes;
  for (const std::string& line : lines) bytes += line + (marked ? kLineEnd : "") + "\n";
  const std::string fresh = file + ".NEW";
  if (!platform::RewriteFile(fresh, bytes) || !platform::RenameFile(fresh, file)) {
    platform::RemoveFile(fresh);
    return false;
  }
  return true;
}

bool Append(ArchiveJournal* journal, const std::string& step) {
  if (AppendLine(journal->file, journal->key + " " + step + kLineEnd)) return true;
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
  for (const std::string& line : JournalLines(file)) {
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
  if (file == SendJournalFileName() && !others.empty()) RewriteLines(file, {}, false);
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
  for (const std::string& line : JournalLines(file)) {
    if (line.compare(0, key.size() + 1, key + " ") == 0) {
      dropped = true;
    } else {
      kept.push_back(line);
    }
  }
  if (dropped || kept.empty()) RewriteLines(file, kept, true);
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
  if (!AppendLine(file, digest + " " + name)) {
    ReportFailure("ERROR Writing: " + InGameFolder(file), "`bright red`ERROR WRITING %s\n\r", file.c_str());
    return false;
  }
  std::vector<std::string> lines = Lines(file);
  if (lines.size() > 2 * kRememberedArchives)
    RewriteLines(file, std::vector<std::string>(lines.end() - kRememberedArchives, lines.end()), false);
  return true;
}
