// Table talk: the phrases with their colours and line ends, and that the
// random pick reaches every entry of every table, entry 0 included.
#include "table/talk.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "table/cards.h"

namespace {

// The match is exact, down to the case of the colour names: the hit and double rows expect a
// lower-case tag, the stand and split rows a capitalised one, and all of these end in \r\n. Join
// and leave rows expect neither tag nor line end.
TEST(Talk, PhrasesCarryTheirColourAndLineEnd) {
  struct Case {
    TalkAction action;
    int n;
    const char* text;
  } cases[] = {
      {TalkAction::kHit, 4, "`bright red`More..\r\n"},
      {TalkAction::kHit, 0, "`bright red`Gi'me what I want.\r\n"},
      {TalkAction::kDouble, 10, "`bright blue`Make me glad to double?\r\n"},
      {TalkAction::kDouble, 0, "`bright blue`Double :)\r\n"},
      {TalkAction::kStand, 5, "`Bright Cyan`I'm not going to take another.\r\n"},
      {TalkAction::kStand, 0, "`Bright Cyan`Enough already.\r\n"},
      {TalkAction::kSplit, 8, "`Bright Yellow`Double the cards, for double the money.\r\n"},
      {TalkAction::kSplit, 0, "`Bright Yellow`Split...Split!\r\n"},
      {TalkAction::kJoin, 1, "joined."},
      {TalkAction::kJoin, 7, "staggered towards the table...and plopped down!"},
      {TalkAction::kJoin, 0, "walks up bragging about last time."},
      {TalkAction::kLeave, 6, "slipped out the backway."},
      {TalkAction::kLeave, 0, "left with everything..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhraseAt(c.action, c.n), c.text) << static_cast<int>(c.action) << " " << c.n;
  }
}

TEST(Talk, EveryEntryOfEveryTableComesUp) {
  SeedRandom(2024);
  struct Case {
    TalkAction action;
    std::function<std::string()> pick;
  } cases[] = {
      {TalkAction::kHit, HitPhrase},     {TalkAction::kDouble, DoublePhrase}, {TalkAction::kStand, StandPhrase},
      {TalkAction::kSplit, SplitPhrase}, {TalkAction::kJoin, JoinPhrase},     {TalkAction::kLeave, LeavePhrase},
  };
  for (const Case& c : cases) {
    std::set<std::string> table;
    for (int n = 0; n <= 10; ++n) table.insert(PhraseAt(c.action, n));
    // Equal phrases would merge in the set, and a pick that never reached one of them would go
    // unnoticed.
    ASSERT_EQ(table.size(), 11u) << "eleven different entries";
    std::set<std::string> seen;
    // If the eleven entries are equally likely, 1000 picks miss a given one with a chance of
    // (10/11)^1000, about 4e-42.
    for (int i = 0; i < 1000; ++i) {
      const std::string phrase = c.pick();
      EXPECT_EQ(table.count(phrase), 1u) << phrase;
      seen.insert(phrase);
    }
    // The check in the loop catches phrases from outside the table; this one catches entries never
    // picked. A pick limited to 1..10 would fail here for want of entry 0.
    EXPECT_EQ(seen, table) << static_cast<int>(c.action);
  }
}

}  // namespace
