// Input from the caller: keys, answers, edited lines, and the waits that go
// with them. Every wait sleeps in poll(2), through the platform's clock, on
// the caller's link and the signal descriptor; nothing here spins. The
// inactivity limit and the caller's time left are enforced here, where the
// door waits for the caller.
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "doorkit/attributes.h"
#include "doorkit/control_keys.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "platform/platform.h"

namespace doorkit {
namespace {

// How long the rest of an escape sequence may take to arrive before what we
// have is taken as typed (a lone ESC is the Escape key).
constexpr int kSequenceWaitMs = 100;

// Warnings before the caller's time runs out, in minutes left.
constexpr int kTimeWarnings[] = {5, 1};

void Notice(const char* text) { od_printf("\r\n`bright red`%s``\r\n", text); }

// Columns the warning may take: one less than the screen, so that no
// terminal wraps it.
constexpr int kWarningWidth = 79;
constexpr uint8_t kWarningAttribute = MakeAttribute(kRed | kBrightBit, kBlack);

// A warning, written over the line the cursor stands on (a prompt, perhaps
// with an answer half typed) so that no line is added to a screen whose rows
// the program counts, nor anything drawn into an art screen; the line comes
// back when the caller's key comes or the door shows anything else. A
// second warning while one stands replaces its text over the same line.
void ShowWarning(const std::string& warning, bool is_time) {
  Kit& k = kit();
  std::string text = warning.substr(0, kWarningWidth);
  if (!k.warning_shown) {
    k.warned_row = k.screen.Row();
    k.warned_column = k.screen.Column();
    k.warned_attribute = k.screen.Attribute();
    k.screen.GetText(1, k.warned_row, kWarningWidth, k.warned_row, k.warned_line);
  }
  k.drawing_warning = true;
  if (k.emulation == Emulation::kPlain) {
    // Blanks over what the line held beyond the text; the cursor stays
    // after them.
    std::string line(text);
    size_t held = k.screen.RowText(k.warned_row).size();
    if (k.warning_shown) held = std::max(held, static_cast<size_t>(kWarningWidth));
    if (line.size() < held) line.resize(std::min<size_t>(held, kWarningWidth), ' ');
    Send("\r" + line);
  } else {
    std::string line(text);
    line.resize(kWarningWidth, ' ');
    Send(CursorCodes(k.emulation, k.warned_row, 1));
    SetAttribute(kWarningAttribute);
    Send(line);
    SetAttribute(k.warned_attribute);
    Send(CursorCodes(k.emulation, k.warned_row, static_cast<int>(text.size()) + 1));
  }
  k.drawing_warning = false;
  k.warning_shown = true;
  k.warning_is_time = is_time;
}

void ShowInactivityWarning(int seconds) {
  char text[kWarningWidth + 1];
  snprintf(text, sizeof text, "Are you still there? Press a key within %d seconds or you return to the BBS.", seconds);
  ShowWarning(text, false);
}

void ShowTimeWarning(int minutes) {
  char text[kWarningWidth + 1];
  snprintf(text, sizeof text, "You have %d minute%s left.", minutes, minutes == 1 ? "" : "s");
  ShowWarning(text, true);
}

}  // namespace

// Puts back the line the warning covered, and the cursor where it stood.
void TakeDownWarning() {
  Kit& k = kit();
  if (!k.warning_shown || k.drawing_warning) return;
  k.drawing_warning = true;
  if (k.emulation == Emulation::kPlain) {
    // A plain terminal cannot place the cursor: the line is written again
    // from its start, over the whole warning, then up to the cursor.
    std::string line;
    for (int i = 0; i < kWarningWidth; ++i) line += static_cast<char>(k.warned_line[2 * i]);
    Send("\r" + line + "\r" + line.substr(0, static_cast<size_t>(std::max(0, k.warned_column - 1))));
  } else {
    Repaint(1, k.warned_row, kWarningWidth, k.warned_row, k.warned_line);
    Send(CursorCodes(k.emulation, k.warned_row, k.warned_column));
    SetAttribute(k.warned_attribute);
  }
  k.drawing_warning = false;
  k.warning_shown = false;
}

namespace {

// The caller's idle time so far: the waits for a key since the last one.
int64_t IdleMs(int64_t now) {
  const Kit& k = kit();
  return k.idle_ms + (k.key_wait_since_ms > 0 ? now - k.key_wait_since_ms : 0);
}

// Ends the door or warns when the caller has been idle too long (only while
// the door waits for the caller's key: waits for anything else do not
// count) or has used up the time; returns how many milliseconds a wait may
// last before the next look.
int CheckLimits(bool key_wait) {
  Kit& k = kit();
  CheckSignals();
  int64_t now = platform::MonotonicMs();
  int64_t wait = INT_MAX;
  if (key_wait && k.link && k.link->Interactive() && od_control.od_inactivity > 0) {
    int64_t idle = IdleMs(now);
    int64_t limit = od_control.od_inactivity * 1000LL;
    // A limit too short for the whole warning time is warned of half-way.
    int64_t warn = limit - std::min<int64_t>(std::max(0, od_control.od_inactive_warning) * 1000LL, limit / 2);
    if (idle >= limit) {
      TakeDownWarning();
      Notice("Inactivity time-out: returning you to the BBS.");
      WriteLog("Inactivity time-out");
      od_exit(0, true);
    }
    if (idle >= warn) k.inactivity_warned = true;
    // Shown for the whole idle period: again at the next wait when the door
    // showed something over it meanwhile.
    if (k.inactivity_warned && !(k.warning_shown && !k.warning_is_time))
      ShowInactivityWarning(static_cast<int>((limit - idle + 999) / 1000));
    wait = std::min(wait, (idle < warn ? warn : limit) - idle);
  }
  if (k.time_limit_ms > 0) {
    if (now >= k.time_limit_ms) {
      TakeDownWarning();
      Notice("Your time is up: returning you to the BBS.");
      WriteLog("Caller's time limit reached");
      od_exit(0, false);
    }
    // One warning for all that fell due since the last look.
    int count = static_cast<int>(std::size(kTimeWarnings));
    int due = k.time_warnings_given;
    while (due < count && now >= k.time_limit_ms - kTimeWarnings[due] * 60000LL) ++due;
    if (due > k.time_warnings_given) {
      k.time_warnings_given = due;
      k.time_warning_minutes = static_cast<int>((k.time_limit_ms - now + 59999) / 60000);
    }
    // The warning waits for a prompt: a look for a key without waiting may
    // come between the rows of an art screen.
    if (key_wait && k.time_warning_minutes > 0 && !k.warning_shown) ShowTimeWarning(k.time_warning_minutes);
    if (due < count) wait = std::min<int64_t>(wait, k.time_limit_ms - kTimeWarnings[due] * 60000LL - now);
    wait = std::min(wait, k.time_limit_ms - now);
  }
  return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(wait, INT_MAX)));
}

// Reads what the caller sent into the key decoder, waiting at most
// timeout_ms, or until wake_fd (the signal descriptor unless given) becomes
// readable. A hang-up ends the door.
void Pump(int timeout_ms, int wake_fd = -1) {
  Kit& k = kit();
  if (!k.link) return;
  char buffer[256];
  FlushOutput();
  int n = k.link->Read(buffer, sizeof buffer, timeout_ms, wake_fd >= 0 ? wake_fd : SignalWakeFd());
  if (n < 0) EndForHangUp("Caller hung up");
  if (n > 0) {
    if (!k.keys.Pending()) k.pending_since_ms = platform::MonotonicMs();
    k.keys.Feed(buffer, static_cast<size_t>(n));
  }
}

// The next decoded key, finishing an escape sequence that has waited long
// enough; 0 when none.
int TakeKey() {
  Kit& k = kit();
  int key = 0;
  if (!k.keys.Next(&key) && k.keys.Pending() && platform::MonotonicMs() - k.pending_since_ms >= kSequenceWaitMs) {
    k.keys.Flush();
    if (!k.keys.Next(&key)) key = 0;
  }
  if (key != 0) {
    // A new idle period begins; a warning on the screen has been seen.
    k.idle_ms = 0;
    if (k.key_wait_since_ms > 0) k.key_wait_since_ms = platform::MonotonicMs();
    k.inactivity_warned = false;
    if (k.warning_shown && k.warning_is_time) k.time_warning_minutes = 0;
    TakeDownWarning();
    if (key == kBackspace) k.backspace_sends_bs = true;
  }
  return key;
}

// Waits for the caller's key, at most timeout_ms when that is not negative;
// 0 when none came in time. The time counts toward the inactivity limit.
int WaitForKey(int timeout_ms) {
  Kit& k = kit();
  if (k.key_wait_watch) k.key_wait_watch();
  const int64_t deadline = timeout_ms >= 0 ? platform::MonotonicMs() + timeout_ms : -1;
  k.key_wait_since_ms = std::max<int64_t>(1, platform::MonotonicMs());
  int key = 0;
  for (;;) {
    int allowed = CheckLimits(true);
    key = TakeKey();
    if (key != 0) break;
    const int64_t now = platform::MonotonicMs();
    if (deadline >= 0 && now >= deadline) break;
    int64_t timeout = k.keys.Pending() ? kSequenceWaitMs : allowed;
    timeout = std::min<int64_t>(timeout, allowed);
    if (deadline >= 0) timeout = std::min(timeout, deadline - now);
    Pump(static_cast<int>(timeout));
  }
  // A warning stays up when the wait ends without a key: it goes when
  // the key comes, or when the door shows something else.
  k.idle_ms = IdleMs(platform::MonotonicMs());
  k.key_wait_since_ms = 0;
  return key;
}

}  // namespace
}  // namespace doorkit

using doorkit::kit;

int od_get_key(bool wait) {
  if (wait) return doorkit::WaitForKey(-1);
  doorkit::CheckLimits(false);
  if (int key = doorkit::TakeKey()) return key;
  doorkit::Pump(0);
  return doorkit::TakeKey();
}

int od_get_key_within(int timeout_ms) { return doorkit::WaitForKey(std::max(0, timeout_ms)); }

int od_get_answer(const char* allowed) {
  for (;;) {
    int key = od_get_key(true);
    if (key <= 0 || key > 255) continue;
    for (const char* p = allowed; *p; ++p)
      if (toupper(static_cast<unsigned char>(*p)) == toupper(key)) return static_cast<unsigned char>(*p);
  }
}

std::string od_input_str(int max_length, unsigned char min_char, unsigned char max_char) {
  std::string text;
  for (;;) {
    const int key = od_get_key(true);
    const ODLineStep step = od_edit_line(&text, key, max_length, min_char, max_char);
    if (step == ODLineStep::kEnded) break;
    od_echo_line_step(step, key);
  }
  doorkit::Send("\r\n");
  return text;
}

ODLineStep od_edit_line(std::string* line, int key, int max_length, unsigned char min_char, unsigned char max_char) {
  using namespace doorkit;
  if (key == kEnter) return ODLineStep::kEnded;
  if (key == kBackspace || key == kDelete) {
    if (line->empty()) return ODLineStep::kIgnored;
    line->pop_back();
    return ODLineStep::kErased;
  }
  if (key < min_char || key > max_char || key > 255 || static_cast<int>(line->size()) >= max_length)
    return ODLineStep::kIgnored;
  *line += static_cast<char>(key);
  return ODLineStep::kAdded;
}

bool od_key_is_backspace(int key) {
  return key == doorkit::kBackspace || (key == doorkit::kDelete && !kit().backspace_sends_bs);
}

bool od_key_is_delete(int key) { return key == OD_KEY_DELETE || (key == doorkit::kDelete && kit().backspace_sends_bs); }

void od_echo_line_step(ODLineStep step, int key) {
  if (step == ODLineStep::kAdded) od_putch(key);
  if (step == ODLineStep::kErased) doorkit::Send("\b \b");
}

void od_clear_keybuffer() {
  doorkit::Kit& k = kit();
  doorkit::Pump(0);
  k.keys.Clear();
}

void od_put_back_keys(const std::vector<int>& keys) { kit().keys.PutBack(keys); }

bool od_wait_for_event(int timeout_ms, int event_fd) {
  doorkit::Kit& k = kit();
  doorkit::CheckLimits(false);
  doorkit::Pump(0);  // what the caller sent so far goes to the key decoder; our output goes out
  if (k.keys.Ready()) return true;
  // The caller's line is only looked at, not read: the keys are read by the
  // next od_get_key, and a hang-up is found there too. poll(2) passes over
  // an event_fd of -1.
  struct pollfd fds[3] = {{event_fd, POLLIN, 0}, {doorkit::SignalWakeFd(), POLLIN, 0}, {-1, POLLIN, 0}};
  if (k.link) fds[2].fd = k.link->InputFd();
  platform::Poll(fds, 3, std::max(0, timeout_ms));
  doorkit::CheckSignals();
  return fds[2].fd >= 0 && fds[2].revents != 0;
}

void od_flush_output() { doorkit::FlushOutput(); }

void od_sleep(int milliseconds) {
  doorkit::FlushOutput();
  int64_t end = platform::MonotonicMs() + std::max(0, milliseconds);
  for (;;) {
    doorkit::CheckSignals();
    int64_t left = end - platform::MonotonicMs();
    if (left <= 0) return;
    struct pollfd wake = {doorkit::SignalWakeFd(), POLLIN, 0};
    platform::Poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(left));
  }
}
