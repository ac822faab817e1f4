// PLAYER.DAT and CURRENT.DAY as another node, an older version or a damaged
// disk left them: the player list in each order and single records read by
// account number. A record reads and writes back byte for byte, the list
// holds exactly the players that are not deleted, in its order.
#include <cstring>

#include "fuzz_support.h"
#include "tournament/players.h"

namespace {

constexpr size_t kAccountAt = 86;

bool InOrder(const PlayerListEntry& before, const PlayerListEntry& after, PlayerOrder order) {
  if (order == PlayerOrder::kByWealth) return before.wealth >= after.wealth;
  if (order == PlayerOrder::kByBbs) return before.home_bbs >= after.home_bbs;
  return before.account > after.account;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  const std::string day = input.Bytes(input.Byte() % 4);
  constexpr PlayerOrder kOrders[] = {PlayerOrder::kByBbs, PlayerOrder::kByWealth, PlayerOrder::kReverseFileOrder};
  const PlayerOrder order = kOrders[input.Byte() % 3];
  const std::string players = input.Rest();
  fuzz::ClearGameFolder();
  fuzz::WriteFile("CURRENT.DAY", day);
  fuzz::WriteFile("PLAYER.DAT", players);
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);

  const size_t records = players.size() / kPlayerRecordSize;
  size_t living = 0;
  for (size_t i = 0; i < records; ++i) {
    uint8_t bytes[kPlayerRecordSize], again[kPlayerRecordSize];
    std::memcpy(bytes, players.data() + i * kPlayerRecordSize, sizeof bytes);
    PlayerRecord record;
    DecodePlayerRecord(bytes, &record);
    EncodePlayerRecord(record, again);
    FUZZ_CHECK(std::memcmp(bytes, again, sizeof bytes) == 0);
    living += record.IsDeleted() ? 0 : 1;
  }

  current_day = 12345;
  LoadPlayerList(order);
  // A day file shorter than its 2 bytes leaves the day as it was.
  FUZZ_CHECK(current_day ==
             (day.size() >= 2 ? static_cast<int16_t>(static_cast<uint8_t>(day[0]) | static_cast<uint8_t>(day[1]) << 8)
                              : 12345));
  FUZZ_CHECK(player_list.size() == living);
  for (size_t i = 1; i < player_list.size(); ++i) FUZZ_CHECK(InOrder(player_list[i - 1], player_list[i], order));
  for (const PlayerListEntry& entry : player_list)
    FUZZ_CHECK(entry.account >= 0 && static_cast<size_t>(entry.account) < records);

  for (const int index : {0, 1, static_cast<int>(records) - 1, static_cast<int>(records), -1}) {
    PlayerRecord record;
    if (ReadPlayerRecord(&record, index, RecordFile::kPlayerFile) != 0) {
      FUZZ_CHECK(index < 0 || static_cast<size_t>(index) >= records);
      continue;
    }
    FUZZ_CHECK(index >= 0 && static_cast<size_t>(index) < records && record.account == index);
    uint8_t again[kPlayerRecordSize];
    EncodePlayerRecord(record, again);
    const char* stored = players.data() + static_cast<size_t>(index) * kPlayerRecordSize;
    FUZZ_CHECK(std::memcmp(stored, again, kAccountAt) == 0);
    FUZZ_CHECK(std::memcmp(stored + kAccountAt + 2, again + kAccountAt + 2, kPlayerRecordSize - kAccountAt - 2) == 0);
  }
  doorkit::TakeOutput();
  player_list.clear();
  return 0;
}
