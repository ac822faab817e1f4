// The presence file ONLINE.<node>: while a caller is in the game it holds
// the first 36 bytes of their player record (handle, then the start of the
// real name), from which the other nodes read the name of this node's player.
#pragma once

#include <string>

#include "tournament/players.h"

inline constexpr int kPresenceHeadSize = 36;

// Replaces the node's file with the head of the player's record.
void WritePresenceFile(int node, const PlayerRecord& player);
// The handle in the node's file: up to its NUL or, in a damaged file, the
// 36th byte; "Unknown" when there is no file.
std::string PresenceHandle(int node);
void RemovePresenceFile(int node);
