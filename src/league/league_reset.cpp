// RESET: the end of the tournament by the sysop's hand. The coordinator
// (BBS 1) tells every member through the forced reset notice OUT\ZEP_BJ_N.DAT
// and sends it at once; each member resets when its inbound run finds it. A
// member can reset only its own game; outside a league the game is reset
// without a question.
#include <string>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "game/shared_file.h"
#include "league/broadcast.h"
#include "league/inbound.h"
#include "league/outbound.h"
#include "league/packets.h"
#include "platform/platform.h"
#include "tournament/days.h"

namespace {

// Writes the notice whole; false (shown and logged) when it could not be. A
// notice cut short is removed: members ignore it anyway, and it must not
// pass for one that went out.
bool WriteResetNotice() {
  const std::string path = ResetNoticeFileName();
  const std::string notice = EncodeResetNotice();
  const int fd = NOpen(path, O_CREATE | O_WRITE_ONLY | O_TRUNCATE);
  const bool written = fd >= 0 && platform::WriteAt(fd, 0, notice.data(), notice.size());
  if (fd >= 0) {
    platform::CloseShared(fd);
    if (!written) platform::RemoveFile(path);
  }
  if (written) return true;
  ReportFailure("ERROR: Couldn't write the reset notice " + path + "; nothing was reset",
                "`bright red`ERROR: Couldn't write the reset notice %s; nothing was reset.\n\r", path.c_str());
  return false;
}

// A member's question; true when the sysop wants the local game reset.
bool MemberAgrees() {
  od_printf("`bright red`You are not the League Coordinator (BBS #1).\n\r");
  od_printf("`cyan`You can not reset the Inter-BBS Tournament.\n\r\n\r");
  od_printf("`cyan`You may reset your local game, if you want.\n\r");
  od_printf("`bright cyan`NOTE: Your players information will not be deleted from the other BBSs\n\r");
  od_printf("`cyan`Do you wish to reset your local game (y/N)? ");
  if (od_get_answer("YN\r\r") != 'Y') return false;
  od_printf("\n\r`bright cyan`Resetting the local game\n\r");
  od_log_write("Resetting local game");
  return true;
}

// How the coordinator's part went.
enum class Notice {
  kDeclined,    // the sysop said no: nothing changes
  kNotWritten,  // nothing may be reset: a coordinator that reset without
                // telling the members would split the league
  kNotSent,     // written, but the outbound run failed (shown and logged):
                // the game is still reset, and the job fails
  kSent,
};

// The coordinator's part: the question, then the notice written and sent
// with whatever else waits in OUT\, after the inbound exchange.
Notice NotifyMembers() {
  od_printf("`cyan`Are you sure you want to reset the league (y/N)? ");
  if (od_get_answer("YN\r\r") != 'Y') return Notice::kDeclined;
  // The answer is not echoed: end the question's row before the next line.
  od_printf("\n\r");
  od_printf("`cyan`     - Resetting the Inter-BBS League\n\r");
  od_log_write("Resetting the League");
  if (!WriteResetNotice()) return Notice::kNotWritten;
  // The coordinator resets its own game right after this anyway: a reset
  // the run may report is that one.
  ProcessInbound();
  od_printf("\n\r");
  return MakeOutboundPackets(PacketSet::kWaitingOnly) == 0 ? Notice::kSent : Notice::kNotSent;
}

}  // namespace

int ResetLeague() {
  const std::string out = game_folder + "OUT";
  if (!platform::IsFolder(out)) platform::MakeFolder(out);

  Notice notice = Notice::kSent;
  if (this_bbs_number == 0) {
    od_printf("`cyan`     - Resetting the local game\n\r");
    od_log_write("Resetting local game");
  } else if (this_bbs_number == 1) {
    notice = NotifyMembers();
    if (notice == Notice::kDeclined) return 0;
    if (notice == Notice::kNotWritten) return -1;
  } else if (!MemberAgrees()) {
    return 0;
  }

  CheckTournamentEnd(TournamentEnd::kForced);
  return notice == Notice::kSent ? 0 : -1;
}
