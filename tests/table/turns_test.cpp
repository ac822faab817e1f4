// Turns at the table: the first and last seats and the passing of the turn
// over seat patterns, the wait for the turn (past a seat that was left, with
// a seat taken back, and its time-out), the synchronisation of a hand with
// its time-outs, and two nodes in two processes meeting at one table.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "../common/test_clock.h"
#include "table/turns.h"
#include "table_file_fixture.h"

namespace {

class TurnsTest : public TableFileTest {
 protected:
  // Node k's seat value in these tests.
  static uint16_t SeatOf(int node) { return static_cast<uint16_t>(100 + node); }

  static std::vector<std::pair<int, uint16_t>> Seats(const std::vector<int>& nodes) {
    std::vector<std::pair<int, uint16_t>> seats;
    for (int node : nodes) seats.emplace_back(node, SeatOf(node));
    return seats;
  }
};

TEST_F(TurnsTest, SeatRolesAndPassingOverSeatPatterns) {
  struct Case {
    const char* what;
    int nodes;
    std::vector<int> seated;
    int me;
    int turn;
    int first;
    bool last;
    int turn_after_pass;
  };
  const Case cases[] = {
      {"one player alone keeps the turn", 4, {3}, 3, 3, 3, true, 3},
      {"2, 5, 7: from 2", 8, {2, 5, 7}, 2, 2, 2, false, 5},
      {"2, 5, 7: from 5", 8, {2, 5, 7}, 5, 5, 2, false, 7},
      {"2, 5, 7: from 7 round to 2", 8, {2, 5, 7}, 7, 7, 2, true, 2},
      {"nobody's turn: a seated node takes it", 8, {2, 5, 7}, 5, 0, 2, false, 5},
      {"nobody's turn: an unseated node hands it to the first seat", 8, {2, 5, 7}, 3, 0, 2, false, 2},
      {"a turn number beyond the table goes round to the first seat", 8, {2, 5, 7}, 3, 200, 2, false, 2},
      {"an empty table", 4, {}, 1, 0, 0, true, 0},
      {"a node beyond the table changes nothing", 8, {2, 5, 7}, 9, 5, 2, false, 5},
      {"node 0 changes nothing", 8, {2, 5, 7}, 0, 5, 2, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = TableBytes(c.nodes, c.turn, Seats(c.seated));
    SitAt(before, c.me, SeatOf(c.me));
    EXPECT_EQ(FirstSeat(), c.first);
    EXPECT_EQ(IsLastSeat(), c.last);
    PassTurn();
    std::string after = before;
    after[1] = static_cast<char>(c.turn_after_pass);
    EXPECT_EQ(ReadFile("ZEP_BJ.DAT"), after);  // the turn moved, nothing else
    EXPECT_TRUE(LockIsFree());
  }
}

TEST_F(TurnsTest, WaitingForTheTurn) {
  struct Case {
    const char* what;
    std::vector<int> seated;  // in the file when the wait starts
    int me;
    int turn;
    int turn_after;
    bool times_out;
  };
  const Case cases[] = {
      {"the turn of a node that left passes on to this node", {2, 7}, 7, 5, 7, false},
      {"the turn of a node that left passes on; the wait times out", {2, 7}, 2, 5, 7, true},
      {"a node whose seat was cleared takes it back while it waits", {7}, 2, 7, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SitAt(TableBytes(8, c.turn, Seats(c.seated)), c.me, SeatOf(c.me));
    TestClock clock;
    doorkit::TakeOutput();
    WaitForTurn();
    const bool timed_out = doorkit::TakeOutput().find("\r\nwaitturn: timeout\r\n") != std::string::npos;
    EXPECT_EQ(timed_out, c.times_out);
    // Given up after more than the table's 300 s, not before.
    EXPECT_EQ(clock.waited_ms() > 300'000, c.times_out) << clock.waited_ms();
    EXPECT_LE(clock.waited_ms(), 302'000);
    TableRecord stored = Stored();
    EXPECT_EQ(stored.turn_node, c.turn_after);
    EXPECT_EQ(stored.Seat(c.me), SeatOf(c.me));
    EXPECT_EQ(stored.State(c.me), kStatePlaying);
    EXPECT_TRUE(LockIsFree());
  }
}

TEST_F(TurnsTest, SynchronisingAHand) {
  struct Case {
    const char* what;
    bool dealer;
    int me;
    std::vector<std::pair<int, uint8_t>> others;  // seated nodes and their states
    const char* timeout;                          // the time-out text, or nullptr
    int first_seat;
  };
  // clang-format off
  const Case cases[] = {
      {"alone: the dealer deals at once", true, 1, {}, nullptr, 1},
      {"the others synchronizing: the dealer deals at once", true, 2, {{1, kStateSynchronizing}, {3, kStateSynchronizing}},
       nullptr, 1},
      {"a node still betting holds the dealer up until the time-out", true, 1, {{2, kStateBetting}},
       "\r\nsyncdealer: timeout\r\n", 1},
      {"a player nobody sets playing gives up", false, 2, {{1, kStateSynchronizingDealer}},
       "\r\nsyncplayer: timeout\r\n", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> seated = {c.me};
    for (auto [node, state] : c.others) seated.push_back(node);
    for (int node : seated) platform::RemoveFile("CHATLINE." + std::to_string(node));
    SitAt(TableBytes(3, 0, Seats(seated), c.others), c.me, SeatOf(c.me));
    TestClock clock;
    doorkit::TakeOutput();
    TableLock lock;  // as round play calls them, holding the lock
    if (c.dealer) {
      SyncAsDealer(std::move(lock));
    } else {
      SyncAsPlayer(std::move(lock));
    }
    const std::string output = doorkit::TakeOutput();
    const size_t timeout_at = c.timeout ? output.find(c.timeout) : std::string::npos;
    EXPECT_EQ(timeout_at != std::string::npos, c.timeout != nullptr);
    EXPECT_EQ(output.find("timeout") != std::string::npos, c.timeout != nullptr);
    EXPECT_EQ(clock.waited_ms() > 300'000, c.timeout != nullptr) << clock.waited_ms();
    EXPECT_LE(clock.waited_ms(), 302'000);
    TableRecord stored = Stored();
    if (c.dealer) {
      // The deal goes on after a time-out as after a normal end.
      const size_t dealing_at = output.find("Dealing...\r\n");
      ASSERT_NE(dealing_at, std::string::npos);
      if (c.timeout) {
        EXPECT_GT(dealing_at, timeout_at);
      }
      EXPECT_TRUE(stored.HandInProgress());
      EXPECT_EQ(stored.turn_node, c.first_seat);
      for (int node : seated) EXPECT_EQ(stored.State(node), kStatePlaying) << node;
      for (auto [node, state] : c.others) {
        EXPECT_NE(ReadFile("CHATLINE." + std::to_string(node)).find("Dealing..."), std::string::npos) << node;
      }
    } else {
      EXPECT_EQ(stored.State(c.me), kStateSynchronizing);
      EXPECT_FALSE(stored.HandInProgress());
    }
    EXPECT_TRUE(LockIsFree());
  }
}

// A node whose door is gone (killed: its byte of the node lock file is
// free) is cleared at the next look, as its own clean-up would have cleared
// it: seat, state, presence and chat files; the wait it held up ends at
// once, and the finder logs it. A dead synchronising node is replaced by
// the waiting player.
TEST_F(TurnsTest, ADeadNodeIsClearedAndHoldsNobodyUp) {
  struct Case {
    const char* what;
    int me;
    int dead;
    int turn;
    std::vector<std::pair<int, uint8_t>> others;  // seated nodes and their states
    bool player;                                  // this node waits as a synchronising player
  };
  const Case cases[] = {
      {"the turn's holder, first seat", 2, 1, 1, {{1, kStatePlaying}, {3, kStateWaitingForTurn}}, false},
      {"the turn's holder, middle seat", 4, 3, 3, {{1, kStateWaitingForTurn}, {3, kStatePlaying}}, false},
      {"the turn's holder, last seat", 1, 4, 4, {{2, kStateWaitingForTurn}, {4, kStatePlaying}}, false},
      {"the synchronising node", 2, 1, 0, {{1, kStateSynchronizingDealer}, {3, kStateSynchronizing}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int kMe = c.me;
    std::vector<int> seated = {kMe};
    for (auto [node, state] : c.others) seated.push_back(node);
    for (int node : seated) {
      WriteFile("ONLINE." + std::to_string(node), "Someone");
      WriteFile("CHATLINE." + std::to_string(node), "");
    }
    std::vector<std::pair<int, uint8_t>> states = c.others;
    states.emplace_back(kMe, c.player ? kStateSynchronizing : kStateWaitingForTurn);
    SitAt(TableBytes(4, c.turn, Seats(seated), states), kMe, SeatOf(kMe));
    live_nodes_.Kill(c.dead);
    TestClock clock;
    doorkit::TakeOutput();

    if (c.player) {
      TableLock lock;
      SyncAsPlayer(std::move(lock));
    } else {
      EXPECT_TRUE(WaitForTurn()) << "the turn passes past the dead seat to this node";
    }

    EXPECT_LT(clock.waited_ms(), 1000) << "waited " << clock.waits() << " times";
    EXPECT_EQ(doorkit::TakeOutput().find("timeout"), std::string::npos);
    TableRecord stored = Stored();
    EXPECT_EQ(stored.Seat(c.dead), 0);
    EXPECT_EQ(stored.State(c.dead), kStateBetting);
    EXPECT_NE(stored.turn_node, c.dead);
    EXPECT_FALSE(platform::FileExists("ONLINE." + std::to_string(c.dead)));
    EXPECT_FALSE(platform::FileExists("CHATLINE." + std::to_string(c.dead)));
    for (int node : seated) {
      if (node != c.dead) {
        EXPECT_TRUE(platform::FileExists("ONLINE." + std::to_string(node))) << node;
      }
    }
    if (c.player) {
      EXPECT_TRUE(stored.HandInProgress()) << "this node dealt in the dead node's place";
      EXPECT_EQ(stored.State(kMe), kStatePlaying);
    }
    EXPECT_NE(Log().find("Node " + std::to_string(c.dead) + "'s door ended without its clean-up"), std::string::npos);
    EXPECT_TRUE(LockIsFree());
    live_nodes_.Revive(c.dead);
  }
}

// Round play's choice: the first node to synchronise deals.
bool SynchroniseAsRoundPlayDoes() {
  TableLock lock;
  bool dealer = true;
  for (int node = 1; node <= table_node.table.node_count; ++node) {
    if (table_node.table.Seated(node) && table_node.table.State(node) == kStateSynchronizingDealer) {
      dealer = false;
    }
  }
  if (dealer) {
    SyncAsDealer(std::move(lock));
  } else {
    SyncAsPlayer(std::move(lock));
  }
  return dealer;
}

bool EverybodyPlaysFromTheFirstSeat() {
  ReadTable();
  TableRecord& table = table_node.table;
  return table.HandInProgress() && table.turn_node == 1 && table.State(1) == kStatePlaying &&
         table.State(2) == kStatePlaying;
}

TEST_F(TurnsTest, TwoNodesInTwoProcessesMeetAtOneTable) {
  SitAt(TableBytes(2, 0, Seats({1, 2})), 1, SeatOf(1));
  pid_t child = fork();
  if (child == 0) {
    CloseTableFile();  // a node of its own, with its own open of the file
    OpenTableFile();
    table_node.my_node = 2;
    table_node.my_seat_value = SeatOf(2);
    const bool dealer = SynchroniseAsRoundPlayDoes();
    _exit(EverybodyPlaysFromTheFirstSeat() ? (dealer ? 10 : 11) : 1);
  }
  const bool dealer = SynchroniseAsRoundPlayDoes();
  EXPECT_TRUE(EverybodyPlaysFromTheFirstSeat());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // One dealer, one player, and the other node saw the same table.
  EXPECT_EQ(WEXITSTATUS(status), dealer ? 11 : 10);
  EXPECT_EQ(doorkit::TakeOutput().find("timeout"), std::string::npos);
}

}  // namespace
