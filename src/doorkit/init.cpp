// Start-up of the kit: the command line, the settings file, the drop file,
// and the choice of the caller's link and terminal emulation.
#include <langinfo.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "doorkit/cmdline.h"
#include "doorkit/dropfile.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "doorkit/settings_reader.h"
#include "platform/platform.h"

ODControl od_control;

namespace doorkit {
namespace {

// A node number from the environment some BBSs set for their doors.
int NodeFromEnvironment() {
  for (const char* name : {"SBBSNNUM", "TASK"}) {
    const char* value = getenv(name);
    if (value && *value) {
      char* end = nullptr;
      long node = strtol(value, &end, 10);
      if (*end == '\0' && node >= 0 && node <= 9999) return static_cast<int>(node);
    }
  }
  return 0;
}

bool LocaleIsUtf8() {
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset && strcasecmp(codeset, "UTF-8") == 0;
  setlocale(LC_CTYPE, "C");
  return utf8;
}

// The caller's rows: the smaller of what the drop file and the terminal say
// (0: says nothing), 25 when neither does, and never fewer than the kit
// lays its windows out for.
int ScreenLengthOf(int from_dropfile, int from_terminal) {
  int rows = OD_SCREEN_HEIGHT;
  if (from_dropfile > 0) rows = std::min(rows, from_dropfile);
  if (from_terminal > 0) rows = std::min(rows, from_terminal);
  return std::max(rows, OD_SCREEN_MIN_LENGTH);
}

// The kit's own keywords in the settings file; every other line goes to the
// program's callback.
void SettingsLine(std::string_view keyword, std::string_view value) {
  std::string key(keyword), text(value);
  ++od_control.od_config_lines;
  if (strcasecmp(key.c_str(), "SysopName") == 0) {
    od_control.sysop_name = text;
  } else if (strcasecmp(key.c_str(), "SystemName") == 0) {
    od_control.system_name = text;
  } else if (strcasecmp(key.c_str(), "BBSDir") == 0) {
    if (od_control.od_dropfile_path.empty()) od_control.od_dropfile_path = text;
  } else if (strcasecmp(key.c_str(), "DisableLogging") == 0) {
    od_control.od_logging_disabled = true;
  } else if (strcasecmp(key.c_str(), "InactivityTimeout") == 0) {
    int seconds = atoi(text.c_str());
    if (seconds >= 0) od_control.od_inactivity = seconds;
  } else if (od_control.config_callback) {
    od_control.config_callback(key.c_str(), text.c_str());
  }
}

// A remote run that cannot reach its caller: nobody is connected as far as
// we know, so whoever started us is told, and the log.
[[noreturn]] void EndBeforeCaller(const std::string& error) {
  const std::string message = od_control.od_prog_name + ": " + error;
  printf("%s\n", message.c_str());
  fflush(stdout);
  WriteLog(message);
  od_exit(1, false);
}

// A remote caller: the drop file says who, how much time, which terminal,
// and over what. Returns the drop file's path.
std::string StartRemote() {
  Kit& k = kit();
  std::string where = od_control.od_dropfile_path.empty() ? "." : od_control.od_dropfile_path;
  std::string path = FindDropFile(where, od_control.od_node);
  DropFileInfo info;
  std::string error;
  if (path.empty()) error = "no drop file (DOOR32.SYS, DOOR.SYS or DORINFOx.DEF) found in " + where;
  if (error.empty() && !ReadDropFile(path, &info, &error) && error.empty()) error = "cannot read " + path;
  if (!error.empty())
    EndBeforeCaller(error + ". Give the drop file with -D <file or folder>, or run with -L for local mode.");
  od_control.user_name = info.user_name;
  od_control.user_handle = info.user_handle;
  if (!info.system_name.empty()) od_control.system_name = info.system_name;
  if (!info.sysop_name.empty()) od_control.sysop_name = info.sysop_name;
  if (!od_control.od_node_from_cmdline && info.node > 0) od_control.od_node = info.node;
  if (od_control.od_logfile_namer) od_control.od_logfile_name = od_control.od_logfile_namer(od_control.od_node);
  od_control.user_ansi = info.ansi || info.rip;
  od_control.user_avatar = info.avatar;
  od_control.user_rip = info.rip;
  od_control.user_timelimit = info.minutes_left;
  if (info.minutes_left > 0) k.time_limit_ms = platform::MonotonicMs() + info.minutes_left * 60000LL;

  // A telnet handle of 0 or -1 is a BBS that really hands us standard I/O.
  int socket = od_control.od_open_handle >= 0             ? od_control.od_open_handle
               : (info.comm_type == 2 && info.handle > 0) ? info.handle
                                                          : -1;
  if (socket >= 0 && !platform::IsOpenSocket(socket)) {
    const char* from = od_control.od_open_handle >= 0 ? "the -H switch" : path.c_str();
    EndBeforeCaller("the caller's socket handle " + std::to_string(socket) + " from " + from +
                    " is not an open socket. Check how the BBS passes the connection to the door.");
  }
  if (socket >= 0)
    k.link = MakeTelnetLink(socket);
  else
    k.link = MakeTerminalLink(STDIN_FILENO, STDOUT_FILENO);
  k.emulation = od_control.user_ansi     ? Emulation::kAnsi
                : od_control.user_avatar ? Emulation::kAvatar
                                         : Emulation::kPlain;
  if (od_control.od_utf8 && k.emulation != Emulation::kAvatar) k.utf8.emplace();
  // A caller who reads UTF-8 types it too.
  if (k.utf8) k.keys.SetUtf8(true);
  // A BBS that runs the door on a pseudo-terminal sizes it to the caller.
  od_control.user_screen_length = ScreenLengthOf(info.screen_length, k.link->Rows());
  return path;
}

// The sysop at the console, or a job with no terminal at all.
void StartLocal() {
  Kit& k = kit();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    k.link = MakeTerminalLink(STDIN_FILENO, STDOUT_FILENO);
    k.emulation = Emulation::kAnsi;
    od_control.user_ansi = true;
    if (od_control.od_utf8 || LocaleIsUtf8()) {
      k.utf8.emplace();
      k.keys.SetUtf8(true);
    }
    od_control.user_screen_length = ScreenLengthOf(0, k.link->Rows());
  } else {
    // A sysop job shows its progress here only when asked to (the variable
    // set to "all"): under cron, what it prints is mailed to the sysop.
    const char* output = std::getenv("TABLEWIN_JOB_OUTPUT");
    const bool quiet = od_control.od_quiet_job && !(output != nullptr && std::string_view(output) == "all");
    k.link = MakeNoTerminalLink(quiet);
    k.emulation = Emulation::kPlain;
  }
}

}  // namespace
}  // namespace doorkit

void od_parse_cmd_line(const std::string& command_line) {
  doorkit::CommandLine parsed = doorkit::ParseCommandLine(command_line);
  if (parsed.node >= 0) {
    od_control.od_node = parsed.node;
    od_control.od_node_from_cmdline = true;
  } else if (!od_control.od_node_from_cmdline) {
    od_control.od_node = doorkit::NodeFromEnvironment();
  }
  if (parsed.local) od_control.od_force_local = true;
  if (!parsed.dropfile.empty()) od_control.od_dropfile_path = parsed.dropfile;
  if (parsed.handle >= 0) od_control.od_open_handle = parsed.handle;
  if (parsed.utf8) od_control.od_utf8 = true;
  od_control.od_cmd_rest = parsed.rest;
  // Both end the program before anything is opened, logged or made.
  if (parsed.version && !parsed.help) {
    od_control.od_help_requested = true;
    printf("%s\n", od_control.od_prog_name.empty() ? "Door" : od_control.od_prog_name.c_str());
    fflush(stdout);
    od_exit(0, false);
  }
  if (parsed.help) {
    od_control.od_help_requested = true;
    printf(
        "%s\n\n"
        "Usage: tablewin [switches] [keyword]\n\n"
        "Switches:\n"
        "  -N n, -NODE n        node number (else from the drop file, SBBSNNUM or TASK)\n"
        "  -L, -LOCAL           local mode: the sysop plays at the console\n"
        "  -D path, -DROPFILE path\n"
        "                       the drop file (DOOR32.SYS, DOOR.SYS or DORINFOx.DEF) or its folder\n"
        "  -H n, -HANDLE n      the caller's socket, inherited from the BBS (telnet)\n"
        "  -U, -UTF8            the caller's terminal shows UTF-8 instead of CP437\n"
        "  -?, /?, --help       this help\n"
        "  -V, --version        the version\n\n"
        "Sysop keywords (no drop file needed):\n"
        "  CONFIG     edit the settings        MAINTAIN   daily maintenance\n"
        "  INBOUND    receive league packets   OUTBOUND   send league packets\n"
        "  ROUTE      routing report           BULLETINS  top-15 bulletins\n"
        "  RESET      reset the tournament     SENDALL    message to every member\n"
        "  DELETE     remove a player          BINKLEY    BinkleyTerm-style outbound\n",
        od_control.od_prog_name.empty() ? "Door" : od_control.od_prog_name.c_str());
    fflush(stdout);
    od_exit(0, false);
  }
}

void od_init() {
  doorkit::Kit& k = doorkit::kit();
  if (k.initialised) return;
  doorkit::InstallSignalHandlers();
  od_control.od_config_lines = -1;
  if (od_control.od_config_file && !od_control.od_config_filename.empty()) {
    od_control.od_config_lines = 0;
    if (!doorkit::ReadSettingsFile(od_control.od_config_filename, doorkit::SettingsLine))
      od_control.od_config_lines = -1;
  }
  od_control.od_logfile = od_control.od_logfile && !od_control.od_logging_disabled;
  std::string dropfile;
  if (!k.link) {
    if (od_control.od_force_local)
      doorkit::StartLocal();
    else
      dropfile = doorkit::StartRemote();
  }
  doorkit::WriteLog(od_control.od_prog_name + " started on node " + std::to_string(od_control.od_node));
  if (!dropfile.empty()) doorkit::WriteLog("Caller " + od_control.user_name + " from drop file " + dropfile);
  k.idle_ms = 0;
  k.key_wait_since_ms = 0;
  k.initialised = true;
  // A job that returns from main instead of calling od_exit still sends
  // what it showed; a failed write then only drops it.
  std::atexit([] {
    doorkit::kit().exiting = true;
    doorkit::FlushOutput();
  });
}
