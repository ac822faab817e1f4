// A game of a BBS outside any league, in a folder of the test's own, with
// nobody signed on: what the process tests of the player file start from.
// The kit talks to a caller who stays on the line, and logs into test.log.
#pragma once

#include <vector>

#include "../common/game_folder.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "tournament/players.h"

class LocalGameFixture : public GameFolderFixture {
 protected:
  explicit LocalGameFixture(const std::string& tag) : GameFolderFixture(tag) {}

  void SetUp() override {
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    doorkit::StayConnected();
    LogToTestFile();
    game_folder = ".\\";
    current_day = 0;
    player_list.clear();
    signed_on = false;
    saved_links_ = league_config.links;
    saved_bbs_number_ = this_bbs_number;
    league_config.links.clear();
    this_bbs_number = 0;
  }

  void TearDown() override {
    player_list.clear();
    league_config.links = saved_links_;
    this_bbs_number = saved_bbs_number_;
  }

 private:
  std::vector<LinkEntry> saved_links_;
  int16_t saved_bbs_number_ = 0;
};
