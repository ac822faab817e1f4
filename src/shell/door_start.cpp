// Setting up the door kit for a run, the settings every run needs, and the
// clean-up the kit runs before the process ends.
#include <cstdio>
#include <string>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "platform/platform.h"
#include "shell/startup.h"
#include "table/table.h"
#include "tournament/players.h"
#include "tournament/presence.h"

namespace {

// Ends the run when the settings cannot be played with: ZEP_BJ.CFG missing,
// empty or unreadable (a job that cron starts in the wrong folder must not
// report success), a number its field cannot hold, or table settings no
// table can be played with (the league file's included). Nothing else has
// happened yet; the sysop is told by name and where, and the log says so.
void RefuseUnusableSettings() {
  const std::string folder = platform::CurrentFolder();
  std::string problem;
  if (od_control.od_config_lines < 0) {
    problem = platform::FileExists(SettingsFileName()) ? "cannot be read" : "is missing";
  } else if (od_control.od_config_lines == 0) {
    problem = "is empty";
  }
  if (!problem.empty()) {
    ReportFailure("Settings file ZEP_BJ.CFG " + problem + " in " + folder + "; make one with tablewin CONFIG",
                  "\r\n`bright red`The settings file ZEP_BJ.CFG %s.\r\n"
                  "`red`The door looked for it in %s\r\n"
                  "`red`Make one by running \"tablewin CONFIG\" in that folder.``\r\n",
                  problem.c_str(), folder.c_str());
    od_exit(1, false);
  }
  if (!game_settings.range_fault.empty()) {
    ReportFailure(game_settings.range_fault, "\r\n`bright red`%s``\r\n", game_settings.range_fault.c_str());
    od_exit(1, false);
  }
  // Table settings no table can be played with: every run but CONFIG ends
  // here, a caller's before sign-on, as for the faults above.
  if (const char* fault = TableSettingsFault(game_settings)) {
    std::string log_line = fault;
    while (!log_line.empty() && (log_line.back() == '\n' || log_line.back() == '\r')) log_line.pop_back();
    ReportFailure(log_line, "\r\n`bright red`%s``", fault);
    od_exit(1, false);
  }
}

// A league file that is there but cannot be read as a league, said at
// every start: whichever run meets it first tells the sysop. The run goes
// on; the league's jobs refuse to work on it (startup.cpp).
void ReportLeagueFileFault() {
  if (league_file_fault.empty()) return;
  ReportFailure("INTERBBS.CFG cannot be read as a league: " + league_file_fault +
                    "; until it is mended the league's jobs do not run and no caller is refused as a duplicate",
                "`bright red`INTERBBS.CFG cannot be read as a league: %s.\n\r"
                "`red`Until it is mended the league's jobs do not run, and no caller is turned away as a "
                "duplicate.\n\r",
                league_file_fault.c_str());
}

}  // namespace

void DoorStart() {
  player_list.clear();
  od_control.od_config_file = true;
  od_control.config_callback = ConfigKeyword;
  od_control.od_mps = true;
  od_control.od_logfile = true;
  od_control.od_before_exit = BeforeExit;
  SeedRandom();

  od_init();
  LoadLeagueConfig();
  RefuseUnusableSettings();

  od_control.od_status_help = std::string(kProgramNotice) + " - [F1]=User Info [F10]=Disable Status Line";
  static const unsigned char kBox[8] = {218, 196, 183, 179, 212, 188, 205, 186};
  std::copy(kBox, kBox + 8, od_control.od_box_chars);
  od_control.od_colour_char = 0;

  od_clr_scr();
  od_printf("`bright white`%s\n\r", od_control.od_prog_name.c_str());
  od_printf("`green`A shared blackjack table and tournament for every node of your BBS.\n\r");
  od_printf("`green`%s. Free to run on any BBS.\n\r", kProgramNotice);
  ReportLeagueFileFault();  // under the title, where it stays for its second
  od_sleep(1000);

  signed_on = false;
}

void BeforeExit() {
  LeaveTableAtExit();
  if (signed_on) SaveCurrentPlayerAtExit();
  int node = od_control.od_node;
  RemovePresenceFile(node);
  if (platform::FileExists(ChatFileName(node))) platform::RemoveFile(ChatFileName(node));
  player_list.clear();
}
