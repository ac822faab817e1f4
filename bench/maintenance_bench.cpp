// The end of a full tournament (32,000 players, a league of 20 BBSs): the
// top-15 bulletins (goal under 0.5 s) and the reset that removes 32,000
// mailboxes (goal under 2 s). Each figure is the best of a few runs and is
// given with its ratio to a baseline measured in the same run: one load of
// the player list for the bulletins, making the 32,000 mailboxes for the
// reset.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "doorkit/testing.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "tournament/bulletins.h"
#include "tournament/days.h"
#include "tournament/players.h"

namespace {

// Builds a synthetic PLAYER.DAT in a fresh temporary folder and times two end-of-tournament jobs
// on it. The folder becomes the current directory first, since the files are made and checked by
// relative name, and the league globals are filled before anything is timed. The bulletin runs
// share one player file, while each reset run gets a new one along with new mailboxes. The exit
// status is 0 only if both times meet their goals and the reset left nothing that is checked for.
constexpr int kPlayers = 32000;
constexpr int kBbss = 20;
constexpr int kBulletinRuns = 7;
constexpr int kResetRuns = 3;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void MakePlayerFile() {
  // The fixed seed gives the same records on each call, so the runs are comparable.
  std::mt19937 random(2026);
  std::FILE* file = std::fopen("PLAYER.DAT", "wb");
  for (int i = 0; i < kPlayers; ++i) {
    PlayerRecord record;
    record.SetHandle(random() % 100 == 0 ? "Deleted" : "Player" + std::to_string(i));
    record.SetRealName("Caller Number " + std::to_string(i));
    // Gives 1 to 20, the same numbers main puts in the link table.
    record.home_bbs = static_cast<int16_t>(1 + random() % kBbss);
    // 400 possible values from 0 to 99,750, so about 80 players share each one and the ranking has
    // many ties.
    record.wealth = (random() % 400) * 250;
    // The account is the record's index; the highest, 31,999, still fits an int16_t.
    record.account = static_cast<int16_t>(i);
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayerRecord(record, bytes);
    std::fwrite(bytes, sizeof bytes, 1, file);
  }
  std::fclose(file);
}

void MakeMailboxes() {
  for (int i = 0; i < kPlayers; ++i) {
    std::FILE* file = std::fopen((std::to_string(i) + ".MSG").c_str(), "wb");
    std::fputs("mail", file);
    std::fclose(file);
  }
}

}  // namespace

int main() {
  char folder[] = "/tmp/tablewin-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  std::filesystem::create_directory("OUT");
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
  for (int16_t number = 1; number <= kBbss; ++number) {
    LinkEntry link;
    link.bbs_number = number;
    link.name = "BBS " + std::to_string(number);
    league_config.links.push_back(link);
  }
  this_bbs_number = 1;
  MakePlayerFile();

  // Starts above any real time, so the first run replaces it.
  double load_ms = 1e30;
  for (int run = 0; run < kBulletinRuns; ++run) {
    const double start = NowMs();
    LoadPlayerList(PlayerOrder::kByWealth);
    load_ms = std::min(load_ms, NowMs() - start);
  }
  double bulletins_ms = 1e30;
  for (int run = 0; run < kBulletinRuns; ++run) {
    const double start = NowMs();
    WriteTop15Bulletins(kCurrentBulletins);
    bulletins_ms = std::min(bulletins_ms, NowMs() - start);
    // Called after the clock is read, so its cost stays out of the figure.
    doorkit::TakeOutput();
  }
  std::printf(
      "WriteTop15Bulletins, %d players: %.1f ms (goal under 500 ms); one LoadPlayerList(1) %.1f ms, "
      "ratio %.1f\n",
      kPlayers, bulletins_ms, load_ms, bulletins_ms / load_ms);

  double make_ms = 1e30;
  double reset_ms = 1e30;
  bool wiped = true;
  game_settings.tournament_length = 1;
  for (int run = 0; run < kResetRuns; ++run) {
    MakePlayerFile();
    double start = NowMs();
    MakeMailboxes();
    make_ms = std::min(make_ms, NowMs() - start);
    // Day 2 is past the length of 1 set above. It is set again for each run because a finished
    // reset leaves the day at 0.
    current_day = 2;
    start = NowMs();
    CheckTournamentEnd(TournamentEnd::kByLength);
    reset_ms = std::min(reset_ms, NowMs() - start);
    doorkit::TakeOutput();
    // Looks at the first and last mailboxes, 0.MSG and 31999.MSG; one failed run keeps the result
    // false.
    wiped = wiped && !std::filesystem::exists("PLAYER.DAT") && !std::filesystem::exists("0.MSG") &&
            !std::filesystem::exists(std::to_string(kPlayers - 1) + ".MSG") && current_day == 0;
  }
  std::printf("reset removing %d mailboxes: %.1f ms (goal under 2000 ms); making them %.1f ms, ratio %.2f; %s\n",
              kPlayers, reset_ms, make_ms, reset_ms / make_ms, wiped ? "all gone" : "FILES LEFT");

  // Leaves the temporary folder before it is deleted.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return wiped && bulletins_ms < 500.0 && reset_ms < 2000.0 ? 0 : 1;
}
