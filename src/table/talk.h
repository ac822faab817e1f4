// Table talk: a phrase picked at random for every action at the table.
#pragma once

#include <string>

std::string HitPhrase();
std::string DoublePhrase();
std::string StandPhrase();
std::string SplitPhrase();
std::string JoinPhrase();
std::string LeavePhrase();

// The tables behind these, by action; n = 0..10 is the entry RandomUpto(10)
// picked.
enum class TalkAction { kHit, kDouble, kStand, kSplit, kJoin, kLeave };
std::string PhraseAt(TalkAction action, int n);
