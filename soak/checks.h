// The soak's checks of the game files: PLAYER.DAT, ZEP_BJ.DAT and ZEP_BJ.CRD
// read under the same locks the doors use, decoded by the program's own
// readers, and held against what their formats allow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tournament/players.h"

namespace soak {

// The players' records, or none (with the reason in *fault) when the file
// cannot be read or is not a whole number of records.
std::optional<std::vector<PlayerRecord>> ReadPlayers(const std::string& folder, std::string* fault);

// The record of a real name (letter case ignored, deleted records skipped);
// none when there is none.
std::optional<PlayerRecord> FindPlayer(const std::vector<PlayerRecord>& records, const std::string& real_name);

// Each fault found in the game files, one line each; empty when all is well.
// `nodes` and `decks` are the soak's settings.
std::vector<std::string> CheckGameFiles(const std::string& folder, int nodes, int decks);

}  // namespace soak
