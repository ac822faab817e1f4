// A soak bot: one caller on one node, visit after visit. See bot.h.
#include "bot.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include "../tests/e2e/harness.h"
#include "checks.h"

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();
std::mutex log_mutex;

constexpr int kStepMs = 30000;     // a sign-on step or a door's end that takes longer has hung
constexpr int kAbandonMs = 60000;  // a stuck door is killed after this long without output
constexpr int kLeaveMs = 60000;    // the time a caller has to leave once the soak stops

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Text for the log: control characters as \xNN, at most the last 3000 bytes.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = text.size() > 3000 ? text.size() - 3000 : 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n\n";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int64_t Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// The bet the door makes of a typed answer at the bet prompt (empty: the
// offered default), for a caller with `balance`; -1 for a Q that leaves.
int64_t BetOf(std::string input, int64_t offered, int64_t balance, bool* adjusted) {
  *adjusted = false;
  if (input.size() > 10) input.resize(10);  // the prompt takes ten characters
  if (input.empty()) return offered;
  if (input == "q" || input == "Q") return -1;
  size_t i = 0;
  while (i < input.size() && input[i] == ' ') ++i;
  bool negative = false;
  if (i < input.size() && (input[i] == '-' || input[i] == '+')) negative = input[i++] == '-';
  int64_t n = 0;
  for (; i < input.size() && isdigit(static_cast<unsigned char>(input[i])); ++i)
    n = std::min<int64_t>(n * 10 + (input[i] - '0'), 1LL << 40);
  if (negative) n = -n;
  int64_t bet;
  if (n > kMaxBet) {
    bet = std::min(kMaxBet, balance);
    *adjusted = true;
  } else {
    bet = n >= balance ? balance : n;
  }
  if (bet < kMinBet) {
    bet = kMinBet;
    *adjusted = true;
  }
  return bet;
}

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone:
      return "none";
    case Fault::kHangUp:
      return "hang-up";
    case Fault::kSigHup:
      return "SIGHUP";
    case Fault::kSigTerm:
      return "SIGTERM";
    case Fault::kSigKill:
      return "SIGKILL";
  }
  return "?";
}

void Log(const std::string& line) {
  std::lock_guard<std::mutex> hold(log_mutex);
  std::fprintf(stderr, "[%8.3f] %s\n", Ms(Clock::now() - kStart) / 1000.0, line.c_str());
}

Bot::Bot(int node, uint64_t seed, const BotSettings& settings, PlayerPool& pool, Tally& tally)
    : node_(node), rng_(seed), settings_(settings), pool_(pool), tally_(tally) {}

Bot::~Bot() = default;

bool Bot::RequestFault(Fault fault) {
  std::lock_guard<std::mutex> hold(door_mutex_);
  if (!door_ || leaving_) return false;
  int none = 0;
  return fault_.compare_exchange_strong(none, static_cast<int>(fault));
}

void Bot::Run(const std::atomic<bool>& stop) {
  while (!stop) {
    Visit(stop);
    // A pause before the next caller dials in, in short sleeps.
    for (int ms = std::uniform_int_distribution<int>(200, 2000)(rng_); ms > 0 && !stop; ms -= 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void Bot::Visit(const std::atomic<bool>& stop) {
  player_ = pool_.Take(rng_, 0.5);
  me_ = *player_;
  ansi_ = Chance(50);
  round_ = Round{};
  leaving_ = false;
  quitting_ = false;
  self_kill_ = false;
  fault_done_ = Fault::kNone;
  const std::string n = std::to_string(node_);
  const std::vector<std::string> env = {"TABLEWIN_SEED=" + std::to_string(rng_())};
  std::vector<std::string> argv;
  if (ansi_) {
    argv = {settings_.binary, "-L", "-N", n};
  } else {
    // A remote caller without ANSI: the BBS names him in its drop file.
    const std::string drop = settings_.folder + "/node" + n + "/door32.sys";
    std::error_code ec;
    std::filesystem::create_directories(settings_.folder + "/node" + n, ec);
    FILE* f = std::fopen(drop.c_str(), "wb");
    if (f == nullptr) {
      Log("node " + n + ": cannot write " + drop);
      pool_.Give(player_, me_);
      return;
    }
    const std::string text = "0\r\n0\r\n38400\r\nSoak BBS 1.0\r\n" + n + "\r\n" + me_.real_name +
                             "\r\n\r\n100\r\n60\r\n0\r\n" + n + "\r\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    argv = {settings_.binary, "-N", n, "-D", drop};
  }
  {
    std::lock_guard<std::mutex> hold(door_mutex_);
    door_ = std::make_unique<e2e::PtyProcess>(argv, settings_.folder, env);
    answered_at_ = 0;
  }
  tally_.Add(&Tally::visits);
  Log("node " + n + ": " + me_.handle + (me_.joined ? " returns" : " is new") + (ansi_ ? " (ANSI)" : " (plain)"));
  if (SignOn()) Play(stop);
  EndVisit();
}

// Waits for one of the texts after the last answer, looking at the fault
// requests meanwhile: its index; -1 after kStepMs; -2 when a fault ended
// the door or the door ended by itself.
int Bot::WaitForAny(const std::vector<std::string>& texts) {
  for (auto start = Clock::now(); Ms(Clock::now() - start) < kStepMs;) {
    if (SignalPending()) {
      DoFault();
      return -2;
    }
    const int found = door_->WaitForAny(texts, answered_at_, 100);
    if (found >= 0 && fault_ != 0) {  // the line drops while the door waits for him
      DoFault();
      return -2;
    }
    if (found >= 0) return found;
    if (door_->WaitExit(0, nullptr)) return -2;
  }
  return -1;
}

bool Bot::SignOn() {
  const std::vector<std::string> steps = {"Please enter your name:",
                                          "Would you like to join the Tournament",
                                          "Please enter the handle you want to use:",
                                          "Would you like to read the instructions",
                                          "Which:",
                                          "Press any key"};
  for (;;) {
    switch (WaitForAny(steps)) {
      case 0:
        Answer(me_.real_name + "\r");
        break;
      case 1:
        Answer("y");
        break;
      case 2:
        Answer(me_.handle + "\r");
        break;
      case 3:
        Answer("n");
        break;
      case 4:
        if (!me_.joined) tally_.Add(&Tally::new_players);
        me_.joined = true;
        Answer("j");
        return true;
      case 5:
        Answer(" ");
        break;
      case -1:
        Log("node " + std::to_string(node_) + ": STUCK in sign-on; the screen:\n" + door_->Screen());
        tally_.Add(&Tally::stuck);
        self_kill_ = true;
        fault_ = static_cast<int>(Fault::kSigKill);
        DoFault();
        return false;
      default:
        return false;
    }
  }
}

void Bot::Answer(const std::string& keys) {
  answered_at_ = door_->Text().size();
  door_->Type(keys);
}

bool Bot::Read(int ms) {
  door_->ReadFor(ms);
  return !door_->WaitExit(0, nullptr);
}

// The prompt the cursor stands at, once the door has written since the last
// answer (a scroll of the message area sends old rows, old prompts among
// them, again, so the prompt must also be in what came since).
Bot::Prompt Bot::PromptAt() const {
  const std::string& text = door_->Text();
  if (text.size() <= answered_at_) return Prompt::kNone;
  const auto written = [&](const char* prompt) { return text.find(prompt, answered_at_) != std::string::npos; };
  // A prompt's trailing blank is in the cells before the cursor or not,
  // as the cells hold it; it does not count either way.
  std::string before = door_->BeforeCursor();
  while (!before.empty() && before.back() == ' ') before.pop_back();
  const auto at = [&](std::string prompt) {
    const bool is_written = written(prompt.c_str());
    while (!prompt.empty() && prompt.back() == ' ') prompt.pop_back();
    return is_written && EndsWith(before, prompt);
  };
  if (at("or [Stand]: ")) return Prompt::kPlay;
  if (at("< Press any key to continue >")) return Prompt::kAnyKey;
  if (before.find("Bet amount or Quit [") != std::string::npos && written("Bet amount or Quit [") &&
      std::regex_search(before, std::regex(R"(\]:( .)?$)")))
    return Prompt::kBet;
  if (at("Enter chat line: ")) return Prompt::kChat;
  if (at("?) Help:")) return Prompt::kMenu;
  if (at("Which node: ")) return Prompt::kWhichNode;
  if (at("Message: ")) return Prompt::kMessage;
  if (at("Which:")) return Prompt::kMainMenu;
  return Prompt::kNone;
}

void Bot::Think() { door_->ReadFor(std::uniform_int_distribution<int>(0, 600)(rng_)); }

void Bot::Play(const std::atomic<bool>& stop) {
  auto last_output = Clock::now();
  size_t last_size = door_->Raw().size();
  bool stuck_logged = false;
  Clock::time_point stop_seen{};
  for (;;) {
    if (SignalPending()) {
      DoFault();
      return;
    }
    if (stop && stop_seen == Clock::time_point{}) {
      leaving_ = true;
      stop_seen = Clock::now();
    }
    if (stop_seen != Clock::time_point{} && Ms(Clock::now() - stop_seen) > kLeaveMs) {
      Log("node " + std::to_string(node_) + ": STUCK, did not get away from the table in time; killed");
      tally_.Add(&Tally::stuck);
      self_kill_ = true;
      fault_ = static_cast<int>(Fault::kSigKill);
      continue;
    }
    if (!Read(50)) return;  // EndVisit tells whether it should have ended
    if (door_->Raw().size() != last_size) {
      last_size = door_->Raw().size();
      last_output = Clock::now();
      stuck_logged = false;
    }
    Observe();

    Prompt prompt = PromptAt();
    if (prompt != Prompt::kNone) {
      // A prompt counts once the door is quiet at it.
      const size_t seen = door_->Text().size();
      door_->ReadFor(2);
      if (door_->Text().size() != seen || PromptAt() != prompt) continue;
      if (fault_ != 0) {  // a hang-up: the door waits for this caller's key
        DoFault();
        return;
      }
    }
    switch (prompt) {
      case Prompt::kBet:
        OnBet();
        break;
      case Prompt::kPlay:
        OnPlay();
        break;
      case Prompt::kAnyKey:
        OnAnyKey();
        break;
      case Prompt::kChat:
        Think();
        Answer(Chance(10) ? "\r" : "soak chat from node " + std::to_string(node_) + " ~ tilde\r");
        tally_.Add(&Tally::chats);
        break;
      case Prompt::kMenu: {
        static const char* const kAnswers[] = {"?", "l", "L", "w", "W", "\r"};
        Answer(kAnswers[std::uniform_int_distribution<int>(0, 5)(rng_)]);
        tally_.Add(&Tally::menus);
        break;
      }
      case Prompt::kWhichNode:
        // Sometimes a node that is nobody's, this node, 0 or past the table.
        Answer(Chance(20) ? "\r"
                          : std::to_string(std::uniform_int_distribution<int>(0, settings_.nodes + 1)(rng_)) + "\r");
        break;
      case Prompt::kMessage:
        Answer("psst from node " + std::to_string(node_) + "\r");
        tally_.Add(&Tally::whispers);
        break;
      case Prompt::kMainMenu:
        if (leaving_ || me_.broke || Chance(50)) {
          Answer("q");
          quitting_ = true;
          leaving_ = true;
        } else {
          Answer("j");
        }
        break;
      case Prompt::kNone: {
        if (round_.in_play && round_.bet_taken && !round_.settled && Chance(1)) MaybeChat();
        // A node that waits at the table for the others sees their moves;
        // one waiting to join a hand in progress sees nothing till it ends.
        const bool joining = door_->Text().find("Waiting for end of hand", answered_at_) != std::string::npos;
        const int64_t quiet = Ms(Clock::now() - last_output);
        if (quiet > (joining ? kJoinWaitMs : kStuckMs) && !stuck_logged && !quitting_) {
          stuck_logged = true;
          tally_.Add(&Tally::stuck);
          Log("node " + std::to_string(node_) + ": STUCK, no output for " + std::to_string(quiet) +
              " ms; the screen:\n" + door_->Screen());
        }
        if (quiet > kAbandonMs + (joining ? kJoinWaitMs : 0)) {
          Log("node " + std::to_string(node_) + ": killing the stuck door");
          self_kill_ = true;
          fault_ = static_cast<int>(Fault::kSigKill);
        }
        break;
      }
    }
  }
}

bool Bot::SignalPending() const {
  const int fault = fault_;
  return fault != 0 && fault != static_cast<int>(Fault::kHangUp);
}

void Bot::Observe() {
  // The stake is written just before the door clears the screen for the deal.
  if (round_.in_play && !round_.bet_taken) {
    const size_t clear = door_->Raw().find(ansi_ ? "\x1b[2J" : "\x0c", round_.raw_at);
    if (clear != std::string::npos) {
      round_.bet_taken = true;
      round_.results_from = door_->Text().size();
    }
  }
  LookForResults();
  // A double or split is staked before anything of it is printed.
  if (round_.unconfirmed != 0 && door_->Raw().size() > round_.raw_at) round_.unconfirmed = 0;
}

void Bot::MaybeChat() {
  // Any key but "/" opens the chat prompt, "/" the command menu. The key
  // may reach a prompt instead (the turn came meanwhile): a Hit prompt
  // ignores it, a bet prompt takes it as the start of the answer.
  door_->Type(Chance(40) ? "/" : "x");
}

// The balance printed with the bet prompt: the last "You have $n." the door
// sent since the last answer. Chat lines shown between the balance and the
// prompt may have scrolled it off the screen.
int64_t Bot::ShownBalance() const {
  const std::string& text = door_->Text();
  const size_t at = text.rfind("You have $");
  if (at == std::string::npos || at < answered_at_) return -1;
  size_t end = at + 10;
  int64_t shown = 0;
  for (; end < text.size() && isdigit(static_cast<unsigned char>(text[end])) && end < at + 20; ++end)
    shown = shown * 10 + (text[end] - '0');
  return end > at + 10 && end < text.size() && text[end] == '.' ? shown : -1;
}

void Bot::Mismatch(const std::string& what) {
  tally_.Add(&Tally::balance_mismatches);
  Log("node " + std::to_string(node_) + ": BALANCE MISMATCH for " + me_.handle + ": " + what);
}

void Bot::CheckStored(int64_t wanted, const char* when) {
  std::string fault;
  const auto records = ReadPlayers(settings_.folder, &fault);
  const std::optional<PlayerRecord> record = records ? FindPlayer(*records, me_.real_name) : std::nullopt;
  tally_.Add(&Tally::balance_checks);
  if (!record) {
    Mismatch(std::string("no record ") + when + (records ? "" : ": " + fault));
    return;
  }
  if (record->wealth != wanted)
    Mismatch(std::string("PLAYER.DAT holds $") + std::to_string(record->wealth) + " " + when + ", the screens say $" +
             std::to_string(wanted));
}

void Bot::OnBet() {
  if (round_.in_play) {
    // The round ended without its results read (or they were read but not
    // confirmed): what the door shows now decides, after a report.
    LookForResults();
    if (!round_.settled)
      Mismatch("a round ended without results the bot could read: \"" +
               Printable(door_->Text().substr(round_.results_from)) + "\"");
    round_ = Round{};
  }
  const int64_t shown = ShownBalance();
  tally_.Add(&Tally::balance_checks);
  if (shown != me_.balance) {
    Mismatch("shown $" + std::to_string(shown) + ", the screens say $" + std::to_string(me_.balance));
    if (shown >= 0) me_.balance = shown;
  }
  // The door stored the settled balance before it printed the prompt.
  CheckStored(me_.balance, "at the bet prompt");
  Think();
  if (leaving_ || Chance(6)) {  // back to the main menu
    Answer(Chance(50) ? "q\r" : "Q\r");
    return;
  }
  const std::string before = door_->BeforeCursor();
  std::smatch m;
  int64_t offered = kDefaultBet;
  if (std::regex_search(before, m, std::regex(R"(Quit \[(\d+)\]: (.?)$)"))) offered = std::stoll(m[1]);
  const std::string stray = m.size() > 2 ? std::string(m[2]) : "";  // a chat key that came here
  static const char* const kInvalid[] = {"0", "-5", "abc", "20000", "99999", "QUIT", " 7x"};
  std::string typed;
  const int roll = std::uniform_int_distribution<int>(1, 100)(rng_);
  if (roll <= 25) {
    typed = "";
  } else if (roll <= 80) {
    typed = std::to_string(std::uniform_int_distribution<int>(100, 1500)(rng_));
  } else {
    typed = kInvalid[std::uniform_int_distribution<int>(0, 6)(rng_)];
  }
  bool adjusted = false;
  const int64_t bet = BetOf(stray + typed, offered, me_.balance, &adjusted);
  if (bet < 0) {  // a Q cannot come from a chat key; should it, the caller leaves
    Answer("\r");
    return;
  }
  if (adjusted) tally_.Add(&Tally::invalid_bets);
  round_ = Round{};
  round_.in_play = true;
  round_.base = bet;
  round_.bets = {bet};
  round_.raw_at = door_->Raw().size();
  Answer(typed + "\r");
}

void Bot::OnPlay() {
  static const std::regex hand(R"(You +\( ?(\d+)\))");
  int row = 0, col = 0;
  door_->Cursor(&row, &col);
  int total = 0;
  for (int r = 1; r <= row; ++r) {
    std::smatch m;
    const std::string text = door_->Row(r);
    if (std::regex_search(text, m, hand)) total = std::stoi(m[1]);
  }
  const std::string prompt = door_->BeforeCursor();
  const bool can_double = prompt.find("Double") != std::string::npos;
  const bool can_split = prompt.find("Split") != std::string::npos;
  Think();
  round_.raw_at = door_->Raw().size();
  // A double only while the round has one hand: the results then say which
  // hand carried which bet (each split hand carries the base bet).
  if (can_split && Chance(60)) {
    round_.bets.push_back(round_.base);
    round_.unconfirmed = round_.base;
    tally_.Add(&Tally::splits);
    Answer("s");
  } else if (can_double && round_.bets.size() == 1 && Chance(30)) {
    round_.bets[0] += round_.base;
    round_.unconfirmed = round_.base;
    tally_.Add(&Tally::doubles);
    Answer("d");
  } else if (total < 17 && Chance(80)) {
    Answer(Chance(50) ? "h" : "H");
  } else {
    Answer("\r");
  }
}

void Bot::OnAnyKey() {
  // After the results the door has stored the settled balance.
  if (round_.settled) round_ = Round{};
  if (door_->Text().find("Come back tomorrow", answered_at_) != std::string::npos) me_.broke = true;
  Think();
  Answer(" ");
}

// The caller's results lines since the deal began, once there is one for
// each of his hands. Only a results line has cards and then a result on
// one line, so the lines of play and other callers' lines never match;
// the first of each is taken (a scroll of the message area may send a line
// again). Does not rely on seeing the key prompts around the results: a
// chat key typed while the caller waits may answer one of them.
void Bot::LookForResults() {
  if (!round_.in_play || !round_.bet_taken || round_.settled) return;
  const std::string& text = door_->Text();
  if (text.size() == round_.scanned_to) return;
  static const std::regex line(R"(You +\( ?\d+\)( +(10|[2-9JQKA])[\x03-\x06HDCS])+ +(Won! \$(\d+)|Lost|Push))");
  // Only the new output is searched, from a line's length before it, so a
  // line that came in two reads is found; matches before the end of the
  // last one taken are old.
  const size_t from = std::max(round_.results_from, round_.scanned_to > 200 ? round_.scanned_to - 200 : 0);
  round_.scanned_to = text.size();
  for (auto it = std::sregex_iterator(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), line);
       it != std::sregex_iterator() && round_.results.size() < round_.bets.size(); ++it) {
    const size_t start = from + static_cast<size_t>(it->position(0));
    if (start < round_.results_from) continue;
    const std::smatch& m = *it;
    // What the hand did to the balance: its payout, or minus its bet.
    const int64_t bet = round_.bets[round_.results.size()];
    int64_t change = 0;
    if (m[4].matched) {
      change = std::stoll(m[4]);
      if (change != bet && change != bet * 3 / 2 && change != 2 * bet)
        Mismatch("hand " + std::to_string(round_.results.size()) + " staking $" + std::to_string(bet) + " paid $" +
                 std::to_string(change) + " in \"" + Printable(m[0]) + "\"");
    } else if (m[3] == "Lost") {
      change = -bet;
    }
    round_.results.push_back(change);
    round_.results_from = start + static_cast<size_t>(m.length(0));
  }
  if (round_.results.size() < round_.bets.size()) return;
  int64_t staked = 0, change = 0;
  for (size_t i = 0; i < round_.bets.size(); ++i) {
    staked += round_.bets[i];
    change += round_.results[i];
  }
  round_.before_settling = me_.balance - staked;
  me_.balance += change;
  round_.settled = true;
  tally_.Add(&Tally::rounds);
}

bool Bot::DoFault() {
  const Fault fault = static_cast<Fault>(fault_.exchange(0));
  fault_done_ = fault;
  switch (fault) {
    case Fault::kHangUp:
      door_->HangUp();
      break;
    case Fault::kSigHup:
      kill(door_->pid(), SIGHUP);
      break;
    case Fault::kSigTerm:
      kill(door_->pid(), SIGTERM);
      break;
    case Fault::kSigKill:
      kill(door_->pid(), SIGKILL);
      break;
    case Fault::kNone:
      return false;
  }
  // Everything the door wrote before it died, read to the end (after a
  // hang-up there is nothing more: it came at a prompt, where the door
  // waits for the caller and does nothing else). The door prints what it
  // has done after doing it, so the screen now tells where it got.
  door_->WaitExit(kStepMs, nullptr);
  Observe();
  if (!self_kill_) {  // the soak's own kills of stuck doors are counted as stuck
    std::lock_guard<std::mutex> hold(tally_.mutex);
    ++tally_.faults[static_cast<int>(fault)];
  }
  const char* where = !round_.in_play     ? "out of a round"
                      : !round_.bet_taken ? "bet typed"
                      : round_.settled    ? "results shown"
                                          : "in a round";
  Log("node " + std::to_string(node_) + ": " + FaultName(fault) + " to " + me_.handle + " (" + where + ")");
  return true;
}

void Bot::EndVisit() {
  int code = -1;
  if (!door_->WaitExit(kStepMs, &code)) {
    Log("node " + std::to_string(node_) + ": the door did not end; killed. The screen:\n" + door_->Screen());
    tally_.Add(&Tally::bad_exits);
    kill(door_->pid(), SIGKILL);
    door_->WaitExit(kStepMs, &code);
  } else if (fault_done_ == Fault::kNone && (code != 0 || !quitting_)) {
    Log("node " + std::to_string(node_) + ": the door ended by itself with " + std::to_string(code) +
        "; the screen:\n" + door_->Screen());
    tally_.Add(&Tally::bad_exits);
  }
  {
    std::lock_guard<std::mutex> hold(door_mutex_);
    fault_ = 0;
    leaving_ = true;  // no more faults for this door
  }

  // What PLAYER.DAT must hold now. A door that ended abruptly has lost the
  // stakes of its round: they left the stored balance when they were bet.
  // Where the door went between a write and the screen that follows it,
  // either value is right (the tolerated cases).
  std::string fault;
  const auto records = ReadPlayers(settings_.folder, &fault);
  const std::optional<PlayerRecord> record = records ? FindPlayer(*records, me_.real_name) : std::nullopt;
  if (!record) {
    if (me_.joined) Mismatch("his record is gone" + (records ? std::string() : ": " + fault));
    me_.joined = false;  // a new player who went before his record was written
  } else {
    me_.joined = true;
    std::vector<int64_t> allowed;
    int64_t staked = 0;
    for (int64_t bet : round_.bets) staked += bet;
    if (!round_.in_play) {
      allowed = {me_.balance};
    } else if (!round_.bet_taken) {
      allowed = {me_.balance, me_.balance - round_.base};
    } else if (round_.settled) {
      allowed = {me_.balance, round_.before_settling};
    } else if (round_.unconfirmed != 0) {
      allowed = {me_.balance - staked, me_.balance - staked + round_.unconfirmed};
    } else {
      allowed = {me_.balance - staked};
    }
    tally_.Add(&Tally::balance_checks);
    const int64_t stored = record->wealth;
    if (stored == allowed[0]) {
      me_.balance = stored;
    } else if (allowed.size() > 1 && stored == allowed[1]) {
      me_.balance = stored;
      tally_.Add(&Tally::tolerated);
    } else {
      std::string values;
      for (int64_t a : allowed) values += (values.empty() ? "$" : " or $") + std::to_string(a);
      Mismatch("after the visit (" + std::string(FaultName(fault_done_)) + ") PLAYER.DAT holds $" +
               std::to_string(stored) + ", the screens say " + values + "; the last output:\n" +
               Printable(door_->Text()));
      me_.balance = stored;
    }
  }
  if (me_.balance < kMinBet) me_.broke = true;
  pool_.Give(player_, me_);
  player_ = nullptr;
  std::lock_guard<std::mutex> hold(door_mutex_);
  door_.reset();
}

}  // namespace soak
