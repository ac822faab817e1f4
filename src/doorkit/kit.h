// The door kit's process-wide state, shared by its source files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/attributes.h"
#include "doorkit/cp437.h"
#include "doorkit/emulation.h"
#include "doorkit/keys.h"
#include "doorkit/link.h"
#include "doorkit/vscreen.h"

namespace doorkit {

struct Kit {
  std::unique_ptr<CallerLink> link;
  Emulation emulation = Emulation::kPlain;
  VirtualScreen screen;
  bool attribute_known = false;  // has the terminal been told an attribute yet?
  std::optional<Utf8Translator> utf8;
  KeyDecoder keys;
  int64_t pending_since_ms = 0;          // when an unfinished escape sequence began
  std::function<void()> key_wait_watch;  // tests: called at every wait for a key
  bool backspace_sends_bs = false;       // the caller's terminal has sent 8 (its 127 is Delete)

  // Bytes for the caller not yet written: a screen is sent in a few writes
  // instead of one per colour change (see FlushOutput).
  std::string pending_output;

  bool initialised = false;
  bool exiting = false;
  bool hung_up = false;

  // Time-outs: inactivity and the caller's time left. Only time spent
  // waiting for the caller's key counts as idle: idle_ms is what the waits
  // since the last key added up, key_wait_since_ms when the wait under way
  // began (0 while the door does anything else).
  int64_t idle_ms = 0;
  int64_t key_wait_since_ms = 0;
  bool inactivity_warned = false;  // the idle period's warning has fallen due
  // A warning (inactivity or time left) stands over the caller's current
  // line until a key comes or the door shows anything else; the line as it
  // was, to be put back then. A warning taken down before the caller's key
  // is shown again at the next wait for a key.
  bool warning_shown = false;
  bool warning_is_time = false;  // the one shown is the time-left warning
  bool drawing_warning = false;  // the warning's own output is under way
  int warned_row = 1, warned_column = 1;
  uint8_t warned_attribute = kDefaultAttribute;
  uint8_t warned_line[2 * 80] = {};
  int64_t time_limit_ms = 0;  // monotonic end of the caller's time; 0 = none
  int time_warnings_given = 0;
  int time_warning_minutes = 0;  // a time-left warning for the next prompt; 0 = none

  // The one saved screen of od_save_screen.
  int saved_row = 1, saved_column = 1;
  uint8_t saved_attribute = kDefaultAttribute;

  // While the screen is held (od_hold_screen) the output only changes the
  // virtual screen; the cells the terminal shows meanwhile.
  bool screen_held = false;
  std::vector<uint8_t> held_cells;
};

Kit& kit();

// Every byte for the caller goes through here: the virtual screen follows it,
// it is translated for UTF-8 callers and gathered for the link.
void Send(std::string_view bytes);

// Writes what Send gathered. The kit calls it before every wait (for a key,
// an event or a pause), before running another program and at the end, and
// Send calls it when much has gathered. A failed write is a hang-up and ends
// the door.
void FlushOutput();

// Ends the door because the caller is gone (or a signal asked us to stop).
[[noreturn]] void EndForHangUp(const char* reason);

// Installs the signal handlers; the descriptor becomes readable when a
// terminating signal arrived.
void InstallSignalHandlers();
int SignalWakeFd();
// Ends the door when a terminating signal arrived.
void CheckSignals();

// Takes a warning standing over the caller's line down, putting the line
// and the cursor back: everything the door shows goes after it.
void TakeDownWarning();

// The rows of the caller's terminal (od_control.user_screen_length within
// what the virtual screen holds); the virtual screen scrolls at the last.
int ScreenLength();

// Redraws a rectangle of the virtual screen from a block of cells.
void Repaint(int left, int top, int right, int bottom, const uint8_t* block);

// The attribute the terminal is told to use, sending only what changes.
void SetAttribute(uint8_t attribute);

// Writes the log line "time  text" when logging is on.
void WriteLog(std::string_view text);

}  // namespace doorkit
