// Picking a player by a part of the handle: every match offered in turn,
// richest first, until one is accepted; none accepted is an invalid name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "doorkit/testing.h"
#include "game/league_config.h"
#include "game_folder_fixture.h"
#include "tournament/player_lookup.h"

namespace {

TEST(HandleContains, AnywhereAndInAnyLetterCase) {
  struct Case {
    const char* handle;
    const char* text;
    bool contains;
  };
  const Case cases[] = {
      {"Ace", "ace", true}, {"Lucky Ace", "KY A", true}, {"Ace", "", true}, {"Ace", "Aces", false},
      {"", "a", false},     {"Deuce", "ace", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HandleContains(c.handle, c.text), c.contains) << c.handle << " / " << c.text;
}

class LookupTest : public GameFolderTest {};

TEST_F(LookupTest, EachMatchIsOfferedUntilOneIsAccepted) {
  WritePlayers({Player("Ace", 100), Player("Lucky Ace", 900), Player("Deuce", 500)});
  struct Case {
    const char* keys;
    const char* selected;  // nullptr: none accepted
    int offers;
  };
  const Case cases[] = {
      {"y", "Lucky Ace", 1},   // the richer match first
      {"\r", "Lucky Ace", 1},  // Enter accepts
      {"ny", "Ace", 2},        // N goes on to the next
      {"nn ", nullptr, 2},     // none accepted: an invalid name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    doorkit::TypeKeys(c.keys);
    doorkit::TakeOutput();
    const std::optional<PlayerListEntry> chosen = FindPlayerByName("aCe");
    ASSERT_EQ(chosen.has_value(), c.selected != nullptr);
    if (chosen) {
      EXPECT_EQ(chosen->handle, c.selected);
    }
    const std::string out = doorkit::TakeOutput();
    int offers = 0;
    for (size_t at = out.find("Do you mean"); at != std::string::npos; at = out.find("Do you mean", at + 1)) ++offers;
    EXPECT_EQ(offers, c.offers) << out;
    EXPECT_EQ(out.find("aCe is an Invalid Name!  List the players for valid names.") != std::string::npos,
              c.selected == nullptr)
        << out;
  }
}

// In the choice window (columns 5 to 75) a line stays inside the frame
// however long the names in it: a 20-character handle on a BBS of an
// 80-character name, a 20-character name that matches nobody.
TEST_F(LookupTest, ChoiceLinesStayInsideTheirWindow) {
  doorkit::UseMemoryLink(doorkit::Emulation::kAnsi);
  od_control.user_ansi = true;
  od_control.system_name = std::string(40, 'N') + std::string(40, 'M');
  this_bbs_number = 0;
  WritePlayers({Player(std::string(20, 'h'), 100)});
  std::vector<std::string> rows;  // row 11 at each key wait, and the frame's column
  doorkit::WatchKeyWaits([&] {
    uint8_t cells[OD_SCREEN_WIDTH * 2];
    od_gettext(1, 11, OD_SCREEN_WIDTH, 11, cells);
    std::string row;
    for (int i = 0; i < OD_SCREEN_WIDTH; ++i) row += static_cast<char>(cells[2 * i]);
    rows.push_back(row);
  });
  doorkit::TypeKeys("n ");
  EXPECT_FALSE(FindPlayerByName("").has_value());
  doorkit::TypeKeys(" ");
  EXPECT_FALSE(FindPlayerByName(std::string(20, 'z')).has_value());
  doorkit::WatchKeyWaits(nullptr);
  od_control.user_ansi = false;
  ASSERT_EQ(rows.size(), 3u);
  const std::string frame(1, static_cast<char>(od_control.od_box_chars[7]));
  const std::string asked = "Do you mean " + std::string(20, 'h') + " on " + std::string(24, 'N') + " (Y/n) ?";
  const std::string invalid = " is an Invalid Name!  List the players for valid names.";
  const std::pair<std::string, std::string> seen[] = {
      {rows[0], asked}, {rows[1], invalid + std::string(13, ' ')}, {rows[2], std::string(13, 'z') + invalid}};
  for (const auto& [row, line] : seen) {
    EXPECT_EQ(row.substr(6, 68), line) << row;
    EXPECT_EQ(row.substr(74, 1), frame) << row;
    EXPECT_EQ(row.substr(75), "     ") << row;
  }
}

}  // namespace
