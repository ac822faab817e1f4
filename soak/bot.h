// One soak bot: a caller on one node, the real door on its own
// pseudo-terminal, visit after visit. It signs on (a new player or one who
// played before), sits at the table and plays at random: bets valid and
// invalid, hits, doubles, splits, stands, chats, whispers and uses the "/"
// menu while it waits. From what its screen shows it keeps the balance its
// player should have and holds it against the balance shown and the one in
// PLAYER.DAT. The chaos loop asks it for faults, which it carries out
// itself, so it knows where in a round its caller was when the door went:
// a signal at once, after which it reads all the door wrote before it died;
// a hang-up at the next prompt, where the door waits for the caller (output
// sent after a hang-up is lost, so only there is the screen complete).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "ledger.h"

namespace e2e {
class PtyProcess;
}

namespace soak {

enum class Fault { kNone, kHangUp, kSigHup, kSigTerm, kSigKill };
inline constexpr int kFaultKinds = 5;
const char* FaultName(Fault fault);

// No new output for this long while the caller waits at the table for the
// others is a stuck node: a dead node is cleared within a second, and a bot
// answers every prompt within one.
inline constexpr int kStuckMs = 6000;
// A caller waiting to join a hand in progress sees nothing until it ends.
inline constexpr int kJoinWaitMs = 90000;

// What all bots count, for the report.
struct Tally {
  std::mutex mutex;
  int64_t rounds = 0;  // rounds settled on some node
  int64_t visits = 0;
  int64_t new_players = 0;
  int64_t faults[kFaultKinds] = {};
  int64_t balance_checks = 0;  // balances compared (shown and stored)
  int64_t balance_mismatches = 0;
  int64_t tolerated = 0;  // stored balance one of two values (a fault in a write's window)
  int64_t stuck = 0;
  int64_t bad_exits = 0;  // a door that would not end, or ended with an error
  int64_t invalid_bets = 0, doubles = 0, splits = 0, chats = 0, whispers = 0, menus = 0;
  void Add(int64_t Tally::*field, int64_t n = 1) {
    std::lock_guard<std::mutex> hold(mutex);
    this->*field += n;
  }
};

// Prints a line of the soak's log (stderr), with the time since the start.
void Log(const std::string& line);

struct BotSettings {
  std::string binary;  // the tablewin program
  std::string folder;  // the game folder
  int nodes = 0;
};

class Bot {
 public:
  Bot(int node, uint64_t seed, const BotSettings& settings, PlayerPool& pool, Tally& tally);
  ~Bot();
  // Visits until `stop` is set; then the caller leaves as he can.
  void Run(const std::atomic<bool>& stop);
  // Asks for a fault at the bot's next look at its door; false when the
  // bot has no door running or a fault is waiting already.
  bool RequestFault(Fault fault);
  int node() const { return node_; }

 private:
  enum class Prompt { kNone, kBet, kPlay, kAnyKey, kChat, kMenu, kWhichNode, kMessage, kMainMenu };
  // Where the caller is in a round, for the balance his record must hold.
  struct Round {
    bool in_play = false;    // a bet is typed and not yet settled
    bool bet_taken = false;  // the screen has shown the door took it
    int64_t base = 0;
    std::vector<int64_t> bets;     // per hand, in the order the hands came
    int64_t unconfirmed = 0;       // a double or split typed, its effect not seen yet
    size_t raw_at = 0;             // output size when it was typed
    bool settled = false;          // the results are shown, the next prompt is not yet
    int64_t before_settling = 0;   // the balance less the stakes, before
    size_t results_from = 0;       // Text() offset of the deal, then past the last results line taken
    size_t scanned_to = 0;         // Text() size at the last look for results
    std::vector<int64_t> results;  // per hand settled: its payout, or minus its bet
  };

  void Visit(const std::atomic<bool>& stop);
  bool SignOn();
  // Plays until the caller leaves, the soak stops or a fault ends the door.
  void Play(const std::atomic<bool>& stop);
  Prompt PromptAt() const;
  void Answer(const std::string& keys);
  // Reads the door for up to ms; false when the door has gone.
  bool Read(int ms);
  int WaitForAny(const std::vector<std::string>& texts);
  // A fault by signal is carried out at once; a hang-up at the next prompt,
  // where the door waits for the caller (see DoFault).
  bool SignalPending() const;
  // Takes in what the output shows about the round: the stake taken, a
  // double or split staked, the results.
  void Observe();
  bool DoFault();
  // Waits for the door's end and holds PLAYER.DAT against the screens.
  void EndVisit();
  void Mismatch(const std::string& what);
  void OnBet();
  void OnPlay();
  void OnAnyKey();
  void LookForResults();
  void CheckStored(int64_t wanted, const char* when);
  void MaybeChat();
  int64_t ShownBalance() const;
  int Chance(int percent) { return std::uniform_int_distribution<int>(1, 100)(rng_) <= percent; }
  void Think();

  const int node_;
  std::mt19937_64 rng_;
  const BotSettings settings_;
  PlayerPool& pool_;
  Tally& tally_;

  std::mutex door_mutex_;  // guards door_ being there, for RequestFault
  std::unique_ptr<e2e::PtyProcess> door_;
  std::atomic<int> fault_{0};
  Fault fault_done_ = Fault::kNone;
  bool self_kill_ = false;
  bool quitting_ = false;  // Q typed at the main menu: the goodbye, then the door ends  // the bot kills a stuck door:
                           // not one of the chaos faults

  Player* player_ = nullptr;
  Player me_;  // this visit's copy of the player
  bool ansi_ = false;
  size_t answered_at_ = 0;
  Round round_;
  std::atomic<bool> leaving_{false};  // no more faults: the caller is on his way out
};

}  // namespace soak
