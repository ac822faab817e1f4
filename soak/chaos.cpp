// The soak's chaos loop. See chaos.h.
#include "chaos.h"

#include <chrono>
#include <random>
#include <thread>

namespace soak {

void RunChaos(std::vector<std::unique_ptr<Bot>>& bots, uint64_t seed, int min_ms, int max_ms,
              const std::atomic<bool>& stop) {
  std::mt19937_64 rng(seed);
  static const Fault kKinds[] = {Fault::kHangUp, Fault::kSigHup, Fault::kSigTerm, Fault::kSigKill};
  while (!stop) {
    // Sleep in short steps, so the loop ends soon after the soak does.
    for (int ms = std::uniform_int_distribution<int>(min_ms, max_ms)(rng); ms > 0 && !stop; ms -= 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (stop) break;
    const Fault fault = kKinds[std::uniform_int_distribution<int>(0, 3)(rng)];
    // A node with a door that takes it; the others are between visits.
    const size_t first = std::uniform_int_distribution<size_t>(0, bots.size() - 1)(rng);
    for (size_t i = 0; i < bots.size(); ++i)
      if (bots[(first + i) % bots.size()]->RequestFault(fault)) break;
  }
}

}  // namespace soak
