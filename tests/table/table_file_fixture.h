// A fresh game folder for tests of the table record and the turns: the test
// runs in an empty temporary folder, the kit talks to memory (a caller who
// stays on the line without typing), and the log goes to a file the test
// reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../common/game_folder.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/settings.h"
#include "live_nodes.h"
#include "platform/platform.h"
#include "table/render.h"
#include "table/table_record.h"
#include "tournament/players.h"

namespace {

class TableFileTest : public GameFolderFixture {
 protected:
  TableFileTest() : GameFolderFixture("table") {}
  LiveNodes live_nodes_;  // made in the test's folder

  void SetUp() override {
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    doorkit::StayConnected();
    LogToTestFile();
    game_folder = ".\\";
    card_symbols = true;
    signed_on = false;
    CloseTableFile();
    table_node = TableNode();
  }

  void TearDown() override {
    CloseTableFile();
    signed_on = false;
  }

 public:
  // The bytes of a table file, written here by hand rather than by the code
  // under test: flags, turn, N, seats (little-endian), states.
  static std::string TableBytes(int nodes, int turn, const std::vector<std::pair<int, uint16_t>>& seats,
                                const std::vector<std::pair<int, uint8_t>>& states = {}, uint8_t flags = 0) {
    std::string bytes(3 + 3 * static_cast<size_t>(nodes), '\0');
    bytes[0] = static_cast<char>(flags);
    bytes[1] = static_cast<char>(turn);
    bytes[2] = static_cast<char>(nodes);
    for (auto [node, value] : seats) {
      bytes[3 + 2 * static_cast<size_t>(node - 1)] = static_cast<char>(value & 0xff);
      bytes[4 + 2 * static_cast<size_t>(node - 1)] = static_cast<char>(value >> 8);
    }
    for (auto [node, state] : states) {
      bytes[3 + 2 * static_cast<size_t>(nodes) + static_cast<size_t>(node - 1)] = static_cast<char>(state);
    }
    return bytes;
  }

 protected:
  // This node sits at a table written as the bytes say, as after start-up.
  void SitAt(const std::string& bytes, int node, uint16_t seat_value = 0) {
    WriteFile("ZEP_BJ.DAT", bytes);
    table_node.my_node = node;
    table_node.my_seat_value = seat_value;
    OpenTableFile();
    ReadTable();
  }

  // The table as stored now, read afresh.
  TableRecord Stored() {
    ReadTable();
    return table_node.table;
  }

  // Nobody holds the table lock: every read-change-write was finished.
  static bool LockIsFree() {
    const int fd = platform::OpenShared("ZEP_BJ.DAT", false);
    const bool locked = platform::LockWholeFile(fd);
    platform::CloseShared(fd);
    return locked;
  }
};

}  // namespace
