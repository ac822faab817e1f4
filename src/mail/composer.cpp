// Writing a message: the recipient (asked for, or the sender of the message
// just read), the text in the full-screen editor for ANSI callers or in the
// line editor for everybody else, and the append to the recipient's mailbox
// or to the league's outbound message file for the recipient's BBS. A
// mailbox belongs to one player: the append looks again, under the
// mailbox's open, whether the recipient still holds his account number.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/screens.h"
#include "game/shared_file.h"
#include "mail/mail.h"
#include "platform/platform.h"
#include "tournament/player_lookup.h"
#include "tournament/players.h"

namespace {

constexpr char kNamePrompt[] = "Enter the name of the person you want to send mail to:`bright cyan`";
// The full-screen editor's box, and its keys named in the bottom border.
constexpr int kBoxLeft = 4, kBoxTop = 9, kBoxRight = 76, kBoxBottom = 23;
constexpr char kBoxKeys[] = " Ctrl-Z or Esc for the menu ";
// How long the word on a sent or dropped message stays before the menu
// (or the next message) takes the screen.
constexpr int kOutcomeMs = 2000;

void ShowComposeScreen() {
  od_clr_scr();
  ShowScreen("ZEP_14");
  if (od_caller_has_ansi()) od_printf("\n\r");
}

// The "To:" line, from the column given; a BBS name too long for the rest
// of the row is cut.
void PrintRecipient(const PlayerListEntry& recipient, int column) {
  constexpr size_t kLastColumn = 79;
  const size_t used = static_cast<size_t>(column - 1) + 8 + recipient.handle.size();  // "To: ", " on "
  const std::string bbs = CutToWidth(BbsNameByNumber(recipient.home_bbs), used < kLastColumn ? kLastColumn - used : 0);
  od_printf("`cyan`To: `bright cyan`%s`cyan` on `bright cyan`%s`cyan`\n\r\n\r", recipient.handle.c_str(), bbs.c_str());
}

// One short line on what became of the message, under the editor, left a
// moment before the screen goes on.
void SayOutcome(const std::string& line) {
  if (od_caller_has_ansi()) {
    od_set_cursor(kBoxBottom + 1, 1);
    od_clr_line();
  } else {
    od_disp_str("\r\n");
  }
  od_printf("`bright cyan`%s``", line.c_str());
  if (!od_caller_has_ansi()) od_disp_str("\r\n");
  od_sleep(kOutcomeMs);
}

// The text in the kit's full-screen editor, inside a box under the "To:"
// line, starting from *text. False when there is nothing to send.
bool EditFullScreen(const PlayerListEntry& recipient, std::string* text) {
  od_set_cursor(7, 7);
  PrintRecipient(recipient, 7);
  od_set_cursor(8, 1);
  od_printf("`bright cyan`");
  od_draw_box(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  constexpr int kBoxWidth = kBoxRight - kBoxLeft + 1;
  od_set_cursor(kBoxBottom, kBoxLeft + (kBoxWidth - static_cast<int>(sizeof kBoxKeys - 1)) / 2);
  od_disp_str(kBoxKeys);
  od_printf("`cyan`");
  ODEditOptions options;
  options.left = 5;
  options.top = 10;
  options.right = 75;
  options.bottom = 22;
  options.text_format = OD_EDIT_LINE_BREAKS;
  options.menu_callback = EditorMenuCallback;
  // An editor that could not run has left the buffer as it was (a quoted
  // text, say), which the caller never saw: nothing is sent then.
  std::array<char, kMessageTextSize> buffer{};
  text->copy(buffer.data(), std::min(text->size(), buffer.size() - 1));
  if (od_multiline_edit(buffer.data(), buffer.size(), options) != OD_EDIT_DONE) {
    od_log_write("The message editor could not run; no message sent");
    return false;
  }
  text->assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return !text->empty();
}

bool EditLineByLine(const PlayerListEntry& recipient, std::string* text) {
  od_printf("\n\rUse Ctrl-Z, Ctrl-K, or Escape to save message, Ctrl-C to abort (15 line Max)\n\r");
  PrintRecipient(recipient, 1);
  return LineEditor(75, 15, text) != 0;
}

void ReportRecipientGone(const PlayerListEntry& recipient) {
  od_log_write("Message from " + current_player.Handle() + " to " + recipient.handle + " (account " +
               std::to_string(recipient.account) + ") not stored: that player is no longer in the tournament");
  PopupChoice("`bright red`That player has left the tournament; the message was not sent.", "Press any key to continue",
              "ANY", false);
}

}  // namespace

std::string QuoteMessageText(const std::string& text) {
  std::string quoted = ">";
  for (char c : text) {
    quoted += c;
    if (c == '\n') quoted += '>';
  }
  return FitMessageText(quoted);  // cut where the NUL would no longer fit
}

int OpenToAppend(const std::string& path) {
  // A reader takes the file away at most once a visit: a few tries are
  // plenty, and a name that keeps moving is reported as not opened.
  constexpr int kTries = 10;
  for (int tries = 0; tries < kTries; ++tries) {
    const int fd = NOpen(path, kOpenAppend);
    if (fd < 0 || platform::IsStillAt(fd, path)) return fd;
    platform::CloseShared(fd);
  }
  return -1;
}

int DeliverMessage(const PlayerListEntry& recipient, const std::string& text) {
  std::string path;
  std::string bytes;
  if (recipient.home_bbs == this_bbs_number) {
    path = MailboxFileName(recipient.account);
  } else {
    path = OutboundMessageFileName(recipient.home_bbs);
    bytes = EncodeLeagueMessageHead(recipient.handle, recipient.real_name);
  }
  MessageRecord record;
  record.handle = current_player.handle;
  record.real_name = current_player.real_name;
  record.home_bbs = current_player.home_bbs;
  record.text = FitMessageText(text);
  bytes += EncodeMessageRecord(record);

  // One exclusive open for the whole record: writers on other nodes wait
  // their turn, so records never interleave.
  const int fd = OpenToAppend(path);
  if (fd < 0) {
    if (recipient.home_bbs == this_bbs_number) {
      ReportFailure("ERROR: Couldn't create/open the Player's .MSG file\n\r",
                    "`bright red`ERROR: Couldn't create/open the Player's %d.MSG file\n\r", recipient.account);
    } else {
      ReportFailure("ERROR: Couldn't create/open the GAME_M.[BBS] file\n\r",
                    "`bright red`ERROR: Couldn't create/open the OUT\\%s_M.%d file\n\r", kBaseName, recipient.home_bbs);
    }
    return -1;
  }
  // Checked while the mailbox is held: a deletion or a new player's
  // sign-on removes the mailbox after changing the record, so a message
  // either finds the record still his or is not written.
  if (recipient.home_bbs == this_bbs_number && !StillThePlayer(recipient)) {
    platform::CloseShared(fd);
    ReportRecipientGone(recipient);
    return -1;
  }
  const int64_t end = platform::FileLength(fd);
  const bool written = end >= 0 && platform::WriteAt(fd, end, bytes.data(), bytes.size());
  const std::string error = written ? "" : std::strerror(errno);
  // Half a record would put every later message of the file out of step.
  if (!written && end >= 0) platform::CutFile(fd, end);
  platform::CloseShared(fd);
  if (!written) {
    ReportFailure("ERROR: Couldn't write the message to " + path + ": " + error,
                  "`bright red`ERROR: Couldn't write the message\n\r");
    return -1;
  }
  return 0;
}

void ComposeMessage(int mode, const PlayerListEntry& recipient, const std::string& read_text) {
  ShowComposeScreen();
  std::optional<PlayerListEntry> to = recipient;
  std::string text;
  if (mode == kComposeNew) {
    to = ChoosePlayer(kNamePrompt);
    if (!to) return;
  } else if (mode == kComposeReply) {
    if (PopupChoice("Do you want to quote the original message (`bright cyan`y`cyan`/`bright cyan`N`cyan`)?", "",
                    "YN\n\r", false) == 'Y')
      text = QuoteMessageText(read_text);
  }

  ShowComposeScreen();
  const bool have_text = od_caller_has_ansi() ? EditFullScreen(*to, &text) : EditLineByLine(*to, &text);
  // A message that could not be written has said so already.
  if (!have_text)
    SayOutcome("Message not sent.");
  else if (DeliverMessage(*to, text) == 0)
    SayOutcome("Message sent to " + LiteralName(to->handle) + ".");
}
