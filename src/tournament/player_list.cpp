// The in-memory player list: one entry for every player of PLAYER.DAT who
// is not deleted, highest wealth first (wealth order) or highest home BBS
// number first (BBS order). Of two entries with the same key the one whose
// record lies later in the file comes first, as if each record in turn had
// been put in front of its equals; the third order keeps the entries in
// reverse file order.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/shared_file.h"
#include "platform/platform.h"
#include "tournament/day_counter.h"
#include "tournament/players.h"

std::vector<PlayerListEntry> player_list;

namespace {

constexpr size_t kRecordsPerRead = 1024;
// Account numbers are signed 16-bit: records past this count have none.
constexpr size_t kMaxRecords = kMaxAccountNumber + 1;

// Whether `at` ranks above `entry` in the order, so that a walk from the
// head passes over it.
bool RanksAbove(const PlayerListEntry& at, const PlayerListEntry& entry, PlayerOrder order) {
  if (order == PlayerOrder::kByWealth) return at.wealth > entry.wealth;
  if (order == PlayerOrder::kByBbs) return at.home_bbs > entry.home_bbs;
  return false;
}

void ReportNoMemory(bool first_entry) {
  if (first_entry) {
    ReportFailure("Insufficient memory for Player Listing",
                  "`RED`Insufficient memory available to load Player Listing.\n\r");
  } else {
    ReportFailure("Insufficient memory to load player file",
                  "`bright red`Insufficient memory available to load player file.\n");
  }
}

// The day counter as the list refreshes it: a missing CURRENT.DAY means
// day 0 and is not created.
void RefreshDayForList() {
  const std::string path = DayFileName();
  if (!platform::FileExists(path)) {
    current_day = 0;
    return;
  }
  FILE* stream = NOpenStream(path, kOpenRead, INTENT_READ);
  if (stream == nullptr) {
    ReportFailure("ERROR Opening: " + path + "\n", "`Bright Red`ERROR OPENING %s\n\r", path.c_str());
    current_day = 0;
    return;
  }
  TakeDayFrom(stream);
  fclose(stream);
}

size_t RecordsIn(FILE* stream) {
  const int64_t length = platform::FileLength(fileno(stream));
  return length < 0 ? 0 : static_cast<size_t>(length) / kPlayerRecordSize;
}

// Appends the players of the file's whole records that are not deleted, in
// file order, reading a block of records at a time. Records past the last
// account number and a record cut off at the end are left out. False when
// there was no memory for the list at all.
bool ReadEntries(FILE* stream, std::vector<PlayerListEntry>* entries) {
  size_t records = RecordsIn(stream);
  if (records > kMaxRecords) {
    od_log_write("PLAYER.DAT holds " + std::to_string(records) + " records; only the first " +
                 std::to_string(kMaxRecords) + " have account numbers");
    records = kMaxRecords;
  }
  std::vector<uint8_t> block;
  try {
    entries->reserve(records);
    block.resize(std::min(records, kRecordsPerRead) * kPlayerRecordSize);
  } catch (const std::bad_alloc&) {
    return false;
  }

  size_t index = 0;
  while (index < records) {
    const size_t wanted = std::min(records - index, kRecordsPerRead);
    const size_t got = fread(block.data(), kPlayerRecordSize, wanted, stream);
    for (size_t i = 0; i < got; ++i, ++index) {
      uint8_t bytes[kPlayerRecordSize];
      std::memcpy(bytes, block.data() + i * kPlayerRecordSize, sizeof bytes);
      PlayerRecord record;
      DecodePlayerRecord(bytes, &record);
      if (record.IsDeleted()) continue;
      // Room for the entry was reserved; only its texts can still fail.
      PlayerListEntry& entry = entries->emplace_back();
      try {
        entry.handle = record.Handle();
        entry.real_name = record.RealName();
      } catch (const std::bad_alloc&) {
        entries->pop_back();
        ReportNoMemory(false);
        continue;
      }
      entry.account = static_cast<int16_t>(index);
      entry.home_bbs = record.home_bbs;
      entry.wealth = record.wealth;
    }
    if (got < wanted) break;
  }
  return true;
}

// A player's place in the list and the key of the order, made unsigned so
// that one comparison serves both orders.
struct Slot {
  uint32_t key;
  uint32_t position;
};

uint32_t SortKey(const PlayerListEntry& entry, PlayerOrder order) {
  if (order == PlayerOrder::kByWealth) return entry.wealth;
  return static_cast<uint16_t>(entry.home_bbs) ^ 0x8000u;  // signed order
}

// Puts the entries (in file order) into the order. Taken in reverse file
// order, a stable sort on the key (highest first) puts later records before
// their equals: the same list as inserting each record in turn before the
// first entry it does not rank above.
void Arrange(std::vector<PlayerListEntry>* entries, PlayerOrder order) {
  if (order == PlayerOrder::kReverseFileOrder) {
    std::reverse(entries->begin(), entries->end());
    return;
  }
  std::vector<Slot> slots;
  slots.reserve(entries->size());
  for (size_t position = entries->size(); position-- > 0;) {
    slots.push_back({SortKey((*entries)[position], order), static_cast<uint32_t>(position)});
  }
  std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.key > b.key; });

  // Entry i goes to the place of slot i; the moves follow each cycle of
  // that permutation, so no second list is needed. A slot that is done is
  // marked with kPlaced.
  constexpr uint32_t kPlaced = UINT32_MAX;
  for (size_t start = 0; start < slots.size(); ++start) {
    if (slots[start].position == kPlaced) continue;
    PlayerListEntry first = std::move((*entries)[start]);
    size_t at = start;
    for (;;) {
      const size_t from = slots[at].position;
      slots[at].position = kPlaced;
      if (from == start) break;
      (*entries)[at] = std::move((*entries)[from]);
      at = from;
    }
    (*entries)[at] = std::move(first);
  }
}

}  // namespace

void LoadPlayerList(PlayerOrder order) {
  player_list.clear();
  RefreshDayForList();

  const std::string path = PlayerFileName();
  if (!platform::FileExists(path)) return;
  FILE* stream = NOpenStream(path, kOpenRead, INTENT_READ);
  if (stream == nullptr) {
    ReportFailure("ERROR Opening: " + path + "\n", "`Bright Red`ERROR OPENING %s\n\r", path.c_str());
    od_exit(1, false);
  }
  const bool loaded = ReadEntries(stream, &player_list);
  fclose(stream);
  if (!loaded) {
    ReportNoMemory(true);
    return;
  }
  try {
    Arrange(&player_list, order);
  } catch (const std::bad_alloc&) {
    // Without room to sort, no order can be promised: no list at all.
    player_list.clear();
    ReportNoMemory(true);
  }
}

void InsertPlayerSorted(const PlayerListEntry& entry, PlayerOrder order) {
  const auto stop = std::find_if_not(player_list.begin(), player_list.end(),
                                     [&](const PlayerListEntry& at) { return RanksAbove(at, entry, order); });
  try {
    player_list.insert(stop, entry);
  } catch (const std::bad_alloc&) {
    ReportNoMemory(player_list.empty());
  }
}

bool StillThePlayer(const PlayerListEntry& recipient) {
  const std::string path = PlayerFileName();
  if (recipient.account < 0 || !platform::FileExists(path)) return false;
  const int fd = NOpen(path, kOpenRead);
  if (fd < 0) return false;
  uint8_t bytes[kPlayerRecordSize];
  const long got = platform::ReadAt(fd, static_cast<int64_t>(recipient.account) * kPlayerRecordSize, bytes,
                                    sizeof bytes);
  platform::CloseShared(fd);
  if (got != static_cast<long>(sizeof bytes)) return false;
  PlayerRecord record;
  DecodePlayerRecord(bytes, &record);
  return !record.IsDeleted() && record.Handle() == recipient.handle && record.RealName() == recipient.real_name;
}
