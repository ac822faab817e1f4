// The presence file: exactly the head of the player's record, replacing a
// file an earlier crash left behind, and the handle the other nodes read.
#include "tournament/presence.h"
#include "game/game_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game_folder_fixture.h"

namespace {

class PresenceFile : public GameFolderTest {};

std::string ReadAll(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(PresenceFile, HoldsTheRecordsFirst36BytesAndReplacesAnOldFile) {
  WriteFile("ONLINE.2", std::string(100, 'x'));  // left by an earlier crash
  PlayerRecord player = Player("Ace");
  player.real_name.fill('\xEE');  // what follows the handle is copied as it is
  WritePresenceFile(2, player);

  EXPECT_EQ(ReadAll("ONLINE.2"), Bytes(player).substr(0, kPresenceHeadSize));
  EXPECT_EQ(PresenceFileName(2), ".\\ONLINE.2");
  EXPECT_EQ(PresenceHandle(2), "Ace");

  RemovePresenceFile(2);
  EXPECT_EQ(PresenceHandle(2), "Unknown");
}

TEST_F(PresenceFile, AHandleWithoutItsEndStopsAtThe36thByte) {
  WriteFile("ONLINE.4", std::string(40, 'H'));
  EXPECT_EQ(PresenceHandle(4), std::string(36, 'H'));
}

}  // namespace
