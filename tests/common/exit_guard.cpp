// Linked into every test program: a test that ends its process through
// exit() before it has finished would otherwise pass, because ctest runs
// each test alone and judges it by the exit code. The kit's od_exit does
// exactly that when a test's typed keys run out and the door takes it for a
// hang-up. Here such an end fails, naming the test. Processes the test
// started itself (forked nodes, the children of death tests) end as they
// please; their parents judge them.
#include "exit_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const pid_t test_program = getpid();
bool ends_itself = false;

void FailATestThatDidNotFinish() {
  if (getpid() != test_program || ends_itself) return;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return;
  std::fprintf(stderr, "%s.%s ended its process before it finished\n", test->test_suite_name(), test->name());
  std::fflush(stderr);
  std::_Exit(1);
}

const bool guarded = std::atexit(FailATestThatDidNotFinish) == 0;

}  // namespace

void ThisTestEndsItsProcess() { ends_itself = true; }
