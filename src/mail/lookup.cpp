// Picking a player by a part of the handle, for the composer and the
// sysop's deletion: every match is offered in turn, richest first.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "game/screens.h"
#include "league/league.h"
#include "mail/mail.h"

PlayerListEntry selected_player;

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool HandleContains(const std::string& handle, const std::string& text) {
  return Upper(handle).find(Upper(text)) != std::string::npos;
}

int FindPlayerByName(const std::string& text) {
  LoadPlayerList(kOrderByWealth);
  // The list is walked by copy: the pop-ups below do not change it, but the
  // entry chosen must outlive any later reload.
  const std::vector<PlayerListEntry> players = player_list;
  char line[256];
  for (const PlayerListEntry& entry : players) {
    if (!HandleContains(entry.handle, text)) continue;
    snprintf(line, sizeof line,
             "`cyan`Do you mean `bright cyan`%s `cyan`on `bright cyan`%s`cyan` (`bright cyan`Y`cyan`/`bright "
             "cyan`n`cyan`) ?",
             LiteralName(entry.handle).c_str(), LiteralName(BbsNameByNumber(entry.home_bbs)).c_str());
    if (PopupChoice(line, "", "YN\r\n", false) == 'N') continue;
    selected_player = entry;
    return 0;
  }
  snprintf(line, sizeof line, "`Bright cyan`%s`cyan` is an Invalid Name!  List the players for valid names.",
           LiteralName(text).c_str());
  PopupChoice(line, "Press any key to continue", "ANY", false);
  return -1;
}
