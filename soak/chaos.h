// The soak's chaos: at random moments one caller's line drops or his door
// is sent a signal, as a BBS or the system might do. The bot of that node
// carries the fault out at its next look and dials in again afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "bot.h"

namespace soak {

// Until `stop`: every min_ms..max_ms one fault of a random kind on a random
// node that has a door running.
void RunChaos(std::vector<std::unique_ptr<Bot>>& bots, uint64_t seed, int min_ms, int max_ms,
              const std::atomic<bool>& stop);

}  // namespace soak
