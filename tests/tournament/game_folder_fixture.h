// A fresh game folder for each tournament test: the test runs inside an
// empty temporary folder (the game folder ".\" is the working folder), the
// kit talks to memory, and the log goes to a file the test can read.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "tournament/players.h"

class GameFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tablewin-players-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    saved_control_ = od_control;
    od_control.od_logfile = true;
    od_control.od_logging_disabled = false;
    od_control.od_logfile_name = dir_ + "/test.log";
    current_day = 0;
    player_list.clear();
  }

  void TearDown() override {
    od_control = saved_control_;
    player_list.clear();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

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

  static std::string Bytes(const PlayerRecord& record) {
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayerRecord(record, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), kPlayerRecordSize);
  }

  // The records back to back, each with its index as account number.
  static void WritePlayers(std::vector<PlayerRecord> records, const std::string& name = "PLAYER.DAT") {
    std::string bytes;
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].account = static_cast<int16_t>(i);
      bytes += Bytes(records[i]);
    }
    WriteFile(name, bytes);
  }

  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  }

  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 protected:
  std::string Log() const { return ReadFile(dir_ + "/test.log"); }

 public:
  static std::vector<int> ListAccounts() {
    std::vector<int> accounts;
    for (const PlayerListEntry& entry : player_list) accounts.push_back(entry.account);
    return accounts;
  }

 protected:
  std::string dir_;
  std::filesystem::path old_cwd_;
  ODControl saved_control_;
};
