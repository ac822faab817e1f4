// The caller's waiting messages. The mailbox is renamed away before it is
// read, so that writers on other nodes start a new one meanwhile; each
// message is shown in pages under its sender's header, a reply is offered,
// and the copy is removed at the end.
#include <strings.h>

#include <algorithm>
#include <array>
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

constexpr int kPageLines = 15;             // text lines under one header
constexpr size_t kShownCharacters = 1126;  // of a text, the most that is shown
constexpr size_t kScreenColumns = 79;      // a shown line never reaches column 80

// The sender's header over the ZEP_15 art, on a clear screen.
void ShowPageHead(const PlayerListEntry& sender, bool continued) {
  od_clr_scr();
  ShowScreen("ZEP_15");
  const std::string bbs = BbsNameByNumber(sender.home_bbs);
  const char* handle = sender.handle.c_str();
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

// Prints characters, colours switched where the text switches them.
void PrintShown(std::vector<ShownChar>::const_iterator from, std::vector<ShownChar>::const_iterator to) {
  std::string run;
  for (auto it = from; it != to; ++it) {
    if (it->attribute >= 0) {
      if (!run.empty()) od_printf("%s", run.c_str());
      run.clear();
      od_set_attrib(it->attribute);
    }
    run += it->c;
  }
  if (!run.empty()) od_printf("%s", run.c_str());
}

// Prints the text lines of one message, 15 to a page, under the sender's
// header.
class MessagePages {
 public:
  explicit MessagePages(const PlayerListEntry& sender) : sender_(sender) {}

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
      PrintShown(shown.begin() + start, shown.begin() + end);
      if (end == shown.size() && trailing >= 0) od_set_attrib(trailing);
      Row();
      start = end;
    } while (start < shown.size());
  }

 private:
  void Row() {
    od_printf("\r\n");
    if (++lines_ < kPageLines) return;
    PressAnyKey();
    ShowPageHead(sender_, true);
    lines_ = 0;
  }

  const PlayerListEntry& sender_;
  int lines_ = 0;
};

// The message's text: CR and LF each end a line, so CR LF leaves an empty
// line after the text's line.
void ShowMessageText(const PlayerListEntry& sender, const std::string& text) {
  MessagePages pages(sender);
  std::string line;
  bool collecting = false;
  for (size_t i = 0; i < kShownCharacters && i < text.size(); ++i) {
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

// Reads the record at *at into *sender (handle, real name and home BBS) and
// *text (up to a NUL in it) and moves *at past it; false when no sender's
// handle is left to read. A record cut short keeps what was read. The
// length field is taken as unsigned (a writer that counted past 32,767
// keeps us in step), and of a text too long for the buffer the part that
// fits is kept and the rest passed over, so the next record is read where
// it starts.
bool ReadMessage(int fd, int64_t* at, PlayerListEntry* sender, std::string* text) {
  uint8_t head[kMessageHeadSize] = {};
  const long got = platform::ReadAt(fd, *at, head, sizeof head);
  if (got < static_cast<long>(kMessageHandleSize)) return false;
  MessageRecord record;
  DecodeMessageHead(head, &record);
  *at += got;
  const size_t length = got == static_cast<long>(kMessageHeadSize) ? DecodeFixed16(head + kMessageLengthAt) : 0;
  std::array<char, kMessageTextSize> buffer{};
  platform::ReadAt(fd, *at, buffer.data(), std::min(length, kMessageTextSize - 1));
  text->assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  *at += static_cast<int64_t>(length);
  *sender = PlayerListEntry();
  sender->handle = FieldText(record.handle);
  sender->real_name = FieldText(record.real_name);
  sender->home_bbs = record.home_bbs;
  return true;
}

}  // namespace

void ReadPlayerMessages() {
  const std::string mailbox = MailboxFileName(current_player.account);
  const std::string copy = MailboxCopyFileName(current_player.account);
  if (!platform::FileExists(mailbox)) return;
  if (platform::FileExists(copy)) platform::RemoveFile(copy);
  platform::RenameFile(mailbox, copy);

  // This system renames a file that a writer holds open, and the writer's
  // record then ends up in the copy: a deny-write open waits until such a
  // writer is done. Held to the end, it also turns away a writer that
  // opened the mailbox just before the rename but had not yet taken it, so
  // that one starts the new mailbox. Nobody else opens the copy, so holding
  // it while the caller reads keeps no other node waiting.
  const int fd = NOpen(copy, kOpenRead);
  if (fd < 0) {
    ReportFailure("ERROR: Couldn't open the Player's .MSG file\n\r",
                  "`bright red`ERROR: Couldn't open the Player's .MSG file\n\r");
    return;
  }
  int64_t at = 0;
  PlayerListEntry sender;
  std::string text;
  while (ReadMessage(fd, &at, &sender, &text)) {
    ShowPageHead(sender, false);
    ShowMessageText(sender, text);
    PressAnyKey();
    OfferReply(sender, text);
  }
  platform::RemoveFile(copy);
  platform::CloseShared(fd);
}
