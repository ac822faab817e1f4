// A league game folder for the packet tests: BBS 1 (the hub) of a league of
// BBSs 1, 2 and 3, with IN\ and OUT\ made, a wall clock the test sets, and
// local time read as UTC so that packet dates are the same everywhere.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "../tournament/game_folder_fixture.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/coding.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "league/packets.h"
#include "platform/platform.h"

// One file of an archive as Info-ZIP's unzip reads it; empty when it cannot.
inline std::string UnzipFile(const std::string& archive, const std::string& name) {
  std::string bytes;
  FILE* pipe = popen(("unzip -p '" + archive + "' " + name + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return bytes;
  char block[512];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) bytes.append(block, got);
  pclose(pipe);
  return bytes;
}

inline int64_t league_test_now = 0;
inline int64_t LeagueTestClock() { return league_test_now; }

class LeagueFolderTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    game_folder = ".\\";
    platform::MakeFolder("IN");
    platform::MakeFolder("OUT");
    od_control.system_name = "Home Port BBS";
    league_config = LeagueConfig{};
    league_config.links = {
        {"1:1/1", 1, "Hub Station", 1}, {"1:1/2", 2, "Second Board", 1}, {"1:1/3", 3, "Third Board", 1}};
    this_bbs_number = 1;
    Use_Wagon_Wheel = true;
    league_test_now = 0;
    platform::SetWallClockForTests(LeagueTestClock);
    doorkit::TakeOutput();
  }

  void TearDown() override {
    platform::SetWallClockForTests(nullptr);
    league_config = LeagueConfig{};
    this_bbs_number = 0;
    GameFolderTest::TearDown();
  }

 public:
  // A player of a BBS, with the real name the test gives.
  static PlayerRecord Remote(const std::string& handle, const std::string& real_name, int16_t home_bbs, int16_t day,
                             uint32_t wealth = 100) {
    PlayerRecord record;
    record.SetHandle(handle);
    record.SetRealName(real_name);
    record.home_bbs = home_bbs;
    record.day_last_played = day;
    record.wealth = wealth;
    return record;
  }

  // The records back to back as a packet holds them, account numbers kept.
  static std::string Packet(const std::vector<PlayerRecord>& records) {
    std::string bytes;
    for (const PlayerRecord& record : records) bytes += Bytes(record);
    return bytes;
  }

  static PlayerRecord RecordAt(const std::string& file, int index) {
    const std::string bytes = ReadFile(file).substr(static_cast<size_t>(index) * kPlayerRecordSize, kPlayerRecordSize);
    PlayerRecord record;
    uint8_t raw[kPlayerRecordSize]{};
    std::copy(bytes.begin(), bytes.end(), raw);
    DecodePlayerRecord(raw, &record);
    return record;
  }
};
