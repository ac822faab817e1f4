// The shared blackjack table through the real program: callers on several
// nodes, each on its own pseudo-terminal, play rounds together; the tests
// read what each caller sees and what the nodes leave in the game files.
// TABLEWIN_SEED on the node that sits down first fixes the shoe, so the
// cards of a test are known (seeds chosen for the situations they make).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "table/cards.h"
#include "table/talk.h"
#include "tournament/players.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 10000;
constexpr int kNodes = 3;  // Total_Nodes below
constexpr int kDecks = 2;  // Total_Decks below
constexpr int64_t kStartMoney = 10000;
constexpr int64_t kDefaultBet = 200;

enum class Caller { kAnsi, kPlain };

// The prompts at which round play waits for its caller.
enum class Prompt { kNone, kBet, kPlay, kAnyKey };

// One node's caller. Prompts are recognised where the cursor stands, not in
// the output stream: scrolling the message area sends its old lines, old
// prompts among them, again.
struct Node {
  int number = 0;
  Caller caller = Caller::kAnsi;
  std::string real_name;
  std::string handle;
  std::unique_ptr<PtyProcess> door;
  size_t read = 0;         // Next() looks for texts in the output after this
  size_t answered_at = 0;  // output size when the test last answered a prompt
  std::string actions;     // the keys typed at the Hit/Stand prompts
  std::string results;     // the screen at the last "Press any key" prompt
  // At each "Press any key" prompt: the rows the terminal had scrolled off
  // its top by then.
  std::vector<int> scrolled_at_key;
  std::vector<std::string> key_screens;  // the screen at each of them
  // Every screen of the round PlayUntilBet last played, as it was looked
  // at: what other seats' lines stood on it for a while, also those a later
  // screen replaced.
  std::vector<std::string> round_screens;
};

// What the caller chooses at a Hit/Stand prompt, from the hand's total and
// the answers offered besides Hit and Stand ("D", "S"); returns the key.
using Policy = std::function<char(int total, const std::string& offered)>;

char StandAlways(int, const std::string&) { return '\r'; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The program's output turned to UTF-8 suits (CP437 3..6), as on screen.
std::string Glyphs(const std::string& text) {
  static const char* const kSuits[] = {"♥", "♦", "♣", "♠"};
  std::string out;
  for (char c : text) out += c >= 3 && c <= 6 ? std::string(kSuits[c - 3]) : std::string(1, c);
  return out;
}

// A card as shown: its rank ("10" or one character) and suit glyph.
struct CardText {
  std::string rank;
  std::string suit;
  bool operator<(const CardText& o) const { return rank + suit < o.rank + o.suit; }
  bool operator==(const CardText& o) const { return rank == o.rank && suit == o.suit; }
};
std::ostream& operator<<(std::ostream& out, const CardText& card) { return out << card.rank << card.suit; }

// The cards named in a piece of screen text.
std::vector<CardText> CardsIn(const std::string& text) {
  std::vector<CardText> cards;
  for (size_t i = 1; i < text.size(); ++i) {
    for (const char* suit : {"♥", "♦", "♣", "♠"}) {
      if (text.compare(i, strlen(suit), suit) != 0) continue;
      const bool ten = i >= 2 && text.compare(i - 2, 2, "10") == 0;
      cards.push_back({ten ? "10" : text.substr(i - 1, 1), suit});
    }
  }
  return cards;
}

// One settled hand as a results line shows it ("<who>  (nn) cards  Won! $n").
struct Settled {
  int total = 0;
  std::vector<CardText> cards;
  enum { kWon, kLost, kPush } result = kPush;
  int64_t payout = 0;
};

// Every results line of `who` ("You" or a handle) in a screen, in order.
std::vector<Settled> ResultLines(const std::string& screen, const std::string& who) {
  std::vector<Settled> lines;
  const std::regex line("(^|[^A-Za-z])" + who + R"( +\( ?(\d+)\) ([^\n]*?)(Won! \$(\d+)|Lost|Push))");
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), line); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    Settled s;
    s.total = std::stoi(m[2]);
    s.cards = CardsIn(m[3]);
    if (m[5].matched) {
      s.result = Settled::kWon;
      s.payout = std::stoll(m[5]);
    } else {
      s.result = m[4] == "Lost" ? Settled::kLost : Settled::kPush;
    }
    lines.push_back(s);
  }
  return lines;
}

// What a winning hand staking `bet` is paid: twice the bet for 7-7-7 and for
// a two-card 21 of one suit, one and a half for another two-card 21, else
// the bet.
int64_t Payout(const Settled& s, int64_t bet) {
  const std::vector<CardText>& c = s.cards;
  if (s.total == 21 && c.size() >= 3 && c[0].rank == "7" && c[1].rank == "7" && c[2].rank == "7") return 2 * bet;
  if (s.total == 21 && c.size() == 2) return c[0].suit == c[1].suit ? 2 * bet : bet * 3 / 2;
  return bet;
}

// What the settled hands did to the balance, every hand staking `bet`; each
// payout shown must be the one its hand earns.
int64_t BalanceChange(const std::vector<Settled>& hands, int64_t bet) {
  int64_t change = 0;
  for (const Settled& s : hands) {
    if (s.result == Settled::kWon) {
      EXPECT_EQ(s.payout, Payout(s, bet)) << "a hand of " << s.total << " staking " << bet;
      change += Payout(s, bet);
    }
    if (s.result == Settled::kLost) change -= bet;
  }
  return change;
}

// The dealer's cards on a results screen (the card list ends at the first
// wide gap; the results art may carry suit signs further right).
std::vector<CardText> DealerCards(const std::string& screen) {
  std::smatch m;
  if (!std::regex_search(screen, m, std::regex(R"(Dealer +\( ?\d+\) ([^\n]*))"))) return {};
  const std::string line = m[1];
  return CardsIn(line.substr(0, line.find("   ", 1)));
}

// The first two cards of the caller's first hand line in some output.
std::vector<CardText> FirstHand(const std::string& text) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"(You +\( ?\d+\) ([^\r\n]*))"))) return {};
  std::vector<CardText> cards = CardsIn(m[1]);
  if (cards.size() > 2) cards.resize(2);
  return cards;
}

// Whole rows of a composed screen: each pattern must match its row from the
// first column to the last non-blank one, so that nothing else stands on it.
const std::string kCardsPattern = "( ?(10|[2-9JQKA])(♥|♦|♣|♠) ?)+";
const std::string kResultEnd = " *( Push| Lost| Won! \\$\\d+)";
std::string DealerRow() {
  return "Dealer {20}\\( ?\\d+\\) " + kCardsPattern +
         " *( Bust| Blackjack!| Natural Blackjack!| Twenty-one| Three 7's Twenty-one)?";
}
std::string ResultRow(const std::string& who) { return who + " +\\( ?\\d+\\) " + kCardsPattern + kResultEnd; }
const std::string kAnyKeyRow = " {25}< Press any key to continue >";
bool KnownAreaRow(const std::string& row);
const std::string kBetRow = "You have \\$\\d+\\.  Bet amount or Quit \\[\\d+\\]:";

// Checks rows from..to of a screen against whole-row patterns ("" for a
// blank row).
::testing::AssertionResult RowsAre(const PtyProcess& door, int from, const std::vector<std::string>& patterns) {
  for (size_t i = 0; i < patterns.size(); ++i) {
    const int row = from + static_cast<int>(i);
    const std::string text = door.Row(row);
    if (!std::regex_match(text, std::regex(patterns[i])))
      return ::testing::AssertionFailure()
             << "row " << row << " is \"" << text << "\", not /" << patterns[i] << "/; the screen:\n"
             << door.Screen();
  }
  return ::testing::AssertionSuccess();
}

// The screen as the caller sees it, into the test's output, for a look.
void PrintScreen(const Node& node, const std::string& moment) {
  std::cout << "---- " << node.handle << ", " << moment << " ----\n" << node.door->Screen() << "\n----\n";
}

// The art of the results screen in rows 1..5 (its first row is blank) and
// nothing of the text lines there.
::testing::AssertionResult ArtOnTop(const PtyProcess& door) {
  for (int row = 1; row <= 5; ++row) {
    const std::string text = door.Row(row);
    if ((row > 1 && text.empty()) || text.find("You") != std::string::npos ||
        text.find("Dealer") != std::string::npos || text.find("Press any key") != std::string::npos ||
        text.find("Bet amount") != std::string::npos)
      return ::testing::AssertionFailure() << "row " << row << " is \"" << text << "\"; the screen:\n" << door.Screen();
  }
  if (door.Row(5).find("the round is over") == std::string::npos)
    return ::testing::AssertionFailure() << "no art's last row on row 5; the screen:\n" << door.Screen();
  return ::testing::AssertionSuccess();
}

class Table : public ::testing::Test {
 protected:
  void SetUp() override { NewGameFolder(); }

  // A game folder of its own, with the settings and the art libraries, for
  // the test or for one of its cases (the callers of a case before are gone).
  void NewGameFolder(int nodes = kNodes) {
    nodes_.clear();
    node_count_ = nodes;
    folder_ = std::make_unique<TempFolder>();
    ASSERT_TRUE(e2e::WriteGameFolder(*folder_, nodes, kDecks, "Test BBS"));
  }

  // Starts the door for a new player on a node: an ANSI caller at the local
  // console, or a plain remote caller whose drop file names him. Handles
  // are Alpha, Beta, Gamma, Delta for nodes 1, 2, 3, 4, then Seat5, Seat6...
  // The doors of a test of real timing (how soon the table goes on, the
  // CPU a wait takes) run on the real clock.
  bool real_clock_ = false;

  Node& Start(int number, Caller caller, uint64_t seed, const std::vector<std::string>& extra_env = {},
              const e2e::Terminal& terminal = {}) {
    static const char* const kHandles[] = {"Alpha", "Beta", "Gamma", "Delta"};
    static const char* const kNames[] = {"Ann One", "Bob Two", "Cy Three", "Dee Four"};
    Node& node = nodes_[number];
    node.number = number;
    node.caller = caller;
    node.real_name = number <= 4 ? kNames[number - 1] : "Caller " + std::string(1, static_cast<char>('A' + number));
    node.handle = number <= 4 ? kHandles[number - 1] : "Seat" + std::to_string(number);
    const std::string n = std::to_string(number);
    std::vector<std::string> env = {"TABLEWIN_SEED=" + std::to_string(seed)};
    if (real_clock_) env.push_back(e2e::kRealClock);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    if (caller == Caller::kAnsi) {
      node.door = std::make_unique<PtyProcess>(std::vector<std::string>{TABLEWIN_BINARY, "-L", "-N", n},
                                               folder_->path(), env, terminal);
    } else {
      const std::string drop = "node" + n + "/door32.sys";
      EXPECT_TRUE(folder_->Write(drop, "0\r\n0\r\n38400\r\nTest BBS 1.0\r\n" + n + "\r\n" + node.real_name +
                                           "\r\n\r\n100\r\n60\r\n0\r\n" + n + "\r\n"));
      node.door = std::make_unique<PtyProcess>(
          std::vector<std::string>{TABLEWIN_BINARY, "-N", n, "-D", folder_->Path(drop)}, folder_->path(), env,
          terminal);
    }
    return node;
  }

  // Waits for a text in the caller's output after the last one found or
  // the last answer typed.
  ::testing::AssertionResult Next(Node& node, const std::string& text) {
    size_t end = 0;
    if (node.door->WaitForAny({text}, node.read, kWaitMs, &end) == 0) {
      node.read = end;
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "node " << node.number << " never showed \"" << text << "\"; its screen:\n"
                                         << node.door->Screen();
  }

  // Types an answer to the prompt the caller is at.
  void Answer(Node& node, const std::string& keys) {
    node.answered_at = node.read = node.door->Text().size();
    node.door->Type(keys);
  }

  // The prompt the cursor stands at, once the program has written anything
  // since the last answer (before that, it is the prompt just answered).
  Prompt PromptOf(const Node& node) const {
    if (node.door->Text().size() <= node.answered_at) return Prompt::kNone;
    const std::string before = node.door->BeforeCursor();
    if (EndsWith(before, "or [Stand]: ")) return Prompt::kPlay;
    if (EndsWith(before, "< Press any key to continue >")) return Prompt::kAnyKey;
    if (before.find("Bet amount or Quit [") != std::string::npos && EndsWith(before, "]: ")) return Prompt::kBet;
    return Prompt::kNone;
  }

  ::testing::AssertionResult WaitForPrompt(Node& node, Prompt prompt) {
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::milliseconds(kWaitMs);) {
      if (PromptOf(node) == prompt) return ::testing::AssertionSuccess();
      node.door->ReadFor(20);
    }
    return ::testing::AssertionFailure() << "node " << node.number << " never reached the prompt; its screen:\n"
                                         << node.door->Screen();
  }

  // The next prompt the caller comes to, kNone after kWaitMs without one.
  Prompt NextPrompt(Node& node) {
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::milliseconds(kWaitMs);) {
      const Prompt prompt = PromptOf(node);
      if (prompt != Prompt::kNone) return prompt;
      node.door->ReadFor(20);
    }
    return Prompt::kNone;
  }

  // Waits until the cursor's row up to the cursor reads the text: a prompt
  // that waits for the caller (old prompts come again when the area scrolls).
  ::testing::AssertionResult WaitAtCursor(Node& node, const std::string& text) {
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::milliseconds(kWaitMs);) {
      if (node.door->BeforeCursor() == text) return ::testing::AssertionSuccess();
      node.door->ReadFor(20);
    }
    return ::testing::AssertionFailure() << "node " << node.number << " never waited at \"" << text
                                         << "\"; its screen:\n"
                                         << node.door->Screen();
  }

  // Joins the tournament as a new player and waits for the main menu.
  void SignOn(Node& node) {
    if (node.caller == Caller::kAnsi) {
      ASSERT_TRUE(Next(node, "Please enter your name:"));
      node.door->Type(node.real_name + "\r");
    }
    ASSERT_TRUE(Next(node, "Would you like to join the Tournament"));
    node.door->Type("y");
    ASSERT_TRUE(Next(node, "Please enter the handle you want to use:"));
    node.door->Type(node.handle + "\r");
    ASSERT_TRUE(Next(node, "Would you like to read the instructions"));
    node.door->Type("n");
    ASSERT_TRUE(Next(node, "Which:"));
  }

  // J at the main menu, then the first bet prompt.
  void SitDown(Node& node) {
    Answer(node, "j");
    ASSERT_TRUE(WaitForPrompt(node, Prompt::kBet));
  }

  // Signs the callers on, then seats them in the order given.
  void SeatAll(std::initializer_list<Node*> nodes) {
    for (Node* node : nodes) SignOn(*node);
    for (Node* node : nodes) SitDown(*node);
  }

  // Answers the bet prompt (Enter bets the default).
  void Bet(Node& node, const std::string& amount = "") { Answer(node, amount + "\r"); }

  // Q at the bet prompt, back to the main menu.
  void Leave(Node& node) {
    Answer(node, "q\r");
    ASSERT_TRUE(Next(node, "Which:"));
  }

  // The balance shown with the bet prompt the caller is at: the last "You
  // have $" above the cursor (chat lines shown before the prompt may stand
  // between them); -1 if none.
  static int64_t ShownBalance(const Node& node) {
    return LastNumberAbove(*node.door, std::regex(R"(You have \$(\d+)\.)"));
  }

  // Plays on every node given until each is at its next bet prompt: the
  // node's policy answers its Hit/Stand prompts, a blank its "Press any
  // key" prompts. The nodes wait for each other's turns, so they are served
  // together. Fails when no node gets anywhere for kWaitMs.
  ::testing::AssertionResult PlayUntilBet(const std::vector<Node*>& nodes, const std::vector<Policy>& policies) {
    std::vector<bool> done(nodes.size(), false);
    for (Node* node : nodes) node->round_screens.clear();
    auto last_progress = Clock::now();
    for (;;) {
      bool all_done = true;
      for (size_t i = 0; i < nodes.size(); ++i) {
        if (done[i]) continue;
        all_done = false;
        Node& node = *nodes[i];
        node.door->ReadFor(10);
        std::string screen = node.door->Screen();
        if (node.round_screens.empty() || node.round_screens.back() != screen)
          node.round_screens.push_back(std::move(screen));
        const Prompt prompt = PromptOf(node);
        if (prompt == Prompt::kNone) continue;
        last_progress = Clock::now();
        if (prompt == Prompt::kPlay) {
          const char key = policies[i](HandTotal(*node.door), Offered(*node.door));
          node.actions += key;
          Answer(node, std::string(1, key));
        } else if (prompt == Prompt::kAnyKey) {
          node.results = node.door->Screen();
          node.scrolled_at_key.push_back(node.door->ScrolledOff());
          node.key_screens.push_back(node.results);
          Answer(node, " ");
        } else {
          done[i] = true;
        }
      }
      if (all_done) return ::testing::AssertionSuccess();
      if (Clock::now() - last_progress > std::chrono::milliseconds(kWaitMs)) {
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        for (size_t i = 0; i < nodes.size(); ++i)
          if (!done[i]) failure << "node " << nodes[i]->number << " stuck; its screen:\n" << nodes[i]->door->Screen();
        return failure;
      }
    }
  }

  // The number in the last screen row down to the cursor's that matches a
  // pattern with one number in it; -1 if none.
  static int64_t LastNumberAbove(const PtyProcess& door, const std::regex& pattern) {
    int row = 0, col = 0;
    door.Cursor(&row, &col);
    int64_t number = -1;
    for (int r = 1; r <= row; ++r) {
      const std::string text = door.Row(r);
      std::smatch m;
      if (std::regex_search(text, m, pattern)) number = std::stoll(m[1]);
    }
    return number;
  }

  // The total of the hand line above a Hit/Stand prompt.
  static int HandTotal(const PtyProcess& door) {
    return static_cast<int>(LastNumberAbove(door, std::regex(R"(You +\( ?(\d+)\))")));
  }

  // The answers a Hit/Stand prompt offers besides Hit and Stand.
  static std::string Offered(const PtyProcess& door) {
    const std::string prompt = door.BeforeCursor();
    std::string offered;
    if (prompt.find("Double") != std::string::npos) offered += 'D';
    if (prompt.find("Split") != std::string::npos) offered += 'S';
    return offered;
  }

  // ZEP_BJ.DAT as it stands: seat and state of a node.
  int SeatOf(int node) const {
    const std::string dat = folder_->Read("ZEP_BJ.DAT");
    const size_t at = 3 + 2 * static_cast<size_t>(node - 1);
    if (dat.size() < at + 2) return -1;
    return static_cast<uint8_t>(dat[at]) | static_cast<uint8_t>(dat[at + 1]) << 8;
  }
  int StateOf(int node) const {
    const std::string dat = folder_->Read("ZEP_BJ.DAT");
    const size_t at = 3 + 2 * static_cast<size_t>(node_count_) + static_cast<size_t>(node - 1);
    return dat.size() > at ? static_cast<uint8_t>(dat[at]) : -1;
  }

  // Waits (reading the node's output meanwhile) until the node's state in
  // ZEP_BJ.DAT is the one wanted.
  ::testing::AssertionResult WaitForState(Node& node, int state) {
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::milliseconds(kWaitMs);) {
      if (StateOf(node.number) == state) return ::testing::AssertionSuccess();
      node.door->ReadFor(20);
    }
    return ::testing::AssertionFailure() << "node " << node.number << " never reached state " << state << " (it is "
                                         << StateOf(node.number) << ")";
  }

  // Waits until every node given has reached the synchronisation, one of
  // them (whichever came first) as the synchronising node.
  ::testing::AssertionResult WaitForSynchronization(const std::vector<Node*>& nodes) {
    std::string states;
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::milliseconds(kWaitMs);) {
      int synchronizing = 0, dealers = 0;
      states.clear();
      for (Node* node : nodes) {
        const int state = StateOf(node->number);
        synchronizing += state == 3;
        dealers += state == 4;
        states += " " + std::to_string(state);
      }
      if (dealers == 1 && synchronizing + dealers == static_cast<int>(nodes.size()))
        return ::testing::AssertionSuccess();
      for (Node* node : nodes) node->door->ReadFor(0);
      nodes.front()->door->ReadFor(20);
    }
    return ::testing::AssertionFailure() << "the nodes never all reached the synchronisation; states:" << states;
  }

  // The balance PLAYER.DAT holds for a handle; -1 when there is no record.
  int64_t StoredBalance(const std::string& handle) const {
    const std::string file = folder_->Read("PLAYER.DAT");
    for (size_t at = 0; at + kPlayerRecordSize <= file.size(); at += kPlayerRecordSize) {
      uint8_t bytes[kPlayerRecordSize];
      memcpy(bytes, file.data() + at, sizeof bytes);
      PlayerRecord record;
      DecodePlayerRecord(bytes, &record);
      if (record.Handle() == handle) return record.wealth;
    }
    return -1;
  }

  // Stacks the shoe: writes ZEP_BJ.CRD with these cards ("8H", "10S", "AC")
  // on top, in the order they are dealt, and the rest of the decks under
  // them. The callers must be at their bet prompts: the first to sit down
  // has shuffled, and every card is read from the file as it is dealt.
  void StackShoe(const std::vector<std::string>& top) const {
    ShoeRecord record;
    record.decks = kDecks;
    std::multiset<Card> left;
    for (int i = 0; i < 52 * kDecks; ++i) left.insert(MakeCard(2 + (i % 52) / 4, i % 4));
    int at = 0;
    for (const std::string& name : top) {
      const std::string rank = name.substr(0, name.size() - 1);
      const int value = rank == "J" ? 11 : rank == "Q" ? 12 : rank == "K" ? 13 : rank == "A" ? 14 : std::stoi(rank);
      const int suit = static_cast<int>(std::string("HDCS").find(name.back()));
      const Card card = MakeCard(value, suit);
      auto it = left.find(card);
      ASSERT_NE(it, left.end()) << "more than " << kDecks << " of " << name;
      left.erase(it);
      record.cards[static_cast<size_t>(at++)] = card;
    }
    for (Card card : left) record.cards[static_cast<size_t>(at++)] = card;
    const std::vector<uint8_t> bytes = EncodeShoe(record, kDecks);
    ASSERT_TRUE(folder_->Write("ZEP_BJ.CRD", std::string(bytes.begin(), bytes.end())));
  }

  int node_count_ = kNodes;
  std::unique_ptr<TempFolder> folder_;
  std::map<int, Node> nodes_;  // after the folder: the callers end before it goes
};

// One caller alone plays a round to its results and leaves: the balance he
// was shown is the one settled from his result and the one stored; the table
// and the shoe files have their sizes, the seat is free again, and the shoe
// holds every card of its decks once per deck, dealt up to the cards shown.
TEST_F(Table, OneCallerPlaysARoundAndLeaves) {
  Node& alpha = Start(1, Caller::kAnsi, 3);
  SignOn(alpha);
  SitDown(alpha);
  EXPECT_EQ(ShownBalance(alpha), kStartMoney);
  EXPECT_EQ(SeatOf(1), 1);  // account 0, plus 1
  Bet(alpha);
  ASSERT_TRUE(PlayUntilBet({&alpha}, {StandAlways}));

  const std::vector<Settled> hands = ResultLines(alpha.results, "You");
  ASSERT_EQ(hands.size(), 1u) << alpha.results;
  const int64_t shown = ShownBalance(alpha);
  EXPECT_EQ(shown, kStartMoney + BalanceChange(hands, kDefaultBet));
  Leave(alpha);
  EXPECT_EQ(StoredBalance("Alpha"), shown);

  EXPECT_EQ(folder_->Read("ZEP_BJ.DAT").size(), 3u + 3 * kNodes);
  EXPECT_EQ(SeatOf(1), 0);

  const std::string crd = folder_->Read("ZEP_BJ.CRD");
  ASSERT_EQ(crd.size(), 24u + 104 * kDecks);
  EXPECT_EQ(static_cast<uint8_t>(crd[21]), kDecks);
  std::map<int, int> copies;
  for (size_t at = 24; at + 1 < crd.size(); at += 2)
    ++copies[static_cast<uint8_t>(crd[at]) | static_cast<uint8_t>(crd[at + 1]) << 8];
  EXPECT_EQ(copies.size(), 52u);
  for (int suit = 0; suit < 4; ++suit)
    for (int rank = 2; rank <= 14; ++rank) EXPECT_EQ(copies[suit << 8 | rank], kDecks) << rank << "/" << suit;
  // Dealt so far: the caller's cards and the dealer's, as the results show.
  const int dealer_cards = static_cast<int>(DealerCards(alpha.results).size());
  const int position = static_cast<uint8_t>(crd[22]) | static_cast<uint8_t>(crd[23]) << 8;
  EXPECT_GE(dealer_cards, 2) << alpha.results;
  EXPECT_EQ(position, static_cast<int>(hands[0].cards.size()) + dealer_cards) << alpha.results;
  EXPECT_EQ(static_cast<uint8_t>(crd[0]), dealer_cards);
}

// Two callers through a round in which one splits a pair and the other
// doubles (seed 69: Alpha gets two aces, Beta a three and an eight). Each
// sees the other's bet, cards and results; each balance moves by his own
// results (a doubled hand stakes twice the bet) and is what PLAYER.DAT keeps.
TEST_F(Table, TwoCallersSplitAndDoubleAndSeeEachOther) {
  Node& alpha = Start(1, Caller::kAnsi, 69);
  Node& beta = Start(2, Caller::kPlain, 70);
  SignOn(alpha);
  SignOn(beta);
  SitDown(alpha);  // first at the empty table: Alpha's seed shuffles the shoe
  SitDown(beta);
  const size_t alpha_from = alpha.door->Text().size(), beta_from = beta.door->Text().size();
  Bet(alpha);
  Bet(beta);
  Policy split_once = [&alpha](int, const std::string& offered) {
    return offered.find('S') != std::string::npos && alpha.actions.find('S') == std::string::npos ? 'S' : '\r';
  };
  Policy double_if_offered = [](int, const std::string& offered) {
    return offered.find('D') != std::string::npos ? 'D' : '\r';
  };
  ASSERT_TRUE(PlayUntilBet({&alpha, &beta}, {split_once, double_if_offered}));
  ASSERT_NE(alpha.actions.find('S'), std::string::npos) << "no split was offered";
  ASSERT_NE(beta.actions.find('D'), std::string::npos) << "no double was offered";

  const std::vector<Settled> alpha_hands = ResultLines(alpha.results, "You");
  const std::vector<Settled> beta_hands = ResultLines(beta.results, "You");
  ASSERT_EQ(alpha_hands.size(), 2u) << alpha.results;
  ASSERT_EQ(beta_hands.size(), 1u) << beta.results;
  EXPECT_EQ(beta_hands[0].cards.size(), 3u);  // doubled: exactly one more card

  struct Watch {
    Node& watcher;
    size_t watcher_from;
    Node& watched;
    size_t watched_from;
    size_t watched_hands;
  };
  for (const Watch& w : {Watch{beta, beta_from, alpha, alpha_from, 2}, Watch{alpha, alpha_from, beta, beta_from, 1}}) {
    SCOPED_TRACE(w.watcher.handle + " watching " + w.watched.handle);
    const std::string seen = Glyphs(w.watcher.door->Text().substr(w.watcher_from));
    EXPECT_NE(seen.find(w.watched.handle + " bet $200"), std::string::npos) << seen;
    std::set<CardText> dealt;
    const std::regex dealt_line(w.watched.handle + " was dealt: ([^\r\n]*)");
    // Each line names one card (what follows it may be a redrawn screen).
    for (auto it = std::sregex_iterator(seen.begin(), seen.end(), dealt_line); it != std::sregex_iterator(); ++it) {
      const std::vector<CardText> cards = CardsIn((*it)[1]);
      if (!cards.empty()) dealt.insert(cards[0]);
    }
    const std::vector<CardText> own = FirstHand(Glyphs(w.watched.door->Text().substr(w.watched_from)));
    EXPECT_EQ(dealt, std::set<CardText>(own.begin(), own.end()));
    EXPECT_EQ(ResultLines(w.watcher.results, w.watched.handle).size(), w.watched_hands) << w.watcher.results;
  }

  const int64_t alpha_shown = ShownBalance(alpha), beta_shown = ShownBalance(beta);
  EXPECT_EQ(alpha_shown, kStartMoney + BalanceChange(alpha_hands, kDefaultBet));
  EXPECT_EQ(beta_shown, kStartMoney + BalanceChange(beta_hands, 2 * kDefaultBet));
  Leave(alpha);
  Leave(beta);
  EXPECT_EQ(StoredBalance("Alpha"), alpha_shown);
  EXPECT_EQ(StoredBalance("Beta"), beta_shown);
}

// A caller who comes to the table during a hand waits for it to end, then
// sits down; the others are told he joined, and he is dealt in.
TEST_F(Table, ALateCallerWaitsForTheHandAndJoins) {
  Node& alpha = Start(1, Caller::kAnsi, 1);
  Node& beta = Start(2, Caller::kPlain, 2);
  Node& gamma = Start(3, Caller::kAnsi, 3);
  for (Node* node : {&alpha, &beta, &gamma}) SignOn(*node);
  SitDown(alpha);
  SitDown(beta);
  Bet(alpha);
  Bet(beta);
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));  // the hand is under way
  gamma.door->Type("j");
  ASSERT_TRUE(Next(gamma, "Waiting for end of hand so you can join the current game in"));
  ASSERT_TRUE(gamma.door->WaitForQuietScreen(300, kWaitMs));
  EXPECT_EQ(SeatOf(3), 0);

  // The join line may come before or after the next bet prompt.
  const size_t alpha_from = alpha.door->Text().size(), beta_from = beta.door->Text().size();
  ASSERT_TRUE(PlayUntilBet({&alpha, &beta}, {StandAlways, StandAlways}));
  ASSERT_TRUE(WaitForPrompt(gamma, Prompt::kBet));
  EXPECT_NE(SeatOf(3), 0);

  Bet(alpha);
  Bet(beta);
  std::vector<std::string> join_lines;
  for (int n = 0; n <= 10; ++n) join_lines.push_back("Gamma " + PhraseAt(TalkAction::kJoin, n));
  for (auto [other, from] : {std::pair{&alpha, alpha_from}, std::pair{&beta, beta_from}}) {
    SCOPED_TRACE(other->handle);
    EXPECT_GE(other->door->WaitForAny(join_lines, from, kWaitMs), 0) << other->door->Screen();
  }
  Bet(gamma);
  EXPECT_TRUE(Next(alpha, "Gamma was dealt: "));
}

// While they wait, callers chat: a chat line reaches every other seated
// node, a whisper only the node it is meant for, and "/" L lists the seated
// nodes with what each is doing.
TEST_F(Table, ChatWhisperAndListWhileWaiting) {
  Node& alpha = Start(1, Caller::kPlain, 1);
  Node& beta = Start(2, Caller::kAnsi, 2);
  Node& gamma = Start(3, Caller::kAnsi, 3);
  SeatAll({&alpha, &beta, &gamma});
  // Alpha bets first and synchronises the hand; Beta waits for him; Gamma
  // is still at his bet prompt, where nothing is shown to him.
  Bet(alpha);
  ASSERT_TRUE(WaitForState(alpha, 4));
  Bet(beta);
  ASSERT_TRUE(WaitForState(beta, 3));

  beta.door->Type("x");
  ASSERT_TRUE(Next(beta, "Enter chat line: "));
  beta.door->Type("Anyone for coffee?\r");
  ASSERT_TRUE(Next(alpha, "Beta says \"Anyone for coffee?\""));

  alpha.door->Type("/");
  ASSERT_TRUE(Next(alpha, "W)hisper, L)ist players, ?) Help:"));
  alpha.door->Type("w");
  ASSERT_TRUE(Next(alpha, "Which node: "));
  alpha.door->Type("2\r");
  ASSERT_TRUE(Next(alpha, "Message: "));
  alpha.door->Type("Just between us\r");
  ASSERT_TRUE(Next(beta, "Alpha whispers \"Just between us\""));

  alpha.door->Type("/");
  ASSERT_TRUE(Next(alpha, "W)hisper, L)ist players, ?) Help:"));
  alpha.door->Type("l");
  for (const char* line :
       {"Node  1: Alpha synchronizing (dealer)", "Node  2: Beta synchronizing", "Node  3: Gamma betting", "Shoe: "})
    ASSERT_TRUE(Next(alpha, line));

  // Gamma is shown the chat line once he waits too, and never the whisper.
  Bet(gamma);
  ASSERT_TRUE(Next(gamma, "Beta says \"Anyone for coffee?\""));
  ASSERT_TRUE(Next(alpha, "Gamma was dealt: "));  // the hand went on
  ASSERT_TRUE(gamma.door->WaitForQuietScreen(300, kWaitMs));
  EXPECT_EQ(gamma.door->Text().find("whispers"), std::string::npos) << gamma.door->Screen();
}

// A caller who stops typing in the chat line or at the "/" menu while he
// waits for his turn is warned, and the warning stays on his prompt's row
// until his key, however often the table is looked at meanwhile; the key
// brings the prompt back with what he typed. Beta's clock runs ten times as
// fast: warned after 3 s, returned to the BBS after 6 s; Alpha, at his Hit
// prompt, on the real clock, is not warned at all meanwhile.
TEST_F(Table, TheInactivityWarningStaysAtTheChatLineAndMenuUntilAKey) {
  ASSERT_TRUE(folder_->Write("ZEP_BJ.CFG", folder_->Read("ZEP_BJ.CFG") + "InactivityTimeout 60\n"));
  Node& alpha = Start(1, Caller::kAnsi, 3, {e2e::kRealClock});
  Node& beta = Start(2, Caller::kAnsi, 4);
  SeatAll({&alpha, &beta});
  Bet(alpha);
  Bet(beta);
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));  // Beta waits for his turn
  ASSERT_TRUE(WaitForState(beta, 1));
  PtyProcess& door = *beta.door;
  struct Input {
    std::string key;     // opens it
    std::string prompt;  // where the cursor then waits
    std::string answer;  // typed after the warning: its first key brings the prompt back
    bool to_alpha;       // the answer goes to Alpha's inbox (else it is shown to Beta)
    std::string shown;
  };
  for (const Input& input : {Input{"x", "Enter chat line: ", "hi\r", true, "says \"`Bright Magenta`hi"},
                             Input{"/", "W)hisper, L)ist players, ?) Help: ", "l", false, "Node  1: Alpha"}}) {
    SCOPED_TRACE(input.prompt);
    door.Type(input.key);
    ASSERT_TRUE(WaitAtCursor(beta, input.prompt));
    int row = 0, column = 0;
    door.Cursor(&row, &column);
    const std::string warning = "Are you still there? Press a key within ";
    bool warned = false;
    for (auto start = Clock::now(); !warned && Clock::now() - start < std::chrono::seconds(8);) {
      door.ReadFor(20);
      warned = door.Row(row).rfind(warning, 0) == 0;
    }
    ASSERT_TRUE(warned) << door.Screen();
    // A second and a half later (fifteen looks at the table) it still stands.
    door.ReadFor(1500);
    EXPECT_EQ(door.Row(row).rfind(warning, 0), 0u) << door.Screen();
    EXPECT_EQ(door.BeforeCursor().rfind(warning, 0), 0u) << door.Screen();
    if (input.answer.size() > 1) {
      door.Type(input.answer.substr(0, 1));
      ASSERT_TRUE(WaitAtCursor(beta, input.prompt + input.answer.substr(0, 1)));
      door.Type(input.answer.substr(1));
    } else {
      door.Type(input.answer);
    }
    if (input.to_alpha) {
      // Alpha sees it when he waits; it is in his inbox now.
      bool sent = false;
      for (auto start = Clock::now(); !sent && Clock::now() - start < std::chrono::milliseconds(kWaitMs);) {
        door.ReadFor(20);
        sent = folder_->Read("CHATLINE.1").find(input.shown) != std::string::npos;
      }
      EXPECT_TRUE(sent) << folder_->Read("CHATLINE.1");
    } else {
      ASSERT_TRUE(Next(beta, input.shown));
    }
    ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
    EXPECT_EQ(door.Screen().find("Are you still there?"), std::string::npos) << door.Screen();
  }
  EXPECT_EQ(alpha.door->Text().find("Are you still there?"), std::string::npos);
}

// A caller who drops the line in the middle of a hand gives up his seat: the
// other caller finishes the hand and plays the next one at once, whether the
// one who left held the turn or was waiting for it.
TEST_F(Table, ACallerHangingUpMidHandDoesNotHoldUpTheTable) {
  real_clock_ = true;
  struct Case {
    const char* name;
    int hangs_up;  // Alpha (node 1) holds the turn at his prompt; Beta waits for it
  };
  for (const Case& c : {Case{"holding the turn", 1}, Case{"waiting for the turn", 2}}) {
    SCOPED_TRACE(c.name);
    NewGameFolder();
    Node& alpha = Start(1, Caller::kAnsi, 1);
    Node& beta = Start(2, Caller::kPlain, 2);
    SeatAll({&alpha, &beta});
    Bet(alpha);
    Bet(beta);
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));
    ASSERT_TRUE(WaitForState(beta, 1));
    Node& gone = c.hangs_up == 1 ? alpha : beta;
    Node& stays = c.hangs_up == 1 ? beta : alpha;
    const auto start = Clock::now();
    gone.door->HangUp();
    ASSERT_TRUE(gone.door->WaitExit(kWaitMs, nullptr));
    EXPECT_EQ(SeatOf(gone.number), 0);

    if (c.hangs_up == 2) Answer(alpha, "\r");  // Alpha stands at the prompt he is at
    ASSERT_TRUE(PlayUntilBet({&stays}, {StandAlways}));
    Bet(stays);
    ASSERT_TRUE(PlayUntilBet({&stays}, {StandAlways}));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    EXPECT_LT(seconds, 10) << "the hand and the next took " << seconds << " s";
    EXPECT_EQ(SeatOf(gone.number), 0);
  }
}

// The dealer's hand in a results screen: its total and its cards.
struct DealerHand {
  int total = -1;
  std::vector<CardText> cards;
};
DealerHand DealerResult(const std::string& screen) {
  std::smatch m;
  if (!std::regex_search(screen, m, std::regex(R"(Dealer +\( ?(\d+)\))"))) return {};
  return {std::stoi(m[1]), DealerCards(screen)};
}

// The blackjack total of cards as shown.
int TotalOf(const std::vector<CardText>& cards) {
  int total = 0;
  bool ace = false;
  for (const CardText& c : cards) {
    if (c.rank == "A") {
      ace = true;
      total += 1;
    } else if (c.rank == "J" || c.rank == "Q" || c.rank == "K") {
      total += 10;
    } else {
      total += std::stoi(c.rank);
    }
  }
  return ace && total + 10 <= 21 ? total + 10 : total;
}

// The last seat drops the line in the middle of a round: the caller who
// stays is still shown the dealer's hand played to 17 or more (the highest
// seat left plays it, and deals the dealer's cards the deal had not reached
// yet), plays the next round at once, and the one who left has lost his
// stake in PLAYER.DAT, whether his hand would have won or not.
TEST_F(Table, TheLastSeatLeavingMidRoundStillHasTheDealerPlayedAndLosesTheStake) {
  real_clock_ = true;
  enum class When { kAtHitPrompt, kDuringTheDeal, kDuringTheResults };
  struct Case {
    const char* name;
    When when;
  };
  for (const Case& c : {Case{"at his Hit prompt", When::kAtHitPrompt}, Case{"during the deal", When::kDuringTheDeal},
                        Case{"during the results", When::kDuringTheResults}}) {
    SCOPED_TRACE(c.name);
    NewGameFolder();
    // Seed 1 gives the dealer two cards below 17 in each case.
    Node& alpha = Start(1, Caller::kAnsi, 1);
    Node& beta = Start(2, Caller::kPlain, 2);
    SeatAll({&alpha, &beta});
    const int64_t before = StoredBalance("Beta");
    ASSERT_EQ(before, kStartMoney);

    if (c.when == When::kDuringTheDeal) {
      // Beta synchronises the hand and hands the turn to Alpha, who is in
      // the chat prompt: the deal has begun and has not reached Beta yet.
      Bet(beta, "500");
      ASSERT_TRUE(WaitForState(beta, 4));
      Answer(alpha, "\rx");
      ASSERT_TRUE(Next(alpha, "Enter chat line: "));
      ASSERT_TRUE(WaitForState(beta, 1));
    } else {
      Bet(alpha);
      Bet(beta, "500");
      ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));
      Answer(alpha, "\r");
      ASSERT_TRUE(WaitForPrompt(beta, Prompt::kPlay));
      if (c.when == When::kDuringTheResults) {
        Answer(beta, "\r");
        ASSERT_TRUE(WaitForPrompt(beta, Prompt::kAnyKey));
      }
    }
    EXPECT_EQ(StoredBalance("Beta"), before - 500) << "the stake stays on the table";
    const auto start = Clock::now();
    beta.door->HangUp();
    ASSERT_TRUE(beta.door->WaitExit(kWaitMs, nullptr));
    EXPECT_EQ(SeatOf(2), 0);
    EXPECT_EQ(StoredBalance("Beta"), before - 500);

    if (c.when == When::kDuringTheDeal) Answer(alpha, "\r");
    ASSERT_TRUE(PlayUntilBet({&alpha}, {StandAlways}));
    const DealerHand dealer = DealerResult(alpha.results);
    ASSERT_GE(dealer.cards.size(), 2u) << alpha.results;
    EXPECT_EQ(TotalOf(dealer.cards), dealer.total) << alpha.results;
    EXPECT_GE(dealer.total, 17) << alpha.results;
    // He had to draw: his first two cards make less than 17.
    EXPECT_LT(TotalOf({dealer.cards[0], dealer.cards[1]}), 17) << alpha.results;
    EXPECT_GE(dealer.cards.size(), 3u) << alpha.results;

    Bet(alpha);
    ASSERT_TRUE(PlayUntilBet({&alpha}, {StandAlways}));
    const DealerHand next = DealerResult(alpha.results);
    EXPECT_GE(next.total, 17) << alpha.results;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    EXPECT_LT(seconds, 10) << "the round and the next took " << seconds << " s";
    EXPECT_EQ(StoredBalance("Beta"), before - 500);
  }
}

// Three callers, and the last seat drops the line at his Hit prompt: the
// turn goes round to the highest seat left, who plays the dealer's hand;
// both callers are shown the same dealer's hand, played to 17 or more, and
// the turn keeps going round in seat order through the next round.
TEST_F(Table, WithThreeCallersTheHighestSeatLeftPlaysTheDealer) {
  real_clock_ = true;
  Node& alpha = Start(1, Caller::kAnsi, 1);
  Node& beta = Start(2, Caller::kPlain, 2);
  Node& gamma = Start(3, Caller::kPlain, 3);
  SeatAll({&alpha, &beta, &gamma});
  for (Node* node : {&alpha, &beta, &gamma}) Bet(*node);
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));
  Answer(alpha, "\r");
  ASSERT_TRUE(WaitForPrompt(beta, Prompt::kPlay));
  Answer(beta, "\r");
  ASSERT_TRUE(WaitForPrompt(gamma, Prompt::kPlay));
  const auto start = Clock::now();
  gamma.door->HangUp();
  ASSERT_TRUE(gamma.door->WaitExit(kWaitMs, nullptr));

  ASSERT_TRUE(PlayUntilBet({&alpha, &beta}, {StandAlways, StandAlways}));
  const DealerHand seen_by_alpha = DealerResult(alpha.results);
  const DealerHand seen_by_beta = DealerResult(beta.results);
  EXPECT_GE(seen_by_alpha.total, 17) << alpha.results;
  EXPECT_EQ(seen_by_alpha.cards, seen_by_beta.cards) << alpha.results << beta.results;
  EXPECT_EQ(ResultLines(alpha.results, "Beta").size(), 1u) << alpha.results;
  EXPECT_EQ(ResultLines(beta.results, "Alpha").size(), 1u) << beta.results;

  Bet(alpha);
  Bet(beta);
  ASSERT_TRUE(PlayUntilBet({&alpha, &beta}, {StandAlways, StandAlways}));
  EXPECT_GE(DealerResult(beta.results).total, 17) << beta.results;
  EXPECT_EQ(DealerResult(alpha.results).cards, DealerResult(beta.results).cards);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
  EXPECT_LT(seconds, 15) << "the round and the next took " << seconds << " s";
}

// A door killed without its clean-up (SIGKILL) at each point of a round,
// in the first, a middle and the last seat, at a table of two or three and
// at one of sixteen, also where the nodes look every 100 ms instead of
// being woken (a game folder on a network share): the node that next looks
// at the table finds its process gone and clears its seat, so the others
// play on within a second, the killed caller keeps the loss of his stake,
// and nobody is shown the dead node again.
TEST_F(Table, AKilledNodeIsClearedAndTheOthersPlayOnWithinASecond) {
  real_clock_ = true;
  enum class When { kBetting, kDeal, kTurn, kResults };
  struct Case {
    const char* name;
    int callers;
    int killed;
    When when;
    bool polling = false;
  };
  const Case cases[] = {
      {"first seat at its bet prompt", 2, 1, When::kBetting},
      {"first seat during the deal", 2, 1, When::kDeal},
      {"first seat holding the turn", 2, 1, When::kTurn},
      {"middle seat holding the turn", 3, 2, When::kTurn},
      {"last seat holding the turn: the dealer's play", 3, 3, When::kTurn},
      {"last seat at its results", 2, 2, When::kResults},
      {"first of sixteen seats at its bet prompt", 16, 1, When::kBetting},
      {"middle of sixteen seats holding the turn", 16, 6, When::kTurn},
      {"middle seat holding the turn, the nodes polling", 3, 2, When::kTurn, true},
      {"middle of sixteen seats holding the turn, the nodes polling", 16, 6, When::kTurn, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewGameFolder(std::max(kNodes, c.callers));
    std::vector<std::string> env;
    if (c.polling) env.push_back("TABLEWIN_POLL_ONLY=1");
    std::vector<Node*> all;
    for (int n = 1; n <= c.callers; ++n) all.push_back(&Start(n, n == 1 ? Caller::kAnsi : Caller::kPlain, 10 + n, env));
    for (Node* node : all) SignOn(*node);
    for (Node* node : all) SitDown(*node);
    Node& killed = *all[c.killed - 1];
    std::vector<Node*> others;
    for (Node* node : all)
      if (node != &killed) others.push_back(node);

    switch (c.when) {
      case When::kBetting:  // the others wait in the synchronisation for him
        for (Node* node : others) Bet(*node);
        ASSERT_TRUE(WaitForSynchronization(others));
        break;
      case When::kDeal:  // he bet and sits in the chat prompt; the deal waits on his turn
        for (Node* node : others) Bet(*node);
        ASSERT_TRUE(WaitForState(*others[0], 4));  // the first to bet synchronises
        Answer(killed, "\rx");
        ASSERT_TRUE(Next(killed, "Enter chat line: "));
        for (Node* node : others) ASSERT_TRUE(WaitForState(*node, 1));
        break;
      case When::kTurn:  // the seats before him stand; he is at his Hit prompt
        for (Node* node : all) Bet(*node);
        for (Node* node : all) {
          ASSERT_TRUE(WaitForPrompt(*node, Prompt::kPlay));
          if (node == &killed) break;
          Answer(*node, "\r");
        }
        break;
      case When::kResults:  // everybody stood; he has his results on screen
        for (Node* node : all) Bet(*node);
        for (Node* node : all) {
          ASSERT_TRUE(WaitForPrompt(*node, Prompt::kPlay));
          Answer(*node, "\r");
        }
        ASSERT_TRUE(WaitForPrompt(killed, Prompt::kAnyKey));
        break;
    }
    const int64_t stake_left = StoredBalance(killed.handle);
    if (c.when != When::kBetting) {
      EXPECT_EQ(stake_left, kStartMoney - kDefaultBet);
    }

    ASSERT_EQ(kill(killed.door->pid(), SIGKILL), 0);
    const auto killed_at = Clock::now();
    ASSERT_TRUE(killed.door->WaitExit(kWaitMs, nullptr));

    // The next one to act gets his prompt: the seat after the dead one its
    // Hit prompt; after the last seat's turn the others their results; after
    // the results the first seat its next bet.
    Node& next = c.killed < c.callers ? *all[c.killed] : *others[0];
    Prompt wanted = c.killed < c.callers ? Prompt::kPlay : Prompt::kAnyKey;
    if (c.when == When::kResults) {
      wanted = Prompt::kBet;
      for (Prompt at = NextPrompt(next); at == Prompt::kAnyKey; at = NextPrompt(next)) Answer(next, " ");
    }
    ASSERT_TRUE(WaitForPrompt(next, wanted));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed_at).count();
    EXPECT_LT(ms, 1000) << "the table went on " << ms << " ms after the kill";
    std::printf("[ figure ] %s: the table went on %lld ms after the kill\n", c.name, static_cast<long long>(ms));
    EXPECT_EQ(SeatOf(c.killed), 0);
    EXPECT_FALSE(folder_->Exists("ONLINE." + std::to_string(c.killed)));
    int found = 0;  // by the node that looked first
    for (Node* node : others)
      if (folder_->Read("ZEP" + std::to_string(node->number) + ".LOG")
              .find("Node " + std::to_string(c.killed) + "'s door ended without its clean-up") != std::string::npos)
        ++found;
    EXPECT_EQ(found, 1);

    if (c.callers == 3 && c.killed == 2 && !c.polling) {
      // Alpha waits for Gamma's turn: his list shows the two live nodes.
      Node& alpha = *all[0];
      alpha.door->Type("/");
      ASSERT_TRUE(Next(alpha, "W)hisper, L)ist players, ?) Help:"));
      alpha.door->Type("l");
      ASSERT_TRUE(Next(alpha, "Node  1: Alpha"));
      ASSERT_TRUE(Next(alpha, "Node  3: Gamma"));
      ASSERT_TRUE(Next(alpha, "Shoe: "));
      EXPECT_EQ(alpha.door->Text().find("Node  2:", alpha.answered_at), std::string::npos);
    }
    ASSERT_TRUE(PlayUntilBet(others, std::vector<Policy>(others.size(), StandAlways)));
    EXPECT_EQ(StoredBalance(killed.handle), stake_left) << "the killed caller's stake stays lost";
  }
}

// An ANSI caller sees the table as pictures: the frame with its titles, his
// cards, the dealer's card back and up card, and on the results screen the
// letters and the cards again; a plain caller gets the same game as lines.
TEST_F(Table, CardsArePicturesForAnsiAndLinesForPlainCallers) {
  for (Caller caller : {Caller::kAnsi, Caller::kPlain}) {
    const bool ansi = caller == Caller::kAnsi;
    SCOPED_TRACE(ansi ? "ANSI caller" : "plain caller");
    NewGameFolder();
    Node& node = Start(1, caller, 3);  // six and seven against the dealer's two
    PtyProcess& door = *node.door;
    SignOn(node);
    SitDown(node);
    Bet(node);
    ASSERT_TRUE(WaitForPrompt(node, Prompt::kPlay));
    const std::string screen = door.Screen();
    std::smatch hand, up;
    ASSERT_TRUE(std::regex_search(screen, hand, std::regex(R"(You +\( ?\d+\) ([^\n]*))"))) << screen;
    ASSERT_TRUE(std::regex_search(screen, up, std::regex(R"(Dealer card up: ([^\n]*))"))) << screen;
    const std::vector<CardText> mine = CardsIn(hand[1]);
    const std::vector<CardText> dealer_up = CardsIn(up[1]);
    ASSERT_EQ(mine.size(), 2u) << screen;
    ASSERT_EQ(dealer_up.size(), 1u) << screen;

    if (ansi) {
      EXPECT_EQ(door.At(1, 3, 12), " Your Cards ") << screen;
      EXPECT_EQ(door.At(1, 31, 16), " Tablewin v2.30 ");
      EXPECT_EQ(door.At(1, 57, 13), " Dealer Card ");
      // The frame spans rows 1..9 and columns 1..75.
      EXPECT_NE(door.At(9, 1), " ");
      EXPECT_NE(door.At(9, 75), " ");
      EXPECT_EQ(door.At(9, 76), " ");
      // The message area starts below it: "Dealing...", then the hand line
      // (which once was written over it).
      EXPECT_EQ(door.Row(10), "Dealing...") << screen;
      EXPECT_EQ(door.At(11, 1), "Y") << screen;
      // Each card's frame corner at its column, row 2; its rank in the first
      // row of the face and its suit under it, two columns in.
      for (size_t k = 0; k < 2; ++k) {
        const int col = 2 + 4 * static_cast<int>(k);
        EXPECT_EQ(door.At(2, col), "╔") << k;
        EXPECT_EQ(door.At(3, col + 2), mine[k].rank.substr(0, 1)) << k;
        EXPECT_EQ(door.At(4, col + 2), mine[k].suit) << k;
      }
      EXPECT_EQ(door.At(2, 55), "╔");  // the dealer's hole card, face down
      for (int row = 3; row <= 7; ++row) EXPECT_EQ(door.At(row, 57), "<") << row;
      EXPECT_EQ(door.At(2, 59), "╔");  // and his up card over its right part
      EXPECT_EQ(door.At(3, 61), dealer_up[0].rank.substr(0, 1));
      EXPECT_EQ(door.At(4, 61), dealer_up[0].suit);
      EXPECT_EQ(screen.find("were dealt"), std::string::npos);
    } else {
      EXPECT_EQ(screen.find("Your Cards"), std::string::npos) << screen;
      std::vector<CardText> dealt;
      static const std::regex dealt_line(R"(You  were dealt: ([^\n]*))");
      for (auto it = std::sregex_iterator(screen.begin(), screen.end(), dealt_line); it != std::sregex_iterator(); ++it)
        for (const CardText& card : CardsIn((*it)[1])) dealt.push_back(card);
      EXPECT_EQ(dealt, mine) << screen;
    }

    // Stand; a key after the hand, and the results screen up to its key.
    Answer(node, "\r");
    ASSERT_TRUE(WaitForPrompt(node, Prompt::kAnyKey));
    Answer(node, " ");
    ASSERT_TRUE(WaitForPrompt(node, Prompt::kAnyKey));
    const std::string results = door.Screen();
    const std::vector<CardText> dealer = DealerCards(results);
    ASSERT_GE(dealer.size(), 2u) << results;
    EXPECT_EQ(dealer[1], dealer_up[0]);
    if (ansi) {
      EXPECT_EQ(door.At(6, 1) + door.At(7, 1) + door.At(8, 1), "YOU") << results;
      std::string letters;
      for (int row = 6; row <= 11; ++row) letters += door.At(row, 44);
      EXPECT_EQ(letters, "DEALER");
      EXPECT_EQ(door.At(6, 2), "╔");
      EXPECT_EQ(door.At(7, 4), mine[0].rank.substr(0, 1));
      EXPECT_EQ(door.At(8, 4), mine[0].suit);
      EXPECT_EQ(door.At(6, 45), "╔");
      EXPECT_EQ(door.At(7, 47), dealer[0].rank.substr(0, 1));
    } else {
      EXPECT_NE(results.find("***     Final Standings     ***"), std::string::npos) << results;
      EXPECT_EQ(results.find("DEALER"), std::string::npos) << results;
      // No cursor is ever placed or moved on a plain terminal.
      EXPECT_FALSE(std::regex_search(door.Raw(), std::regex("\x1b\\[[0-9;]*[HABCDfJKsu]"))) << results;
      PrintScreen(node, "plain caller's results");
    }
  }
}

// Callers who wait (for the others to bet, for their turn) must not spin:
// each node uses under 1% of a core over three seconds, in the betting and
// synchronising waits and in the turn waits.
TEST_F(Table, WaitingCallersUseAlmostNoCpu) {
  real_clock_ = true;
  Node& alpha = Start(1, Caller::kAnsi, 1);
  Node& beta = Start(2, Caller::kPlain, 2);
  Node& gamma = Start(3, Caller::kAnsi, 3);
  const std::vector<Node*> all = {&alpha, &beta, &gamma};
  for (Node* node : all) SignOn(*node);
  for (Node* node : all) SitDown(*node);

  // CPU time in microseconds from the scheduler: clock ticks (10 ms) would
  // be too coarse for a limit of 30 ms.
  auto measure = [&](const std::string& situation) {
    std::vector<int64_t> before;
    for (Node* node : all) before.push_back(e2e::ProcessCpuUs(node->door->pid()));
    alpha.door->ReadFor(3000);  // the others' little output waits in their terminals
    for (size_t i = 0; i < all.size(); ++i) {
      ASSERT_GE(before[i], 0);
      const double used_ms = (e2e::ProcessCpuUs(all[i]->door->pid()) - before[i]) / 1000.0;
      const std::string node = "node " + std::to_string(all[i]->number);
      char figure[32];
      snprintf(figure, sizeof figure, "%.2f", used_ms);
      std::cout << situation << ", " << node << ": " << figure << " ms of CPU in 3 s\n";
      RecordProperty(situation + ", " + node + ", CPU ms in 3 s", figure);
      EXPECT_LT(used_ms, 30.0) << situation << ", " << node;
    }
  };

  // Alpha synchronises, Beta waits for him, Gamma sits at his bet prompt.
  Bet(alpha);
  ASSERT_TRUE(WaitForState(alpha, 4));
  Bet(beta);
  ASSERT_TRUE(WaitForState(beta, 3));
  measure("betting and synchronising");

  // Alpha at his Hit/Stand prompt, Beta and Gamma waiting for their turns.
  Bet(gamma);
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));
  ASSERT_TRUE(WaitForState(beta, 1));
  ASSERT_TRUE(WaitForState(gamma, 1));
  measure("waiting for the turn");
}

// The results screen of an ANSI caller alone at the table: the art on rows
// 1..5 above the letters and the cards, the dealer's line and the caller's
// under the cards, each alone on its row, the key prompt on the next row and
// nothing below; after the key the next round's bet prompt stands on a clean
// row with nothing after it, and the art is still whole.
TEST_F(Table, ResultsScreenOfOneHandThenACleanBetPrompt) {
  Node& alpha = Start(1, Caller::kAnsi, 3);
  PtyProcess& door = *alpha.door;
  SignOn(alpha);
  SitDown(alpha);
  Bet(alpha);
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));
  Answer(alpha, "\r");
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
  PrintScreen(alpha, "end of the hand");
  Answer(alpha, " ");
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
  PrintScreen(alpha, "results");
  EXPECT_TRUE(ArtOnTop(door));
  EXPECT_EQ(door.At(6, 1) + door.At(7, 1) + door.At(8, 1), "YOU");
  EXPECT_EQ(door.At(6, 2), "╔");
  EXPECT_TRUE(RowsAre(door, 13, {DealerRow(), ResultRow("You"), kAnyKeyRow, "", "", "", "", "", "", "", "", "", ""}));

  Answer(alpha, " ");
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kBet));
  PrintScreen(alpha, "next bet prompt");
  int row = 0, col = 0;
  door.Cursor(&row, &col);
  EXPECT_TRUE(RowsAre(door, row, {kBetRow}));
  EXPECT_TRUE(RowsAre(door, row - 1, {"Shoe: \\d+/104"}));
  EXPECT_TRUE(ArtOnTop(door));
  for (int below = row + 1; below <= 25; ++below) EXPECT_EQ(door.Row(below), "") << door.Screen();
}

// Three splits (seed 6178 deals four twos): during play every hand's two
// cards stay visible in the frame, and the results screen holds all four
// hands' cards and the dealer's line with all four result lines, each alone
// on its row, the key prompt under them.
TEST_F(Table, FourHandsKeepTheirCardsAndAllResultsAreReadable) {
  Node& alpha = Start(1, Caller::kAnsi, 6178);
  PtyProcess& door = *alpha.door;
  SignOn(alpha);
  SitDown(alpha);
  Bet(alpha);
  int splits = 0, stands = 0;
  while (stands < 4) {
    ASSERT_EQ(NextPrompt(alpha), Prompt::kPlay) << door.Screen();
    if (Offered(door).find('S') != std::string::npos) {
      ++splits;
      Answer(alpha, "s");
      continue;
    }
    if (stands == 3) {
      // Hand 4's prompt: every hand's cards, two rows apart.
      PrintScreen(alpha, "the fourth hand's prompt");
      const char* const kRanks[4][2] = {{"2", "A"}, {"2", "3"}, {"2", "5"}, {"2", "J"}};
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 2; ++k)
          EXPECT_EQ(door.At(3 + 2 * j, 4 + 4 * k), kRanks[j][k]) << "hand " << j << ", card " << k << "\n"
                                                                 << door.Screen();
      EXPECT_EQ(door.At(15, 1), "╘") << door.Screen();  // the frame, six rows taller
    }
    ++stands;
    Answer(alpha, "\r");
  }
  EXPECT_EQ(splits, 3);
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
  Answer(alpha, " ");
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
  PrintScreen(alpha, "four hands' results");
  EXPECT_TRUE(ArtOnTop(door));
  for (int j = 0; j < 4; ++j) EXPECT_EQ(door.At(7 + 2 * j, 4), "2") << "hand " << j;
  EXPECT_TRUE(RowsAre(
      door, 19, {DealerRow(), ResultRow("You"), ResultRow("You"), ResultRow("You"), ResultRow("You"), kAnyKeyRow, ""}));
  EXPECT_EQ(ResultLines(door.Screen(), "You").size(), 4u);

  Answer(alpha, " ");
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kBet));
  PrintScreen(alpha, "bet prompt after four hands");
  int row = 0, col = 0;
  door.Cursor(&row, &col);
  EXPECT_TRUE(RowsAre(door, row, {kBetRow}));
  EXPECT_LE(row, 23);
  EXPECT_TRUE(ArtOnTop(door));
  for (int below = row + 1; below <= 25; ++below) EXPECT_EQ(door.Row(below), "") << door.Screen();
}

// Three ANSI callers through one round: every caller's results screen holds
// the art on top, then in the message area the other callers' result lines,
// the dealer's and his own, each alone on its row, then the key prompt; and
// each next bet prompt stands on a clean row.
TEST_F(Table, ResultsSeenFromEverySeat) {
  Node& alpha = Start(1, Caller::kAnsi, 3);
  Node& beta = Start(2, Caller::kAnsi, 4);
  Node& gamma = Start(3, Caller::kAnsi, 5);
  const std::vector<Node*> all = {&alpha, &beta, &gamma};
  for (Node* node : all) SignOn(*node);
  for (Node* node : all) SitDown(*node);
  for (Node* node : all) Bet(*node);
  ASSERT_TRUE(PlayUntilBet(all, {StandAlways, StandAlways, StandAlways}));
  for (Node* node : all) {
    SCOPED_TRACE(node->handle);
    std::cout << "---- " << node->handle << ", results ----\n" << node->results << "\n----\n";
    PrintScreen(*node, "next bet prompt");
    // The results: the art, then the lines from row 13 on.
    const std::vector<std::string> rows = [&] {
      std::vector<std::string> lines;
      size_t at = 0;
      for (size_t end; (end = node->results.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(node->results.substr(at, end - at));
      lines.push_back(node->results.substr(at));
      return lines;
    }();
    ASSERT_GE(rows.size(), 18u);
    std::set<std::string> others;
    bool dealer = false, own = false, prompt = false;
    for (size_t i = 12; i < rows.size(); ++i) {
      const std::string& text = rows[i];
      if (text.empty()) continue;
      EXPECT_FALSE(prompt) << "row " << i + 1 << " after the key prompt: " << text << "\n" << node->results;
      if (std::regex_match(text, std::regex(DealerRow()))) {
        dealer = true;
      } else if (std::regex_match(text, std::regex(ResultRow("You")))) {
        EXPECT_TRUE(dealer) << node->results;
        own = true;
      } else if (std::regex_match(text, std::regex(kAnyKeyRow))) {
        prompt = true;
      } else {
        bool known = false;
        for (Node* other : all)
          if (other != node && std::regex_match(text, std::regex(ResultRow(other->handle)))) {
            others.insert(other->handle);
            known = true;
          }
        // A later seat's play that reached this node only once its results
        // screen was up (the node got its turn without looking into its
        // inbox again): hand lines and table talk, each a whole row.
        known = known || KnownAreaRow(text);
        EXPECT_TRUE(known) << "row " << i + 1 << ": \"" << text << "\"\n" << node->results;
      }
    }
    EXPECT_TRUE(dealer && own && prompt) << node->results;
    for (size_t i = 1; i < 5; ++i) EXPECT_FALSE(rows[i].empty()) << "art row " << i + 1 << "\n" << node->results;
    EXPECT_NE(rows[4].find("the round is over"), std::string::npos) << node->results;
    // The other two callers' results reach the caller before his next prompt.
    EXPECT_EQ(others.size(), 2u) << node->results;

    int row = 0, col = 0;
    node->door->Cursor(&row, &col);
    EXPECT_TRUE(RowsAre(*node->door, row, {kBetRow}));
    for (int below = row + 1; below <= 25; ++below) EXPECT_EQ(node->door->Row(below), "") << node->door->Screen();
  }
}

// While one caller plays, another waits and chats: the chat prompts, the
// "/" menu and its help and the chat line arriving at the player all stand
// inside the message area, each on a row of its own; the frame and its cards
// are never scrolled away or written over, however many prompts there are.
TEST_F(Table, ChatAndMenuPromptsStayInTheMessageArea) {
  Node& alpha = Start(1, Caller::kAnsi, 3);
  Node& beta = Start(2, Caller::kAnsi, 4);
  SeatAll({&alpha, &beta});
  Bet(alpha);
  Bet(beta);
  ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));  // Beta waits for his turn
  ASSERT_TRUE(WaitForState(beta, 1));
  PtyProcess& door = *beta.door;
  ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
  const std::string frame_top = door.Row(1);
  const std::string frame_bottom = door.Row(9);
  ASSERT_NE(frame_top.find("Your Cards"), std::string::npos) << door.Screen();

  auto check_frame = [&](const std::string& moment) {
    EXPECT_EQ(door.Row(1), frame_top) << moment << "\n" << door.Screen();
    EXPECT_EQ(door.Row(9), frame_bottom) << moment << "\n" << door.Screen();
    for (int row = 24; row <= 25; ++row) EXPECT_EQ(door.Row(row), "") << moment << "\n" << door.Screen();
  };
  // Empty chat lines, enough to run the area over several times.
  for (int i = 0; i < 14; ++i) {
    door.Type("x");
    ASSERT_TRUE(WaitAtCursor(beta, "Enter chat line: "));
    door.Type("\r");
    ASSERT_TRUE(WaitAtCursor(beta, ""));
    ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
    check_frame("empty chat line " + std::to_string(i));
  }
  // The menu and its help at the bottom of the area.
  for (int i = 0; i < 3; ++i) {
    door.Type("/");
    ASSERT_TRUE(WaitAtCursor(beta, "W)hisper, L)ist players, ?) Help: "));
    door.Type("?");
    ASSERT_TRUE(WaitAtCursor(beta, ""));
    ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
    int row = 0, col = 0;
    door.Cursor(&row, &col);
    EXPECT_TRUE(RowsAre(door, row - 4,
                        {"W\\)hisper, L\\)ist players, \\?\\) Help:", "\\? This help screen",
                         "List players in current game", "Whisper to another player", ""}));
    check_frame("help " + std::to_string(i));
  }
  PrintScreen(beta, "the menu's help at the bottom of the area");
  door.Type("x");
  ASSERT_TRUE(WaitAtCursor(beta, "Enter chat line: "));
  door.Type("Anyone for coffee?\r");
  ASSERT_TRUE(door.WaitForQuietScreen(200, kWaitMs));
  check_frame("a chat line sent");

  // Alpha is shown it before his next prompt, on a row of its own.
  Answer(alpha, "\r");
  ASSERT_TRUE(Next(alpha, "Beta says \"Anyone for coffee?\""));
  ASSERT_TRUE(alpha.door->WaitForQuietScreen(100, kWaitMs));
  PrintScreen(alpha, "a chat line arrived");
  const std::string screen = alpha.door->Screen();
  EXPECT_NE(screen.find("\nBeta says \"Anyone for coffee?\"\n"), std::string::npos) << screen;
}

// The rows a round puts in a caller's message area, each whole: a row that
// is none of them holds one text printed over another.
bool KnownAreaRow(const std::string& row) {
  static const std::vector<std::regex> kForms = [] {
    std::vector<std::regex> forms;
    for (const std::string& pattern : std::vector<std::string>{
             std::string("Dealing\\.\\.\\."), "(Alpha|Beta|Gamma|Delta) was dealt: " + kCardsPattern,
             std::string("(Alpha|Beta|Gamma|Delta) bet \\$\\d+"), "Dealer card up: " + kCardsPattern,
             "(You|Alpha|Beta|Gamma|Delta) +\\( ?\\d+\\) " + kCardsPattern +
                 " *( Bust| Blackjack!| Natural Blackjack!| Twenty-one| Three 7's Twenty-one)?",
             std::string("Hit(, Double)?(, Split)?, or \\[Stand\\]:"),
             std::string("While waiting for your turn hit a key to chat or '/\\?' for the command menu\\.")})
      forms.emplace_back(pattern);
    return forms;
  }();
  static const std::set<std::string> kPhrases = [] {
    std::set<std::string> phrases;
    for (TalkAction action : {TalkAction::kHit, TalkAction::kDouble, TalkAction::kStand, TalkAction::kSplit,
                              TalkAction::kJoin, TalkAction::kLeave})
      for (int n = 0; n <= 10; ++n) {
        std::string text;
        bool colour = false;
        for (char c : PhraseAt(action, n)) {
          if (c == '`')
            colour = !colour;
          else if (!colour && c != '\r' && c != '\n')
            text += c;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        for (const char* name : {"", "Alpha ", "Beta ", "Gamma ", "Delta "}) phrases.insert(name + text);
      }
    return phrases;
  }();
  if (row.empty() || kPhrases.count(row) != 0) return true;
  for (const std::regex& form : kForms)
    if (std::regex_match(row, form)) return true;
  return false;
}

// Two ANSI callers play four rounds, hitting up to 20 so that the message
// area scrolls over and over, on the node that plays and on the node that
// watches. At every Hit/Stand prompt each row of the area is one whole line
// of the round, the prompt stands alone on the cursor's row with the
// "Dealer card up" line two rows above, the frame is whole and nothing
// lies below the area.
TEST_F(Table, EveryLineOfALongRoundStaysReadable) {
  Node& alpha = Start(1, Caller::kAnsi, 1);
  Node& beta = Start(2, Caller::kAnsi, 2);
  SeatAll({&alpha, &beta});
  int prompts = 0;
  auto check = [&](Node& node) {
    const PtyProcess& door = *node.door;
    ++prompts;
    int row = 0, col = 0;
    door.Cursor(&row, &col);
    EXPECT_TRUE(std::regex_match(door.BeforeCursor(), std::regex("Hit(, Double)?(, Split)?, or \\[Stand\\]: ")))
        << door.Screen();
    EXPECT_EQ(door.Row(row).size() + 1, door.BeforeCursor().size()) << door.Screen();
    EXPECT_EQ(door.Row(row - 1), "") << door.Screen();
    EXPECT_EQ(door.Row(row - 2).rfind("Dealer card up: ", 0), 0u) << door.Screen();
    EXPECT_NE(door.Row(1).find(" Your Cards "), std::string::npos) << door.Screen();
    EXPECT_EQ(door.At(9, 1), "╘") << door.Screen();
    for (int r = 10; r <= 25; ++r)
      EXPECT_TRUE(r <= 23 ? KnownAreaRow(door.Row(r)) : door.Row(r).empty())
          << node.handle << ", row " << r << ": \"" << door.Row(r) << "\"\n"
          << door.Screen();
  };
  Policy alpha_hits = [&](int total, const std::string&) {
    check(alpha);
    return total < 21 ? 'H' : '\r';
  };
  Policy beta_hits = [&](int total, const std::string&) {
    check(beta);
    return total < 21 ? 'H' : '\r';
  };
  for (int round = 0; round < 4; ++round) {
    Bet(alpha);
    Bet(beta);
    ASSERT_TRUE(PlayUntilBet({&alpha, &beta}, {alpha_hits, beta_hits}));
  }
  PrintScreen(beta, "Beta at his last bet prompt");
  EXPECT_GE(prompts, 6);
}

// Callers join and leave in a loop while Alpha and Gamma play round after
// round: the joiner, Beta, comes back at random moments of their rounds, the
// results included, plays a round and leaves at his next bet prompt.
// Whenever he finds a hand under way he waits for it to end; no caller at
// the table is ever kept waiting more than a few seconds. Some of the nodes'
// table lock calls are slow (a loaded machine, a slow share), which widens
// every moment between a look at the table and the lock that acts on it.
// The loop runs for TABLEWIN_JOIN_LOOP_SECONDS (40 when not set; the long
// run is 300).
class JoinLoop : public Table {
 protected:
  enum class Slowed { kJoiner, kPlayers };
  void Run(Slowed slowed) {
    real_clock_ = true;
    // Before each of a slowed node's tries for the table lock: a player
    // takes many locks in a round, the joiner few.
    const int lock_delay_ms = slowed == Slowed::kJoiner ? 250 : 60;
    constexpr int kThinkMs = 800;   // a caller takes a quarter to three quarters of this over his bet
    constexpr int kGlanceMs = 150;  // over any other prompt, and the joiner over his J
    // The joiner's own turns take seconds with his slowed locks.
    constexpr int64_t kMostWaitMs = 8000;
    const char* asked = std::getenv("TABLEWIN_JOIN_LOOP_SECONDS");
    const int seconds = asked != nullptr ? std::atoi(asked) : 40;

    const std::vector<std::string> slow = {"TABLEWIN_TEST_TABLE_LOCK_DELAY_MS=" + std::to_string(lock_delay_ms)};
    Node& alpha = Start(1, Caller::kPlain, 1, slowed == Slowed::kPlayers ? slow : std::vector<std::string>{});
    Node& beta = Start(2, Caller::kPlain, 2, slowed == Slowed::kJoiner ? slow : std::vector<std::string>{});
    Node& gamma = Start(3, Caller::kPlain, 3, slowed == Slowed::kPlayers ? slow : std::vector<std::string>{});
    SeatAll({&alpha, &gamma});
    SignOn(beta);

    // Each caller: when he last answered, or the prompt he is thinking over
    // and when he will answer it.
    struct Bot {
      Node* node;
      Clock::time_point since = Clock::now();  // of his last answer
      Prompt thinking = Prompt::kNone;
      Clock::time_point answer_at = Clock::now();
      int rounds_left = 0;  // the joiner's, before he leaves
    };
    std::vector<Bot> bots = {{&alpha}, {&beta}, {&gamma}};
    Bot& joiner = bots[1];
    enum class Joiner { kAtMenu, kJoining, kSeated, kLeaving } joiner_is = Joiner::kAtMenu;
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    const auto think = [&](int most) { return std::chrono::milliseconds(random() % most); };
    joiner.answer_at = Clock::now() + think(kThinkMs);

    int joins = 0, waited_joins = 0, rounds = 0;
    int64_t longest_wait_ms = 0, longest_join_ms = 0;
    Clock::time_point joined_at;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // The prompt a caller is at: written since his last answer and on the
    // cursor's row.
    const auto fresh_prompt = [this](const Node& node) {
      const std::string& text = node.door->Text();
      const Prompt prompt = PromptOf(node);
      const char* written = prompt == Prompt::kPlay     ? "or [Stand]: "
                            : prompt == Prompt::kAnyKey ? "< Press any key to continue >"
                                                        : "Bet amount or Quit [";
      return prompt != Prompt::kNone && text.find(written, node.answered_at) != std::string::npos ? prompt
                                                                                                  : Prompt::kNone;
    };
    std::string stuck;
    while (Clock::now() < end && stuck.empty()) {
      for (Bot& bot : bots) {
        Node& node = *bot.node;
        node.door->ReadFor(2);
        const auto now = Clock::now();
        if (&bot == &joiner && joiner_is != Joiner::kSeated) {
          if (joiner_is == Joiner::kAtMenu && now >= bot.answer_at) {
            Answer(node, "j");
            joined_at = now;
            joiner_is = Joiner::kJoining;
          } else if (joiner_is == Joiner::kJoining && fresh_prompt(node) == Prompt::kBet) {
            ++joins;
            if (node.door->Text().find("Waiting for end of hand", node.answered_at) != std::string::npos)
              ++waited_joins;
            longest_join_ms = std::max<int64_t>(
                longest_join_ms, std::chrono::duration_cast<std::chrono::milliseconds>(now - joined_at).count());
            joiner_is = Joiner::kSeated;
            bot.since = now;
            bot.rounds_left = 1;
          } else if (joiner_is == Joiner::kJoining &&
                     node.door->Text().find("Which:", node.answered_at) != std::string::npos) {
            stuck = "Beta was sent back to the menu without a seat";
          } else if (joiner_is == Joiner::kLeaving &&
                     node.door->Text().find("Which:", node.answered_at) != std::string::npos) {
            joiner_is = Joiner::kAtMenu;
            bot.answer_at = now + think(kGlanceMs);
          }
          if (joiner_is != Joiner::kSeated) continue;
        }
        if (bot.thinking == Prompt::kNone) {
          const Prompt prompt = fresh_prompt(node);
          if (prompt == Prompt::kNone) {
            const int64_t waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - bot.since).count();
            if (waited > 2 * kMostWaitMs) stuck = node.handle + " has waited " + std::to_string(waited) + " ms";
            continue;
          }
          longest_wait_ms = std::max<int64_t>(
              longest_wait_ms, std::chrono::duration_cast<std::chrono::milliseconds>(now - bot.since).count());
          bot.thinking = prompt;
          bot.answer_at = now + (prompt == Prompt::kBet ? std::chrono::milliseconds(kThinkMs / 4) + think(kThinkMs / 2)
                                                        : think(kGlanceMs));
        }
        if (now < bot.answer_at) continue;
        const Prompt prompt = bot.thinking;
        bot.thinking = Prompt::kNone;
        bot.since = now;
        if (prompt == Prompt::kPlay) {
          Answer(node, HandTotal(*node.door) < 17 ? "h" : "\r");
        } else if (prompt == Prompt::kAnyKey) {
          Answer(node, " ");
        } else if (&bot == &joiner && bot.rounds_left-- == 0) {
          Answer(node, "q\r");
          joiner_is = Joiner::kLeaving;
        } else {
          if (bot.node == &alpha) ++rounds;
          Answer(node, "\r");
        }
      }
    }
    std::printf(
        "[ figure ] seed %u, %d s: %d joins (%d waited for a hand to end), %d rounds; longest wait for a live "
        "node %lld ms, longest join %lld ms\n",
        seed, seconds, joins, waited_joins, rounds, static_cast<long long>(longest_wait_ms),
        static_cast<long long>(longest_join_ms));
    const std::string dat = folder_->Read("ZEP_BJ.DAT");
    std::string record;
    for (unsigned char c : dat) record += std::to_string(c) + " ";
    EXPECT_EQ(stuck, "") << "ZEP_BJ.DAT: " << record;
    EXPECT_LE(longest_wait_ms, kMostWaitMs);
    EXPECT_GE(joins, seconds / 20) << "the joiner hardly got a seat";
  }
};

// The joiner's own lock calls are slow: he must never take a seat in a hand
// that is still passing its turns.
TEST_F(JoinLoop, ASlowJoinerComingAndGoingNeverHoldsUpTheTable) { Run(Slowed::kJoiner); }

// The players' lock calls are slow: the node that starts a hand must never
// start it over a joiner who sat down after it last looked.
TEST_F(JoinLoop, AJoinerBesideSlowPlayersNeverHoldsUpTheTable) { Run(Slowed::kPlayers); }

}  // namespace

// The cells a row of the screen takes: its UTF-8 characters.
size_t CellsIn(const std::string& row) {
  size_t cells = 0;
  for (unsigned char c : row) cells += (c & 0xC0) != 0x80 ? 1 : 0;
  return cells;
}

// The rows of a screen as Screen() gives it, from row 1.
std::vector<std::string> RowsOf(const std::string& screen) {
  std::vector<std::string> rows;
  size_t at = 0;
  for (size_t end; (end = screen.find('\n', at)) != std::string::npos; at = end + 1)
    rows.push_back(screen.substr(at, end - at));
  rows.push_back(screen.substr(at));
  return rows;
}

// No row of a screen reaches column 80.
::testing::AssertionResult WithinColumn79(const std::string& screen) {
  const std::vector<std::string> rows = RowsOf(screen);
  for (size_t i = 0; i < rows.size(); ++i)
    if (CellsIn(rows[i]) > 79)
      return ::testing::AssertionFailure() << "row " << i + 1 << " is " << CellsIn(rows[i]) << " cells wide:\n"
                                           << screen;
  return ::testing::AssertionSuccess();
}

// The first seat splits its eights as often as it is asked to (hands - 1
// times); the other seats stand on 19, 17 and 14 and the dealer on 17, so
// that nobody draws but the first seat's split hands.
std::vector<std::string> SplitShoe(int seats, int hands) {
  const char* const kOthers[3][2] = {{"10S", "9H"}, {"10C", "7D"}, {"9S", "5C"}};
  const char* const kFill[] = {"10D", "9D", "5H", "KC", "6S", "AS"};
  std::vector<std::string> top = {"8H"};
  for (int k = 1; k < seats; ++k) top.push_back(kOthers[k - 1][0]);
  top.push_back("10H");  // the dealer's hole card
  top.push_back(hands >= 2 ? "8D" : "9C");
  for (int k = 1; k < seats; ++k) top.push_back(kOthers[k - 1][1]);
  top.push_back("7C");  // the up card
  int fill = 0;
  // Each split: the split hand's new second card, then the new hand's.
  for (int split = 1; split < hands; ++split) {
    top.push_back(split + 1 < hands ? (split == 1 ? "8C" : "8S") : kFill[fill++]);
    top.push_back(kFill[fill++]);
  }
  return top;
}

char SplitWhenOffered(int, const std::string& offered) { return offered.find('S') != std::string::npos ? 's' : '\r'; }

// Up to four ANSI callers at 80x25 and 80x24, the first seat with one to
// four hands: when each caller is asked for the key after the results, the
// dealer's line and every one of his own results lines stand on his screen
// together, right under the pictures, the art still on top (his terminal
// never scrolled), no row past column 79. The other seats' results reach
// him too: an earlier seat's while he waits for the dealer, the others
// under his own lines or, where they do not fit, on the page after his key,
// at his next bet prompt.
TEST_F(Table, OwnResultsStayOnScreenUntilTheCallersKey) {
  struct Case {
    int seats;
    int hands;       // the first seat's
    int first_rows;  // the first seat's terminal; the others take 24 and 25 in turn
  };
  const Case kCases[] = {{4, 4, 25}, {4, 4, 24}, {2, 4, 24}, {3, 3, 25}, {3, 3, 24}, {2, 2, 24}, {4, 1, 24}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.seats) + " seats, " + std::to_string(c.hands) + " hands, the first seat at 80x" +
                 std::to_string(c.first_rows));
    NewGameFolder(4);
    std::vector<Node*> seated;
    std::vector<Policy> policies;
    for (int n = 1; n <= c.seats; ++n) {
      const int rows = n == 1 ? c.first_rows : (n % 2 == 0 ? 24 : 25);
      seated.push_back(&Start(n, Caller::kAnsi, static_cast<uint64_t>(n), {}, e2e::Terminal{rows, false}));
      policies.push_back(n == 1 ? Policy(SplitWhenOffered) : Policy(StandAlways));
    }
    for (Node* node : seated) SignOn(*node);
    for (Node* node : seated) SitDown(*node);
    StackShoe(SplitShoe(c.seats, c.hands));
    for (Node* node : seated) Bet(*node);
    ASSERT_TRUE(PlayUntilBet(seated, policies));
    EXPECT_EQ(std::count(seated[0]->actions.begin(), seated[0]->actions.end(), 's'), c.hands - 1);

    for (size_t i = 0; i < seated.size(); ++i) {
      const Node& node = *seated[i];
      SCOPED_TRACE(node.handle);
      const int hands = i == 0 ? c.hands : 1;
      std::cout << "---- " << node.handle << " at 80x" << node.door->rows() << ", results ----\n"
                << node.results << "\n----\n";
      PrintScreen(node, "next bet prompt");
      ASSERT_EQ(node.key_screens.size(), 2u);  // the end of the hand, the results
      EXPECT_EQ(node.scrolled_at_key[1], node.scrolled_at_key[0]) << "the terminal scrolled:\n" << node.results;
      const std::vector<std::string> rows = RowsOf(node.results);
      ASSERT_EQ(rows.size(), static_cast<size_t>(node.door->rows()));
      EXPECT_NE(rows[4].find("the round is over"), std::string::npos) << node.results;
      const int top = 13 + 2 * (hands - 1);  // the row under the last hand's pictures
      EXPECT_TRUE(std::regex_match(rows[static_cast<size_t>(top - 1)], std::regex(DealerRow()))) << node.results;
      for (int j = 0; j < hands; ++j)
        EXPECT_TRUE(std::regex_match(rows[static_cast<size_t>(top + j)], std::regex(ResultRow("You"))))
            << "hand " << j << "\n"
            << node.results;
      EXPECT_EQ(ResultLines(node.results, "You").size(), static_cast<size_t>(hands)) << node.results;
      int row = 0, col = 0;
      EXPECT_TRUE(
          EndsWith(node.results.substr(0, node.results.find_last_not_of('\n') + 1), "< Press any key to continue >"))
          << node.results;
      EXPECT_TRUE(WithinColumn79(node.results));

      const std::string bet_screen = node.door->Screen();
      EXPECT_TRUE(WithinColumn79(bet_screen));
      EXPECT_TRUE(ArtOnTop(*node.door));
      node.door->Cursor(&row, &col);
      EXPECT_TRUE(RowsAre(*node.door, row, {kBetRow}));
      EXPECT_LT(row, node.door->rows());
      for (size_t k = 0; k < seated.size(); ++k) {
        if (k == i) continue;
        const size_t wanted = k == 0 ? static_cast<size_t>(c.hands) : 1u;
        // Each of them shown on some screen of this caller's round: those
        // that came while he waited for the dealer were on his play screen
        // (a loaded machine brings them earlier), the rest on his results
        // pages.
        std::set<std::string> shown;
        for (const std::string& screen : node.round_screens)
          for (const Settled& line : ResultLines(screen, seated[k]->handle)) {
            std::string cards;
            for (const CardText& card : line.cards) cards += card.rank + card.suit + " ";
            shown.insert(cards + std::to_string(static_cast<int>(line.result)));
          }
        EXPECT_EQ(shown.size(), wanted) << seated[k]->handle << "'s results\n" << node.results << "\n" << bet_screen;
      }
    }
  }
}

// A hand that ends at ten cards, 21 made of four aces, four twos, a three
// and a six, beating the dealer's 17: the caller sees the tenth card and the
// 21 during play (an ANSI caller in the message area, a plain one in his
// text), and his lines and the ones the other seat is shown ("Twenty-one",
// "Won! $200" after ten card names and a full row of blanks) each stand on
// one row within column 79.
TEST_F(Table, ATenCardHandIsShownAndItsLinesFit) {
  const std::string kTen = "( ?(10|[2-9JQKA])(♥|♦|♣|♠) ){10}";
  for (Caller caller : {Caller::kAnsi, Caller::kPlain}) {
    SCOPED_TRACE(caller == Caller::kAnsi ? "ANSI" : "plain");
    NewGameFolder();
    Node& alpha = Start(1, caller, 1);
    Node& beta = Start(2, Caller::kAnsi, 2);
    SeatAll({&alpha, &beta});
    StackShoe({"AH", "10S", "10H", "AD", "9S", "7C", "AC", "AS", "2H", "2D", "2C", "2S", "3H", "6D"});
    Bet(alpha);
    Bet(beta);
    Policy hit = [](int, const std::string&) { return 'H'; };
    ASSERT_TRUE(PlayUntilBet({&alpha, &beta}, {hit, StandAlways}));
    EXPECT_EQ(alpha.actions, "HHHHHHHH");
    ASSERT_EQ(alpha.key_screens.size(), 2u);
    PrintScreen(alpha, "next bet prompt");
    std::cout << "---- Alpha, the end of the hand ----\n" << alpha.key_screens[0] << "\n----\n";
    std::cout << "---- Alpha, results ----\n" << alpha.key_screens[1] << "\n----\n";
    std::cout << "---- Beta, results ----\n" << beta.results << "\n----\n";

    // During play, before the key prompt that ends the hand.
    const std::regex played("(^|\n)You +\\(21\\) " + kTen + " *Twenty-one(\n|$)");
    EXPECT_TRUE(std::regex_search(alpha.key_screens[0], played)) << alpha.key_screens[0];
    EXPECT_TRUE(WithinColumn79(alpha.key_screens[0]));
    // Beta was sent the same line; in his output it runs from a line's start
    // to its end.
    std::smatch m;
    const std::string beta_text = Glyphs(beta.door->Text());
    ASSERT_TRUE(std::regex_search(beta_text, m, std::regex("Alpha +\\(21\\) " + kTen + " *Twenty-one")));
    EXPECT_LE(CellsIn(m[0]), 79u) << m[0];

    // The results: one whole row each.
    const std::regex won("(^|\n)(You|Alpha) +\\(21\\) " + kTen + " *Won! \\$200(\n|$)");
    EXPECT_TRUE(std::regex_search(alpha.key_screens[1], won)) << alpha.key_screens[1];
    EXPECT_TRUE(WithinColumn79(alpha.key_screens[1]));
    EXPECT_TRUE(std::regex_search(beta.results, won)) << beta.results;
    EXPECT_TRUE(WithinColumn79(beta.results));
    EXPECT_TRUE(WithinColumn79(beta.key_screens[0]));
    EXPECT_EQ(ShownBalance(alpha), kStartMoney + kDefaultBet);
  }
}

// Keys typed before a prompt is there are no chat: Space and Enter pressed
// together at the results' key prompt bring the bet prompt, not "Enter chat
// line:", for a caller alone at the table and for one of two; an Enter that
// bets and a key typed along with it bring the Hit prompt.
TEST_F(Table, KeysTypedAheadDoNotOpenTheChatLine) {
  const std::vector<std::string> kShoe = {"10H", "10S", "10C", "6D", "9S", "7C"};
  auto no_chat_since = [](const Node& node, size_t from) {
    return node.door->Text().find("Enter chat line", from) == std::string::npos;
  };
  {
    SCOPED_TRACE("alone");
    Node& alpha = Start(1, Caller::kAnsi, 1);
    SignOn(alpha);
    SitDown(alpha);
    StackShoe({"10H", "10C", "6D", "7C"});
    Bet(alpha);
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));
    Answer(alpha, "\r");
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
    Answer(alpha, " ");
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
    const size_t from = alpha.door->Text().size();
    Answer(alpha, " \r");
    EXPECT_EQ(NextPrompt(alpha), Prompt::kBet) << alpha.door->Screen();
    ASSERT_TRUE(alpha.door->WaitForQuietScreen(300, kWaitMs));
    PrintScreen(alpha, "Space and Enter at the key prompt");
    EXPECT_TRUE(no_chat_since(alpha, from)) << alpha.door->Screen();

    StackShoe({"10H", "10C", "6D", "7C"});
    const size_t bet_at = alpha.door->Text().size();
    Answer(alpha, "\rx");
    EXPECT_EQ(NextPrompt(alpha), Prompt::kPlay) << alpha.door->Screen();
    ASSERT_TRUE(alpha.door->WaitForQuietScreen(300, kWaitMs));
    EXPECT_TRUE(no_chat_since(alpha, bet_at)) << alpha.door->Screen();
    EXPECT_TRUE(EndsWith(alpha.door->BeforeCursor(), "or [Stand]: ")) << alpha.door->Screen();
  }
  {
    SCOPED_TRACE("one of two");
    NewGameFolder();
    Node& alpha = Start(1, Caller::kAnsi, 1);
    Node& beta = Start(2, Caller::kAnsi, 2);
    SeatAll({&alpha, &beta});
    StackShoe(kShoe);
    Bet(alpha);
    Bet(beta);
    for (Node* node : {&alpha, &beta}) {
      ASSERT_TRUE(WaitForPrompt(*node, Prompt::kPlay));
      Answer(*node, "\r");
    }
    for (Node* node : {&alpha, &beta}) {
      ASSERT_TRUE(WaitForPrompt(*node, Prompt::kAnyKey));
      Answer(*node, " ");
    }
    for (Node* node : {&alpha, &beta}) ASSERT_TRUE(WaitForPrompt(*node, Prompt::kAnyKey));
    Answer(alpha, " ");
    const size_t from = beta.door->Text().size();
    Answer(beta, " \r");
    EXPECT_EQ(NextPrompt(beta), Prompt::kBet) << beta.door->Screen();
    ASSERT_TRUE(beta.door->WaitForQuietScreen(300, kWaitMs));
    PrintScreen(beta, "Space and Enter at the key prompt, beside Alpha");
    EXPECT_TRUE(no_chat_since(beta, from)) << beta.door->Screen();
  }
}

// Three splits of tens (10, 10, then 10 and 10 again): at every Hit prompt
// after a split, and on the results screen, each hand that the next one
// lies over still shows every card's rank and suit in the row it keeps (a
// ten as "10"), and the last hand's cards show whole. With the suits
// reaching the terminal as characters of no width the pictures still
// stand on their columns: each card's bars, the frame's right edge and
// the dealer's cards, after every repaint of the growing frame.
TEST_F(Table, SplitHandsKeepTheirCardsReadable) {
  // The hands after each split: the first hand is played on, the new one
  // last.
  const std::vector<std::vector<std::vector<std::string>>> kHands = {
      {{"10♥", "10♠"}},
      {{"10♥", "10♦"}, {"10♠", "9♥"}},
      {{"10♥", "10♣"}, {"10♠", "9♥"}, {"10♦", "8♦"}},
      {{"10♥", "5♠"}, {"10♠", "9♥"}, {"10♦", "8♦"}, {"10♣", "4♥"}},
  };
  for (bool controls : {false, true}) {
    SCOPED_TRACE(controls ? "suits as control characters" : "suits as glyphs");
    NewGameFolder();
    Node& alpha = Start(1, Caller::kAnsi, 1, {}, e2e::Terminal{25, controls});
    PtyProcess& door = *alpha.door;
    SignOn(alpha);
    SitDown(alpha);
    StackShoe({"10H", "9C", "10S", "7C", "10D", "9H", "10C", "8D", "5S", "4H"});
    Bet(alpha);

    // Where hand j's card k shows its rank (and, covered, its suit): the
    // row under the picture's top edge.
    auto check_hands = [&](const std::vector<std::vector<std::string>>& hands, int first_row, const std::string& at) {
      for (size_t j = 0; j < hands.size(); ++j) {
        const int row = first_row + 2 * static_cast<int>(j) + 1;
        const bool covered = j + 1 < hands.size();
        for (size_t k = 0; k < hands[j].size(); ++k) {
          const int column = 2 + 4 * static_cast<int>(k);
          const std::string& card = hands[j][k];
          const std::string rank = card.substr(0, card.find_first_of("\xe2"));
          const std::string suit = card.substr(rank.size());
          SCOPED_TRACE(at + ", hand " + std::to_string(j) + ", card " + card);
          if (covered) {
            const int from = column + 3 - static_cast<int>(rank.size());
            EXPECT_EQ(door.At(row, from, static_cast<int>(rank.size())), rank) << door.Screen();
            if (!controls) {
              EXPECT_EQ(door.At(row, column + 3), suit) << door.Screen();
            }
          } else if (k + 1 == hands[j].size()) {
            // The last card whole: rank and suit down its left side.
            EXPECT_EQ(door.At(row, column + 2), rank.substr(0, 1)) << door.Screen();
            if (rank == "10") {
              EXPECT_EQ(door.At(row + 1, column + 2), "0") << door.Screen();
            }
            if (!controls) {
              EXPECT_EQ(door.At(row + (rank == "10" ? 2 : 1), column + 2), suit) << door.Screen();
            }
            // Its bars, on every row of the face.
            for (int r = row; r < row + 5; ++r) {
              EXPECT_EQ(door.At(r, column + 3), "│") << "row " << r << "\n" << door.Screen();
              EXPECT_EQ(door.At(r, column + 7), "│") << "row " << r << "\n" << door.Screen();
              EXPECT_EQ(door.At(r, column + 10), "║") << "row " << r << "\n" << door.Screen();
            }
          }
        }
      }
    };

    int splits = 0, stands = 0;
    while (stands < 4) {
      ASSERT_EQ(NextPrompt(alpha), Prompt::kPlay) << door.Screen();
      ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
      const std::string at = std::to_string(splits) + " splits";
      check_hands(kHands[static_cast<size_t>(splits)], 2, at);
      // The frame's right edge on every row inside it, and the dealer's up
      // card (a 7 of clubs at column 59) with its bars and its right edge.
      const int bottom = 9 + 2 * splits;
      EXPECT_EQ(door.At(bottom, 1), "╘") << at << "\n" << door.Screen();
      for (int r = 2; r < bottom; ++r) {
        EXPECT_EQ(door.At(r, 75), "║") << at << ", row " << r << "\n" << door.Screen();
        EXPECT_EQ(door.At(r, 1), "│") << at << ", row " << r << "\n" << door.Screen();
      }
      for (int r = 3; r <= 7; ++r) {
        EXPECT_EQ(door.At(r, 62), "│") << at << ", row " << r << "\n" << door.Screen();
        EXPECT_EQ(door.At(r, 66), "│") << at << ", row " << r << "\n" << door.Screen();
        EXPECT_EQ(door.At(r, 69), "║") << at << ", row " << r << "\n" << door.Screen();
      }
      if (splits == 3 && stands == 0) PrintScreen(alpha, "after three splits");
      if (Offered(door).find('S') != std::string::npos) {
        ++splits;
        Answer(alpha, "s");
        continue;
      }
      ++stands;
      Answer(alpha, "\r");
    }
    EXPECT_EQ(splits, 3);
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
    Answer(alpha, " ");
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
    ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));
    PrintScreen(alpha, "results of four hands of tens");
    check_hands(kHands[3], 6, "results");
    // The dealer's cards from column 45, 3 apart: 9 and 7 of clubs, then a
    // 2 of hearts (the first card of the decks under the stacked ones), all
    // of whose face shows.
    for (int r = 7; r <= 11; ++r) {
      EXPECT_EQ(door.At(r, 54), "│") << "row " << r << "\n" << door.Screen();
      EXPECT_EQ(door.At(r, 58), "│") << "row " << r << "\n" << door.Screen();
      EXPECT_EQ(door.At(r, 61), "║") << "row " << r << "\n" << door.Screen();
    }
    Answer(alpha, " ");
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kBet));
  }
}

// The first seat at 80x24 types while his results wait for the other
// seat's: with one hand the chat line takes a row under his own lines and
// goes out; with four hands, whose lines fill the screen down to its last
// row, the key is not taken at all. Either way his own lines stay where
// they are and his terminal never scrolls.
TEST_F(Table, TypingWhileTheResultsWaitLeavesTheCallersOwnLines) {
  for (int hands : {1, 4}) {
    SCOPED_TRACE(std::to_string(hands) + " hands");
    NewGameFolder();
    Node& alpha = Start(1, Caller::kAnsi, 1, {}, e2e::Terminal{24, false});
    Node& beta = Start(2, Caller::kAnsi, 2);
    PtyProcess& door = *alpha.door;
    SeatAll({&alpha, &beta});
    StackShoe(SplitShoe(2, hands));
    Bet(alpha);
    Bet(beta);
    for (int stands = 0; stands < hands;) {
      ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kPlay));
      const char key = SplitWhenOffered(0, Offered(door));
      stands += key == '\r' ? 1 : 0;
      Answer(alpha, std::string(1, key));
    }
    ASSERT_TRUE(WaitForPrompt(beta, Prompt::kPlay));
    Answer(beta, "\r");
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
    ASSERT_TRUE(WaitForPrompt(beta, Prompt::kAnyKey));
    const int scrolled = door.ScrolledOff();
    Answer(alpha, " ");  // Beta keeps the table waiting at his key prompt
    const int top = 13 + 2 * (hands - 1);
    ASSERT_TRUE(door.WaitForRowText(top + hands, "You", kWaitMs)) << door.Screen();
    ASSERT_TRUE(door.WaitForQuietScreen(300, kWaitMs));
    const std::string own = [&] {
      std::string rows;
      for (int r = top; r <= top + hands; ++r) rows += door.Row(r) + "\n";
      return rows;
    }();
    door.Type("x");
    if (hands == 1) {
      ASSERT_TRUE(WaitAtCursor(alpha, "Enter chat line: "));
      door.Type("hello\r");
      ASSERT_TRUE(door.WaitForQuietScreen(300, kWaitMs));
    } else {
      ASSERT_TRUE(door.WaitForQuietScreen(500, kWaitMs));
      EXPECT_EQ(door.Text().find("Enter chat line", alpha.read), std::string::npos) << door.Screen();
    }
    Answer(beta, " ");
    if (hands == 1) {
      EXPECT_TRUE(Next(beta, "Alpha says \"hello\""));
    }
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kAnyKey));
    ASSERT_TRUE(door.WaitForQuietScreen(300, kWaitMs));
    PrintScreen(alpha, "results after typing while they waited");
    std::string now;
    for (int r = top; r <= top + hands; ++r) now += door.Row(r) + "\n";
    EXPECT_EQ(now, own) << door.Screen();
    EXPECT_EQ(door.ScrolledOff(), scrolled) << door.Screen();
    EXPECT_TRUE(WithinColumn79(door.Screen()));
    Answer(alpha, " ");
    ASSERT_TRUE(WaitForPrompt(alpha, Prompt::kBet));
  }
}
