// The inbound player merge of a full league: a 32,000-record player packet
// from BBS 2 into a PLAYER.DAT of 32,000 players (most of them BBS 2's, a
// few hundred of them new here), with our indexed merge; then the plain
// merge, which loads the whole player list again for every record, on a
// smaller file, against ours on the same file: the two times, their ratio,
// and whether both left the same PLAYER.DAT.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "../tests/league/literal_merge.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "league/packets.h"
#include "tournament/players.h"

namespace {

constexpr int kPlayers = 32000;
constexpr int kPacket = 32000;
constexpr int kNewInPacket = 500;
constexpr int kSmallPlayers = 2000;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string Bytes(const PlayerRecord& record) {
  uint8_t bytes[kPlayerRecordSize];
  EncodePlayerRecord(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// PLAYER.DAT of `players` (one in 16 of this BBS, the rest of BBS 2) and a
// packet of `packet` records from BBS 2: its players in a shuffled order,
// newer, equal or older than here, and `fresh` players not known here.
void MakeFiles(int players, int packet, int fresh, std::string* player_file, std::string* packet_file) {
  std::mt19937 random(32000);
  player_file->clear();
  std::vector<PlayerRecord> remote;
  for (int i = 0; i < players; ++i) {
    PlayerRecord record;
    record.SetHandle("Player" + std::to_string(i));
    record.SetRealName("Caller Number " + std::to_string(i));
    record.home_bbs = static_cast<int16_t>(i % 16 == 0 ? 1 : 2);
    record.day_last_played = static_cast<int16_t>(random() % 10);
    record.wealth = (random() % 400) * 250;
    record.account = static_cast<int16_t>(i);
    *player_file += Bytes(record);
    if (record.home_bbs == 2) remote.push_back(record);
  }
  std::shuffle(remote.begin(), remote.end(), random);
  packet_file->clear();
  for (int i = 0; i < packet; ++i) {
    PlayerRecord record;
    if (i < fresh || remote.empty()) {
      record.SetHandle("Newcomer" + std::to_string(i));
      record.SetRealName("New Caller " + std::to_string(i));
      record.home_bbs = 2;
    } else {
      record = remote[(i - fresh) % remote.size()];
    }
    record.day_last_played = static_cast<int16_t>(random() % 10);
    record.wealth = (random() % 400) * 250;
    record.account = static_cast<int16_t>(random() % 30000);
    *packet_file += Bytes(record);
  }
}

// Processor time of this process in ms: on a busy machine the wall time
// also counts other processes' turns.
double CpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double last_cpu_ms = 0;

// Runs one merge on fresh copies of the files; its wall time in ms (the
// processor time in last_cpu_ms).
double TimeMerge(bool literal, const std::string& player_file, const std::string& packet_file) {
  WriteAll("PLAYER.DAT", player_file);
  WriteAll("IN/ZEP_BJ_P.DAT", packet_file);
  const double cpu_start = CpuMs();
  const double start = NowMs();
  if (literal) {
    LiteralMergePlayerPacket(2, "IN\\ZEP_BJ_P.DAT");
  } else {
    MergePlayerPacket(2, "IN\\ZEP_BJ_P.DAT");
  }
  const double took = NowMs() - start;
  last_cpu_ms = CpuMs() - cpu_start;
  doorkit::TakeOutput();
  return took;
}

}  // namespace

int main() {
  char folder[] = "/tmp/tablewin-merge-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  std::filesystem::create_directory("IN");
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
  game_folder = ".\\";
  league_config.links = {{"1:1/1", 1, "Hub", 1}, {"1:1/2", 2, "Second", 1}};
  this_bbs_number = 1;
  Use_Wagon_Wheel = true;

  std::string players;
  std::string packet;
  MakeFiles(kPlayers, kPacket, kNewInPacket, &players, &packet);
  const double full_ms = TimeMerge(false, players, packet);
  const size_t full_records = ReadAll("PLAYER.DAT").size() / kPlayerRecordSize;
  std::printf(
      "indexed merge: %d-record packet into %d players: %.0f ms (processor %.0f ms; %zu records after;"
      " limit 2000 ms) %s\n",
      kPacket, kPlayers, full_ms, last_cpu_ms, full_records, full_ms < 2000 ? "OK" : "TOO SLOW");

  MakeFiles(kSmallPlayers, kSmallPlayers, kSmallPlayers / 64, &players, &packet);
  const double fast_ms = TimeMerge(false, players, packet);
  const std::string fast_file = ReadAll("PLAYER.DAT");
  const double literal_ms = TimeMerge(true, players, packet);
  const bool same = ReadAll("PLAYER.DAT") == fast_file;
  std::printf("%d-record packet into %d players: plain merge %.0f ms, indexed merge %.0f ms, ratio %.0fx, %s\n",
              kSmallPlayers, kSmallPlayers, literal_ms, fast_ms, literal_ms / fast_ms,
              same ? "same PLAYER.DAT" : "PLAYER.DAT DIFFERS");

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return full_ms < 2000 && same ? 0 : 1;
}
