// Random bits from the system's entropy pool, for seeds nobody can guess.
#include <errno.h>
#include <sys/random.h>

#include <random>

#include "platform/platform.h"

namespace platform {

// getrandom first; random_device only when the system call itself is missing.
uint64_t EntropySeed() {
  uint64_t seed = 0;
  ssize_t got = -1;
  do {
    got = getrandom(&seed, sizeof seed, 0);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof seed)) return seed;
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

}  // namespace platform
