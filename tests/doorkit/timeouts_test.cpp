// A caller who stops typing, or whose time runs out, is warned and then
// returned to the BBS through the exit clean-up. The waits run on the test's
// clock: the limits of seconds pass at once, and the times are its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../common/test_clock.h"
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
        TestClock clock;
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
        TestClock clock;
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
        TestClock clock;
        QuietCaller();
        od_control.od_inactivity = 0;  // off
        doorkit::kit().time_limit_ms = platform::MonotonicMs() + 300;
        od_get_key(true);
      },
      testing::ExitedWithCode(0), "^\rYou have 1 minute left\\.\r +\r\r\nYour time is up");
}

// Only the door's waits for the caller's key count as idle: sleeping and
// looking for a key without waiting (the table's waits for other nodes) do
// not. Idle time adds up over the waits until a key comes, with one warning
// for the whole idle period.
int64_t idle_test_start = 0;
void CountWarnings() {
  const std::string output = doorkit::TakeOutput();
  int warnings = 0;
  for (size_t at = output.find("still there"); at != std::string::npos; at = output.find("still there", at + 1))
    ++warnings;
  fprintf(stderr, "%d warning(s), exit after %lld ms", warnings,
          static_cast<long long>(platform::MonotonicMs() - idle_test_start));
}

TEST(TimeoutsDeathTest, OnlyWaitsForTheCallersKeyCountAsIdle) {
  EXPECT_EXIT(
      {
        TestClock clock;
        QuietCaller();
        od_control.od_before_exit = CountWarnings;
        od_control.od_inactivity = 2;
        od_control.od_inactive_warning = 1;
        idle_test_start = platform::MonotonicMs();
        for (int i = 0; i < 25; ++i) {  // 2.5 s of waiting for something else
          od_get_key(false);
          od_sleep(100);
        }
        if (od_get_key_within(1500) != 0) _exit(3);  // 1.5 s idle, warned at 1 s
        od_get_key(true);                            // ends 0.5 s later
        _exit(4);
      },
      testing::ExitedWithCode(0), "^1 warning\\(s\\), exit after 4[4-9][0-9][0-9] ms");
}

// The warning is written over the prompt's line, within 79 columns, and
// stays there while the caller idles, also after a wait that ends without a
// key (the table looks at its record between waits of a second). The line
// (the prompt and what was typed) is back before anything else is shown,
// and when the key comes: no line is added to a screen whose rows the
// program counts. A warning taken down so is shown again at the next wait
// of the idle period.
TEST(TimeoutsTest, TheWarningCoversThePromptLineUntilAKeyComes) {
  for (doorkit::Emulation emulation : {doorkit::Emulation::kAnsi, doorkit::Emulation::kPlain}) {
    SCOPED_TRACE(emulation == doorkit::Emulation::kAnsi ? "ANSI" : "plain");
    TestClock clock;
    doorkit::UseMemoryLink(emulation);
    doorkit::StayConnected();
    od_control.od_inactivity = 8;
    od_control.od_inactive_warning = 60;  // more than the limit: warned half-way
    od_printf("Dealer card up: 9\r\nHit, or [Stand]: x");
    doorkit::TakeOutput();
    const doorkit::VirtualScreen& screen = doorkit::kit().screen;
    const std::string warning = "Are you still there? Press a key within 4 seconds or you return to the BBS.";
    for (int wait = 0; wait < 5; ++wait) EXPECT_EQ(od_get_key_within(1000), 0);
    const std::string output = doorkit::TakeOutput();
    EXPECT_NE(output.find(warning), std::string::npos) << output;
    EXPECT_EQ(output.find(warning), output.rfind(warning)) << "given again while it stood";
    EXPECT_EQ(screen.RowText(2), warning);
    EXPECT_EQ(screen.RowText(3), "");

    od_printf(" more");
    EXPECT_EQ(screen.RowText(1), "Dealer card up: 9");
    EXPECT_EQ(screen.RowText(2), "Hit, or [Stand]: x more");
    EXPECT_EQ(od_get_key_within(500), 0);
    EXPECT_NE(doorkit::TakeOutput().find("Press a key within 3 seconds"), std::string::npos);

    doorkit::TypeKeys("k");
    EXPECT_EQ(od_get_key(true), 'k');
    EXPECT_EQ(screen.RowText(2), "Hit, or [Stand]: x more");
    EXPECT_EQ(screen.RowText(3), "");
    EXPECT_EQ(screen.Row(), 2);
    EXPECT_EQ(screen.Column(), 24);
  }
  od_control.od_inactivity = 300;
  od_control.od_inactive_warning = 60;
}

// The time-left warning waits for a prompt: looks for a key without
// waiting (between the rows of an art screen) and waits for other nodes
// show nothing. At the prompt it stands over the prompt's line like the
// inactivity warning, and it is given once: the caller's key has seen it.
TEST(TimeoutsTest, TheTimeLeftWarningWaitsForAPromptAndCoversItsLine) {
  for (doorkit::Emulation emulation : {doorkit::Emulation::kAnsi, doorkit::Emulation::kPlain}) {
    SCOPED_TRACE(emulation == doorkit::Emulation::kAnsi ? "ANSI" : "plain");
    TestClock clock;
    doorkit::UseMemoryLink(emulation);
    doorkit::StayConnected();
    od_control.od_inactivity = 0;
    doorkit::kit().time_limit_ms = platform::MonotonicMs() + 3 * 60000;
    for (int row = 1; row <= 3; ++row) {
      od_printf("art row %d\r\n", row);
      od_get_key(false);
      od_wait_for_event(10, -1);
    }
    od_printf("Would you like to join (Y/n)? ");
    EXPECT_EQ(doorkit::TakeOutput().find("minutes left"), std::string::npos);
    const doorkit::VirtualScreen& screen = doorkit::kit().screen;

    EXPECT_EQ(od_get_key_within(100), 0);
    EXPECT_EQ(screen.RowText(4), "You have 3 minutes left.");
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(screen.RowText(row), "art row " + std::to_string(row));
    doorkit::TypeKeys("y");
    EXPECT_EQ(od_get_key(true), 'y');
    EXPECT_EQ(screen.RowText(4), "Would you like to join (Y/n)?");
    EXPECT_EQ(screen.Column(), 31);
    doorkit::TakeOutput();
    EXPECT_EQ(od_get_key_within(100), 0);
    EXPECT_EQ(doorkit::TakeOutput().find("minutes left"), std::string::npos);
  }
  doorkit::kit().time_limit_ms = 0;
  od_control.od_inactivity = 300;
}

}  // namespace
