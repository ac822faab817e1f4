// Picking a player by a part of the handle: every match offered in turn,
// richest first, until one is accepted; none accepted is an invalid name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
