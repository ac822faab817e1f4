// The DELETE job: the sysop picks a player by a part of the handle,
// confirms, and the record is marked deleted where it stands, so its
// account number and every other byte stay. The mailbox is left alone.
#include "tournament/deletion.h"

#include <cstdio>
#include <string>

#include "doorkit/opendoor.h"
#include "game/screens.h"
#include "mail/mail.h"
#include "tournament/listings.h"
#include "tournament/players.h"

namespace {

constexpr char kHandlePrompt[] = "Enter the handle of the person you want to delete:`bright cyan`";

// The handle to look for: in a window for callers whose cursor the kit
// places, else on a line of its own with the screen put back afterwards.
std::string AskHandle() {
  std::string typed;
  if (od_control.user_ansi || od_control.user_rip) {
    ODWindow* window = od_window_create(5, 10, 75, 13, "Make your choice", 9, 11, 0, 0);
    od_set_attrib(3);
    od_set_cursor(11, 7);
    od_disp_str(kHandlePrompt);
    od_set_cursor(12, 7);
    typed = od_input_str(20, 32, 127);
    od_window_remove(window);
  } else {
    od_save_screen(screen_buffer);
    od_disp_str(std::string(kHandlePrompt) + "\n\r");
    typed = od_input_str(20, 32, 127);
    od_restore_screen(screen_buffer);
  }
  return typed;
}

}  // namespace

void DeletePlayerMode() {
  NewScreen();
  for (;;) {
    const int answer = PopupChoice(
        "`cyan`Do you want to view the list of players (`bright cyan`y`cyan`/`bright cyan`N`cyan`) or `bright "
        "cyan`q`cyan`)uit",
        "", "YNQ\r\n", false);
    if (answer == 'Q') return;
    if (answer == 'Y') {
      ShowPlayerListing(kAllPlayers);
      PressAnyKey();
    }
    if (FindPlayerByName(AskHandle()) != 0) continue;

    // Cut to the pop-up window's 68 columns: a real name may be 50 long.
    char first[69];
    snprintf(first, sizeof first, "Handle: %s,  Real Name: %s", LiteralName(selected_player.handle).c_str(),
             LiteralName(selected_player.real_name).c_str());
    if (PopupChoice(first, "`cyan`Do you want to delete this player (`bright cyan`y`cyan`/`bright cyan`N`cyan`)",
                    "YN\r\n", false) != 'Y')
      continue;
    PlayerRecord record;
    if (ReadPlayerRecord(&record, selected_player.account, 1) != 0) continue;
    record.SetHandle("Deleted");
    WritePlayerRecord(record, selected_player.account, 1);
    od_log_write("Deleted player " + selected_player.handle + " (" + selected_player.real_name + ", account " +
                 std::to_string(selected_player.account) + ")");
  }
}
