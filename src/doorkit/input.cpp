// Input from the caller: keys, answers, edited lines, and the waits that go
// with them. Every wait sleeps in poll(2) on the caller's link and the signal
// descriptor; nothing here spins. The inactivity limit and the caller's time
// left are enforced here, where the door waits for the caller.
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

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

void Notice(const char* text) {
  od_printf("\r\n`bright red`%s``\r\n", text);
}

// Ends the door or warns when the caller has been idle or has used up the
// time; returns how many milliseconds a wait may last before the next look.
int CheckLimits() {
  Kit& k = kit();
  CheckSignals();
  int64_t now = platform::MonotonicMs();
  int64_t wait = INT_MAX;
  if (k.link && k.link->Interactive() && od_control.od_inactivity > 0) {
    int64_t limit = k.last_key_ms + od_control.od_inactivity * 1000LL;
    int64_t warn = limit - std::max(0, od_control.od_inactive_warning) * 1000LL;
    if (now >= limit) {
      Notice("Inactivity time-out: returning you to the BBS.");
      WriteLog("Inactivity time-out");
      od_exit(0, true);
    }
    if (now >= warn && !k.inactivity_warned) {
      k.inactivity_warned = true;
      od_printf("\r\n`bright red`Are you still there? Press a key within %d seconds, or you will be returned to the BBS.``\r\n",
                static_cast<int>((limit - now + 999) / 1000));
    }
    wait = std::min(wait, (now < warn ? warn : limit) - now);
  }
  if (k.time_limit_ms > 0) {
    if (now >= k.time_limit_ms) {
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
      int minutes = static_cast<int>((k.time_limit_ms - now + 59999) / 60000);
      od_printf("\r\n`bright red`You have %d minute%s left.``\r\n", minutes, minutes == 1 ? "" : "s");
    }
    if (due < count) wait = std::min<int64_t>(wait, k.time_limit_ms - kTimeWarnings[due] * 60000LL - now);
    wait = std::min(wait, k.time_limit_ms - now);
  }
  return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(wait, INT_MAX)));
}

// Reads what the caller sent into the key decoder, waiting at most
// timeout_ms. A hang-up ends the door.
void Pump(int timeout_ms) {
  Kit& k = kit();
  if (!k.link) return;
  char buffer[256];
  int n = k.link->Read(buffer, sizeof buffer, timeout_ms, SignalWakeFd());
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
  if (!k.keys.Next(&key) && k.keys.Pending() &&
      platform::MonotonicMs() - k.pending_since_ms >= kSequenceWaitMs) {
    k.keys.Flush();
    if (!k.keys.Next(&key)) key = 0;
  }
  if (key != 0) {
    k.last_key_ms = platform::MonotonicMs();
    k.inactivity_warned = false;
  }
  return key;
}

}  // namespace
}  // namespace doorkit

using doorkit::kit;

int od_get_key(bool wait) {
  doorkit::Kit& k = kit();
  for (;;) {
    int allowed = doorkit::CheckLimits();
    if (int key = doorkit::TakeKey()) return key;
    if (!wait) {
      doorkit::Pump(0);
      return doorkit::TakeKey();
    }
    int timeout = k.keys.Pending() ? doorkit::kSequenceWaitMs : allowed;
    doorkit::Pump(std::min(timeout, allowed));
  }
}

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
    int key = od_get_key(true);
    if (key == '\r') break;
    if (key == 8 || key == 127) {
      if (!text.empty()) {
        text.pop_back();
        doorkit::Send("\b \b");
      }
    } else if (key >= min_char && key <= max_char && key <= 255 && static_cast<int>(text.size()) < max_length) {
      text += static_cast<char>(key);
      od_putch(key);
    }
  }
  doorkit::Send("\r\n");
  return text;
}

void od_clear_keybuffer() {
  doorkit::Kit& k = kit();
  doorkit::Pump(0);
  k.keys.Clear();
}

void od_sleep(int milliseconds) {
  int64_t end = platform::MonotonicMs() + std::max(0, milliseconds);
  for (;;) {
    doorkit::CheckSignals();
    int64_t left = end - platform::MonotonicMs();
    if (left <= 0) return;
    struct pollfd wake = {doorkit::SignalWakeFd(), POLLIN, 0};
    poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(left));
  }
}
