// The clocks and the waits, behind one seam: the monotonic clock that waits
// are measured with (it never jumps when somebody sets the date), the wall
// clock in whole seconds that dates and the table's time-outs use and in
// milliseconds that the outbound archive names use, and the sleeping in
// poll(2). The system's clock serves them unless a test has put
// a clock of its own in its place, so that a test of a 300 s time-out or of
// 51 paused retries runs in milliseconds.
#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

namespace {

// The end-to-end tests run the program itself, out of reach of a clock put
// in its place: TABLEWIN_TEST_CLOCK_SPEED=N (2 to 100) makes its monotonic
// clock and its waits run N times as fast, so that its pauses and time-outs
// of seconds pass in a fraction of them. The wall clock, and with it the
// date and the table's time-outs, stays the system's. Read once, here;
// without it the clock is the system's.
class FasterClock : public Clock {
 public:
  explicit FasterClock(int speed) : speed_(speed), start_ms_(Clock::MonotonicMs()) {}
  int64_t MonotonicMs() override { return start_ms_ + (Clock::MonotonicMs() - start_ms_) * speed_; }
  int Poll(struct pollfd* fds, int count, int timeout_ms) override {
    return Clock::Poll(fds, count, timeout_ms <= 0 ? timeout_ms : (timeout_ms + speed_ - 1) / speed_);
  }

 private:
  int speed_;
  int64_t start_ms_;
};

Clock& ProgramClock() {
  static Clock* const clock = [] {
    static Clock system;
    const char* text = std::getenv("TABLEWIN_TEST_CLOCK_SPEED");
    const int speed = text != nullptr ? std::atoi(text) : 1;
    if (speed < 2 || speed > 100) return &system;
    static FasterClock faster(speed);
    return static_cast<Clock*>(&faster);
  }();
  return *clock;
}

Clock* clock_in_use = nullptr;  // nullptr: the program's

Clock& InUse() { return clock_in_use != nullptr ? *clock_in_use : ProgramClock(); }

// The program's clock with the wall clock of a test.
class WallClockOfTest : public Clock {
 public:
  int64_t (*wall_seconds)() = nullptr;
  int64_t MonotonicMs() override { return ProgramClock().MonotonicMs(); }
  int64_t WallSeconds() override { return wall_seconds(); }
  // The test gives whole seconds: its moment is the start of one.
  int64_t WallMs() override { return wall_seconds() * 1000; }
  int Poll(struct pollfd* fds, int count, int timeout_ms) override {
    return ProgramClock().Poll(fds, count, timeout_ms);
  }
};
WallClockOfTest wall_clock_of_test;

}  // namespace

int64_t Clock::MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t Clock::WallSeconds() { return static_cast<int64_t>(time(nullptr)); }

int64_t Clock::WallMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int Clock::Poll(struct pollfd* fds, int count, int timeout_ms) {
  return poll(fds, static_cast<nfds_t>(count), timeout_ms);
}

void SetClockForTests(Clock* clock) { clock_in_use = clock; }

void SetWallClockForTests(int64_t (*wall_seconds)()) {
  wall_clock_of_test.wall_seconds = wall_seconds;
  SetClockForTests(wall_seconds != nullptr ? &wall_clock_of_test : nullptr);
}

int64_t MonotonicMs() { return InUse().MonotonicMs(); }

int64_t WallSeconds() { return InUse().WallSeconds(); }

int64_t WallMs() { return InUse().WallMs(); }

int Poll(struct pollfd* fds, int count, int timeout_ms) { return InUse().Poll(fds, count, timeout_ms); }

void NapMicroseconds(int microseconds) {
  timespec nap{microseconds / 1000000, static_cast<long>(microseconds % 1000000) * 1000};
  while (nanosleep(&nap, &nap) != 0 && errno == EINTR) {
  }
}

LocalDate Today() {
  const time_t now = static_cast<time_t>(WallSeconds());
  tm local{};
  localtime_r(&now, &local);
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace platform
