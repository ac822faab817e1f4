// Start-up: identity, file names, working folders, the command line, and the
// run mode it selects. A keyword is looked for in the command line without
// the values of the kit's own switches, so a drop-file path such as
// /home/bbs/config/door32.sys never starts a sysop job.
#include "shell/startup.h"

#include <cstdio>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "doorkit/cmdline.h"
#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "league/broadcast.h"
#include "league/outbound.h"
#include "league/packets.h"
#include "mail/mail.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "shell/config_editor.h"
#include "shell/daily_run.h"
#include "shell/main_menu.h"
#include "table/table.h"
#include "tournament/bulletins.h"
#include "tournament/deletion.h"
#include "tournament/node_lock.h"
#include "tournament/players.h"
#include "tournament/presence.h"
#include "tournament/signon.h"

namespace {

// The sysop keywords, in the order they are tested.
const char* const kKeywords[] = {"CONFIG",  "ROUTE",    "BULLETINS", "INBOUND", "OUTBOUND",
                                 "SENDALL", "MAINTAIN", "RESET",     "DELETE"};

// The jobs that run the daily maintenance first when it is due.
bool ChecksMaintenanceFirst(const std::string& mode) {
  for (const char* keyword : {"ROUTE", "BULLETINS", "INBOUND", "OUTBOUND", "RESET"})
    if (mode == keyword) return true;
  return false;
}

// The jobs that work on the league as INTERBBS.CFG describes it: they would
// merge, send, reset or report for a BBS the file does not tell apart.
// (MAINTAIN runs the local day without the league's exchange: daily_run.)
bool WorksOnTheLeague(const std::string& mode) {
  for (const char* keyword : {"ROUTE", "INBOUND", "OUTBOUND", "SENDALL", "RESET"})
    if (mode == keyword) return true;
  return false;
}

// Every sysop job but CONFIG starts the kit in local mode, without a caller.
// A league job whose league file cannot be read as a league stops here,
// before anything is done; some jobs run the day's maintenance first when
// it is due.
void SysopPreparation(const std::string& mode) {
  od_control.od_force_local = true;
  od_control.od_quiet_job = true;  // under cron: nothing shown but failures
  od_control.od_disable |= DIS_NAME_PROMPT;
  DoorStart();
  if (WorksOnTheLeague(mode) && !league_file_fault.empty()) {
    ReportFailure(mode + " not run: INTERBBS.CFG cannot be read as a league",
                  "`bright red`%s does not run while INTERBBS.CFG cannot be read as a league.\n\r", mode.c_str());
    od_exit(1, false);
  }
  if (ChecksMaintenanceFirst(mode)) RunDailyMaintenanceIfDue(false);
}

// One sysop job: its log line before or after its work, then the exit. A job
// whose work was not done ends with a non-zero exit code, so that cron never
// reports a job done that was not.
void RunSysopJob(const std::string& mode) {
  struct Job {
    const char* keyword;
    const char* log_line;
    bool log_before;
    bool (*work)();  // true when its work was done
  };
  static const Job kJobs[] = {
      {"ROUTE", "Creating routing report", false, [] { return WriteRoutingReport() == 0; }},
      {"BULLETINS", "Creating top 15 bulletins", false, [] { return WriteTop15Bulletins(kCurrentBulletins) == 0; }},
      {"INBOUND", "Receiving inbound information", true, [] { return ReceiveInbound(); }},
      {"OUTBOUND", "Sending Outbound information", true,
       [] { return MakeOutboundPackets(PacketSet::kWaitingOnly) == 0; }},
      {"SENDALL", nullptr, true, [] { return SendToAllMembers() == 0; }},
      {"MAINTAIN", "Running Maintenance", true,
       [] {
         return RunMaintainJob(AsksToForce(od_control.od_cmd_rest) ? MaintainAsk::kForced : MaintainAsk::kWhenDue);
       }},
      {"RESET", nullptr, true, [] { return ResetLeague() == 0; }},
      {"DELETE", nullptr, true,
       [] {
         DeletePlayerMode();
         return true;
       }},
  };
  for (const Job& job : kJobs) {
    if (mode != job.keyword) continue;
    SysopPreparation(mode);
    if (job.log_line && job.log_before) od_log_write(job.log_line);
    const bool done = job.work();
    if (job.log_line && !job.log_before) od_log_write(job.log_line);
    od_exit(done ? 0 : -1, false);
  }
}

// The configuration editor; a save that failed ends the job with exit code 1.
void RunConfig() {
  od_control.od_disable |= DIS_NAME_PROMPT;
  const int result = ConfigEditor();
  od_log_write("Configuring Program");
  od_exit(result == 0 ? 0 : 1, false);
}

void RunCallerVisit();

}  // namespace

std::string SelectRunMode(const std::string& command_rest) {
  std::string upper = platform::UpperCase(command_rest);
  for (const char* keyword : kKeywords)
    if (upper.find(keyword) != std::string::npos) return keyword;
  return "";
}

bool AsksToForce(const std::string& command_rest) {
  const std::string upper = platform::UpperCase(command_rest);
  for (size_t at = upper.find("FORCE"); at != std::string::npos; at = upper.find("FORCE", at + 1)) {
    const size_t end = at + 5;
    const bool starts = at == 0 || upper[at - 1] == ' ' || upper[at - 1] == '\t';
    const bool ends = end == upper.size() || upper[end] == ' ' || upper[end] == '\t';
    if (starts && ends) return true;
  }
  return false;
}

int RunDoor(int argc, char** argv) {
  od_control.od_cmd_show = 0;
  od_control.od_prog_name = kProgramName;
  od_control.od_prog_version = kVersionText;
  od_control.od_prog_copyright = kProgramNotice;
  game_folder = ".\\";
  archive::MapArchivers();  // PKZIP, PKUNZIP and copy, for every run mode
  od_control.od_config_filename = SettingsFileName();

  std::string command_line = doorkit::JoinCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  od_parse_cmd_line(command_line);
  od_control.od_logfile_name = LogFileName(od_control.od_node);
  od_control.od_logfile_namer = LogFileName;

  for (const char* folder : {"IN", "OUT", "OUTBOUND"}) {
    std::string path = game_folder + folder;
    if (!platform::FileExists(path)) platform::MakeFolder(path);
  }
  if (platform::FileExists(FromBbsFileName())) platform::RemoveFile(FromBbsFileName());

  if (command_line.empty()) {
    od_parse_cmd_line("/?");
  } else {
    binkley_mode = platform::UpperCase(od_control.od_cmd_rest).find("BINKLEY") != std::string::npos ? 1 : 0;
  }

  std::string mode = SelectRunMode(od_control.od_cmd_rest);
  if (mode == "CONFIG") RunConfig();
  if (!mode.empty()) RunSysopJob(mode);
  RunCallerVisit();
  return 0;
}

namespace {

// A caller's visit, station by station.
void RunCallerVisit() {
  od_control.od_disable |= DIS_NAME_PROMPT;
  DoorStart();

  if (od_control.od_force_local) {
    od_clr_scr();
    od_printf("\n\r\n\r`cyan`Running `bright cyan`%s`cyan` in LOCAL mode.\n\r\n\r", od_control.od_prog_name.c_str());
    od_printf("`cyan`Please enter your name: `bright cyan`");
    od_control.user_name = od_input_str(35, 32, 127);
    // A name of nothing but blanks is no name: the sysop changed their mind.
    if (od_control.user_name.find_first_not_of(' ') == std::string::npos) od_exit(0, false);
  }

  HoldNodeLock(od_control.od_node);
  RunDailyMaintenanceIfDue(true);
  SignOn();

  WritePresenceFile(od_control.od_node, current_player);
  ReadPlayerMessages();

  PrepareTable();
  MainMenu();
  od_exit(0, false);
}

}  // namespace
