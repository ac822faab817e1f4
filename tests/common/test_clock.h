// A clock the test drives, in place of the system's for as long as it
// exists. It stands still until a wait times out on it, and then moves on by
// the whole time-out at once: the door's pauses and time-outs take no real
// time, and the test counts them (the pauses of a retry loop, the looks of a
// wait) instead of measuring seconds. A wait still looks at its descriptors,
// so a key or a change that is there ends it as it would; where another
// process must be given time to act, each wait may also really sleep a
// little (real_ms), and the clock still moves on by the whole time-out.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/platform.h"

class TestClock : public platform::Clock {
 public:
  // A Saturday noon in July 2026, UTC; the monotonic clock starts far from 0,
  // which the kit takes for "not waiting".
  static constexpr int64_t kNoonFourthOfJuly2026 = 1783166400;
  static constexpr int64_t kStartMs = 1'000'000;

  explicit TestClock(int64_t wall_seconds = kNoonFourthOfJuly2026) : wall_start_(wall_seconds) {
    platform::SetClockForTests(this);
  }
  ~TestClock() override { platform::SetClockForTests(nullptr); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  int64_t MonotonicMs() override { return now_ms_; }
  int64_t WallSeconds() override { return wall_start_ + (now_ms_ - kStartMs) / 1000; }
  int64_t WallMs() override { return wall_start_ * 1000 + (now_ms_ - kStartMs); }

  int Poll(struct pollfd* fds, int count, int timeout_ms) override {
    // Without a limit the wait is as real as the system's: only a
    // descriptor can end it.
    if (timeout_ms < 0) return poll(fds, static_cast<nfds_t>(count), -1);
    const int real = std::min(timeout_ms, real_ms);
    const int ready = count > 0 || real > 0 ? poll(fds, static_cast<nfds_t>(count), real) : 0;
    if (ready != 0) return ready;
    ++waits_;
    waited_ms_ += timeout_ms;
    now_ms_ += timeout_ms;
    if (after_each_wait) after_each_wait();
    return 0;
  }

  // Moves the clock on without a wait.
  void Advance(int64_t ms) { now_ms_ += ms; }

  // The waits that timed out so far, and the time they took on this clock.
  int waits() const { return waits_; }
  int64_t waited_ms() const { return waited_ms_; }
  void ResetCounts() { waits_ = 0, waited_ms_ = 0; }

  // Real milliseconds each wait may sleep at most before it times out.
  int real_ms = 0;
  // Called after each wait that timed out (to let another process go on
  // after so many pauses, say).
  std::function<void()> after_each_wait;

 private:
  int64_t wall_start_;
  int64_t now_ms_ = kStartMs;
  int waits_ = 0;
  int64_t waited_ms_ = 0;
};
