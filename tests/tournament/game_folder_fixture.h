// A fresh game folder for each tournament test: the test runs inside an
// empty temporary folder (the game folder ".\" is the working folder), the
// kit talks to memory, and the log goes to a file the test can read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/game_folder.h"
#include "../common/records.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "tournament/players.h"

class GameFolderTest : public GameFolderFixture {
 protected:
  GameFolderTest() : GameFolderFixture("players") {}

  void SetUp() override {
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    LogToTestFile();
    current_day = 0;
    player_list.clear();
  }

  void TearDown() override { player_list.clear(); }

  // Helpers that need no fixture state, also for code outside a test body.
 public:
  // A player as a test names it; the account number is set when written.
  static PlayerRecord Player(const std::string& handle, uint32_t wealth = 0, int16_t home_bbs = 0) {
    PlayerRecord record;
    record.SetHandle(handle);
    record.SetRealName(handle + " Real");
    record.wealth = wealth;
    record.home_bbs = home_bbs;
    return record;
  }

  static std::string Bytes(const PlayerRecord& record) { return PlayerRecordBytes(record); }

  // The records back to back, each with its index as account number.
  static void WritePlayers(std::vector<PlayerRecord> records, const std::string& name = "PLAYER.DAT") {
    std::string bytes;
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].account = static_cast<int16_t>(i);
      bytes += Bytes(records[i]);
    }
    WriteFile(name, bytes);
  }

  static std::vector<int> ListAccounts() {
    std::vector<int> accounts;
    for (const PlayerListEntry& entry : player_list) accounts.push_back(entry.account);
    return accounts;
  }
};
