// The caller's waiting messages. The mailbox is renamed away and read, so
// that writers on other nodes start a new one meanwhile (or, when an old
// copy stands in the way, read and emptied where it stands); each message
// is then shown whole, in pages under its sender's header, in the default
// colour again after its text, and a reply is offered. A damaged record is
// skipped and logged.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/colour.h"
#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/league_config.h"
#include "game/screens.h"
#include "game/shared_file.h"
#include "mail/mail.h"
#include "platform/platform.h"

namespace {

constexpr int kPageLines = 15;         // text lines under one header
constexpr size_t kScreenColumns = 79;  // a shown line never reaches column 80
// Of the header's row, what "From: ", " on " and " <Continued>" take, and
// the column it starts at on an ANSI screen.
constexpr size_t kHeadTextColumns = 6 + 4 + 12;
constexpr size_t kHeadColumn = 7;

// The sender's header over the ZEP_15 art, on a clear screen. A BBS name
// longer than the row has room for is cut here (the same on every page).
void ShowPageHead(const PlayerListEntry& sender, bool continued) {
  od_clr_scr();
  ShowScreen("ZEP_15");
  const char* handle = sender.handle.c_str();
  const size_t used = kHeadColumn - 1 + kHeadTextColumns + sender.handle.size();
  const std::string bbs = CutToWidth(BbsNameByNumber(sender.home_bbs),
                                     used < kScreenColumns ? kScreenColumns - used : 0);
  if (!od_caller_has_ansi()) {
    od_printf("`cyan`From: `bright cyan`%s`cyan` on `bright cyan`%s`cyan`\n\r\n\r", handle, bbs.c_str());
    return;
  }
  od_set_cursor(6, 7);
  if (continued) {
    od_printf("`cyan`From: `bright cyan`%s`cyan` on `bright cyan`%s`cyan` <`bright cyan`Continued`cyan`>\n\r\n\r",
              handle, bbs.c_str());
  } else {
    od_printf("`cyan`From: `bright cyan`%s`cyan` on `bright cyan`%s`cyan`\n\r\n\r", handle, bbs.c_str());
  }
  od_set_cursor(8, 1);
}

// One character the caller sees, with the colour the text switches to just
// before it (-1: none).
struct ShownChar {
  char c;
  int attribute;
};

// A line of message text as the caller sees it: senders may colour their
// text with colour names, which take no room on the screen.
std::vector<ShownChar> ShownChars(const std::string& line, int* trailing_attribute) {
  std::vector<ShownChar> shown;
  int pending = -1;
  for (const doorkit::ColourSegment& segment : doorkit::SplitColourCodes(line, od_control.od_colour_delimiter)) {
    if (segment.is_colour) {
      pending = segment.attribute;
      continue;
    }
    for (char c : segment.text) {
      shown.push_back({c, pending});
      pending = -1;
    }
  }
  *trailing_attribute = pending;
  return shown;
}

// Prints characters, colours switched where the text switches them; *colour
// gets the last colour switched to.
void PrintShown(std::vector<ShownChar>::const_iterator from, std::vector<ShownChar>::const_iterator to, int* colour) {
  std::string run;
  for (auto it = from; it != to; ++it) {
    if (it->attribute >= 0) {
      if (!run.empty()) od_printf("%s", run.c_str());
      run.clear();
      od_set_attrib(it->attribute);
      *colour = it->attribute;
    }
    run += it->c;
  }
  if (!run.empty()) od_printf("%s", run.c_str());
}

// Prints the text lines of one message, 15 to a page, under the sender's
// header. A page is turned when a row is to follow a full one, so a text
// that fills its last page exactly brings no empty page after it; the key
// prompt between pages, and the one after the text (End), are in the
// default colour, and the text's own colour goes on on the next page.
class MessagePages {
 public:
  explicit MessagePages(const PlayerListEntry& sender) : sender_(sender) {}

  // Back to the default colour after the text.
  void End() { od_printf("``"); }

  // A line of the text. One longer than the screen is shown on several
  // rows, broken after the last blank that lets a row hold at most 79
  // characters (or at 79 when the row has no blank); each row counts as a
  // line of the page.
  void Line(const std::string& line) {
    int trailing = -1;
    const std::vector<ShownChar> shown = ShownChars(line, &trailing);
    size_t start = 0;
    do {
      size_t end = shown.size();
      if (end - start > kScreenColumns) {
        end = start + kScreenColumns;
        for (size_t at = end - 1; at > start; --at) {
          if (shown[at].c == ' ') {
            end = at + 1;
            break;
          }
        }
      }
      TurnFullPage();
      PrintShown(shown.begin() + start, shown.begin() + end, &colour_);
      if (end == shown.size() && trailing >= 0) {
        od_set_attrib(trailing);
        colour_ = trailing;
      }
      od_printf("\r\n");
      ++lines_;
      start = end;
    } while (start < shown.size());
  }

 private:
  void TurnFullPage() {
    if (lines_ < kPageLines) return;
    od_printf("``");
    PressAnyKey();
    ShowPageHead(sender_, true);
    if (colour_ >= 0) od_set_attrib(colour_);
    lines_ = 0;
  }

  const PlayerListEntry& sender_;
  int lines_ = 0;
  int colour_ = -1;  // the colour the text last switched to; -1: none yet
};

// The message's text: CR and LF each end a line, so CR LF leaves an empty
// line after the text's line.
void ShowMessageText(const PlayerListEntry& sender, const std::string& text) {
  MessagePages pages(sender);
  std::string line;
  bool collecting = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      pages.Line(line);
      line.clear();
      collecting = false;
    } else {
      line += c;
      collecting = true;
    }
  }
  if (collecting) pages.Line(line);
  pages.End();
}

// The reply goes to the sender as the message names him; a sender of this
// BBS is looked up again (the last of equal handles in wealth order counts)
// and may have been deleted since.
void OfferReply(const PlayerListEntry& sender, const std::string& text) {
  if (PopupChoice("`cyan`Do you want to reply to this message (`bright cyan`y`cyan`/`bright cyan`N`cyan`) ?", "",
                  "YN\n\r", false) != 'Y')
    return;
  if (sender.home_bbs != this_bbs_number) {
    ComposeMessage(kComposeReply, sender, text);
    return;
  }
  LoadPlayerList(PlayerOrder::kByWealth);
  std::optional<PlayerListEntry> found;
  for (const PlayerListEntry& entry : player_list)
    if (strcasecmp(entry.handle.c_str(), sender.handle.c_str()) == 0) found = entry;
  if (!found) {
    PopupChoice("The user was not found in the database, unable to respond.", "Press any key to continue", "ANY",
                false);
    return;
  }
  ComposeMessage(kComposeReply, *found, text);
}

// One message of a mailbox as it is shown.
struct WaitingMessage {
  PlayerListEntry sender;
  std::string text;
};

void ReportSkipped(const std::string& file, size_t offset, const std::string& what) {
  od_log_write(file + ": message at byte " + std::to_string(offset) + " " + what);
}

// The messages of a mailbox's bytes. A record's place follows from the
// length of the one before, so a length no writer of ours makes (negative,
// or longer than a message and past the end of the file) leaves nothing
// after it that can be trusted: that record is skipped and the reading
// stops there. A text longer than a message that the file holds whole is
// read in step, what fits kept (up to a NUL in it). A record cut off by the
// end of the file keeps what was read. What was cut or left unread is said
// in the log, with the file's name.
std::vector<WaitingMessage> ParseMailbox(const std::string& bytes, const std::string& file) {
  std::vector<WaitingMessage> messages;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t left = bytes.size() - at;
    if (left < kMessageHandleSize) {
      ReportSkipped(file, at, "skipped: the file ends inside its sender's handle");
      break;
    }
    uint8_t head[kMessageHeadSize] = {};
    std::memcpy(head, bytes.data() + at, std::min(left, kMessageHeadSize));
    MessageRecord record;
    DecodeMessageHead(head, &record);
    WaitingMessage message;
    message.sender.handle = FieldText(record.handle);
    message.sender.real_name = FieldText(record.real_name);
    message.sender.home_bbs = record.home_bbs;
    if (left < kMessageHeadSize) {
      ReportSkipped(file, at, "cut off: the file ends inside its head");
      messages.push_back(message);
      break;
    }
    const size_t text_at = at + kMessageHeadSize;
    const size_t length = DecodeFixed16(head + kMessageLengthAt);
    const bool whole = length <= bytes.size() - text_at;
    if (record.length < 0 || (length >= kMessageTextSize && !whole)) {
      ReportSkipped(file, at,
                    "skipped: text length " + std::to_string(record.length) + "; the rest of the file (" +
                        std::to_string(bytes.size() - at) + " bytes) is not read");
      break;
    }
    const size_t kept = std::min({length, kMessageTextSize - 1, bytes.size() - text_at});
    message.text.assign(bytes.data() + text_at, strnlen(bytes.data() + text_at, kept));
    messages.push_back(message);
    if (!whole) {
      ReportSkipped(file, at, "cut off: the file ends inside its text");
      break;
    }
    if (length >= kMessageTextSize) ReportSkipped(file, at, "cut: text length " + std::to_string(length));
    at = text_at + length;
  }
  return messages;
}

// The whole file open as fd, or false when it could not be read.
bool ReadWhole(int fd, std::string* bytes) {
  const int64_t length = platform::FileLength(fd);
  if (length < 0) return false;
  bytes->assign(static_cast<size_t>(length), '\0');
  return length == 0 || platform::ReadAt(fd, 0, bytes->data(), bytes->size()) == static_cast<long>(length);
}

void ReportUnreadable() {
  ReportFailure("ERROR: Couldn't open the Player's .MSG file\n\r",
                "`bright red`ERROR: Couldn't open the Player's .MSG file\n\r");
}

// Takes the mailbox away from writers by renaming it to the copy, and reads
// the copy into *bytes; false when the mailbox could not be renamed (an old
// copy that cannot be removed stands in the way): it is then as it was.
// This system renames a file that a writer holds open, and the writer's
// record then ends up in the copy: a deny-write open waits until such a
// writer is done. *held gets that open (-1 when the copy could not be
// read): kept until the copy is removed after the caller has read it, it
// also turns away a writer that opened the mailbox just before the rename
// but had not yet taken it, so that one starts the new mailbox. Nobody else
// opens the copy, so holding it keeps no other node waiting.
bool TakeByCopy(const std::string& mailbox, const std::string& copy, std::string* bytes, int* held) {
  *held = -1;
  if (platform::FileExists(copy) && !platform::RemoveFile(copy)) {
    const std::string error = std::strerror(errno);
    od_log_write("An old " + InGameFolder(copy) + " could not be removed: " + error);
    return false;
  }
  if (!platform::RenameFile(mailbox, copy)) {
    const std::string error = std::strerror(errno);
    od_log_write(InGameFolder(mailbox) + " could not be renamed to " + InGameFolder(copy) + ": " + error);
    return false;
  }
  const int fd = NOpen(copy, kOpenRead);
  if (fd >= 0 && ReadWhole(fd, bytes)) {
    *held = fd;
  } else if (fd >= 0) {
    // Not removed: the caller is told, and the sysop may look at it before
    // the next visit replaces it.
    platform::CloseShared(fd);
  }
  return true;
}

// Reads the mailbox where it stands and empties it, held alone meanwhile
// (writers wait, and append to the empty file afterwards). False when it
// could not be read; it is then as it was.
bool TakeInPlace(const std::string& mailbox, std::string* bytes) {
  const int fd = NOpen(mailbox, kOpenUpdate);
  if (fd < 0) return false;
  const bool read = ReadWhole(fd, bytes) && platform::CutFile(fd, 0);
  platform::CloseShared(fd);
  return read;
}

}  // namespace

void ReadPlayerMessages() {
  const std::string mailbox = MailboxFileName(current_player.account);
  const std::string copy = MailboxCopyFileName(current_player.account);
  if (!platform::FileExists(mailbox)) return;
  std::string bytes;
  int held = -1;
  bool read = false;
  if (TakeByCopy(mailbox, copy, &bytes, &held)) {
    read = held >= 0;
  } else {
    read = TakeInPlace(mailbox, &bytes);
    if (read) od_log_write(InGameFolder(mailbox) + " read where it stands");
  }
  if (!read) {
    ReportUnreadable();
    return;
  }
  for (const WaitingMessage& message : ParseMailbox(bytes, InGameFolder(mailbox))) {
    ShowPageHead(message.sender, false);
    ShowMessageText(message.sender, message.text);
    PressAnyKey();
    OfferReply(message.sender, message.text);
  }
  if (held >= 0) {
    platform::RemoveFile(copy);
    platform::CloseShared(held);
  }
}
