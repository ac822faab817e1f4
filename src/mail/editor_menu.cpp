// The full-screen editor's menu: a pop-up of four items that the editor
// calls up with Ctrl-Z or Esc, and what each item does.
#include <cctype>

#include "doorkit/opendoor.h"
#include "game/screens.h"
#include "mail/mail.h"

namespace {

constexpr char kMenuLetters[] = "SAC?";

}  // namespace

int EditorMenu() {
  if (!od_caller_has_graphics()) return 0;
  const int chosen = od_popup_menu("Editor Help (Use NumPad or Arrows)",
                                   " /^S Save Message | /^A Abort Message | /^C Color Help | /^? Display Help ", 1, 1,
                                   1, OD_MENU_ESC_LEAVES);
  if (chosen < 1 || chosen > 4) return 0;
  return kMenuLetters[chosen - 1];
}

int EditorMenuCallback() {
  switch (std::toupper(EditorMenu())) {
    case 'S':
      return OD_EDIT_MENU_LEAVE;  // the text is sent
    case 'A':
      return OD_EDIT_MENU_DROP;  // an empty text is never sent
    case 'C':
      od_save_screen(screen_buffer);
      ShowColorHelp();
      return 0;
    default:  // Display Help has nothing of its own to show; no choice goes on editing
      return 0;
  }
}
