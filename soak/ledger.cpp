// The pool of the soak's players.
#include "ledger.h"

#include <utility>

namespace soak {

// The odds are drawn only when someone is free, so how many numbers `rng` yields depends on who is
// away at that moment.
Player* PlayerPool::Take(std::mt19937_64& rng, double returning) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<Player*> free;
  for (const auto& p : players_)
    if (p->joined && !p->on_a_node && !p->broke) free.push_back(p.get());
  if (!free.empty() && std::uniform_real_distribution<double>(0, 1)(rng) < returning) {
    Player* p = free[std::uniform_int_distribution<size_t>(0, free.size() - 1)(rng)];
    p->on_a_node = true;
    return p;
  }
  auto p = std::make_unique<Player>();
  // Players are never removed, so the pool's size plus one is a number, and a name, not yet used.
  p->number = static_cast<int>(players_.size()) + 1;
  p->real_name = "Soak Caller " + std::to_string(p->number);
  p->handle = "Soak" + std::to_string(p->number);
  p->on_a_node = true;
  players_.push_back(std::move(p));
  return players_.back().get();
}

// The new balance and the cleared on_a_node go in under one lock, so neither Take nor Away sees
// him free with his old balance.
void PlayerPool::Give(Player* player, const Player& after) {
  std::lock_guard<std::mutex> hold(mutex_);
  player->joined = after.joined;
  player->balance = after.balance;
  player->broke = after.broke;
  player->on_a_node = false;
}

std::vector<Player> PlayerPool::Away() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<Player> away;
  for (const auto& p : players_)
    if (!p->on_a_node && p->joined) away.push_back(*p);
  // Being copies, these stay as they were when bots take the players out again.
  return away;
}

int PlayerPool::Count() {
  std::lock_guard<std::mutex> hold(mutex_);
  return static_cast<int>(players_.size());
}

}  // namespace soak
