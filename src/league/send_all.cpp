// SENDALL: one netmail from the sysop to the sysops of every other league
// member, written in the kit's full-screen editor. With a file attached the
// typed path is the subject and the file stays where it is; the mailer
// sends it from there.
#include <array>
#include <cstring>
#include <string>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/league_config.h"
#include "game/screens.h"
#include "league/broadcast.h"
#include "league/netmail.h"
#include "mail/mail.h"
#include "platform/platform.h"

namespace {

// What the sysop types for a subject or a path: at most 70 characters, so
// that it fits the 72-byte subject field.
constexpr int kSubjectLength = 70;

// Nothing typed: an empty text, or blanks alone fewer than `blanks`. A text
// of that many blanks or more counts as typed.
bool NothingTyped(const std::string& text, size_t blanks) {
  return text.size() < blanks && text.find_first_not_of(' ') == std::string::npos;
}

bool HasOtherMember() {
  for (const LinkEntry& link : league_config.links)
    if (link.bbs_number != this_bbs_number) return true;
  return false;
}

// The box the editor writes in, under the help line.
void DrawEditorBox() {
  od_printf("\n\r\n\r`bright cyan`Use [CTRL]-[Z] or [ESC] for pop-up menu (Save, or Abort)`cyan`\n\r");
  od_printf("`bright cyan`");
  od_draw_box(4, 9, 76, 23);
  od_printf("`cyan`");
}

}  // namespace

int SendToAllMembers() {
  NewScreen();
  // Without another member a message would go nowhere while the run said
  // it was finished.
  if (!HasOtherMember()) {
    ReportFailure("SENDALL: no other league member in INTERBBS.CFG; nothing sent",
                  "`bright red`There is no other league member to send a message to.\n\r");
    return -1;
  }

  // From one sysop to the others; a file attached is the sysop's own, so
  // the mailer must not delete it once sent.
  NetmailMessage message;
  message.from_name = "Sysop";
  message.to_name = "Sysop";
  od_printf("`cyan`Do you wish to attach a file (`bright cyan`y`cyan`/`bright cyan`N`cyan`)?\n\r");
  if (od_get_answer("YN\n\r") == 'Y') {
    message.file_attach = true;
    od_printf("\n\r`cyan`Enter FULL path to File: `bright cyan`");
    message.subject = od_input_str(kSubjectLength, 32, 128);
    if (NothingTyped(message.subject, 10)) return 0;
    if (!platform::FileExists(message.subject)) {
      ReportFailure("SENDALL: " + message.subject + " does not exist; nothing sent", "\n\r%s does not exist!\n\r",
                    message.subject.c_str());
      PressAnyKey();
      return -1;
    }
  } else {
    od_printf("\n\r`cyan`Enter Subject: `bright cyan`");
    message.subject = od_input_str(kSubjectLength, 32, 128);
  }
  if (NothingTyped(message.subject, 14)) {
    od_printf("\n\r`bright red`Aborted!\n\r\n\r");
    return 0;
  }

  DrawEditorBox();
  ODEditOptions options;
  options.left = 5;
  options.top = 10;
  options.right = 75;
  options.bottom = 22;
  options.text_format = OD_EDIT_LINE_BREAKS;
  options.menu_callback = EditorMenuCallback;
  std::array<char, kMessageTextSize> buffer{};
  const bool edited = od_multiline_edit(buffer.data(), buffer.size(), options) == OD_EDIT_DONE;
  if (!edited) {
    // No terminal to place the cursor on: no sysop at a console to wait for
    // either, and no choice of the sysop's.
    ReportFailure("SENDALL: the message editor could not run; nothing sent", "\n\r\n\r`bright red`Aborted!\n\r\n\r");
    return -1;
  }
  message.text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  if (message.text.empty()) {
    od_printf("\n\r\n\r`bright red`Aborted!\n\r\n\r");
    PressAnyKey();
    return 0;
  }

  NewScreen();
  od_printf("`cyan`Sending the message to ALL league members\n\r");
  od_log_write("Sending Message to all League Members");
  const int result = SendNetmailToAll(&league_config, message, this_bbs_number);
  ShowNetmailResult(result);
  PressAnyKey();
  return result == kNetmailDone ? 0 : -1;
}
