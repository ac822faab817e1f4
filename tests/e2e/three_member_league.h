// The league of the end-to-end tests that run three BBSs on one machine:
// its members, its INTERBBS.CFG (a wagon wheel whose hub is BBS 1), the
// players a PLAYER.DAT holds, and a caller's quit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "caller_steps.h"
#include "harness.h"
#include "tournament/players.h"

namespace three_member_league {

constexpr int kWaitMs = 15000;

struct Member {
  int number;
  const char* address;
  const char* name;
};
inline const Member kMembers[] = {
    {1, "1:100/1", "First Board"}, {2, "1:100/2", "Second Board"}, {3, "1:100/3", "Third Board"}};

// The hub is the first LinkWith; LinkHost plays no part in a wagon wheel.
inline std::string LeagueFile() {
  std::string file = "; the league of the end-to-end tests\nUse_Wagon_Wheel TRUE\nCheck_For_Dupes TRUE\n";
  for (const Member& m : kMembers)
    file += std::string("LinkWith ") + m.address + "\nLinkName " + m.name + "\nLinkLocation Loopback\nLinkNumber " +
            std::to_string(m.number) + "\n";
  return file;
}

// Every record of a PLAYER.DAT's bytes, in file order.
inline std::vector<PlayerRecord> Players(const std::string& file) {
  std::vector<PlayerRecord> players;
  for (size_t at = 0; at + kPlayerRecordSize <= file.size(); at += kPlayerRecordSize) {
    uint8_t bytes[kPlayerRecordSize];
    std::memcpy(bytes, file.data() + at, sizeof bytes);
    PlayerRecord record;
    DecodePlayerRecord(bytes, &record);
    players.push_back(record);
  }
  return players;
}

// A caller at the main menu quits, and the door ends with 0.
inline void Quit(e2e::PtyProcess& door) {
  door.Type("q");
  ASSERT_TRUE(door.WaitForText("Thanks for playing!", kWaitMs)) << door.Screen();
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
}

// A caller at the main menu writes to `handle` of `bbs` in the line editor
// and is back at the menu.
inline void WriteMessage(e2e::PtyProcess& door, const std::string& handle, const std::string& bbs,
                         const std::string& text) {
  ASSERT_NO_FATAL_FAILURE(caller_steps::AskForRecipient(door, handle, handle + " on " + bbs, kWaitMs));
  door.Type("y");
  ASSERT_TRUE(door.WaitForText(" 1:", kWaitMs)) << door.Screen();
  door.Type(text + "\x1a");
  ASSERT_TRUE(door.WaitForText("Which:", kWaitMs)) << door.Screen();
}

}  // namespace three_member_league
