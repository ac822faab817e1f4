// A caller who stops typing, or whose time runs out, is warned and then
// returned to the BBS through the exit clean-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "platform/platform.h"

namespace {

// The child's screen output goes to stderr, where the death test reads it.
void ShowOutput() { fputs(doorkit::TakeOutput().c_str(), stderr); }

void QuietCaller() {
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
  doorkit::StayConnected();
  od_control.od_before_exit = ShowOutput;
}

TEST(TimeoutsDeathTest, AnIdleCallerIsWarnedThenReturnedToTheBbs) {
  EXPECT_EXIT(
      {
        QuietCaller();
        od_control.od_inactivity = 2;
        od_control.od_inactive_warning = 1;
        int64_t start = platform::MonotonicMs();
        od_get_key(true);
        fprintf(stderr, "still here after %lld ms", static_cast<long long>(platform::MonotonicMs() - start));
      },
      testing::ExitedWithCode(0), "Are you still there\\?.*\n.*Inactivity time-out");
}

TEST(TimeoutsDeathTest, AKeyPutsOffTheInactivityExit) {
  EXPECT_EXIT(
      {
        QuietCaller();
        od_control.od_inactivity = 1;
        od_control.od_inactive_warning = 0;
        od_sleep(700);
        doorkit::TypeKeys("x");
        if (od_get_key(true) != 'x') _exit(3);
        od_sleep(700);  // 1.4 s since the start, 0.7 s since the key
        fprintf(stderr, "key kept the caller on");
        od_get_key(false);
        _exit(4);
      },
      testing::ExitedWithCode(4), "key kept the caller on");
}

TEST(TimeoutsDeathTest, TheCallersTimeRunsOutWithOneWarning) {
  EXPECT_EXIT(
      {
        QuietCaller();
        od_control.od_inactivity = 0;  // off
        doorkit::kit().time_limit_ms = platform::MonotonicMs() + 300;
        od_get_key(true);
      },
      testing::ExitedWithCode(0), "^\r\nYou have 1 minute left.\r\n\r\nYour time is up");
}

}  // namespace
