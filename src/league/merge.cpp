// The inbound merge of one received archive: its routing record into
// ROUTEINF.DAT, its player packet into PLAYER.DAT and the messages for this
// BBS's players into their mailboxes. What other BBSs send is checked
// before it is used: a message whose length cannot be a message's ends the
// reading of its file (the records after it cannot be found any more), one
// from a player of no member BBS is dropped; each is logged by file name.
// While the inbound run works on an archive, its journal says how far an
// earlier, killed run of it came: no message reaches a mailbox twice.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/shared_file.h"
#include "league/archive_journal.h"
#include "league/packets.h"
#include "mail/mail.h"
#include "mail/message_record.h"
#include "platform/platform.h"
#include "tournament/players.h"

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string RecipientKey(const std::string& handle, const std::string& real_name) {
  return Lower(handle) + '\n' + Lower(real_name);
}

// The name a log line gives a packet file: the archive's, when known.
std::string LogName(const std::string& archive_name, const std::string& file) {
  return archive_name.empty() ? file : archive_name + " (" + file + ")";
}

void ReportMessageSkipped(const std::string& log_name, int64_t offset, const std::string& reason) {
  od_log_write(log_name + ": message at byte " + std::to_string(offset) + " skipped: " + reason);
}

// How much of the journal's pending message, if it is this one for this
// mailbox (of `length` bytes now, held by us), the last run appended before
// it ended: all of it, a piece (a kill stops a write at a page's end), or
// nothing (also when the bytes there are not its own). Read past our own
// write-only hold, which keeps every writer out.
enum class Appended { kNothing, kPiece, kWhole };
Appended AppendedBefore(const ArchiveJournal& journal, int64_t at, int account, int64_t length,
                        const std::string& message) {
  if (!journal.pending || journal.pending_offset != at || journal.pending_account != account) return Appended::kNothing;
  const int64_t from = journal.pending_length;
  if (length <= from) return Appended::kNothing;
  std::string mailbox;
  if (!platform::ReadWholeFile(MailboxFileName(account), &mailbox) || static_cast<int64_t>(mailbox.size()) != length)
    return Appended::kNothing;
  const size_t there = std::min(message.size(), static_cast<size_t>(length - from));
  if (mailbox.compare(static_cast<size_t>(from), there, message, 0, there) != 0) return Appended::kNothing;
  // A piece only when nothing came after it: a local message appended
  // since stays where it is.
  if (there == message.size()) return Appended::kWhole;
  return static_cast<int64_t>(from + there) == length ? Appended::kPiece : Appended::kNothing;
}

// Appends one message to a player's mailbox. The recipient is looked at
// again while his mailbox is held, as a local sender's message is: one
// deleted (or whose number a new player took) since the merge read the
// player list gets nothing. With a journal, the append is written down
// before (with the mailbox's length) and after it, `next` being where the
// packet's next message starts: a rerun finds a message the killed run
// appended in the mailbox and does not append it again. False when the
// mailbox (or the journal) could not be opened or written.
bool Deliver(const PlayerListEntry& recipient, const std::string& handle, const std::string& log_name, int64_t at,
             int64_t next, const std::string& message) {
  const int account = recipient.account;
  const int mailbox = OpenToAppend(MailboxFileName(account));
  if (mailbox < 0) {
    ReportFailure("ERROR: Couldn't create/open the Player's .MSG file\n\r",
                  "`bright red`ERROR: Couldn't create/open the Player's .MSG file\n\r");
    return false;
  }
  if (!StillThePlayer(recipient)) {
    platform::CloseShared(mailbox);
    ReportMessageSkipped(
        log_name, at, recipient.handle + " (account " + std::to_string(account) + ") is no longer in the tournament");
    return true;
  }
  int64_t end = std::max<int64_t>(0, platform::FileLength(mailbox));
  if (inbound_journal != nullptr) {
    switch (AppendedBefore(*inbound_journal, at, account, end, message)) {
      case Appended::kWhole:
        JournalMessageDone(inbound_journal, next);
        platform::CloseShared(mailbox);
        return true;
      case Appended::kPiece:
        // Half a message would put every later one of the mailbox out of step.
        if (platform::CutFile(mailbox, inbound_journal->pending_length)) end = inbound_journal->pending_length;
        break;
      case Appended::kNothing:
        break;
    }
    if (!JournalMessagePending(inbound_journal, at, account, end)) {
      platform::CloseShared(mailbox);
      return false;
    }
  }
  od_printf("`cyan`Message for `bright cyan`%s`cyan` received.\n\r", handle.c_str());
  const bool written = platform::WriteAt(mailbox, end, message.data(), message.size());
  if (!written) {
    const std::string error = std::strerror(errno);
    // Half a message would put every later one of the mailbox out of step.
    platform::CutFile(mailbox, end);
    ReportFailure("ERROR Writing: " + MailboxFileName(account) + ": " + error, "`bright red`ERROR WRITING %s\n\r",
                  MailboxFileName(account).c_str());
  } else if (inbound_journal != nullptr) {
    JournalMessageDone(inbound_journal, next);
  }
  platform::CloseShared(mailbox);
  return written;
}

// -1 when the packet could not be opened (which ends the merge) or a
// message could not be stored, else 0.
int MergeMessagePacket(const std::string& archive_name) {
  const std::string path = InboundMessageFileName(this_bbs_number);
  const std::string file = InGameFolder(path);
  if (!platform::FileExists(path)) return 0;
  const int fd = NOpen(path, kOpenRead);
  if (fd < 0) {
    ReportFailure("ERROR: Couldn't create/open the IN\\GAME_M.<BBS> file\n\r",
                  "`bright red`ERROR: Couldn't create/open the IN\\%s_M.%d file\n\r", kBaseName, this_bbs_number);
    return -1;
  }
  const std::string log_name = LogName(archive_name, file);
  LoadPlayerList(PlayerOrder::kByWealth);
  // The first player of the list with the handle and the real name.
  std::unordered_map<std::string, PlayerListEntry> recipients;
  for (const PlayerListEntry& entry : player_list)
    recipients.emplace(RecipientKey(entry.handle, entry.real_name), entry);

  int result = 0;
  int64_t offset = 0;
  for (;;) {
    uint8_t head[kLeagueMessageHeadSize + kMessageHeadSize];
    const long got = platform::ReadAt(fd, offset, head, sizeof head);
    if (got <= 0) break;
    if (got < static_cast<long>(sizeof head)) {
      ReportMessageSkipped(log_name, offset, "the file ends inside it");
      break;
    }
    std::array<char, 21> handle{};
    std::array<char, 51> real_name{};
    DecodeField(head, &handle);
    DecodeField(head + handle.size(), &real_name);
    uint8_t message_head[kMessageHeadSize];
    std::copy_n(head + kLeagueMessageHeadSize, kMessageHeadSize, message_head);
    MessageRecord message;
    DecodeMessageHead(message_head, &message);
    // Where the next record starts follows from this length alone: past a
    // length no message can have, nothing more of the file can be trusted.
    if (message.length < 0 || static_cast<size_t>(message.length) >= kMessageTextSize) {
      ReportMessageSkipped(log_name, offset,
                           "text length " + std::to_string(message.length) + "; the rest of the file is not read");
      break;
    }
    std::string bytes(reinterpret_cast<const char*>(message_head), kMessageHeadSize);
    bytes.resize(kMessageHeadSize + message.length);
    const long text = message.length == 0 ? 0
                                          : platform::ReadAt(fd, offset + sizeof head, bytes.data() + kMessageHeadSize,
                                                             static_cast<size_t>(message.length));
    if (text != message.length) {
      ReportMessageSkipped(log_name, offset, "the file ends inside it");
      break;
    }
    const int64_t at = offset;
    offset += static_cast<int64_t>(sizeof head) + message.length;
    // Delivered (or passed over) by a run of this archive that was killed.
    if (inbound_journal != nullptr && at < inbound_journal->messages_done) continue;

    const auto recipient = recipients.find(RecipientKey(FieldText(handle), FieldText(real_name)));
    if (recipient == recipients.end()) continue;  // nobody here by that name
    if (!IsLeagueMember(message.home_bbs)) {
      ReportMessageSkipped(log_name, at,
                           "sender's home BBS " + std::to_string(message.home_bbs) + " is no member of the league");
      continue;
    }
    if (!Deliver(recipient->second, FieldText(handle), log_name, at, offset, bytes)) result = -1;
  }
  platform::CloseShared(fd);
  platform::RemoveFile(path);
  return result;
}

}  // namespace

int MergeInboundPackets(int16_t sender_bbs, const std::string& archive_name) {
  const std::string routing_file = InGameFolder(InboundRoutingFileName());
  int32_t created = 0;
  const int16_t origin = ReadRoutingRecord(LogName(archive_name, routing_file), &created);
  const int16_t owner = PacketOwner(sender_bbs, origin);
  // Only the owner's own routing record dates its players (packets.h).
  const int64_t made_at = origin != 0 && origin == owner && created > 0 ? created : 0;
  const std::string player_file = InGameFolder(InboundPlayersFileName());
  if (MergePlayerPacket(owner, LogName(archive_name, player_file), made_at) != 0) return -1;
  return MergeMessagePacket(archive_name);
}
