// The table record: the bytes of ZEP_BJ.DAT as start-up makes and re-makes
// it, damaged files, state names, the handles of other nodes, table
// settings at their limits, and the terminal test for the club symbol.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "../common/test_clock.h"
#include "doorkit/kit.h"
#include "doorkit/link.h"
#include "table/render.h"
#include "table_file_fixture.h"
#include "tournament/players.h"

namespace {

// Runs PrepareTable, the table reads and the exit clean-up against real files, and compares the
// bytes on disk with what TableBytes builds. SetUp supplies settings that pass the checks, so a
// test changes only the values it is about. A record is a three-byte header (turn in byte 1, seat
// count in byte 2), then two bytes of seat value and one state byte per seat, so four seats take 3
// + 4 * 2 + 4 = 15 bytes. table_node, game_settings and the log carry over between the cases of a
// loop, so a case sets what it depends on.
class TableRecordTest : public TableFileTest {
 protected:
  void SetUp() override {
    TableFileTest::SetUp();
    game_settings.total_nodes = 4;
    game_settings.total_decks = 1;
    game_settings.min_bet = 10;
    game_settings.max_bet = 100;
    game_settings.default_bet = 20;
    // PrepareTable takes this node's number from od_node and derives the seat value from the
    // account: account 7 becomes 8 here, and 0 marks an empty seat. Port -1 is what turns
    // no_serial_port on.
    od_control.od_node = 2;
    od_control.port = -1;
    current_player.account = 7;
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search moves on by one character after a match, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
};

TEST_F(TableRecordTest, StartUpMakesTheFileForTheNodeCountAndMakesItAnewWhenTheCountChanges) {
  TestClock clock;  // start-up's pause for a terminal's answer to ENQ
  struct Step {
    const char* what;
    std::optional<std::string> before;  // nullopt: no file
    int total_nodes;
    std::string after;
    int seated_after;
    int dead = 0;  // a node whose door is gone
  };
  std::string states_200 = TableBytes(4, 0, {});
  states_200[2] = static_cast<char>(200);
  const Step steps[] = {
      {"missing file, 4 nodes", std::nullopt, 4, TableBytes(4, 0, {}), 0},
      {"4 seats, one taken, now 6 nodes", TableBytes(4, 2, {{2, 8}}, {{2, 1}}, 1), 6, TableBytes(6, 0, {}), 0},
      {"6 seats, one taken, now 4 nodes", TableBytes(6, 5, {{5, 3}}, {{5, 2}}), 4, TableBytes(4, 0, {}), 0},
      {"damaged: 10 bytes stating 4 seats", TableBytes(4, 0, {{1, 2}}).substr(0, 10), 4, TableBytes(4, 0, {}), 0},
      {"damaged: 15 bytes stating 200 seats", states_200, 4, TableBytes(4, 0, {}), 0},
      {"same node count: the table is kept", TableBytes(4, 3, {{3, 9}}, {{3, 2}}, 1), 4,
       TableBytes(4, 3, {{3, 9}}, {{3, 2}}, 1), 1},
      {"a seat whose door is gone is cleared", TableBytes(4, 3, {{3, 9}}, {{3, 2}}, 1), 4, TableBytes(4, 3, {}, {}, 1),
       0, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.before) {
      WriteFile("ZEP_BJ.DAT", *step.before);
    } else {
      platform::RemoveFile("ZEP_BJ.DAT");
    }
    game_settings.total_nodes = static_cast<uint8_t>(step.total_nodes);
    if (step.dead != 0) live_nodes_.Kill(step.dead);
    PrepareTable();
    EXPECT_EQ(ReadFile("ZEP_BJ.DAT"), step.after);
    EXPECT_EQ(table_node.table.node_count, step.total_nodes);
    EXPECT_EQ(table_node.table.seats.size(), static_cast<size_t>(step.total_nodes));
    EXPECT_EQ(table_node.players_seated, step.seated_after);
    // The handle kept for the visit reads and writes the new file.
    TableLock lock;
    table_node.table.Seat(2) = 8;
    lock.Write();
    EXPECT_EQ(ReadFile("ZEP_BJ.DAT").substr(5, 2), std::string("\x08\x00", 2));
  }
  EXPECT_EQ(table_node.my_node, 2);
  EXPECT_EQ(table_node.my_seat_value, 8);
  EXPECT_TRUE(table_node.no_serial_port);
}

TEST_F(TableRecordTest, ADamagedFileIsNeverReadAndIsReportedOnce) {
  std::string states_200 = TableBytes(4, 0, {});
  states_200[2] = static_cast<char>(200);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only, 4 seats stated", TableBytes(4, 0, {}).substr(0, 3)},
      {"one byte too many", TableBytes(4, 0, {}) + "x"},
      {"200 seats stated in 15 bytes", states_200},
      {"longer than any table", std::string(1000, '\x01')},
  };
  const std::string sound = TableBytes(4, 1, {{2, 8}}, {{2, 1}});
  // Loads the sound record into memory, so the checks below have known values that a rejected read
  // must leave alone.
  SitAt(sound, 2, 8);
  size_t reports = 0;
  // The count is a single byte, so the largest table is 3 + 255 * 3 = 768 bytes and the 1000-byte
  // case cannot match any count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("ZEP_BJ.DAT", c.bytes);
    ReadTable();
    // The second read meets the same damage and must add no log line. The log runs on through the
    // loop, so the expected count rises by one per case, from 1 to 5.
    ReadTable();
    EXPECT_EQ(table_node.table.node_count, 4);
    ASSERT_EQ(table_node.table.seats.size(), 4u);
    EXPECT_EQ(table_node.table.Seat(2), 8);
    EXPECT_EQ(table_node.table.turn_node, 1);
    EXPECT_EQ(table_node.players_seated, 1);
    EXPECT_EQ(Count(Log(), "ZEP_BJ.DAT is damaged"), ++reports);
    WriteFile("ZEP_BJ.DAT", sound);
    ReadTable();  // a sound read: the next damage is reported again
  }
}

// The exit clean-up gives up the seat of a signed-on caller, and only that:
// the seat is left free, with a free seat's state. A caller who hung up
// while his node synchronised the hand must not leave the seat looking like
// the hand's dealer to whoever sits down there next.
TEST_F(TableRecordTest, LeavingTheTableAtExit) {
  const std::string seated = TableBytes(4, 2, {{2, 8}, {3, 9}}, {{2, kStateSynchronizingDealer}, {3, 1}}, 1);
  const struct {
    const char* what;
    bool signed_on;
    int node;
    bool file_open;
    std::string after;
  } cases[] = {
      {"signed on", true, 2, true, TableBytes(4, 2, {{3, 9}}, {{3, 1}}, 1)},
      {"not signed on", false, 2, true, seated},
      {"a node beyond the table", true, 5, true, seated},
      {"no table file open", true, 2, false, seated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SitAt(seated, c.node, 8);
    if (!c.file_open) CloseTableFile();
    signed_on = c.signed_on;
    LeaveTableAtExit();
    EXPECT_EQ(ReadFile("ZEP_BJ.DAT"), c.after);
    EXPECT_TRUE(LockIsFree());
  }
}

TEST_F(TableRecordTest, StateNames) {
  const std::pair<int, const char*> cases[] = {
      {0, "betting"}, {1, "waiting for turn"}, {2, "playing"},  {3, "synchronizing"}, {4, "synchronizing (dealer)"},
      {5, "UNKNOWN"}, {255, "UNKNOWN"},        {-1, "UNKNOWN"},
  };
  for (auto [state, name] : cases) EXPECT_STREQ(StateName(state), name) << state;
}

TEST_F(TableRecordTest, NodeHandleComesFromThePresenceFile) {
  // A handle ends at the first NUL or after 36 bytes. An empty file gives an empty handle, while a
  // missing one gives "Unknown". The length 19 covers "Lucky Lou", the NUL and "real name";
  // without it the string would stop at the NUL.
  const struct {
    const char* what;
    std::optional<std::string> presence;
    std::string handle;
  } cases[] = {
      {"no presence file", std::nullopt, "Unknown"},
      {"handle and the rest of the record", std::string("Lucky Lou\0real name", 19) + std::string(40, 'x'),
       "Lucky Lou"},
      {"no NUL in the first 36 bytes", std::string(50, 'A'), std::string(36, 'A')},
      {"empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::RemoveFile("ONLINE.3");
    if (c.presence) WriteFile("ONLINE.3", *c.presence);
    EXPECT_EQ(NodeHandle(3), c.handle);
  }
}

TEST_F(TableRecordTest, BetLimitsThatMeetAreAccepted) {
  const struct { int min_bet, max_bet, default_bet; } cases[] = {{50, 50, 50}, {10, 100, 10}, {10, 100, 100}};
  TestClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min_bet) + " " + std::to_string(c.max_bet) + " " + std::to_string(c.default_bet));
    game_settings.min_bet = static_cast<uint16_t>(c.min_bet);
    game_settings.max_bet = static_cast<uint16_t>(c.max_bet);
    game_settings.default_bet = static_cast<uint16_t>(c.default_bet);
    PrepareTable();
    EXPECT_EQ(doorkit::TakeOutput().find("Invalid"), std::string::npos);
    EXPECT_EQ(ReadFile("ZEP_BJ.DAT"), TableBytes(4, 0, {}));
  }
}

// A terminal at the other end of two pipes, run by a thread: it answers
// every ENQ with its answerback string (when it has one), and presses a key
// once the door asks it to disable that string. The keys its caller typed
// ahead are on the line before the door sends anything; a key in transit
// reaches the door just after the first ENQ, as one pressed a moment before
// it over a slow line.
class Terminal {
 public:
  explicit Terminal(std::string answerback, const std::string& typed_ahead = "", std::string in_transit = "")
      : answerback_(std::move(answerback)), in_transit_(std::move(in_transit)) {
    if (pipe(to_door_) != 0 || pipe(from_door_) != 0) return;
    if (!typed_ahead.empty()) (void)!write(to_door_[1], typed_ahead.data(), typed_ahead.size());
    thread_ = std::thread([this] { Run(); });
  }
  int door_in() const { return to_door_[0]; }
  int door_out() const { return from_door_[1]; }

  // Everything the door sent; call once the door no longer uses the pipes.
  std::string Finish() {
    // Closing the write end gives Run its end of file; joining first would wait forever. After the
    // join, seen_ can be read without a lock and the ends Run used can be closed.
    close(from_door_[1]);
    if (thread_.joinable()) thread_.join();
    close(from_door_[0]);
    close(to_door_[0]);
    close(to_door_[1]);
    return seen_;
  }

 private:
  void Run() {
    size_t answered = 0;  // ENQs
    bool pressed = false;
    char buffer[256];
    for (;;) {
      ssize_t n = read(from_door_[0], buffer, sizeof buffer);
      if (n <= 0) return;
      seen_.append(buffer, static_cast<size_t>(n));
      for (size_t enq = std::count(seen_.begin(), seen_.end(), '\x05'); answered < enq; ++answered) {
        const std::string& answer = answered == 0 ? in_transit_ + answerback_ : answerback_;
        if (!answer.empty()) (void)!write(to_door_[1], answer.data(), answer.size());
      }
      if (!pressed && seen_.find("toggle card symbols on.\r\n\r\n") != std::string::npos) {
        pressed = true;
        (void)!write(to_door_[1], " ", 1);
      }
    }
  }

  std::string answerback_;
  std::string in_transit_;
  int to_door_[2] = {-1, -1};
  int from_door_[2] = {-1, -1};
  std::thread thread_;
  std::string seen_;
};

TEST_F(TableRecordTest, ATerminalThatAnswersEnqPlaysWithSuitLetters) {
  const std::string attention = std::string("\r\n*** ATTENTION ***\r\n") +
                                "\r\nTablewin v2.30 uses Ctrl-E (ENQ) for the 'club' card symbol." +
                                "\r\nYour terminal responded to this control character with an answerback string." +
                                "\r\nYou will need to disable all Ctrl-E (ENQ) answerback strings (Including \r\n" +
                                "Compuserve Quick B transfers) if you wish to toggle card symbols on.\r\n\r\n";
  // Keys typed ahead of the ENQ are no answer to it: they wait for the next
  // prompt, however many there are (more than one read of the line takes).
  // Nor is a key that was on its way: it does not come again for a second
  // ENQ, as an answerback does.
  const std::string burst(300, 'k');
  const struct {
    const char* answerback;
    std::string typed_ahead;
    std::string in_transit;
    bool symbols;
  } cases[] = {
      {"", "", "", true},
      {"VT100 answerback", "", "", false},
      {"", "x", "", true},
      {"", "m\r", "", true},
      {"", burst, "", true},
      {"VT100 answerback", "x", "", false},
      {"", "", "q", true},
      {"", "m", "\r", true},
      {"VT100 answerback", "", "q", false},
  };
  od_control.od_inactivity = 10;  // a wait that never ends fails the test instead of hanging it
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answerback) + " after " + std::to_string(c.typed_ahead.size()) + " keys typed ahead, " +
                 std::to_string(c.in_transit.size()) + " in transit");
    card_symbols = !c.symbols;  // start-up switches them on first
    Terminal terminal(c.answerback, c.typed_ahead, c.in_transit);
    doorkit::kit().link = doorkit::MakeTerminalLink(terminal.door_in(), terminal.door_out());
    PrepareTable();
    // The keys typed ahead are there, in their order; the whole answerback
    // was read and dropped: none of it is left to be taken for a key.
    std::string left;
    for (int key = od_get_key(false); key != 0; key = od_get_key(false)) left += static_cast<char>(key);
    // An answerback's terminal loses a key in transit with the answer.
    EXPECT_EQ(left, c.typed_ahead + (c.symbols ? c.in_transit : ""));
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    doorkit::StayConnected();
    const std::string seen = terminal.Finish();
    EXPECT_EQ(card_symbols, c.symbols);
    // A second ENQ, back over the first, only when something came back.
    const bool asked_again = !c.in_transit.empty() || *c.answerback != '\0';
    EXPECT_EQ(Count(seen, "\x05"), asked_again ? 2u : 1u);
    EXPECT_EQ(Count(seen, "\b\x05"), asked_again ? 1u : 0u);
    EXPECT_EQ(Count(seen, attention), c.symbols ? 0u : 1u);
  }
}

}  // namespace
