// Sign-on and joining. A returning caller is found by the name the BBS
// passed; a new caller chooses a handle and joins with the starting money.
// In a league, a caller whose name belongs to a player of another member BBS
// is turned away (unless the league turns the check off, or its file cannot
// be read as a league: a damaged copy never turns callers away). Outside a
// league every player in the file is this BBS's own. A player plays on
// one node at a time: a caller whose account is in play on another node is
// told so and not signed on.
#include "tournament/signon.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/screens.h"
#include "game/settings.h"
#include "platform/platform.h"
#include "tournament/account_lock.h"
#include "tournament/players.h"

namespace {

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The caller's own record, found by name: a player of this BBS, or of none
// yet. Outside a league (no league file, or one that gives this BBS no
// number) there is no other BBS for a record to belong to: a BBS whose
// league file went missing or was damaged still finds its players, whose
// records carry its old number.
bool IsCallersOwn(int16_t home_bbs) { return home_bbs == this_bbs_number || home_bbs == 0 || this_bbs_number == 0; }

// A line of a boxed layout at its row and column.
void At(int row, int column) {
  if (od_caller_has_graphics()) od_set_cursor(row, column);
}

void StartDialogue() {
  od_clr_scr();
  ShowScreen("ZEP_1");
  od_printf("`bright blue`");
  if (od_caller_has_graphics()) od_draw_box(5, 8, 75, 13);
}

// "< Press any key to return to the BBS >" in the box, or the usual prompt.
[[noreturn]] void LastKeyAndEnd() {
  if (od_caller_has_graphics()) {
    od_set_cursor(13, 20);
    od_printf("`bright blue`< `bright cyan`Press any key to return to the BBS `bright blue`>");
    od_get_key(true);
  } else {
    PressAnyKey();
  }
  od_exit(0, false);
}

[[noreturn]] void RejectDuplicate(const PlayerListEntry& entry) {
  std::string bbs = BbsNameByNumber(entry.home_bbs);
  StartDialogue();
  const char* name = od_control.user_name.c_str();
  if (od_caller_has_graphics()) {
    At(9, 7);
    od_printf("`bright red`WARNING! `cyan`Duplicate player name found in the Inter-BBS League `bright cyan`%s",
              game_settings.league_id.c_str());
    At(10, 7);
    od_printf("`bright cyan`%s`cyan` was already found in the database on", name);
    At(11, 7);
    // Cut to what row 11 has room for; the log below names it whole.
    od_printf("`bright cyan`%s`cyan`.  If you are not playing on that BBS, then", CutToWidth(bbs, 28).c_str());
    At(12, 7);
    od_printf("`cyan`you need to have the sysop change your name to play this game.");
  } else {
    od_printf("`bright red`WARNING! `cyan`Duplicate player name found in the Inter-BBS League `bright cyan`%s\n\r",
              game_settings.league_id.c_str());
    od_printf("`bright cyan`%s`cyan` was already found in the database on \n\r", name);
    od_printf("`bright cyan`%s`cyan`.  If you are not playing on that BBS,\n\r", CutToWidth(bbs, 40).c_str());
    od_printf("`cyan`then you need to have the sysop change your name to play this game.\n\r");
  }
  od_log_write(od_control.user_name + " was found playing on BBS " + bbs + " and rejected from playing here");
  LastKeyAndEnd();
}

// A drop file with neither a real name nor an alias: there is nobody to
// find or to join, and whatever record this made would be nobody's.
[[noreturn]] void NoCallerName() {
  ReportFailure("No caller name: the drop file gives neither a real name nor an alias",
                "\n\r`bright red`The BBS passed no name to this door, so you cannot play.\n\r"
                "`cyan`Please tell the sysop.\n\r\n\r");
  PressAnyKey();
  od_exit(1, false);
}

// The player is in the game on another node right now: a second visit at
// the same time would have one node's results overwrite the other's.
[[noreturn]] void AlreadyOnAnotherNode(const std::string& handle) {
  od_clr_scr();
  od_printf("`bright cyan`%s`cyan` is already playing on another node of this BBS.\n\r", handle.c_str());
  od_printf("`cyan`A player can play on one node at a time; come back when that visit has ended.\n\r\n\r");
  od_log_write(od_control.user_name + " is already playing as " + handle + " on another node; not signed on again");
  PressAnyKey();
  od_exit(0, false);
}

// The name as a record's real-name field keeps it (cut to its 50
// characters): the form a caller is found by at every visit.
std::string StoredName(const std::string& name) {
  PlayerRecord record;
  record.SetRealName(name);
  return record.RealName();
}

// A returning player: the record, the daily money, today's date. The
// player is locked first, so the record read is the one another node's
// visit of this player last wrote. False when the account has meanwhile
// gone to another player (deleted, then joined): sign-on looks again.
bool SignOnReturning(const PlayerListEntry& entry) {
  const uint32_t serial = JoinSerialOf(entry.account);
  if (!LockAccount(entry.account, serial)) AlreadyOnAnotherNode(entry.handle);
  if (ReadPlayerRecord(&current_player, entry.account, RecordFile::kPlayerFile) != 0) {
    od_log_write("Could not read the record of " + od_control.user_name);
    od_exit(1, false);
  }
  if (current_player.join_serial != serial || current_player.IsDeleted()) return false;
  AddDailyMoney();
  current_player.day_last_played = current_day;
  signed_on = true;
  if (current_player.home_bbs == 0) current_player.home_bbs = this_bbs_number;
  stake_in_play = 0;
  WriteCurrentPlayer();
  return true;
}

// Y, N or Enter, echoed as the layout wants it.
int Answer() {
  int answer = od_get_answer("YN\r");
  od_printf(od_caller_has_graphics() ? "%c" : "%c\n\r", answer);
  return answer;
}

[[noreturn]] void TournamentFull() {
  ReportFailure(od_control.user_name + " could not join: the tournament is full",
                "\n\r`bright red`Sorry, this tournament is full: it holds %d players, and no more can join.\n\r",
                kMaxAccountNumber + 1);
  PressAnyKey();
  od_exit(0, false);
}

void ShowHandleInUse(const std::string& handle) {
  char first[160];
  snprintf(first, sizeof first, "`bright cyan`%s`cyan` is already in use by a player on this BBS.", handle.c_str());
  PopupChoice(first, "Press any key to continue", "ANY", false);
}

// A new player's account number may have been another player's: whatever
// mail that one left is not the new player's to read. Removed right after
// the record is written, so a message to the new player (who nobody could
// pick before) is never among it; one to the old player written after this
// finds the new record and is not stored.
void StartEmptyMailbox(int account) {
  for (const std::string& path : {MailboxFileName(account), MailboxCopyFileName(account)}) {
    if (!platform::FileExists(path)) continue;
    if (platform::RemoveFile(path)) {
      od_log_write("Removed " + InGameFolder(path) + " left from a former player of account " +
                   std::to_string(account));
    } else {
      od_log_write("Could not remove " + InGameFolder(path) + " left from a former player of account " +
                   std::to_string(account));
    }
  }
}

// The caller's new record with the handle, in current_player.
void BuildNewPlayer(const std::string& handle) {
  current_player = PlayerRecord();
  current_player.SetHandle(handle);
  current_player.SetRealName(od_control.user_name);
  current_player.home_bbs = this_bbs_number;
  current_player.day_last_played = current_day;
  InitNewPlayerMoney();
}

// The join dialogue. The record is written as soon as a handle is accepted:
// the handle is checked once more under the exclusive open that writes it,
// so of two callers taking one handle at the same moment the second is told
// at the prompt and chooses again. Returns true with the caller signed on;
// false when another node has meanwhile made a record for this caller,
// which sign-on then finds. Ends the door when the caller declines.
bool JoinDialogue() {
  StartDialogue();
  At(9, 7);
  od_printf(od_caller_has_graphics() ? "`bright cyan`WELCOME!  `cyan`You were not found in the player database."
                                     : "`bright cyan`WELCOME!  `cyan`You were not found in the player database.\n\r");
  At(10, 7);
  od_printf(
      "`cyan`Would you like to join the Tournament (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)? : `bright yellow`");
  if (Answer() == 'N') {
    At(12, 7);
    od_printf(od_caller_has_graphics() ? "`cyan`Come back when you are ready to play %s."
                                       : "`cyan`Come back when you are ready to play %s.\n\r",
              od_control.od_prog_name.c_str());
    LastKeyAndEnd();
  }
  std::string handle;
  int account;
  for (;;) {
    if (od_caller_has_graphics()) {
      od_set_cursor(11, 7);
      od_printf("`cyan`Please enter the handle you want to use:                       `bright cyan`");
      od_set_cursor(11, 48);
    } else {
      od_printf("\n\r`cyan`Please enter the handle you want to use: `bright cyan`");
    }
    handle = od_input_str(20, 32, 127);
    if (CheckHandle(handle) != 0) continue;
    BuildNewPlayer(handle);
    account = CreatePlayerRecord(&current_player);
    if (account != kHandleTaken) break;
    ShowHandleInUse(handle);
  }
  if (account == kNameTaken) return false;
  // The caller has been shown the error: a player-file error ends the door.
  if (account == kNotWritten) {
    PressAnyKey();
    od_exit(1, false);
  }
  if (account < 0) TournamentFull();
  StartEmptyMailbox(account);
  if (!LockAccount(account, current_player.join_serial)) AlreadyOnAnotherNode(handle);
  signed_on = true;

  At(12, 7);
  od_printf(
      od_caller_has_graphics()
          ? "`cyan`Would you like to read the instructions (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)? : `bright yellow`"
          : "\n\r`cyan`Would you like to read the instructions (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)? : `bright yellow`");
  if (Answer() != 'N') {
    od_clr_scr();
    od_printf("`Bright Cyan`");
    ShowScreen("ZEP_BJ");
    PressAnyKey();
  }
  LoadPlayerList(PlayerOrder::kByWealth);
  od_log_write(od_control.user_name + " joining the tournament");
  return true;
}

}  // namespace

void AddDailyMoney() {
  if (game_settings.daily_money != 0 && current_player.day_last_played < current_day)
    current_player.wealth += static_cast<uint32_t>(static_cast<int32_t>(game_settings.daily_money));
}

void InitNewPlayerMoney() {
  current_player.wealth = static_cast<uint32_t>(static_cast<int32_t>(game_settings.start_money));
  current_player.reserved_80 = 0;
  current_player.reserved_84 = 0;
}

int CheckHandle(const std::string& handle) {
  // Empty, or nothing but blanks: no handle at all.
  if (handle.find_first_not_of(' ') == std::string::npos) return -1;
  if (SameText(handle, "Deleted")) return -1;
  // A back-quote starts a colour name wherever the handle is shown to
  // others (chat lines carry their colours), so it can be no part of one.
  if (handle.find('`') != std::string::npos) return -1;
  LoadPlayerList(PlayerOrder::kByWealth);
  for (const PlayerListEntry& entry : player_list) {
    if (SameText(entry.handle, handle) && entry.home_bbs == this_bbs_number) {
      ShowHandleInUse(handle);
      return -1;
    }
  }
  return 0;
}

void SignOn() {
  if (od_control.user_name.find_first_not_of(' ') == std::string::npos) NoCallerName();
  const std::string name = StoredName(od_control.user_name);
  for (;;) {
    LoadPlayerList(PlayerOrder::kByWealth);
    int highest = -1;
    bool look_again = false;
    for (const PlayerListEntry& entry : player_list) {
      highest = std::max<int>(highest, entry.account);
      if (!SameText(entry.real_name, name)) continue;
      if (IsCallersOwn(entry.home_bbs)) {
        if (SignOnReturning(entry)) return;
        look_again = true;
        break;
      }
      // Only a league read whole says who plays elsewhere.
      if (Check_For_Dupes && league_file_fault.empty()) RejectDuplicate(entry);
    }
    if (look_again) continue;

    // A new caller. Refuse at once when the tournament cannot take another
    // player, rather than after the dialogue.
    if (highest >= kMaxAccountNumber) TournamentFull();
    if (JoinDialogue()) return;
  }
}
