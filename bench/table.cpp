// Benchmark of the shared table: scripted callers, each the real program on
// its own pseudo-terminal, play rounds at one table and answer every prompt
// the moment it appears (the default bet; hit below 17, else stand; a key at
// every "Press any key"). Prints the hands played per minute and the CPU
// time of each node, for three callers together and for one caller alone;
// the hand-off between nodes (from one caller's last answer of his turn to
// the next caller's Hit prompt, median and 90th percentile); and the CPU a
// node uses in ten seconds of waiting at the table with nothing happening.
// Everything is measured twice: with the doors' wake-up on table changes,
// and with TABLEWIN_POLL_ONLY set (a look every 100 ms), for comparison.
//
//   bench_table [rounds]        (30 rounds when not given)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/e2e/harness.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;
using Clock = std::chrono::steady_clock;

constexpr int kStepMs = 30000;  // a caller that gets nowhere for this long has hung

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One caller: the door, and how much output there was at the last answer
// (a prompt counts only once the program has written since).
struct Caller {
  int node = 0;
  // His answers that end his turn and his Hit prompts that start one, with
  // the round they belong to.
  std::vector<std::pair<Clock::time_point, int>> turn_ends;
  std::vector<std::pair<Clock::time_point, int>> turn_starts;
  std::unique_ptr<PtyProcess> door;
  size_t answered_at = 0;
  int rounds = 0;
  bool failed = false;
  int64_t cpu_us_at_start = 0;
  int64_t cpu_us = 0;
  int64_t balance = -1;           // as shown at the last bet prompt
  Clock::time_point prompt_seen;  // when the prompt last answered was first on the screen
};

void Answer(Caller& c, const std::string& keys) {
  c.answered_at = c.door->Text().size();
  c.door->Type(keys);
}

// Waits for a text in the output after `from`; false after kStepMs.
bool WaitText(Caller& c, const std::string& text) {
  if (c.door->WaitForAny({text}, c.answered_at, kStepMs) == 0) return true;
  std::fprintf(stderr, "node %d never showed \"%s\":\n%s\n", c.node, text.c_str(), c.door->Screen().c_str());
  return false;
}

enum class Prompt { kNone, kBet, kPlay, kAnyKey };

// The prompt the cursor stands at, once the program has written anything
// since the last answer.
// The prompt must also have been written since: a card drawn after the
// answer brings the cursor back behind the prompt just answered.
Prompt PromptOf(const Caller& c) {
  const std::string& text = c.door->Text();
  if (text.size() <= c.answered_at) return Prompt::kNone;
  const auto written = [&](const char* prompt) { return text.find(prompt, c.answered_at) != std::string::npos; };
  const std::string before = c.door->BeforeCursor();
  if (EndsWith(before, "or [Stand]: ") && written("or [Stand]: ")) return Prompt::kPlay;
  if (EndsWith(before, "< Press any key to continue >") && written("< Press any key to continue >"))
    return Prompt::kAnyKey;
  if (before.find("Bet amount or Quit [") != std::string::npos && EndsWith(before, "]: ") &&
      written("Bet amount or Quit ["))
    return Prompt::kBet;
  return Prompt::kNone;
}

// The total of the last "You (nn)" hand line above the cursor.
int HandTotal(const PtyProcess& door) {
  static const std::regex line(R"(You +\( ?(\d+)\))");
  int row = 0, col = 0;
  door.Cursor(&row, &col);
  int total = 0;
  for (int r = 1; r <= row; ++r) {
    const std::string text = door.Row(r);
    std::smatch m;
    if (std::regex_search(text, m, line)) total = std::stoi(m[1]);
  }
  return total;
}

// The balance of the last "You have $" above the cursor: chat lines shown
// before the bet prompt may stand between it and the prompt.
int64_t ShownBalance(const PtyProcess& door) {
  static const std::regex balance(R"(You have \$(\d+)\.)");
  int row = 0, col = 0;
  door.Cursor(&row, &col);
  int64_t shown = -1;
  for (int r = 1; r <= row; ++r) {
    const std::string text = door.Row(r);
    std::smatch m;
    if (std::regex_search(text, m, balance)) shown = std::stoll(m[1]);
  }
  return shown;
}

// Waits for the next prompt; kNone after kStepMs without one.
// A prompt counts once the door has been quiet at it for kQuietMs: a
// scroll of the message area sends old rows, old prompts among them, again,
// and may stop with the cursor behind one for a moment.
constexpr int kQuietMs = 2;

Prompt NextPrompt(Caller& c) {
  Prompt first = Prompt::kNone;
  for (auto start = Clock::now(); Clock::now() - start < std::chrono::milliseconds(kStepMs);) {
    const Prompt prompt = PromptOf(c);
    if (prompt != first) {
      first = prompt;
      c.prompt_seen = Clock::now();
    }
    const size_t seen = c.door->Text().size();
    c.door->ReadFor(prompt != Prompt::kNone ? kQuietMs : 1);
    if (prompt != Prompt::kNone && c.door->Text().size() == seen && PromptOf(c) == prompt) return prompt;
  }
  std::fprintf(stderr, "node %d got stuck:\n%s\n", c.node, c.door->Screen().c_str());
  return Prompt::kNone;
}

// A new player on a node, at the main menu: an ANSI caller at the console.
bool SignOn(Caller& c) {
  if (!WaitText(c, "Please enter your name:")) return false;
  Answer(c, "Bench Player " + std::to_string(c.node) + "\r");
  if (!WaitText(c, "Would you like to join the Tournament")) return false;
  Answer(c, "y");
  if (!WaitText(c, "Please enter the handle you want to use:")) return false;
  Answer(c, "Bench" + std::to_string(c.node) + "\r");
  if (!WaitText(c, "Would you like to read the instructions")) return false;
  Answer(c, "n");
  if (!WaitText(c, "Which:")) return false;
  Answer(c, "j");
  return NextPrompt(c) == Prompt::kBet;
}

// The caller's whole visit from the first bet prompt: `rounds` rounds, then
// Q at the next bet prompt.
void Play(Caller& c, int rounds) {
  for (;;) {
    switch (NextPrompt(c)) {
      case Prompt::kNone:
        c.failed = true;
        return;
      case Prompt::kBet:
        if (c.rounds == rounds) {
          c.cpu_us = e2e::ProcessCpuUs(c.door->pid()) - c.cpu_us_at_start;
          c.balance = ShownBalance(*c.door);
          Answer(c, "q\r");
          return;
        }
        ++c.rounds;
        Answer(c, "\r");
        break;
      case Prompt::kPlay: {
        const bool hit = HandTotal(*c.door) < 17;
        // The turn reached this caller when the prompt appeared, not when
        // the bench made sure the door had stopped writing.
        if (c.turn_starts.size() == c.turn_ends.size()) c.turn_starts.emplace_back(c.prompt_seen, c.rounds);
        Answer(c, hit ? "h" : "\r");
        if (!hit) c.turn_ends.emplace_back(Clock::now(), c.rounds);
        break;
      }
      case Prompt::kAnyKey:
        Answer(c, " ");
        break;
    }
  }
}

struct Figures {
  bool ok = false;
  double seconds = 0;
  std::vector<double> handoffs_ms;
  std::vector<int64_t> cpu_us;
  std::vector<int64_t> balances;
};

// The doors' environment: the seed, and the polling switch when asked.
std::vector<std::string> DoorEnvironment(int node, bool poll_only) {
  std::vector<std::string> env = {"TABLEWIN_SEED=" + std::to_string(node)};
  if (poll_only) env.push_back("TABLEWIN_POLL_ONLY=1");
  return env;
}

// Each Hit prompt that starts a turn, from the last turn's end on another
// node before it in the same round: the time the turn took to go from one
// node to the next. The first seat's turn follows the dealer, the results
// and the bets instead, and is no hand-off.
std::vector<double> Handoffs(const std::vector<Caller>& table) {
  std::vector<double> handoffs;
  for (const Caller& to : table) {
    for (auto [start, round] : to.turn_starts) {
      std::optional<Clock::time_point> end;
      for (const Caller& from : table) {
        if (from.node == to.node) continue;
        for (auto [t, from_round] : from.turn_ends)
          if (from_round == round && t <= start && (!end || t > *end)) end = t;
      }
      if (end) handoffs.push_back(std::chrono::duration<double, std::milli>(start - *end).count());
    }
  }
  return handoffs;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

Figures PlayTable(int callers, int rounds, bool poll_only) {
  Figures figures;
  TempFolder folder;
  if (!e2e::WriteGameFolder(folder, 3, 6, "Bench BBS")) {
    fprintf(stderr, "cannot make the game folder (is the build's art there?)\n");
    exit(1);
  }

  std::vector<Caller> table(static_cast<size_t>(callers));
  for (int i = 0; i < callers; ++i) {
    Caller& c = table[static_cast<size_t>(i)];
    c.node = i + 1;
    const std::string node = std::to_string(c.node);
    c.door = std::make_unique<PtyProcess>(std::vector<std::string>{TABLEWIN_BINARY, "-L", "-N", node}, folder.path(),
                                          DoorEnvironment(c.node, poll_only));
  }
  // One after another: node 1 sits down first and shuffles the shoe.
  for (Caller& c : table)
    if (!SignOn(c)) return figures;

  for (Caller& c : table) c.cpu_us_at_start = e2e::ProcessCpuUs(c.door->pid());
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (Caller& c : table) threads.emplace_back(Play, std::ref(c), rounds);
  for (std::thread& t : threads) t.join();
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  figures.ok = true;
  if (callers > 1) figures.handoffs_ms = Handoffs(table);
  for (Caller& c : table) {
    figures.ok = figures.ok && !c.failed && c.rounds == rounds;
    figures.cpu_us.push_back(c.cpu_us);
    figures.balances.push_back(c.balance);
  }
  if (!figures.ok) {
    // What the doors logged, to tell a fault of the table from one of ours.
    for (const Caller& c : table)
      std::fprintf(stderr, "---- ZEP%d.LOG ----\n%s", c.node,
                   folder.Read("ZEP" + std::to_string(c.node) + ".LOG").c_str());
  }
  return figures;
}

// Two callers seated; node 1 bets and waits for node 2, who stays at his bet
// prompt: node 1's CPU seconds over ten seconds of that wait.
double IdleWaitCpuSeconds(bool poll_only) {
  TempFolder folder;
  if (!e2e::WriteGameFolder(folder, 3, 6, "Bench BBS")) return -1;
  std::vector<Caller> table(2);
  for (int i = 0; i < 2; ++i) {
    Caller& c = table[static_cast<size_t>(i)];
    c.node = i + 1;
    c.door = std::make_unique<PtyProcess>(std::vector<std::string>{TABLEWIN_BINARY, "-L", "-N", std::to_string(c.node)},
                                          folder.path(), DoorEnvironment(c.node, poll_only));
  }
  for (Caller& c : table)
    if (!SignOn(c)) return -1;
  Answer(table[0], "\r");
  table[0].door->ReadFor(1000);  // node 1 is now waiting for node 2
  const int64_t before = e2e::ProcessCpuUs(table[0].door->pid());
  table[0].door->ReadFor(10000);
  return (e2e::ProcessCpuUs(table[0].door->pid()) - before) / 1e6;
}

void Report(const char* what, int rounds, const Figures& f) {
  std::printf("%s: %d hands in %.1f s, %.1f hands per minute\n", what, rounds, f.seconds, rounds * 60.0 / f.seconds);
  if (!f.handoffs_ms.empty())
    std::printf("  hand-off between nodes: median %.1f ms, 90th percentile %.1f ms (%zu hand-offs)\n",
                Percentile(f.handoffs_ms, 0.5), Percentile(f.handoffs_ms, 0.9), f.handoffs_ms.size());
  for (size_t i = 0; i < f.cpu_us.size(); ++i)
    std::printf("  node %zu: %.2f CPU seconds (%.1f ms per hand); balance $10000 -> $%lld\n", i + 1, f.cpu_us[i] / 1e6,
                f.cpu_us[i] / 1000.0 / rounds, static_cast<long long>(f.balances[i]));
}

}  // namespace

int main(int argc, char** argv) {
  e2e::program_clock = e2e::kRealClock;  // the door's timing as shipped
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: %s [rounds]\n", argv[0]);
    return 2;
  }
  for (const bool poll_only : {false, true}) {
    std::printf("== %s ==\n", poll_only ? "polling every 100 ms (TABLEWIN_POLL_ONLY)" : "wake-up on table changes");
    const Figures three = PlayTable(3, rounds, poll_only);
    if (!three.ok) {
      std::fprintf(stderr, "three callers: the table did not get through %d rounds\n", rounds);
      return 1;
    }
    Report("three callers at one table", rounds, three);
    const Figures one = PlayTable(1, rounds, poll_only);
    if (!one.ok) {
      std::fprintf(stderr, "one caller: the table did not get through %d rounds\n", rounds);
      return 1;
    }
    Report("one caller alone", rounds, one);
    std::printf("node waiting at the table, nothing happening: %.3f CPU seconds in 10 s\n",
                IdleWaitCpuSeconds(poll_only));
  }
  return 0;
}
