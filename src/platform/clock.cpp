// The clocks: the monotonic one that waits are measured with (it never jumps
// when somebody sets the date), and the wall clock in whole seconds that the
// table's time-outs use, which tests can replace to move time on, and the
// local date read from it.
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

LocalDate Today() {
  const time_t now = static_cast<time_t>(WallSeconds());
  tm local{};
  localtime_r(&now, &local);
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace platform
