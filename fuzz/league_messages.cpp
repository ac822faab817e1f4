// A message packet from another league BBS, IN\ZEP_BJ_M.1, delivered into
// the mailboxes of this BBS's players. Every mailbox written holds whole
// messages that its reader can walk, and the packet is gone afterwards.
#include <filesystem>

#include "game/coding.h"
#include "league_support.h"
#include "mail/message_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  fuzz::EnterLeague(input.Byte() & 1);
  fuzz::WriteFile("PLAYER.DAT", fuzz::LocalPlayers());
  fuzz::WriteFile("IN/ZEP_BJ_M.1", input.Rest());
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);

  MergeInboundPackets(0, "BJ000001.000");
  FUZZ_CHECK(!fuzz::Exists("IN/ZEP_BJ_M.1"));

  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || name.substr(name.size() - 4) != ".MSG") continue;
    FILE* file = std::fopen(entry.path().c_str(), "rb");
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    size_t at = 0;
    while (at < bytes.size()) {
      FUZZ_CHECK(bytes.size() - at >= kMessageHeadSize);
      const int16_t length = DecodeSigned16(reinterpret_cast<const uint8_t*>(bytes.data()) + at + kMessageLengthAt);
      FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) < kMessageTextSize);
      at += kMessageHeadSize + static_cast<size_t>(length);
    }
    FUZZ_CHECK(at == bytes.size());
  }
  doorkit::TakeOutput();
  player_list.clear();
  return 0;
}
