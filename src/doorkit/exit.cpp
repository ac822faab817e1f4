// Ending the door: od_exit with the program's before-exit clean-up, and the
// signals (hang-up, termination, crashes) that lead there.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "doorkit/attributes.h"
#include "doorkit/emulation.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"

namespace doorkit {
namespace {

int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_signal = 0;

void OnTerminatingSignal(int signal_number) {
  pending_signal = signal_number;
  if (wake_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
  }
}

// A crash must not leave the sysop's console in raw mode.
void OnFatalSignal(int signal_number) {
  RestoreTerminalFromSignal();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction action = {};
  action.sa_handler = OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(s, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed connection shows up as a failed write
  signal(SIGXFSZ, SIG_IGN);  // so does a file past the size limit: reported, not a death
  struct sigaction fatal = {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &fatal, nullptr);
}

int SignalWakeFd() { return wake_pipe[0]; }

void CheckSignals() {
  if (pending_signal == 0 || kit().exiting) return;
  int s = pending_signal;
  if (s == SIGHUP) EndForHangUp("Caller hung up (SIGHUP)");
  WriteLog(std::string("Ended by signal ") + (s == SIGTERM ? "SIGTERM" : s == SIGINT ? "SIGINT" : "SIGQUIT"));
  kit().hung_up = true;  // whoever sent it is not waiting for our screens
  od_exit(0, true);
}

void EndForHangUp(const char* reason) {
  Kit& k = kit();
  k.hung_up = true;
  WriteLog(reason);
  od_exit(0, true);
}

// The caller's terminal goes back to the BBS (or the sysop's shell) in its
// own colours, with the cursor on a fresh line at the bottom of the screen,
// whatever the door showed last. A job without a terminal gets nothing.
void HandBackTerminal() {
  Kit& k = kit();
  if (!k.link || k.hung_up || !k.link->Interactive()) return;
  TakeDownWarning();
  if (k.emulation == Emulation::kAnsi) Send("\x1b[0m");
  if (k.emulation == Emulation::kAvatar) Send(AttributeCodes(k.emulation, -1, kDefaultAttribute));
  k.screen.SetAttribute(kDefaultAttribute);
  k.attribute_known = true;
  if (k.emulation == Emulation::kPlain) {
    // A plain terminal's cursor cannot be placed: a fresh line, at least.
    if (k.screen.Column() != 1) Send("\r\n");
    return;
  }
  const int last = ScreenLength();
  Send(CursorCodes(k.emulation, last, 1));
  // Onto a fresh line below what the last row shows: the one line end the
  // kit writes on the last row, as the door leaves.
  if (!k.screen.RowText(last).empty()) Send("\r\n");
}

}  // namespace doorkit

void od_exit(int errorlevel, bool hangup) {
  doorkit::Kit& k = doorkit::kit();
  od_release_screen();     // a screen held when the end came is drawn
  doorkit::FlushOutput();  // what was shown before the end goes out before the clean-up's
  if (!k.exiting) {
    k.exiting = true;
    // The clean-up runs once, even when it fails and exits again itself.
    if (od_control.od_before_exit) od_control.od_before_exit();
  }
  doorkit::WriteLog("Exiting with errorlevel " + std::to_string(errorlevel));
  doorkit::HandBackTerminal();
  doorkit::FlushOutput();
  if (k.link) {
    k.link->Restore();
    if (hangup) k.hung_up = true;
  }
  // -1 (league errors) reaches the BBS as 255.
  exit(errorlevel & 0xff);
}
