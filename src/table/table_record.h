// The table record in ZEP_BJ.DAT: who sits where, what each node is doing,
// whose turn it is and whether a hand is under way; and the whole-file lock
// under which every node reads and changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum NodeState : uint8_t {
  kStateBetting = 0,
  kStateWaitingForTurn = 1,
  kStatePlaying = 2,
  kStateSynchronizing = 3,
  kStateSynchronizingDealer = 4,
};

inline constexpr uint8_t kHandInProgress = 0x01;  // bit of flags
// Bits 1 and 2 of flags: how far the dealer's hand of the hand in progress
// has got. The node that deals or plays it moves the stage on under the
// lock, so each step is done once even when two nodes both take themselves
// for the last seat; the synchronising node sets it back when it deals.
inline constexpr uint8_t kDealerStageMask = 0x06;
enum DealerStage : uint8_t {
  kDealerNoCards = 0,
  kDealerHoleCard = 1,  // the hole card is dealt
  kDealerUpCard = 2,    // the up card too
  kDealerPlayed = 3,    // the dealer has drawn to 17 or more
};

// 3 + 3N bytes, little-endian: flags, turn_node, node_count, N seats (u16:
// account number + 1, 0 = empty), N states.
struct TableRecord {
  uint8_t flags = 0;
  uint8_t turn_node = 0;   // 1..N, 0 = nobody
  uint8_t node_count = 0;  // N
  std::vector<uint16_t> seats;
  std::vector<uint8_t> states;

  bool HandInProgress() const { return (flags & kHandInProgress) != 0; }
  int DealerStage() const { return (flags & kDealerStageMask) >> 1; }
  void SetDealerStage(int stage) {
    flags = static_cast<uint8_t>((flags & ~kDealerStageMask) | ((stage << 1) & kDealerStageMask));
  }
  // Seat and state of node k (1..N); callers check the range first.
  uint16_t& Seat(int node) { return seats[static_cast<size_t>(node - 1)]; }
  uint8_t& State(int node) { return states[static_cast<size_t>(node - 1)]; }
  bool Seated(int node) const { return node >= 1 && node <= node_count && seats[static_cast<size_t>(node - 1)] != 0; }
};

constexpr size_t TableFileSize(int nodes) { return 3 + 3 * static_cast<size_t>(nodes); }

// The file's bytes: flags, turn_node and node_count (N) one byte each, the N
// seats of 16 bits, the N states of one byte. Seats and states missing from
// the vectors are written as 0.
std::vector<uint8_t> EncodeTable(const TableRecord& record);
// The record from exactly TableFileSize(N) bytes for the N they state;
// false, and the record untouched, for anything else.
bool DecodeTable(const uint8_t* bytes, size_t size, TableRecord* record);

// This node at the table, one per process: its copy of the record, who it
// is there, and its open of ZEP_BJ.DAT.
struct TableNode {
  // The copy of the record, refreshed by every ReadTable and TableLock.
  TableRecord table;
  int players_seated = 0;      // seats taken in the copy
  int my_node = 0;             // the kit's node number
  uint16_t my_seat_value = 0;  // the signed-on player's account number + 1
  // The kit has no serial port (it runs on a socket, stdio or the console):
  // the hidden exit key of the command menu works.
  bool no_serial_port = false;

  // Kept by the table file's own functions alone: the descriptor of
  // ZEP_BJ.DAT, from start-up until the door ends (-1: none), and whether a
  // damaged file was reported, which is done once, not at every poll of a
  // waiting loop.
  int fd = -1;
  bool damage_reported = false;
};
extern TableNode table_node;

// True when this node has a seat in the record (its number lies in 1..N).
// A node outside that range is kept away from the table.
bool NodeAtTable();

// ZEP_BJ.DAT for the node count of this node's copy, every seat and state
// empty; then the descriptor this node keeps for its visit. Each ends the
// door when the file cannot be created or opened.
void CreateTableFile();
void OpenTableFile();
// Gives up this node's descriptor (and with it any lock it holds).
void CloseTableFile();

// A read of the record that changes nothing: the lock is taken, the record
// read into this node's copy, players_seated counted, and the lock given up.
void ReadTable();

// The table lock around a change of the record. Constructing one takes the
// whole-file lock (101 tries, 30 ms apart; a node that cannot get it says so
// and goes on without it) and reads the record into this node's copy, as
// ReadTable does. The change is made on the copy and goes to the file only
// by Write(), which gives the lock up; a TableLock that ends unwritten gives
// the lock up with nothing written. Moving one hands the lock on, so a
// function taking a TableLock is called with the lock held and releases it.
class TableLock {
 public:
  TableLock();
  TableLock(TableLock&& other) noexcept;
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  TableLock& operator=(TableLock&&) = delete;
  ~TableLock();

  // This node's copy over the whole record, and the lock given up. Once
  // written the lock is no longer held: a second Write() does nothing.
  // False when the record could not be written (the caller is told, the log
  // says why) or this node has no table file.
  bool Write();

 private:
  bool held_ = true;
};

// For tests: how long this node sleeps before each try for the table lock
// (milliseconds of the program's clock; 0, the default, not at all), as a
// loaded machine or a slow network share makes every lock call slow.
// TABLEWIN_TEST_TABLE_LOCK_DELAY_MS=N in the environment sets it at start-up.
extern int table_lock_delay_ms;

void LeaveSeat();
void LeaveTableAtExit();
void PrepareTable();
const char* StateName(int state);
std::string NodeHandle(int node);
