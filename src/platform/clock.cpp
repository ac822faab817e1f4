// The monotonic clock that waits and time-outs are measured with: it never
// jumps when somebody sets the date.
#include <time.h>

#include "platform/platform.h"

namespace platform {

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace platform
