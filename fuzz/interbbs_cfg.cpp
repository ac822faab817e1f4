// INTERBBS.CFG, which the league coordinator sends to every member: the
// league configuration read from it for an address of this BBS that the
// input gives, and the look-ups made with the link table it builds.
#include "fuzz_support.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "league/inbound.h"
#include "league/packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  game_settings = GameSettings{};
  game_settings.this_bbs_address = input.Bytes(input.Byte() % 24);
  const std::string sender = input.Bytes(input.Byte() % 32);
  fuzz::WriteFile("INTERBBS.CFG", input.Rest());

  LoadLeagueConfig();
  for (const LinkEntry& link : league_config.links) {
    FUZZ_CHECK(link.address.size() <= 23 && link.name.size() <= 20 && link.direct <= 1);
    BbsNameByNumber(link.bbs_number);
  }
  const int16_t from = SenderByAddress(sender);
  FUZZ_CHECK(from == 0 || IsLeagueMember(from));
  const int16_t owner = PacketOwner(from, this_bbs_number);
  FUZZ_CHECK(owner == 0 || IsLeagueMember(owner));
  return 0;
}
