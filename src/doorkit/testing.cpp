// The memory link for tests of code that talks to the caller.
#include "doorkit/testing.h"

#include <utility>

#include "doorkit/kit.h"
#include "doorkit/opendoor.h"

namespace doorkit {

namespace {
// Lets a test play the caller through a link held in memory, typing input into it and taking
// output from it. UseMemoryLink must come first, because the helpers that reach the link cast it
// to MemoryLink without a check. WatchKeyWaits also belongs after it, since installing a link
// drops the watch.
MemoryLink* memory() { return static_cast<MemoryLink*>(kit().link.get()); }
}  // namespace

void UseMemoryLink(Emulation emulation) {
  Kit& k = kit();
  k.link = std::make_unique<MemoryLink>();
  k.pending_output.clear();
  k.emulation = emulation;
  k.screen = VirtualScreen();
  k.attribute_known = false;
  k.keys.Clear();
  k.keys.SetUtf8(false);
  k.utf8.reset();
  k.idle_ms = 0;
  k.key_wait_since_ms = 0;
  k.inactivity_warned = false;
  k.warning_shown = false;
  k.drawing_warning = false;
  k.time_limit_ms = 0;
  k.time_warnings_given = 0;
  k.time_warning_minutes = 0;
  od_control.user_screen_length = OD_SCREEN_HEIGHT;
  k.key_wait_watch = nullptr;
  k.backspace_sends_bs = false;
}

std::string TakeOutput() {
  FlushOutput();
  std::string out;
  // The swap leaves the link's buffer empty, so the next call returns only later output.
  out.swap(memory()->output);
  return out;
}

void TypeKeys(std::string_view bytes) { memory()->input.append(bytes); }

void StayConnected() { memory()->stay_connected = true; }

void WatchKeyWaits(std::function<void()> watch) { kit().key_wait_watch = std::move(watch); }

}  // namespace doorkit
