// The league the packet harnesses play in: this BBS is number 1, the hub,
// of BBSs 1, 2 and 3, as the league tests set it up; a fresh game folder
// with IN\ and OUT\ and, where a harness wants them, local players.
#pragma once

#include <vector>

#include "fuzz_support.h"
#include "game/league_config.h"
#include "league/packets.h"
#include "platform/platform.h"
#include "tournament/players.h"

namespace fuzz {

inline void EnterLeague(bool wagon_wheel) {
  EnterGameFolder();
  ClearGameFolder();
  platform::MakeFolder("IN");
  platform::MakeFolder("OUT");
  od_control.system_name = "Home Port BBS";
  league_config = LeagueConfig{};
  league_config.links = {
      {"1:1/1", 1, "Hub Station", 1}, {"1:1/2", 2, "Second Board", 1}, {"1:1/3", 3, "Third Board", 1}};
  this_bbs_number = 1;
  Use_Wagon_Wheel = wagon_wheel;
  player_list.clear();
}

inline PlayerRecord Player(const std::string& handle, const std::string& real_name, int16_t home_bbs, int16_t day,
                           uint32_t wealth) {
  PlayerRecord record;
  record.SetHandle(handle);
  record.SetRealName(real_name);
  record.home_bbs = home_bbs;
  record.day_last_played = day;
  record.wealth = wealth;
  return record;
}

// PLAYER.DAT: two local players, a deleted record and two players of BBS 2
// (the real names the seed packets carry), each at its account number.
inline std::string LocalPlayers() {
  const std::vector<PlayerRecord> records = {
      Player("Ace", "Ann Local", 1, 5, 1000),     Player("Deleted", "Gone Player", 1, 1, 0),
      Player("Remote", "Rita Second", 2, 4, 300), Player("Other", "Otto Second", 2, 2, 200),
      Player("Newbie", "Ned Local", 0, 3, 50),
  };
  std::string bytes;
  for (size_t i = 0; i < records.size(); ++i) {
    PlayerRecord record = records[i];
    record.account = static_cast<int16_t>(i);
    uint8_t raw[kPlayerRecordSize];
    EncodePlayerRecord(record, raw);
    bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  return bytes;
}

}  // namespace fuzz
