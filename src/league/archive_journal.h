// Exactly once, over runs that are killed anywhere: what this BBS keeps of
// the league archives it works on, in files of its own.
//   - ZEP_BJ.RCV: the digest of every archive received, merged and passed
//     on; a second copy of one (binkd keeps it as BJ021234.001.1), or the
//     same archive found again after a kill, is recognised by its content
//     and removed unread.
//   - ZEP_BJ.JNL: how far the work on each received archive has come: the
//     offset in its message packet up to which the messages are delivered,
//     the message being appended when the run ended (with the mailbox's
//     length before it, so the next run can see whether it arrived), and
//     the members it was sent on to. ZEP_BJ.SND keeps the same for our own
//     OUTBOUND\TEMPFILE.ZIP.
// Each fact is one line appended after the work it records, so a run that
// ends between the work and its line at worst repeats a step it can check
// (the mailbox's tail, the archive copy and its netmail).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

struct ArchiveJournal {
  std::string file;  // ZEP_BJ.JNL or ZEP_BJ.SND
  std::string key;   // the archive's digest, as its lines begin
  // The bytes of the message packet before this offset are dealt with.
  int64_t messages_done = 0;
  // A message whose append to a mailbox had begun, and no line says it ended.
  bool pending = false;
  int64_t pending_offset = 0;
  int pending_account = -1;
  int64_t pending_length = 0;  // the mailbox's length before the append
  // Per member: the archive copy being made (its name, not yet whole), the
  // copy made whole (its netmail maybe not written), and the members done.
  std::map<int16_t, std::string> copying;
  std::map<int16_t, std::string> copied;
  std::set<int16_t> sent;

  // Whether an earlier run began sending this archive to anyone.
  bool Sending() const { return !copying.empty() || !copied.empty() || !sent.empty(); }
};

// The journal of the received archive being merged and passed on now, or
// nullptr (the merge then works as it always did: tests, tools).
extern ArchiveJournal* inbound_journal;

// Reads what the journal file holds for the archive of this digest into
// *journal (nothing: a fresh start). In ZEP_BJ.SND, which only ever
// speaks of one archive, the lines of another one are dropped.
void OpenJournal(const std::string& file, const std::string& digest, ArchiveJournal* journal);
// Each records one step; false when the line could not be written (shown
// and logged): the step must not be taken then, or a rerun would repeat it.
bool JournalMessagePending(ArchiveJournal* journal, int64_t offset, int account, int64_t mailbox_length);
bool JournalMessageDone(ArchiveJournal* journal, int64_t next_offset);
bool JournalCopying(ArchiveJournal* journal, int16_t bbs, const std::string& archive);
bool JournalCopied(ArchiveJournal* journal, int16_t bbs, const std::string& archive);
bool JournalSent(ArchiveJournal* journal, int16_t bbs);
// The archive's work is over: its lines leave the journal file.
void CloseJournal(ArchiveJournal* journal);
void DropJournal(const std::string& file, const std::string& digest);

// ZEP_BJ.RCV. Whether the archive of this digest was received before; the
// name it came under then, when *first_name is given.
bool WasReceived(const std::string& digest, std::string* first_name = nullptr);
// Records it, once merged and passed on; false when that failed (logged).
bool RecordReceived(const std::string& digest, const std::string& name);
// How many archives ZEP_BJ.RCV remembers at least: it is cut back to this
// many, the newest, when it holds twice as many.
inline constexpr size_t kRememberedArchives = 4096;

// The inbound run's hold on one received archive, from before its use to
// its end: Begin finds a second copy of an archive received before (and
// removes it, logged), or opens the archive's journal as inbound_journal
// for the merge and the routing; Done records the archive received once
// all of it was merged and passed on. Whatever ends the work in between
// leaves the journal for the next run to go on from.
struct ReceivedArchive {
  std::string digest;  // empty when the archive could not be read
  ArchiveJournal journal;

  ReceivedArchive() = default;
  ReceivedArchive(const ReceivedArchive&) = delete;
  ReceivedArchive& operator=(const ReceivedArchive&) = delete;
  ~ReceivedArchive();

  // False when the archive was received before: nothing of it is to be used.
  bool Begin(const std::string& path, const std::string& name);
  void Done(const std::string& name);
};
