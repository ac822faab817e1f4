// Picking a player by a part of the handle, for the composer and the
// sysop's deletion: the offer to list the players, the name asked, and
// every match offered in turn, richest first.
#include <cstdio>
#include <optional>
#include <string>

#include "doorkit/opendoor.h"
#include "game/league_config.h"
#include "game/screens.h"
#include "platform/text.h"
#include "tournament/listings.h"
#include "tournament/player_lookup.h"

namespace {

// A line of the choice window holds this many characters (columns 7 to 74,
// inside its frame); "Do you mean ", " on " and " (Y/n) ?" take 24 of them.
constexpr size_t kChoiceLineWidth = 68;
constexpr size_t kAskedTextColumns = 24;

// The name to look for: in a window for callers whose cursor the kit
// places, else on a line of its own with the screen put back afterwards
// (where the kit can: a plain terminal's stays as it scrolled).
std::string AskPlayerName(const std::string& prompt) {
  std::string typed;
  if (od_caller_has_ansi_or_rip()) {
    ODWindow* window = OpenChoiceWindow(10);
    od_set_cursor(11, 7);
    od_disp_str(prompt);
    od_set_cursor(12, 7);
    typed = od_input_str(20, 32, 127);
    od_window_remove(window);
  } else {
    od_save_screen(screen_buffer);
    // The prompt takes a line of its own, whatever the cursor follows.
    int row = 0;
    int column = 0;
    od_get_cursor(&row, &column);
    if (column != 1) od_disp_str("\r\n");
    od_disp_str(prompt + "\n\r");
    typed = od_input_str(20, 32, 127);
    od_restore_screen(screen_buffer);
  }
  return typed;
}

}  // namespace

bool HandleContains(const std::string& handle, const std::string& text) {
  return platform::UpperCase(handle).find(platform::UpperCase(text)) != std::string::npos;
}

std::optional<PlayerListEntry> FindPlayerByName(const std::string& text) {
  LoadPlayerList(PlayerOrder::kByWealth);
  char line[256];
  // The pop-ups below do not change the list; the entry accepted is
  // returned as a copy, so a later reload leaves it as it was.
  for (const PlayerListEntry& entry : player_list) {
    if (!HandleContains(entry.handle, text)) continue;
    const std::string handle = LiteralName(entry.handle);
    const size_t used = kAskedTextColumns + handle.size();
    const std::string bbs = CutToWidth(LiteralName(BbsNameByNumber(entry.home_bbs)),
                                       used < kChoiceLineWidth ? kChoiceLineWidth - used : 0);
    snprintf(line, sizeof line,
             "`cyan`Do you mean `bright cyan`%s `cyan`on `bright cyan`%s`cyan` (`bright cyan`Y`cyan`/`bright "
             "cyan`n`cyan`) ?",
             handle.c_str(), bbs.c_str());
    if (PopupChoice(line, "", "YN\r\n", false) == 'N') continue;
    return entry;
  }
  // " is an Invalid Name!  List the players for valid names." takes 55 of
  // the line: a longer name typed is cut where it is shown.
  constexpr size_t kInvalidTextColumns = 55;
  snprintf(line, sizeof line, "`Bright cyan`%s`cyan` is an Invalid Name!  List the players for valid names.",
           CutToWidth(LiteralName(text), kChoiceLineWidth - kInvalidTextColumns).c_str());
  PopupChoice(line, "Press any key to continue", "ANY", false);
  return std::nullopt;
}

std::optional<PlayerListEntry> ChoosePlayer(const std::string& name_prompt) {
  for (;;) {
    const int answer = PopupChoice(
        "`cyan`Do you want to view the list of players (`bright cyan`y`cyan`/`bright cyan`N`cyan`) or `bright "
        "cyan`q`cyan`)uit",
        "", "QYN\n\r", false);
    if (answer == 'Q') return std::nullopt;
    if (answer == 'Y') {
      ShowPlayerListing(kAllPlayers);
      PressAnyKey();
    }
    std::optional<PlayerListEntry> chosen = FindPlayerByName(AskPlayerName(name_prompt));
    if (chosen) return chosen;
  }
}
