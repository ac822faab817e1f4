// The clocks: the monotonic one that waits are measured with (it never jumps
// when somebody sets the date), and the wall clock in whole seconds that the
// table's time-outs use, which tests can replace to move time on.
#include <time.h>

#include "platform/platform.h"

namespace platform {

namespace {
int64_t (*wall_clock_override)() = nullptr;
}

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t WallSeconds() {
  if (wall_clock_override) return wall_clock_override();
  return static_cast<int64_t>(time(nullptr));
}

void SetWallClockForTests(int64_t (*clock)()) { wall_clock_override = clock; }

}  // namespace platform
