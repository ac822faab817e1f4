// The DELETE job: the sysop picks a player by a part of the handle,
// confirms, and the record is marked deleted where it stands, so its
// account number and every other byte stay. The mailbox goes with the
// player: his account number may be given to a new player.
#include "tournament/deletion.h"

#include <cstdio>
#include <optional>
#include <string>

#include "doorkit/opendoor.h"
#include "game/game_files.h"
#include "game/screens.h"
#include "platform/platform.h"
#include "tournament/player_lookup.h"
#include "tournament/players.h"

namespace {

constexpr char kHandlePrompt[] = "Enter the handle of the person you want to delete:`bright cyan`";

// The player's waiting messages and the copy a visit reads them from.
void RemoveMailbox(int account) {
  for (const std::string& path : {MailboxFileName(account), MailboxCopyFileName(account)})
    if (platform::FileExists(path) && !platform::RemoveFile(path))
      od_log_write("Could not remove " + InGameFolder(path) + " of a deleted player");
}

}  // namespace

int DeletePlayer(int account) {
  PlayerRecord record;
  if (ReadPlayerRecord(&record, account, RecordFile::kPlayerFile) != 0) return -1;
  record.SetHandle("Deleted");
  return WritePlayerRecord(record, account, RecordFile::kPlayerFile);
}

void DeletePlayerMode() {
  NewScreen();
  for (;;) {
    const std::optional<PlayerListEntry> chosen = ChoosePlayer(kHandlePrompt);
    if (!chosen) return;
    const PlayerListEntry& player = *chosen;

    // Cut to the pop-up window's 68 columns: a real name may be 50 long.
    char first[69];
    snprintf(first, sizeof first, "Handle: %s,  Real Name: %s", LiteralName(player.handle).c_str(),
             LiteralName(player.real_name).c_str());
    if (PopupChoice(first, "`cyan`Do you want to delete this player (`bright cyan`y`cyan`/`bright cyan`N`cyan`)",
                    "YN\r\n", false) != 'Y')
      continue;
    if (DeletePlayer(player.account) != 0) continue;
    // After the record: a message written meanwhile finds him deleted, or
    // went into the mailbox removed here.
    RemoveMailbox(player.account);
    od_log_write("Deleted player " + player.handle + " (" + player.real_name + ", account " +
                 std::to_string(player.account) + ")");
  }
}
