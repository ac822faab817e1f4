// Loading the player list of a full tournament (32,000 players): our load
// (one pass over the file, one stable sort) against the plain way of
// building the list, each record inserted into a singly linked list by a
// walk from its head. Both must give the same order; the figures are the
// best of several runs, in the same run, and their ratio. Also the cost of
// what sign-on does with the list: reading one record by account number.
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/shared_file.h"
#include "tournament/listings.h"
#include "tournament/players.h"

namespace {

constexpr int kPlayers = 32000;
constexpr int kFastRuns = 15;
constexpr int kLinkedRuns = 3;
constexpr int kSignOnReads = 2000;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// PLAYER.DAT with many equal wealths (a few of them 2^31 or more), home
// BBS numbers 1 to 20, and about one player in a hundred deleted.
void MakePlayerFile(const std::string& path) {
  std::mt19937 random(2024);
  const char* deleted[] = {"Deleted", "DELETED", "deleted"};
  std::FILE* file = std::fopen(path.c_str(), "wb");
  for (int i = 0; i < kPlayers; ++i) {
    PlayerRecord record;
    if (random() % 100 == 0) {
      record.SetHandle(deleted[random() % 3]);
    } else {
      record.SetHandle("Player" + std::to_string(i));
    }
    record.SetRealName("Caller Number " + std::to_string(i));
    record.home_bbs = static_cast<int16_t>(1 + random() % 20);
    record.wealth = random() % 50 == 0 ? 0x80000000u + random() % 10 : (random() % 400) * 250;
    record.account = static_cast<int16_t>(i);
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayerRecord(record, bytes);
    std::fwrite(bytes, sizeof bytes, 1, file);
  }
  std::fclose(file);
}

// The plain list: one node per player, each inserted by walking from the
// head to the first entry that does not rank above it.
struct Node {
  PlayerListEntry entry;
  Node* next = nullptr;
};

bool RanksAbove(const PlayerListEntry& at, const PlayerListEntry& entry, PlayerOrder order) {
  if (order == PlayerOrder::kByWealth) return at.wealth > entry.wealth;
  if (order == PlayerOrder::kByBbs) return at.home_bbs > entry.home_bbs;
  return false;
}

void FreeList(Node* head) {
  while (head != nullptr) {
    Node* next = head->next;
    delete head;
    head = next;
  }
}

// Reads the file field by field, a record at a time, and builds the list.
Node* LoadLinkedList(PlayerOrder order) {
  std::FILE* file = NOpenStream(game_folder + "PLAYER.DAT", O_READ_ONLY | O_BINARY_MODE, INTENT_READ);
  if (file == nullptr) return nullptr;
  Node* head = nullptr;
  char handle[21];
  char real_name[51];
  uint8_t bbs[2];
  uint8_t skip[106];
  uint8_t wealth[4];
  for (int16_t account = 0; std::fread(handle, sizeof handle, 1, file) == 1; ++account) {
    handle[20] = '\0';
    if (strcasecmp(handle, "Deleted") == 0) {
      std::fread(skip, 165, 1, file);
      continue;
    }
    std::fread(real_name, sizeof real_name, 1, file);
    real_name[50] = '\0';
    std::fread(bbs, sizeof bbs, 1, file);
    std::fread(skip, 2, 1, file);
    std::fread(wealth, sizeof wealth, 1, file);
    std::fread(skip, 106, 1, file);

    Node* node = new Node;
    node->entry.account = account;
    node->entry.handle = handle;
    node->entry.real_name = real_name;
    node->entry.home_bbs = static_cast<int16_t>(bbs[0] | (bbs[1] << 8));
    node->entry.wealth = wealth[0] | (wealth[1] << 8) | (wealth[2] << 16) | (uint32_t(wealth[3]) << 24);
    Node** link = &head;
    while (*link != nullptr && RanksAbove((*link)->entry, node->entry, order)) link = &(*link)->next;
    node->next = *link;
    *link = node;
  }
  std::fclose(file);
  return head;
}

struct Timing {
  double vector_ms;
  double linked_ms;
  bool same_order;
  size_t players;
};

Timing Compare(PlayerOrder order) {
  Timing timing{1e30, 1e30, true, 0};
  for (int run = 0; run < kFastRuns; ++run) {
    const double start = NowMs();
    LoadPlayerList(order);
    timing.vector_ms = std::min(timing.vector_ms, NowMs() - start);
  }
  timing.players = player_list.size();
  std::vector<int> accounts;
  for (const PlayerListEntry& entry : player_list) accounts.push_back(entry.account);

  for (int run = 0; run < kLinkedRuns; ++run) {
    const double start = NowMs();
    Node* head = LoadLinkedList(order);
    const double took = NowMs() - start;
    timing.linked_ms = std::min(timing.linked_ms, took);
    size_t i = 0;
    for (Node* node = head; node != nullptr; node = node->next, ++i) {
      if (i >= accounts.size() || node->entry.account != accounts[i]) timing.same_order = false;
    }
    if (i != accounts.size()) timing.same_order = false;
    FreeList(head);
  }
  return timing;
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
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
  MakePlayerFile("PLAYER.DAT");

  // The first load of a process (sign-on's) also pays for fresh memory.
  const double first_start = NowMs();
  LoadPlayerList(PlayerOrder::kByWealth);
  const double first_ms = NowMs() - first_start;

  bool all_same = true;
  std::printf("%d records in PLAYER.DAT; first LoadPlayerList (by wealth) of the process %.1f ms\n", kPlayers,
              first_ms);
  for (const auto& [order, name] :
       {std::pair{PlayerOrder::kByWealth, "wealth"}, std::pair{PlayerOrder::kByBbs, "BBS"}}) {
    const Timing t = Compare(order);
    all_same = all_same && t.same_order;
    std::printf("%s order (%zu players): vector %.1f ms, linked list %.1f ms, ratio %.0fx, %s\n", name, t.players,
                t.vector_ms, t.linked_ms, t.linked_ms / t.vector_ms, t.same_order ? "same order" : "ORDERS DIFFER");
  }

  // Sign-on: the list by wealth, then the caller's record by account number.
  double load_ms = 1e30;
  for (int run = 0; run < kFastRuns; ++run) {
    const double start = NowMs();
    LoadPlayerList(PlayerOrder::kByWealth);
    load_ms = std::min(load_ms, NowMs() - start);
  }
  std::mt19937 random(7);
  PlayerRecord record;
  int failed = 0;
  const double start = NowMs();
  for (int i = 0; i < kSignOnReads; ++i) {
    const PlayerListEntry& entry = player_list[random() % player_list.size()];
    if (ReadPlayerRecord(&record, entry.account, RecordFile::kPlayerFile) != 0 || record.account != entry.account)
      ++failed;
  }
  const double read_us = (NowMs() - start) * 1000.0 / kSignOnReads;
  std::printf(
      "sign-on: LoadPlayerList (by wealth) %.1f ms, then ReadPlayerRecord by account number %.1f us per read"
      " (%d reads, %d failed)\n",
      load_ms, read_us, kSignOnReads, failed);

  // The first page of a listing, from the caller's key to the page's pause:
  // the top listing ends at that pause, after the same work as the first
  // page of the full listing (the list loaded, 15 records read and shown).
  double page_ms = 1e9;
  size_t page_rows = 0;
  for (int run = 0; run < kFastRuns; ++run) {
    doorkit::TypeKeys(" ");
    doorkit::TakeOutput();
    const double start = NowMs();
    ShowPlayerListing(kTopPlayers);
    page_ms = std::min(page_ms, NowMs() - start);
    const std::string page = doorkit::TakeOutput();
    page_rows = static_cast<size_t>(std::count(page.begin(), page.end(), '$'));
  }
  std::printf("first listing page: %.1f ms (%zu rows; goal under 100 ms)\n", page_ms, page_rows);

  // The first page of the standings: the players' BBSs 1 to 20 are a league
  // of 255 members, the largest link table, the list loaded and ranked.
  for (int16_t number = 1; number <= 255; ++number) {
    LinkEntry link;
    link.bbs_number = number;
    link.name = "BBS " + std::to_string(number);
    league_config.links.push_back(link);
  }
  this_bbs_number = 1;
  double standings_ms = 1e9;
  size_t standings_size = 0;
  for (int run = 0; run < kFastRuns; ++run) {
    doorkit::TypeKeys(std::string(20, ' '));
    doorkit::TakeOutput();
    const double start = NowMs();
    LoadPlayerList(PlayerOrder::kByBbs);
    standings_size = BuildBbsStandings(kByAverage).size();
    standings_ms = std::min(standings_ms, NowMs() - start);
  }
  std::printf("standings of %zu BBSs: %.1f ms to load and rank (goal under 100 ms for the first page)\n",
              standings_size, standings_ms);

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return all_same && failed == 0 && page_rows == 15 && page_ms < 100.0 && standings_ms < 100.0 ? 0 : 1;
}
