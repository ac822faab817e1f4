// The whole-file lock of ZEP_BJ.DAT between nodes: a read waits for another
// node's read-change-write, a node that cannot get the lock says so and goes
// on, a node that dies holding it frees it at once, no other open of the
// file can drop it, and a lock is always given up but writes only when told.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "../common/test_clock.h"
#include "platform/platform.h"
#include "table_file_fixture.h"

namespace {

class TableLockTest : public TableFileTest {
 protected:
  void SetUp() override {
    TableFileTest::SetUp();
    SitAt(TableBytes(2, 0, {}), 1, 5);
  }

  // Another node in a child process: it opens the table for itself, takes
  // the lock, tells us, and then runs `then` with the lock it holds.
  template <typename Then>
  pid_t OtherNodeHoldingTheLock(Then then) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      CloseTableFile();  // the parent's open is shared with us; use our own
      OpenTableFile();
      table_node.my_node = 2;
      TableLock lock;
      (void)!write(ready[1], "L", 1);
      then(lock);
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    return pid;
  }
};

TEST_F(TableLockTest, ReadWaitsForAnotherNodesChangeAndSeesIt) {
  pid_t child = OtherNodeHoldingTheLock([](TableLock& lock) {
    od_sleep(400);
    table_node.table.Seat(2) = 77;
    lock.Write();
  });
  TestClock clock;
  clock.real_ms = 1;  // each of the tries' pauses gives the other node a real moment
  ReadTable();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_GT(clock.waits(), 0);
  EXPECT_EQ(table_node.table.Seat(2), 77);
  EXPECT_EQ(table_node.players_seated, 1);
  EXPECT_EQ(doorkit::TakeOutput().find("Error locking"), std::string::npos);
}

TEST_F(TableLockTest, AHeldLockIsGivenUpOnAfterTriesAndFreedWhenItsHolderDies) {
  pid_t child = OtherNodeHoldingTheLock([](TableLock&) { pause(); });
  EXPECT_FALSE(LockIsFree());

  // Tries a millisecond apart for as long as 101 tries 30 ms apart would
  // take (on the test's clock), then the node goes on without the lock.
  TestClock clock;
  ReadTable();
  EXPECT_EQ(clock.waited_ms(), 101 * 30);
  EXPECT_EQ(clock.waits(), 101 * 30);
  EXPECT_EQ(doorkit::TakeOutput(), "Error locking ZEP_BJ.DAT\r\n");
  EXPECT_NE(Log().find("Error locking ZEP_BJ.DAT"), std::string::npos);
  EXPECT_EQ(table_node.table.node_count, 2);  // it read the record all the same

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  clock.ResetCounts();
  ReadTable();
  EXPECT_EQ(clock.waits(), 0);
  EXPECT_EQ(doorkit::TakeOutput(), "");
}

// A read that changes nothing shares the lock with other reads, so waiting
// nodes that all look at once never queue behind each other; a change
// still waits for every read.
TEST_F(TableLockTest, ReadsShareTheLockAndAChangeWaitsForThem) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    const int fd = platform::OpenShared("ZEP_BJ.DAT", false);
    const bool locked = platform::LockWholeFileForReading(fd);
    (void)!write(ready[1], locked ? "R" : "-", 1);
    od_sleep(300);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'R');
  TestClock clock;
  clock.real_ms = 1;  // each of the tries' pauses gives the reader a real moment
  ReadTable();
  EXPECT_EQ(clock.waits(), 0);
  {
    TableLock lock;
    EXPECT_GT(clock.waits(), 0);
  }
  waitpid(child, nullptr, 0);
  EXPECT_EQ(doorkit::TakeOutput(), "");
  for (int fd : ready) close(fd);
}

// Locks that belong to the process instead of the open would let a second
// open in this process through, and would vanish when any descriptor of the
// file is closed.
TEST_F(TableLockTest, TheLockBelongsToThisNodesOpenAlone) {
  TableLock lock;
  // Each look opens and closes another descriptor of the file.
  EXPECT_FALSE(LockIsFree());
  EXPECT_FALSE(LockIsFree());
  lock.Write();
  EXPECT_TRUE(LockIsFree());
}

// A change is written only by Write(); however a lock ends, it is given up
// once, and a lock handed on is given up by its last holder alone.
TEST_F(TableLockTest, EveryLockIsGivenUpAndWritesOnlyWhenAskedTo) {
  const std::string before = ReadFile("ZEP_BJ.DAT");
  {
    TableLock lock;
    table_node.table.Seat(2) = 77;
    EXPECT_FALSE(LockIsFree());
  }
  EXPECT_TRUE(LockIsFree());
  EXPECT_EQ(ReadFile("ZEP_BJ.DAT"), before) << "a lock ended unwritten wrote its copy";

  TableLock first;
  TableLock second(std::move(first));
  first.Write();  // handed on: it neither writes nor gives the lock up
  EXPECT_EQ(ReadFile("ZEP_BJ.DAT"), before);
  EXPECT_FALSE(LockIsFree());
  table_node.table.Seat(2) = 66;
  second.Write();
  EXPECT_TRUE(LockIsFree());
  table_node.table.Seat(2) = 55;
  second.Write();  // written already: the lock is no longer held
  EXPECT_EQ(Stored().Seat(2), 66);

  // A change that leaves the record as it was is not written: every write
  // wakes every other node.
  platform::FileWatch watch;
  ASSERT_TRUE(platform::WatchFiles(".", {"ZEP_BJ.DAT"}, &watch));
  {
    TableLock lock;
    table_node.table.Seat(2) = 66;
    lock.Write();
  }
  EXPECT_EQ(platform::FilesChanged(&watch), 0u);
  {
    TableLock lock;
    table_node.table.Seat(2) = 44;
    lock.Write();
  }
  EXPECT_NE(platform::FilesChanged(&watch), 0u);
  EXPECT_EQ(Stored().Seat(2), 44);
  platform::CloseWatch(&watch);
}

}  // namespace
