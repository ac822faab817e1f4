// The end of a tournament: when the day counter has passed the tournament's
// length, the last bulletins are written and the tournament is wiped (the
// players, their mailboxes, the league's outbound message files, the day
// counter back to 0), and the moment the next one began is kept. The marker,
// the current bulletins, the league's configuration and its other packet
// files are left as they are.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "game/shared_file.h"
#include "platform/platform.h"
#include "tournament/bulletins.h"
#include "tournament/days.h"
#include "tournament/players.h"

namespace {

void RemoveIfThere(const std::string& path) {
  if (platform::FileExists(path)) platform::RemoveFile(path);
}

// How many account numbers PLAYER.DAT has handed out: one per record, also
// for deleted players and a record cut off at the end.
int AccountNumbersOnFile() {
  const std::string path = PlayerFileName();
  if (!platform::FileExists(path)) return 0;
  FILE* stream = NOpenStream(path, kOpenRead, INTENT_READ);
  if (stream == nullptr) return 0;
  const int64_t length = platform::FileLength(fileno(stream));
  std::fclose(stream);
  if (length <= 0) return 0;
  const int64_t records = (length + kPlayerRecordSize - 1) / kPlayerRecordSize;
  return static_cast<int>(std::min<int64_t>(records, kMaxAccountNumber + 1));
}

// Every remaining player's mailbox, by the account numbers of the list (so
// also across the gaps deleted players leave), and then the mailboxes of
// the deleted players too: the new tournament hands their account numbers
// out again, and a new player must not find a stranger's mail.
void RemoveMailboxes() {
  LoadPlayerList(PlayerOrder::kByWealth);
  const int accounts = AccountNumbersOnFile();
  od_printf("`Cyan`Removing player message files..");
  for (const PlayerListEntry& entry : player_list) {
    od_printf(".");
    RemoveIfThere(MailboxFileName(entry.account));
  }
  for (int account = 0; account < accounts; ++account) RemoveIfThere(MailboxFileName(account));
  od_printf("\n\r");
}

void RemoveOutboundMessageFiles() {
  od_printf("\n\r`Bright cyan`Removing Outbound Inter-BBS Message Files..");
  for (const LinkEntry& link : league_config.links) {
    od_printf(".");
    RemoveIfThere(OutboundMessageFileName(link.bbs_number));
  }
  od_printf("\n\r");
}

// A new CURRENT.DAY holding day 0.
void StartDayCounterAgain() {
  const std::string path = DayFileName();
  RemoveIfThere(path);
  od_printf("`Cyan`Resetting the current day file...\n\r");
  current_day = 0;
  const uint8_t zero[2] = {0, 0};
  const int fd = NOpen(path, kOpenWrite);
  const bool written = fd >= 0 && platform::WriteAt(fd, 0, zero, sizeof zero);
  if (fd >= 0) platform::CloseShared(fd);
  if (written) return;
  ReportFailure("Error creating CURRENT.DAY", "\n\r`bright red`Error creating CURRENT.DAY\r\n");
}

void ResetTournament() {
  od_log_write("Tournament end, game automatically reset.");
  od_printf("`Bright Cyan`The %s game has ended, the game will be reset.\n\r\n\r", kProgramName);
  WriteTop15Bulletins(kLastBulletins);
  RemoveMailboxes();
  RemoveOutboundMessageFiles();
  // From now on, what the league's packets made before this moment bring
  // belongs to the tournament that ended here.
  RemovePlayerFile(platform::WallSeconds());
  od_printf("`Cyan`Removing player data file...\n\r");
  StartDayCounterAgain();
  LoadPlayerList(PlayerOrder::kByWealth);
  od_printf("`Bright Cyan`FINISHED resetting.\n\r");
}

}  // namespace

void CheckTournamentEnd(TournamentEnd end) {
  const int16_t length = game_settings.tournament_length;
  if (end == TournamentEnd::kForced || (length != 0 && current_day > length)) ResetTournament();
}
