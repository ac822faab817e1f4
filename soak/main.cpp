// The soak and chaos test of the shared table: bot callers on 4 to 8 nodes,
// each the real door on its own pseudo-terminal, play at one table for a
// while, leave and come back, while a chaos loop drops lines and signals
// doors. The game files are checked every few seconds and at the end; each
// bot holds its player's balance against what its screens showed. Exits 1
// on any balance mismatch, record fault, stuck node or door that would not
// end.
//
//   soak [seconds] [nodes] [seed]      (180 s, 6 nodes, a random seed)
//
// The seed fixes every random choice of the bots, the chaos and the doors'
// shoes; the moments at which things meet still depend on the machine, so a
// repeated run goes the same way only in the large.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "../tests/e2e/harness.h"
#include "bot.h"
#include "chaos.h"
#include "checks.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDecks = 4;
constexpr int kCheckEveryMs = 3000;
constexpr int kChaosMinMs = 1500, kChaosMaxMs = 6000;

// Every fault line found so far and how often.
std::map<std::string, int64_t> record_faults;

void CheckFiles(const std::string& folder, int nodes, soak::PlayerPool& pool) {
  std::vector<std::string> faults = soak::CheckGameFiles(folder, nodes, kDecks);
  // A player on no node: nobody writes his record, so it holds what his
  // last visit left.
  std::string why;
  if (const auto records = soak::ReadPlayers(folder, &why)) {
    for (const soak::Player& p : pool.Away()) {
      const auto record = soak::FindPlayer(*records, p.real_name);
      if (!record)
        faults.push_back(p.handle + " has no record");
      else if (record->wealth != p.balance)
        faults.push_back(p.handle + " away with $" + std::to_string(record->wealth) + " stored, $" +
                         std::to_string(p.balance) + " after his last visit");
    }
  }
  for (const std::string& fault : faults)
    if (record_faults[fault]++ == 0) soak::Log("RECORD FAULT: " + fault);
}

}  // namespace

int main(int argc, char** argv) {
  e2e::program_clock = e2e::kRealClock;  // the door's timing as shipped
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 180;
  const int nodes = argc > 2 ? std::atoi(argv[2]) : 6;
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : std::random_device{}();
  if (seconds < 10 || nodes < 4 || nodes > 8) {
    std::fprintf(stderr, "usage: %s [seconds >= 10] [nodes 4..8] [seed]\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);  // a hung-up terminal must not end the soak
  std::printf("soak: %d s, %d nodes, seed %llu (again: %s %d %d %llu)\n", seconds, nodes,
              static_cast<unsigned long long>(seed), argv[0], seconds, nodes, static_cast<unsigned long long>(seed));
  std::printf("soak: a node waiting at the table with no output for %d ms is stuck\n", soak::kStuckMs);
  std::fflush(stdout);

  e2e::TempFolder folder;
  if (!e2e::WriteGameFolder(folder, nodes, kDecks, "Soak BBS")) {
    std::fprintf(stderr, "cannot make the game folder (is the build's art there?)\n");
    return 2;
  }
  // No daily money: a day that turns during the soak must not move balances.
  std::string settings = folder.Read("ZEP_BJ.CFG");
  const size_t daily = settings.find("Daily_money 500");
  if (daily == std::string::npos) {
    std::fprintf(stderr, "the settings file has no Daily_money 500 to change\n");
    return 2;
  }
  settings.replace(daily, 15, "Daily_money 0");
  folder.Write("ZEP_BJ.CFG", settings);
  std::printf("soak: game folder %s\n", folder.path().c_str());
  std::fflush(stdout);

  soak::PlayerPool pool;
  soak::Tally tally;
  const soak::BotSettings bot_settings{TABLEWIN_BINARY, folder.path(), nodes};
  std::vector<std::unique_ptr<soak::Bot>> bots;
  std::mt19937_64 seeds(seed);
  for (int n = 1; n <= nodes; ++n) bots.push_back(std::make_unique<soak::Bot>(n, seeds(), bot_settings, pool, tally));

  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (auto& bot : bots) {
    threads.emplace_back([&bot, &stop] { bot->Run(stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::thread chaos([&] { soak::RunChaos(bots, seeds(), kChaosMinMs, kChaosMaxMs, stop); });

  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kCheckEveryMs));
    CheckFiles(folder.path(), nodes, pool);
  }
  soak::Log("time is up: the callers leave");
  stop = true;
  chaos.join();
  for (std::thread& t : threads) t.join();  // each bot leaves within its own deadlines
  CheckFiles(folder.path(), nodes, pool);

  int64_t record_fault_count = 0;
  for (const auto& [line, count] : record_faults) record_fault_count += count;
  const soak::Tally& t = tally;
  std::printf(
      "soak: %lld hands settled (a round counts once for each caller in it), %lld visits, %d players (%lld joined during the soak)\n",
      static_cast<long long>(t.rounds), static_cast<long long>(t.visits), pool.Count(),
      static_cast<long long>(t.new_players));
  std::printf("soak: faults injected: %lld hang-ups, %lld SIGHUP, %lld SIGTERM, %lld SIGKILL\n",
              static_cast<long long>(t.faults[1]), static_cast<long long>(t.faults[2]),
              static_cast<long long>(t.faults[3]), static_cast<long long>(t.faults[4]));
  std::printf(
      "soak: actions: %lld invalid bets, %lld doubles, %lld splits, %lld chat lines, %lld whispers, "
      "%lld command menus\n",
      static_cast<long long>(t.invalid_bets), static_cast<long long>(t.doubles), static_cast<long long>(t.splits),
      static_cast<long long>(t.chats), static_cast<long long>(t.whispers), static_cast<long long>(t.menus));
  std::printf("soak: %lld balance checks, %lld mismatches, %lld tolerated (a fault between a write and its screen)\n",
              static_cast<long long>(t.balance_checks), static_cast<long long>(t.balance_mismatches),
              static_cast<long long>(t.tolerated));
  std::printf(
      "soak: %lld stuck events, %lld doors that failed to end or ended with an error, %lld record faults "
      "(%zu distinct)\n",
      static_cast<long long>(t.stuck), static_cast<long long>(t.bad_exits), static_cast<long long>(record_fault_count),
      record_faults.size());
  const bool failed = t.balance_mismatches > 0 || t.stuck > 0 || t.bad_exits > 0 || record_fault_count > 0 ||
                      t.rounds == 0;
  if (failed) {
    // The game folder, for a look at what went wrong.
    const std::string keep = "/tmp/soak-" + std::to_string(seed);
    std::error_code ec;
    std::filesystem::remove_all(keep, ec);
    std::filesystem::copy(folder.path(), keep, std::filesystem::copy_options::recursive, ec);
    std::printf("soak: FAILED%s; the game folder is kept in %s\n", t.rounds == 0 ? " (no round was played)" : "",
                keep.c_str());
    return 1;
  }
  std::printf("soak: passed\n");
  return 0;
}
