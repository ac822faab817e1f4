// Table talk: what a player "says" when hitting, doubling, standing or
// splitting, and what the others read when a player joins or leaves. Each
// table has eleven entries picked by RandomUpto(10); entry 0 comes first
// here.
#include "table/talk.h"

#include <array>

#include "table/cards.h"

namespace {

using Phrases = std::array<const char*, 11>;

// clang-format off
constexpr Phrases kHit = {
    "Gi'me what I want.",
    "Hit me.",
    "Hit it.",
    "Give me another.",
    "More..",
    "Just one more.",
    "Give me a small one.",
    "Hit it, and hurry.",
    "Another...",
    "Um... Hit.",
    "May I have another.",
};

constexpr Phrases kDouble = {
    "Double :)",
    "Double.",
    "Double down.",
    "Double the bet and hit me!",
    "Another card and double the dough.",
    "Double me.",
    "All right... Double!",
    "Here goes nothing... Double!",
    "Double my bet and give me one more card.",
    "Hmmm... Double it.",
    "Make me glad to double?",
};

constexpr Phrases kStand = {
    "Enough already.",
    "Stand.",
    "I'll stay.",
    "That's enough.",
    "Just right.",
    "I'm not going to take another.",
    "Wait, no more!",
    "Hold it.",
    "No way!",
    "Um... Stand.",
    "No thanks.",
};

constexpr Phrases kSplit = {
    "Split...Split!",
    "Split.",
    "Split 'em.",
    "Split it.",
    "Split, please.",
    "I'm gonna split instead of hitting.",
    "Wait! Split 'em...",
    "Split mine.",
    "Double the cards, for double the money.",
    "Um... Split.",
    "I think I want to split them.",
};

constexpr Phrases kJoin = {
    "walks up bragging about last time.",
    "joined.",
    "sat down next to you.",
    "pulled up a chair.",
    "begged to join.",
    "dropped in.",
    "joined our game.",
    "staggered towards the table...and plopped down!",
    "slams a roll of cash on the table.",
    "joined the game.",
    "asks to join, while sitting down.",
};

constexpr Phrases kLeave = {
    "left with everything...",
    "left abruptly.",
    "sneaked away.",
    "took the money and ran.",
    "ran out the door.",
    "left the game.",
    "slipped out the backway.",
    "chuckled on the way out.",
    "left wondering what happened.",
    "decided to cut and run.",
    "felt the time was up.",
};
// clang-format on

struct TalkTable {
  const Phrases* phrases;
  const char* prefix;
  const char* suffix;
};

// In the order of TalkAction. The join and leave phrases are placed after
// the player's handle by the caller, so they carry no colour or line end.
constexpr std::array<TalkTable, 6> kTables = {{
    {&kHit, "`bright red`", "\r\n"},
    {&kDouble, "`bright blue`", "\r\n"},
    {&kStand, "`Bright Cyan`", "\r\n"},
    {&kSplit, "`Bright Yellow`", "\r\n"},
    {&kJoin, "", ""},
    {&kLeave, "", ""},
}};

}  // namespace

std::string PhraseAt(TalkAction action, int n) {
  const TalkTable& table = kTables[static_cast<size_t>(action)];
  if (n < 0 || n > 10) n = 0;
  return std::string(table.prefix) + (*table.phrases)[static_cast<size_t>(n)] + table.suffix;
}

std::string HitPhrase() { return PhraseAt(TalkAction::kHit, RandomUpto(10)); }
std::string DoublePhrase() { return PhraseAt(TalkAction::kDouble, RandomUpto(10)); }
std::string StandPhrase() { return PhraseAt(TalkAction::kStand, RandomUpto(10)); }
std::string SplitPhrase() { return PhraseAt(TalkAction::kSplit, RandomUpto(10)); }
std::string JoinPhrase() { return PhraseAt(TalkAction::kJoin, RandomUpto(10)); }
std::string LeavePhrase() { return PhraseAt(TalkAction::kLeave, RandomUpto(10)); }
