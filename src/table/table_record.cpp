// The table record ZEP_BJ.DAT: its encoding, the whole-file lock under which
// every node reads and changes it, its creation and opening, the release of
// this node's seat, the start-up preparation of the table (shoe file, table
// file and the terminal's answer to the club symbol), and
// the names shown for nodes and their states.
//
// The file is 3 + 3N bytes, little-endian: flags, turn_node, node_count (N),
// N seats of two bytes (account number + 1, 0 = empty), N state bytes. A
// file whose length is not exactly that for the N it states is damaged: its
// bytes are never used, this node keeps its own copy, and the start-up
// preparation makes the file anew.
#include "table/table_record.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/screens.h"
#include "game/settings.h"
#include "game/shared_file.h"
#include "platform/platform.h"
#include "table/cards.h"
#include "table/dead_seats.h"
#include "table/render.h"
#include "table/table_wait.h"
#include "tournament/players.h"
#include "tournament/presence.h"

TableNode table_node;

// Read once, here, at start-up.
int table_lock_delay_ms = [] {
  const char* text = std::getenv("TABLEWIN_TEST_TABLE_LOCK_DELAY_MS");
  return text != nullptr ? std::max(0, std::atoi(text)) : 0;
}();

namespace {

// The lock is tried until it is taken, for as long as 101 tries 30 ms apart
// would take, but more often: other nodes hold it for a read or a change of
// a few bytes, and a node that slept 30 ms after each miss left the turn
// waiting on it. A node woken by a change finds its writer still holding
// the lock for a few microseconds: the first tries come after naps of 25 to
// 800 microseconds, the rest every millisecond.
constexpr int64_t kLockWaitMs = 101 * 30;
constexpr int kLockPauseMs = 1;
constexpr int kFirstNapUs = 25;
constexpr int kNaps = 6;
constexpr int kMaxNodes = 255;
constexpr size_t kLargestTableFile = TableFileSize(kMaxNodes);
// The keys typed ahead of the ENQ that are kept for later; a line that sent
// more than these was not a caller typing, and the rest is dropped.
constexpr size_t kMostKeysTypedAhead = 1024;
// Offsets of the fields; the states follow the N seats.
constexpr size_t kFlagsAt = 0;
constexpr size_t kTurnNodeAt = 1;
constexpr size_t kNodeCountAt = 2;
constexpr size_t kSeatsAt = 3;
constexpr size_t StatesAt(int nodes) { return kSeatsAt + 2 * static_cast<size_t>(nodes); }
static_assert(TableFileSize(2) == StatesAt(2) + 2);

int CountSeated(const TableRecord& record) {
  int seated = 0;
  for (uint16_t seat : record.seats) seated += seat != 0 ? 1 : 0;
  return seated;
}

// The whole-file lock, exclusive for a change, shared for a read that
// changes nothing (readers never wait for each other, and still never see a
// change half-written). A node that cannot get it says so and carries on
// without it.
void LockTable(int fd, bool for_change = true) {
  const int64_t give_up = platform::MonotonicMs() + kLockWaitMs;
  for (int misses = 0;; ++misses) {
    if (table_lock_delay_ms > 0) od_sleep(table_lock_delay_ms);
    if (for_change ? platform::LockWholeFile(fd) : platform::LockWholeFileForReading(fd)) return;
    if (platform::MonotonicMs() >= give_up) break;
    if (misses < kNaps) {
      platform::NapMicroseconds(kFirstNapUs << misses);
    } else {
      od_sleep(kLockPauseMs);
    }
  }
  ReportFailure("Error locking ZEP_BJ.DAT", "`Bright red`Error locking ZEP_BJ.DAT\r\n");
}

// The file's bytes as the last sound read found them (none after a read
// that found the file damaged): a change that leaves them as they were is
// not written, since every write wakes every other node.
uint8_t loaded_bytes[kLargestTableFile];
size_t loaded_length = 0;

// The record from the file into this node's copy; false when the file is
// damaged or unreadable, which leaves the copy as it was. One read of as
// much as the largest table holds: its count is the file's length.
bool LoadRecord(int fd) {
  uint8_t bytes[kLargestTableFile + 1];
  const long got = platform::ReadOnceAt(fd, 0, bytes, sizeof bytes);
  loaded_length = 0;
  if (got >= 0 && DecodeTable(bytes, static_cast<size_t>(got), &table_node.table)) {
    table_node.damage_reported = false;
    loaded_length = static_cast<size_t>(got);
    std::memcpy(loaded_bytes, bytes, loaded_length);
    return true;
  }
  const long length = got >= 0 && static_cast<size_t>(got) < sizeof bytes ? got
                                                                          : static_cast<long>(platform::FileLength(fd));
  if (!table_node.damage_reported) {
    table_node.damage_reported = true;
    const int stated = got > static_cast<long>(kNodeCountAt) ? bytes[kNodeCountAt] : -1;
    od_log_write("ZEP_BJ.DAT is damaged (" + std::to_string(length) + " bytes, " + std::to_string(stated) +
                 " seats stated); its record is not used");
  }
  return false;
}

// The first half of every read, with or without a change to follow: the
// lock, the record into the copy, the seats counted. False when the file
// held no sound record.
bool LockAndLoad(bool for_change) {
  bool sound = false;
  if (table_node.fd >= 0) {
    LockTable(table_node.fd, for_change);
    sound = LoadRecord(table_node.fd);
  }
  table_node.players_seated = CountSeated(table_node.table);
  return sound;
}

// ReadTable, telling whether the file held a sound record.
bool ReadTableChecked() {
  const bool sound = LockAndLoad(false);
  platform::UnlockWholeFile(table_node.fd);
  return sound;
}

// An empty table of the copy's node count: no flags, no turn, no seats.
void ClearTableCopy() {
  table_node.table.flags = 0;
  table_node.table.turn_node = 0;
  table_node.table.seats.assign(table_node.table.node_count, 0);
  table_node.table.states.assign(table_node.table.node_count, 0);
  table_node.players_seated = 0;
}

[[noreturn]] void TableFileFailure(const char* text, const char* log_text) {
  od_disp_str(text);
  PressAnyKey();
  AdvanceLine();
  od_log_write(log_text);
  od_exit(1, false);
}

// The keys on the line now, taken off it (at most kMostKeysTypedAhead kept).
std::vector<int> TakeWaitingKeys() {
  std::vector<int> keys;
  for (int key = od_get_key(false); key != 0; key = od_get_key(false)) {
    if (keys.size() < kMostKeysTypedAhead) keys.push_back(key);
  }
  return keys;
}

// The club symbol is character 5, ENQ: a terminal with an answerback string
// replies to it. Such a caller plays with suit letters instead. Only what
// arrives after the ENQ is its answer: the keys the caller typed before it
// went out are taken off the line first, every one of them (a caller who
// typed one key too many is no terminal with an answerback), and given back
// afterwards for the prompt they were typed for. A key already on its way
// when the ENQ went out arrives after it all the same; so whatever came back
// is asked for once more: a terminal answers every ENQ, a caller's key does
// not come twice. The second ENQ goes where the first one went (a terminal
// without an answerback may show it as the club).
void TestClubSymbol() {
  std::vector<int> typed_ahead = TakeWaitingKeys();
  od_putch(5);
  od_sleep(500);
  const std::vector<int> first = TakeWaitingKeys();
  if (!first.empty()) {
    od_putch(8);  // back over the first
    od_putch(5);
    od_sleep(500);
    if (TakeWaitingKeys().empty()) {
      typed_ahead.insert(typed_ahead.end(), first.begin(), first.end());
    } else {
      od_printf("\r\n`Bright red flashing`*** ATTENTION ***`Bright white`\r\n");
      od_printf("\r\n%s uses Ctrl-E (ENQ) for the 'club' card symbol.", kProgramName);
      od_printf("\r\nYour terminal responded to this control character with an answerback string.");
      od_printf(
          "\r\nYou will need to disable all Ctrl-E (ENQ) answerback strings (Including \r\n"
          "Compuserve Quick B transfers) if you wish to toggle card symbols on.\r\n\r\n");
      card_symbols = false;
      od_get_key(true);
    }
  }
  od_put_back_keys(typed_ahead);
}

}  // namespace

std::vector<uint8_t> EncodeTable(const TableRecord& record) {
  const int nodes = record.node_count;
  std::vector<uint8_t> bytes(TableFileSize(nodes), 0);
  bytes[kFlagsAt] = record.flags;
  bytes[kTurnNodeAt] = record.turn_node;
  bytes[kNodeCountAt] = record.node_count;
  for (size_t k = 0; k < static_cast<size_t>(nodes); ++k) {
    EncodeFixed16(&bytes[kSeatsAt + 2 * k], k < record.seats.size() ? record.seats[k] : 0);
    bytes[StatesAt(nodes) + k] = k < record.states.size() ? record.states[k] : 0;
  }
  return bytes;
}

bool DecodeTable(const uint8_t* bytes, size_t size, TableRecord* record) {
  if (size <= kNodeCountAt) return false;
  const int nodes = bytes[kNodeCountAt];
  if (size != TableFileSize(nodes)) return false;
  record->flags = bytes[kFlagsAt];
  record->turn_node = bytes[kTurnNodeAt];
  record->node_count = bytes[kNodeCountAt];
  record->seats.assign(static_cast<size_t>(nodes), 0);
  record->states.assign(static_cast<size_t>(nodes), 0);
  for (size_t k = 0; k < static_cast<size_t>(nodes); ++k) {
    record->seats[k] = DecodeFixed16(&bytes[kSeatsAt + 2 * k]);
    record->states[k] = bytes[StatesAt(nodes) + k];
  }
  return true;
}

bool NodeAtTable() {
  const TableRecord& table = table_node.table;
  const int my_node = table_node.my_node;
  const size_t node = static_cast<size_t>(my_node);
  return my_node >= 1 && my_node <= table.node_count && node <= table.seats.size() && node <= table.states.size();
}

// Written under the lock, and cut to its exact length: a table made for
// fewer nodes than the file held before must not keep the old tail.
void CreateTableFile() {
  ClearTableCopy();
  const int fd = platform::OpenShared(TableFileName(), true);
  if (fd < 0) TableFileFailure("Error creating ZEP_BJ.DAT\r\n", "Error creating ZEP_BJ.DAT");
  LockTable(fd);
  const std::vector<uint8_t> bytes = EncodeTable(table_node.table);
  // A table that cannot be written whole leaves the old one as it was.
  const bool written = platform::WriteWholeFile(fd, bytes.data(), bytes.size());
  const std::string reason = written ? "" : std::strerror(errno);
  platform::CloseShared(fd);  // the lock goes with the descriptor
  if (!written) {
    od_log_write("Error writing ZEP_BJ.DAT: " + reason);
    TableFileFailure("Error creating ZEP_BJ.DAT\r\n", "Error creating ZEP_BJ.DAT");
  }
}

void OpenTableFile() {
  CloseTableFile();
  table_node.fd = platform::OpenShared(TableFileName(), false);
  if (table_node.fd < 0) TableFileFailure("Error opening ZEP_BJ.DAT\r\n", "Error opening ZEP_BJ.DAT");
  WatchTable();
}

void CloseTableFile() {
  StopWatchingTable();
  platform::CloseShared(table_node.fd);
  table_node.fd = -1;
}

void ReadTable() { ReadTableChecked(); }

TableLock::TableLock() { LockAndLoad(true); }

TableLock::TableLock(TableLock&& other) noexcept : held_(other.held_) { other.held_ = false; }

TableLock::~TableLock() {
  if (held_) platform::UnlockWholeFile(table_node.fd);
}

bool TableLock::Write() {
  if (!held_) return true;
  held_ = false;
  if (table_node.fd < 0) return false;
  const std::vector<uint8_t> bytes = EncodeTable(table_node.table);
  if (bytes.size() == loaded_length && std::memcmp(bytes.data(), loaded_bytes, loaded_length) == 0) {
    platform::UnlockWholeFile(table_node.fd);
    return true;
  }
  const bool written = platform::WriteAt(table_node.fd, 0, bytes.data(), bytes.size());
  if (!written) {
    const std::string reason = std::strerror(errno);
    ReportFailure("Error writing ZEP_BJ.DAT: " + reason, "`Bright red`Error writing ZEP_BJ.DAT\r\n");
  }
  platform::UnlockWholeFile(table_node.fd);
  return written;
}

void LeaveSeat() {
  TableLock lock;
  if (NodeAtTable()) {
    table_node.table.Seat(table_node.my_node) = 0;
    table_node.table.State(table_node.my_node) = kStateBetting;  // as a dead seat is cleared
  }
  lock.Write();
}

// Part of the exit clean-up, also after a hang-up: it only touches the file.
void LeaveTableAtExit() {
  if (signed_on && table_node.fd >= 0 && NodeAtTable()) LeaveSeat();
}

void PrepareTable() {
  card_symbols = true;
  table_node.my_node = od_control.od_node;
  table_node.my_seat_value = static_cast<uint16_t>(current_player.account + 1);
  table_node.no_serial_port = od_control.port == -1;

  // The table settings were checked at start (DoorStart): a door whose
  // settings no table can be played with never gets here.
  PrepareShoeFile();

  const uint8_t nodes = game_settings.total_nodes;
  if (!platform::FileExists(TableFileName())) {
    table_node.table.node_count = nodes;
    CreateTableFile();
  }
  OpenTableFile();
  const bool sound = ReadTableChecked();
  // Another node count in the settings (or a damaged file) empties the table.
  if (!sound || table_node.table.node_count != nodes) {
    CloseTableFile();
    table_node.table.node_count = nodes;
    CreateTableFile();
    OpenTableFile();
  }
  // Seats left by doors that died since the last visit.
  ClearDeadSeats();

  TestClubSymbol();
}

const char* StateName(int state) {
  switch (state) {
    case kStateBetting:
      return "betting";
    case kStateWaitingForTurn:
      return "waiting for turn";
    case kStatePlaying:
      return "playing";
    case kStateSynchronizing:
      return "synchronizing";
    case kStateSynchronizingDealer:
      return "synchronizing (dealer)";
  }
  return "UNKNOWN";
}

std::string NodeHandle(int node) { return PresenceHandle(node); }
