// The soak's players and what each one should own. A bot keeps, from what
// its caller's screen shows, the balance its player should have; the pool
// hands players to nodes (a new one, or one who has played before and is
// not on any node now) and takes them back when the visit ends.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace soak {

inline constexpr int64_t kStartMoney = 10000;  // Start_money of the soak's settings
inline constexpr int64_t kMinBet = 100;
inline constexpr int64_t kMaxBet = 10000;
inline constexpr int64_t kDefaultBet = 200;

struct Player {
  int number = 0;         // 1, 2, ... in the order the soak made them up
  std::string real_name;  // what the caller gives as his name
  std::string handle;
  bool joined = false;            // has a record in PLAYER.DAT
  int64_t balance = kStartMoney;  // what PLAYER.DAT must hold while he is away
  bool broke = false;             // below the minimum bet: he does not come back
  bool on_a_node = false;
};

// Every player of the soak; a lock guards the choice of who plays next.
class PlayerPool {
 public:
  // A player for a new visit: with odds `returning` one who played before
  // and is free now, otherwise (or when there is none) a new one.
  Player* Take(std::mt19937_64& rng, double returning);
  // Back from a visit, with what the visit left him (balance, joined, broke).
  void Give(Player* player, const Player& after);
  // Copies of the players who are not on a node, for the file checks.
  std::vector<Player> Away();
  int Count();

 private:
  std::mutex mutex_;
  // Owned here, at fixed addresses: a bot holds its player's while it plays.
  std::vector<std::unique_ptr<Player>> players_;
};

}  // namespace soak
