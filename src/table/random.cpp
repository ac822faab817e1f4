// The table's random numbers: a xoshiro256** generator (256 bits of state,
// seeded through splitmix64) whose top 15 bits give the 0..32767 values that
// RandomUpto scales to the range it is asked for. The seed comes from the
// system's entropy, never the clock (a clock seed lets a caller predict the
// shoe), or from TABLEWIN_SEED so that a test or a benchmark replays a game.
#include <stdlib.h>

#include <cstdint>

#include "platform/platform.h"
#include "table/cards.h"

namespace {

uint64_t state[4] = {};
bool seeded = false;

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t NextRaw() {
  const uint64_t result = RotateLeft(state[1] * 5, 7) * 9;
  const uint64_t t = state[1] << 17;
  state[2] ^= state[0];
  state[3] ^= state[1];
  state[1] ^= state[2];
  state[0] ^= state[3];
  state[2] ^= t;
  state[3] = RotateLeft(state[3], 45);
  return result;
}

// TABLEWIN_SEED as a decimal number; false when unset or not a number.
bool SeedFromEnvironment(uint64_t* seed) {
  const char* text = getenv("TABLEWIN_SEED");
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *seed = value;
  return true;
}

}  // namespace

void SeedRandom(uint64_t seed) {
  // splitmix64 spreads any seed, 0 included, over a state that is never all
  // zero.
  for (uint64_t& word : state) word = SplitMix64(seed);
  seeded = true;
}

void SeedRandom() {
  uint64_t seed = 0;
  SeedRandom(SeedFromEnvironment(&seed) ? seed : platform::EntropySeed());
}

int ScaleRandom(int r, int n) {
  if (n <= 0) return 0;
  // Single precision on purpose: this is the scaling the table has always
  // used, and it decides exactly where each result's share of r begins.
  float f = static_cast<float>(r) / 32767.0f * static_cast<float>(n + 1);
  if (f > static_cast<float>(n)) f = static_cast<float>(n);
  return static_cast<int>(f);
}

// The generator's own range, 0..32767: its best (top) 15 bits.
int RandomValue() {
  if (!seeded) SeedRandom();
  return static_cast<int>(NextRaw() >> 49);
}

int RandomUpto(int n) { return ScaleRandom(RandomValue(), n); }
