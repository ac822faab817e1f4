// A player packet from another league BBS, IN\ZEP_BJ_P.DAT, merged into
// PLAYER.DAT for a sender and a routing origin the input gives. Whatever the
// packet holds, this BBS's own players stay as they were, every record
// written belongs to the BBS the packet may speak for, and the packet is
// gone afterwards.
#include <cstring>

#include "league_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t switches = input.Byte();
  const int16_t sender = static_cast<int16_t>(switches % 5);
  const int16_t origin = static_cast<int16_t>((switches >> 3) % 5);
  fuzz::EnterLeague(switches & 0x80);
  const std::string local = fuzz::LocalPlayers();
  fuzz::WriteFile("PLAYER.DAT", local);
  fuzz::WriteFile("IN/ZEP_BJ_P.DAT", input.Rest());
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);

  const int16_t owner = PacketOwner(sender, origin);
  FUZZ_CHECK(MergePlayerPacket(owner, "IN\\ZEP_BJ_P.DAT") == 0);
  FUZZ_CHECK(!fuzz::Exists("IN/ZEP_BJ_P.DAT"));

  FILE* file = std::fopen("PLAYER.DAT", "rb");
  FUZZ_CHECK(file != nullptr);
  std::string after;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) after.append(buffer, n);
  std::fclose(file);
  FUZZ_CHECK(after.size() % kPlayerRecordSize == 0 && after.size() >= local.size());
  for (size_t at = 0; at < after.size(); at += kPlayerRecordSize) {
    uint8_t raw[kPlayerRecordSize];
    std::memcpy(raw, after.data() + at, sizeof raw);
    PlayerRecord record;
    DecodePlayerRecord(raw, &record);
    const bool was_here = at < local.size();
    if (was_here && std::memcmp(raw, local.data() + at, sizeof raw) == 0) continue;
    // Changed or new: a player of the packet's owner, never one of ours.
    FUZZ_CHECK(owner != 0 && record.home_bbs == owner && record.home_bbs != this_bbs_number);
    FUZZ_CHECK(record.account == static_cast<int16_t>(at / kPlayerRecordSize));
  }
  doorkit::TakeOutput();
  player_list.clear();
  return 0;
}
