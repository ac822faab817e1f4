// Benchmark of the shared table: scripted callers, each the real program on
// its own pseudo-terminal, play rounds at one table and answer whatever
// prompt stands at the cursor the moment it appears (the default bet; hit
// below 17, else stand; a key at every "Press any key"; an empty line at a
// chat line a stray key opened). For each number of callers and each way of
// waiting (the doors' wake-up on table changes, or TABLEWIN_POLL_ONLY: a look
// every 100 ms) it prints one row: rounds a minute, the hand-off between
// nodes (from one caller's last answer of his turn to the next caller's Hit
// prompt) at the 50th, 90th and 99th percentile, the CPU each node spends
// per hand, and the whole table's CPU in cores while it plays. Then the same
// table waits: every caller but the last has bet, the last sits at his bet
// prompt, and the whole table's CPU over that wait is another row. A floor
// row beside them: a file written, the wake-up of a watch of its folder, and
// its read, on the file system the tables play on.
//
// Each row is printed for people and once more as one line of key=value
// fields for scripts:
//   table callers=64 mode=wake rounds_per_min=41.5 handoff_p50_ms=3.1 ...
//   idle callers=64 mode=wake seconds=60 table_cores=0.02
//   floor write_wake_read_p50_us=45 ...
//
//   bench_table [--callers N[,N...]] [--rounds R] [--mode wake|poll|both]
//               [--idle-seconds S] [--door PATH]
// Callers 2 to 128 (default 3), rounds at least 1 (default 30), both modes
// and 10 s of waiting unless told otherwise. --door plays another build of
// the program (a copy of an older one, to compare) instead of this build's.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr int kStepMs = 60000;  // a caller that gets nowhere for this long has hung

std::string door_program = TABLEWIN_BINARY;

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
  int chat_lines_closed = 0;      // chat lines a stray key opened, answered with an empty line
};

void Answer(Caller& c, const std::string& keys) {
  c.answered_at = c.door->Text().size();
  c.door->Type(keys);
}

// Waits for a text in the output after the last answer; false after kStepMs.
bool WaitText(Caller& c, const std::string& text) {
  if (c.door->WaitForAny({text}, c.answered_at, kStepMs) == 0) return true;
  std::fprintf(stderr, "node %d never showed \"%s\":\n%s\n", c.node, text.c_str(), c.door->Screen().c_str());
  return false;
}

enum class Prompt { kNone, kBet, kPlay, kAnyKey, kChatLine };

// The prompt the cursor stands at, once the program has written anything
// since the last answer. The prompt must also have been written since: a
// card drawn after the answer brings the cursor back behind the prompt just
// answered.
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
  if (EndsWith(before, "Enter chat line: ") && written("Enter chat line: ")) return Prompt::kChatLine;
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
// and may stop with the cursor behind one for a moment. Should a stray key
// still reach a waiting door, the chat line it opens is answered like any
// other prompt, so the table never waits on the bench.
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
    // Without a prompt, the next output is waited for (a caller waiting for
    // his turn waits long, and a bench that looked every millisecond would
    // take the cores the doors are measured on).
    if (prompt == Prompt::kNone) {
      c.door->ReadNext(100);
      continue;
    }
    c.door->ReadFor(kQuietMs);
    if (c.door->Text().size() == seen && PromptOf(c) == prompt) {
      if (prompt != Prompt::kChatLine) return prompt;
      ++c.chat_lines_closed;
      Answer(c, "\r");  // an empty chat line sends nothing
      first = Prompt::kNone;
    }
  }
  std::fprintf(stderr, "node %d got stuck:\n%s\n", c.node, c.door->Screen().c_str());
  return Prompt::kNone;
}

// A new player on a node, at the main menu, then at the table's bet
// prompt: an ANSI caller at the console.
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

// The caller's play from the first bet prompt: `rounds` rounds, to the bet
// prompt after the last, which is left unanswered.
void Play(Caller& c, int rounds) {
  for (;;) {
    switch (NextPrompt(c)) {
      case Prompt::kNone:
      case Prompt::kChatLine:
        c.failed = true;
        return;
      case Prompt::kBet:
        if (c.rounds == rounds) {
          c.cpu_us = e2e::ProcessCpuUs(c.door->pid()) - c.cpu_us_at_start;
          c.balance = ShownBalance(*c.door);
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
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

int64_t TableCpuUs(const std::vector<Caller>& table) {
  int64_t sum = 0;
  for (const Caller& c : table) sum += std::max<int64_t>(0, e2e::ProcessCpuUs(c.door->pid()));
  return sum;
}

struct Figures {
  bool ok = false;
  double seconds = 0;
  std::vector<double> handoffs_ms;
  std::vector<int64_t> cpu_us;
  int chat_lines_closed = 0;
  double idle_seconds = 0;
  double idle_cpu_s = -1;  // the whole table's, over idle_seconds
};

// Reads what every door sends for `ms`, a millisecond for each in turn: a
// door whose output nobody reads stops at its next write, and would wait
// on the bench instead of the table.
void ReadAll(std::vector<Caller>& table, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end)
    for (Caller& c : table) c.door->ReadNext(1);
}

// One table of `callers` callers: `rounds` rounds, then the wait on the last
// caller for idle_seconds.
Figures PlayTable(int callers, int rounds, bool poll_only, int idle_seconds) {
  Figures figures;
  TempFolder folder;
  if (!e2e::WriteGameFolder(folder, callers, 6, "Bench BBS")) {
    std::fprintf(stderr, "cannot make the game folder (is the build's art there?)\n");
    std::exit(1);
  }

  std::vector<Caller> table(static_cast<size_t>(callers));
  for (int i = 0; i < callers; ++i) {
    Caller& c = table[static_cast<size_t>(i)];
    c.node = i + 1;
    const std::string node = std::to_string(c.node);
    c.door = std::make_unique<PtyProcess>(std::vector<std::string>{door_program, "-L", "-N", node}, folder.path(),
                                          DoorEnvironment(c.node, poll_only));
  }
  // Node 1 sits down first and shuffles the shoe; the others all at once.
  if (!SignOn(table[0])) return figures;
  {
    std::atomic<bool> signed_on{true};
    std::vector<std::thread> threads;
    for (size_t i = 1; i < table.size(); ++i)
      threads.emplace_back([&, i] {
        if (!SignOn(table[i])) signed_on = false;
      });
    for (std::thread& t : threads) t.join();
    if (!signed_on) return figures;
  }

  for (Caller& c : table) c.cpu_us_at_start = e2e::ProcessCpuUs(c.door->pid());
  const auto start = Clock::now();
  {
    std::vector<std::thread> threads;
    for (Caller& c : table) threads.emplace_back(Play, std::ref(c), rounds);
    for (std::thread& t : threads) t.join();
  }
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  figures.ok = true;
  figures.handoffs_ms = Handoffs(table);
  for (Caller& c : table) {
    figures.ok = figures.ok && !c.failed && c.rounds == rounds;
    figures.cpu_us.push_back(c.cpu_us);
    figures.chat_lines_closed += c.chat_lines_closed;
  }
  if (!figures.ok) {
    // What the doors logged, to tell a fault of the table from one of ours.
    for (const Caller& c : table)
      if (c.failed)
        std::fprintf(stderr, "---- ZEP%d.LOG ----\n%s", c.node,
                     folder.Read("ZEP" + std::to_string(c.node) + ".LOG").c_str());
    return figures;
  }

  // Everybody bets but the last caller, who sits at his bet prompt: the
  // table waits on him.
  if (idle_seconds > 0) {
    for (size_t i = 0; i + 1 < table.size(); ++i) Answer(table[i], "\r");
    ReadAll(table, 2000);  // the bets are in, and every node waits
    const int64_t before = TableCpuUs(table);
    const auto idle_start = Clock::now();
    ReadAll(table, idle_seconds * 1000);
    figures.idle_seconds = std::chrono::duration<double>(Clock::now() - idle_start).count();
    figures.idle_cpu_s = static_cast<double>(TableCpuUs(table) - before) / 1e6;
  }
  return figures;
}

void Report(int callers, int rounds, bool poll_only, const Figures& f) {
  const char* mode = poll_only ? "poll" : "wake";
  int64_t cpu_sum = 0;
  for (int64_t us : f.cpu_us) cpu_sum += us;
  const double per_hand_node_ms = static_cast<double>(cpu_sum) / 1000.0 / rounds / static_cast<double>(callers);
  const double cores = static_cast<double>(cpu_sum) / 1e6 / f.seconds;
  const double per_min = rounds * 60.0 / f.seconds;
  const double p50 = Percentile(f.handoffs_ms, 0.5), p90 = Percentile(f.handoffs_ms, 0.9),
               p99 = Percentile(f.handoffs_ms, 0.99);
  std::printf(
      "%3d callers, %s: %d rounds in %.1f s, %.1f rounds a minute; hand-off %.1f / %.1f / %.1f ms (p50/p90/p99 "
      "of %zu); %.1f CPU ms per hand per node; table %.2f cores",
      callers, poll_only ? "polling" : "wake-up", rounds, f.seconds, per_min, p50, p90, p99, f.handoffs_ms.size(),
      per_hand_node_ms, cores);
  if (f.chat_lines_closed > 0) std::printf("; %d stray chat lines closed", f.chat_lines_closed);
  std::printf("\n");
  if (f.idle_cpu_s >= 0)
    std::printf("%3d callers, %s, all waiting for one for %.0f s: table %.3f cores\n", callers,
                poll_only ? "polling" : "wake-up", f.idle_seconds, f.idle_cpu_s / f.idle_seconds);
  std::printf(
      "table callers=%d mode=%s rounds=%d seconds=%.1f rounds_per_min=%.1f handoff_p50_ms=%.1f handoff_p90_ms=%.1f "
      "handoff_p99_ms=%.1f handoffs=%zu cpu_ms_per_hand_node=%.1f table_cores=%.2f\n",
      callers, mode, rounds, f.seconds, per_min, p50, p90, p99, f.handoffs_ms.size(), per_hand_node_ms, cores);
  if (f.idle_cpu_s >= 0)
    std::printf("idle callers=%d mode=%s seconds=%.0f table_cores=%.3f\n", callers, mode, f.idle_seconds,
                f.idle_cpu_s / f.idle_seconds);
  std::fflush(stdout);
}

// The floor: one thread writes a line to a file, the other wakes up on its
// watch of the folder and reads the file, and answers the same way through
// a second file; half of each round trip is one write, wake-up and read.
void ReportFloor(int trips) {
  TempFolder folder;
  // Each file in a folder of its own, so each watch hears only its file.
  const std::string ping = folder.Path("a/PING"), pong = folder.Path("b/PONG");
  if (!folder.Write("a/PING", "") || !folder.Write("b/PONG", "")) return;
  // Waits for a change of `name` in the folder, then reads the file.
  const auto wake_and_read = [](int watch, const std::string& path) {
    alignas(inotify_event) char events[4096];
    pollfd fd = {watch, POLLIN, 0};
    if (poll(&fd, 1, 5000) != 1) return false;
    while (read(watch, events, sizeof events) > 0) {
    }
    char bytes[64];
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return got > 0;
  };
  const auto write_line = [](const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fputs("x~", file);
    std::fclose(file);
  };
  const int watch_ping = inotify_init1(IN_NONBLOCK), watch_pong = inotify_init1(IN_NONBLOCK);
  inotify_add_watch(watch_ping, folder.Path("a").c_str(), IN_CLOSE_WRITE);
  inotify_add_watch(watch_pong, folder.Path("b").c_str(), IN_CLOSE_WRITE);
  std::thread echo([&] {
    for (int i = 0; i < trips; ++i) {
      if (!wake_and_read(watch_ping, ping)) return;
      write_line(pong);
    }
  });
  std::vector<double> one_way_us;
  for (int i = 0; i < trips; ++i) {
    const auto t0 = Clock::now();
    write_line(ping);
    if (!wake_and_read(watch_pong, pong)) break;
    one_way_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / 2);
  }
  echo.join();
  close(watch_ping);
  close(watch_pong);
  std::printf("floor: a file written, its folder's watch woken, the file read: %.0f / %.0f / %.0f us (p50/p90/p99)\n",
              Percentile(one_way_us, 0.5), Percentile(one_way_us, 0.9), Percentile(one_way_us, 0.99));
  std::printf("floor trips=%zu write_wake_read_p50_us=%.0f write_wake_read_p90_us=%.0f write_wake_read_p99_us=%.0f\n",
              one_way_us.size(), Percentile(one_way_us, 0.5), Percentile(one_way_us, 0.9),
              Percentile(one_way_us, 0.99));
  std::fflush(stdout);
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--callers N[,N...]] [--rounds R] [--mode wake|poll|both] [--idle-seconds S] [--door PATH]\n"
               "  callers 2 to 128 (default 3), rounds 1 or more (default 30), idle seconds 0 or more (default 10)\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  e2e::program_clock = e2e::kRealClock;  // the door's timing as shipped
  std::vector<int> callers = {3};
  int rounds = 30;
  int idle_seconds = 10;
  std::vector<bool> modes = {false, true};  // poll_only
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage(argv[0]);
    const std::string value = argv[++i];
    if (option == "--callers") {
      callers.clear();
      for (size_t at = 0; at <= value.size();) {
        size_t comma = value.find(',', at);
        if (comma == std::string::npos) comma = value.size();
        const int n = std::atoi(value.substr(at, comma - at).c_str());
        if (n < 2 || n > 128) return Usage(argv[0]);
        callers.push_back(n);
        at = comma + 1;
      }
    } else if (option == "--rounds") {
      rounds = std::atoi(value.c_str());
      if (rounds < 1) return Usage(argv[0]);
    } else if (option == "--idle-seconds") {
      idle_seconds = std::atoi(value.c_str());
      if (idle_seconds < 0) return Usage(argv[0]);
    } else if (option == "--door") {
      door_program = value;
    } else if (option == "--mode") {
      if (value == "wake") {
        modes = {false};
      } else if (value == "poll") {
        modes = {true};
      } else if (value == "both") {
        modes = {false, true};
      } else {
        return Usage(argv[0]);
      }
    } else {
      return Usage(argv[0]);
    }
  }
  ReportFloor(2000);
  int status = 0;
  for (const int n : callers) {
    for (const bool poll_only : modes) {
      const Figures figures = PlayTable(n, rounds, poll_only, idle_seconds);
      if (!figures.ok) {
        std::fprintf(stderr, "%d callers, %s: the table did not get through %d rounds\n", n,
                     poll_only ? "polling" : "wake-up", rounds);
        std::printf("table callers=%d mode=%s failed=1\n", n, poll_only ? "poll" : "wake");
        status = 1;
        continue;
      }
      Report(n, rounds, poll_only, figures);
    }
  }
  return status;
}
