// Whole visits to the table by one caller alone at it: a shoe written in the
// order the test wants the cards dealt, a caller who answers each prompt once
// it is on screen, and the balance checked in memory and in PLAYER.DAT.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../common/game_folder.h"
#include "../common/records.h"
#include "../common/test_clock.h"
#include "doorkit/kit.h"
#include "doorkit/link.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/settings.h"
#include "live_nodes.h"
#include "platform/platform.h"
#include "table/cards.h"
#include "table/render.h"
#include "table/round.h"
#include "table/table.h"
#include "table/table_record.h"
#include "tournament/players.h"

namespace {

// The caller waited for a key that the test gave no answer for.
struct CallerStuck {};
// The door tried to end during a test.
struct DoorEnded {};

// Shows line ends, so that a failure message reads as the screen did.
std::string Visible(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n\n";
    else if (c == '\x1b')
      shown += "\\e";
    else
      shown += c;
  }
  return shown;
}

// A caller who reads the screen before typing: each answer is typed once its
// prompt has appeared after the previous one. A key read that would wait
// with no answer left is a fault of the round (or of the test).
class ScriptedCaller : public doorkit::CallerLink {
 public:
  struct Answer {
    std::string prompt;
    std::string keys;
    // When set, the caller also waits for this before typing.
    bool (*ready)() = nullptr;
  };

  explicit ScriptedCaller(std::vector<Answer> answers) : answers_(std::move(answers)) {}

  int Read(char* buffer, size_t max, int timeout_ms, int) override {
    if (typed_.empty() && next_ < answers_.size()) {
      const Answer& answer = answers_[next_];
      // A prompt counts where the cursor stands (or just above it, for a
      // notice that ends with its line end): scrolling the message area
      // sends its old lines, old prompts among them, again.
      const doorkit::VirtualScreen& screen = doorkit::kit().screen;
      const bool at_cursor =
          (screen.RowText(screen.Row()) + "\n" + screen.RowText(screen.Row() - 1)).find(answer.prompt) !=
          std::string::npos;
      const size_t at = at_cursor ? output.find(answer.prompt, seen_) : std::string::npos;
      if (at != std::string::npos && answer.ready != nullptr && !answer.ready()) {
        if (timeout_ms != 0) usleep(20000);  // the kit reads again
        return 0;
      }
      if (at != std::string::npos) {
        seen_ = at + answer.prompt.size();
        typed_ = answer.keys;
        ++next_;
        screens.push_back(doorkit::kit().screen);
      }
    }
    if (typed_.empty()) {
      if (timeout_ms == 0) return 0;
      if (hang_up_when_done) return -1;
      throw CallerStuck{};
    }
    const size_t n = std::min(max, typed_.size());
    typed_.copy(buffer, n);
    typed_.erase(0, n);
    return static_cast<int>(n);
  }

  bool Write(std::string_view bytes) override {
    output.append(bytes);
    return true;
  }

  bool AllAnswered() const { return next_ == answers_.size() && typed_.empty(); }

  std::string output;
  // Hangs up, instead of failing, when a wait comes after the last answer.
  bool hang_up_when_done = false;
  // The screen as it stood when each answer was typed.
  std::vector<doorkit::VirtualScreen> screens;

 private:
  std::vector<Answer> answers_;
  size_t next_ = 0;
  size_t seen_ = 0;
  std::string typed_;
};

using Answer = ScriptedCaller::Answer;
Answer Bet(const std::string& typed) { return {"Bet amount or ", typed + "\r"}; }
// H, D, S, or Enter to stand.
Answer Choose(const std::string& key) { return {"or [", key}; }
Answer AnyKey() { return {"Press any key", " "}; }

// "KH", "TD" (ten), "7S": rank, then suit.
Card Parse(const std::string& code) {
  const std::string ranks = "23456789TJQKA";
  const std::string suits = "HDCS";
  return MakeCard(2 + static_cast<int>(ranks.find(code[0])), static_cast<int>(suits.find(code[1])));
}

void PutU16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// A one-deck shoe at position 0 dealing these cards first; the rest of it is
// twos of clubs, so that a card dealt by mistake shows in the results.
std::string ShoeBytes(const std::vector<std::string>& dealt) {
  std::string bytes(ShoeFileSize(1), '\0');
  bytes[21] = 1;
  for (size_t i = 0; i < 52; ++i) PutU16(bytes, 24 + 2 * i, i < dealt.size() ? Parse(dealt[i]) : MakeCard(2, 2));
  return bytes;
}

// A table of two nodes; node 2 may be seated by another player.
std::string TableBytes(uint16_t node2_seat = 0, uint8_t flags = 0) {
  std::string bytes(TableFileSize(2), '\0');
  bytes[0] = static_cast<char>(flags);
  bytes[2] = 2;
  PutU16(bytes, 5, node2_seat);
  return bytes;
}

uint16_t StoredSeat(int node) {
  const std::string bytes = ScratchGameFolder::ReadFile("ZEP_BJ.DAT");
  const size_t at = 3 + 2 * static_cast<size_t>(node - 1);
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

int16_t StoredShoePosition() {
  const std::string bytes = ScratchGameFolder::ReadFile("ZEP_BJ.CRD");
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[22]) | (static_cast<uint8_t>(bytes[23]) << 8));
}

uint32_t StoredWealth(int account = 0) {
  const std::string bytes = ScratchGameFolder::ReadFile("PLAYER.DAT");
  const size_t at = static_cast<size_t>(account) * kPlayerRecordSize;
  if (bytes.size() < at + kPlayerRecordSize) return 0xdeadbeef;
  uint8_t raw[kPlayerRecordSize];
  std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + kPlayerRecordSize), raw);
  PlayerRecord record;
  DecodePlayerRecord(raw, &record);
  return record.wealth;
}

// The lines appear on screen, in this order.
testing::AssertionResult ShownInOrder(const std::string& screen, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = screen.find(line, at);
    if (found == std::string::npos)
      return testing::AssertionFailure() << "\"" << Visible(line) << "\" not shown (in this order) in:\n"
                                         << Visible(screen);
    at = found + line.size();
  }
  return testing::AssertionSuccess();
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

void EndDoorInTest() { throw DoorEnded{}; }

class RoundTest : public GameFolderFixture {
 protected:
  RoundTest() : GameFolderFixture("round") {}
  LiveNodes live_nodes_;  // made in the test's folder

  void SetUp() override {
    game_folder = ".\\";
    game_settings.total_nodes = 2;
    game_settings.total_decks = 1;
    game_settings.shoe_decks = 1;
    game_settings.min_bet = 10;
    game_settings.max_bet = 1000;
    game_settings.default_bet = 25;
    game_settings.daily_money = 500;
    od_control.od_node = 1;
    od_control.user_ansi = od_control.user_avatar = od_control.user_rip = false;
    od_control.od_logfile = false;
    od_control.od_before_exit = EndDoorInTest;
    shuffle_on_first_seat = false;
  }

  void TearDown() override {
    CloseTableFile();
    platform::SetWallClockForTests(nullptr);
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    doorkit::kit().exiting = false;
    doorkit::kit().hung_up = false;
    shuffle_on_first_seat = true;
    card_symbols = true;
  }

  // The caller Ann (account 0) on node 1 with this balance, before the
  // table; the game files as the start-up leaves them, with the shoe and the
  // table given.
  void Arrive(uint32_t wealth, const std::vector<std::string>& dealt, std::vector<Answer> answers,
              doorkit::Emulation emulation = doorkit::Emulation::kPlain,
              const std::string& table_bytes = TableBytes()) {
    WriteFile("PLAYER.DAT", Bytes(Player(1, "Ann", wealth)));
    WriteFile("ZEP_BJ.CRD", ShoeBytes(dealt));
    WriteFile("ZEP_BJ.DAT", table_bytes);
    TakeNode(1, "Ann", wealth, std::move(answers), emulation);
  }

  // The player on node n has account n - 1.
  static PlayerRecord Player(int node, const char* handle, uint32_t wealth) {
    PlayerRecord player;
    player.SetHandle(handle);
    player.wealth = wealth;
    player.account = static_cast<int16_t>(node - 1);
    return player;
  }

  static std::string Bytes(const PlayerRecord& player) { return PlayerRecordBytes(player); }

  // This process becomes node n with its signed-on player and its caller.
  void TakeNode(int node, const char* handle, uint32_t wealth, std::vector<Answer> answers,
                doorkit::Emulation emulation = doorkit::Emulation::kPlain) {
    current_player = Player(node, handle, wealth);
    od_control.od_node = node;
    table_node.my_node = node;
    table_node.my_seat_value = static_cast<uint16_t>(node);
    card_symbols = false;  // suits as letters in the caller's lines
    OpenTableFile();
    ReadTable();
    ReadShoe();

    doorkit::UseMemoryLink(emulation);
    od_control.user_ansi = emulation == doorkit::Emulation::kAnsi;
    auto caller = std::make_unique<ScriptedCaller>(std::move(answers));
    caller_ = caller.get();
    doorkit::kit().link = std::move(caller);
  }

  // Plays the visit; what the caller was shown.
  std::string Visit() {
    try {
      PlayTable();
    } catch (const CallerStuck&) {
      ADD_FAILURE() << "the round waited for a key the caller had no answer for; shown:\n" << Visible(caller_->output);
    } catch (const DoorEnded&) {
      ADD_FAILURE() << "the door ended; shown:\n" << Visible(caller_->output);
    }
    od_flush_output();  // the menu's wait for a key would send the rest
    EXPECT_TRUE(caller_->AllAnswered()) << Visible(caller_->output);
    return caller_->output;
  }

  ScriptedCaller* caller_ = nullptr;
};

// One visit: the shoe in dealing order (the caller's first card, the hole
// card, the caller's second card, the up card, then the caller's draws and
// the dealer's), the answers, the lines that must be shown in that order,
// how many Hit/Stand prompts there are, and the balance afterwards.
struct Scenario {
  const char* name;
  uint32_t wealth;
  std::vector<std::string> shoe;
  std::vector<Answer> answers;
  std::vector<std::string> shown;
  int prompts;
  uint32_t final_wealth;
  uint16_t max_bet = 1000;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class RoundScenarioTest : public RoundTest, public testing::WithParamInterface<Scenario> {};

const Scenario kScenarios[] = {
    {"WonAtTheMaximumBet",
     5000,
     {"KH", "9C", "QS", "8D"},
     {Bet("5000"), AnyKey(), Choose("\r"), AnyKey(), AnyKey(), Bet("Q")},
     {"You have $5000.  Bet amount or Quit [25]: 5000\r\n", "Maximum bet: $1000\r\n",
      "Your bet has been adjusted to 1000.\r\n", "You  were dealt:  KH\r\n", "You  were dealt:  QS\r\n",
      "You                       (20)  KH  QS \r\n", "Dealer card up:  8D\r\n",
      // A king and a queen are no pair.
      "\r\nHit, Double, or [Stand]: ", "\r\n          ***     Final Standings     ***\n\r\r\n",
      "Dealer                    (17)  9C  8D \r\n", "You                       (20)  KH  QS  Won! $1000\r\n",
      "You have $6000.  Bet amount or Quit [1000]: "},
     1,
     6000},
    {"Push",
     1000,
     {"KH", "TC", "7S", "7D"},
     {Bet("100"), Choose("\r"), AnyKey(), AnyKey(), Bet("Q")},
     {"Dealer                    (17) 10C  7D \r\n", "(17)  KH  7S  Push\r\n", "You have $1000."},
     1,
     1000},
    {"BustLosesThoughTheDealerBustsToo",
     1000,
     {"TH", "6C", "6S", "TD", "9C", "KS"},
     {Bet("100"), Choose("H"), AnyKey(), AnyKey(), Bet("Q")},
     {"(16) 10H  6S \r\n", "(25) 10H  6S  9C  Bust\n\r",
      // The dealer draws on 16.
      "Dealer                    (26)  6C 10D  KS  Bust\n\r", "(25) 10H  6S  9C  Lost\r\n", "You have $900."},
     1,
     900},
    {"DoubleTakesOneCardAndNoMorePrompt",
     1000,
     {"6H", "9C", "5S", "8D", "2C"},
     {Bet("100"), Choose("D"), AnyKey(), AnyKey(), Bet("Q")},
     {"(11)  6H  5S \r\n", "(13)  6H  5S  2C \r\n", "(13)  6H  5S  2C  Lost\r\n", "You have $800."},
     1,
     800},
    {"SplitWithOneHandDoubled",
     1000,
     {"8H", "7C", "8S", "TD", "3C", "9D", "TH"},
     {Bet("100"), Choose("S"), Choose("D"), Choose("\r"), AnyKey(), AnyKey(), Bet("Q")},
     {"(16)  8H  8S \r\n", "Hit, Double, Split, or [Stand]: ", "(11)  8H  3C \r\n", "Hit, Double, or [Stand]: ",
      "(21)  8H  3C 10H  Twenty-one\n\r", "(17)  8S  9D \r\n", "Dealer                    (17)  7C 10D \r\n",
      "(21)  8H  3C 10H  Won! $200\r\n", "(17)  8S  9D  Push\r\n", "You have $1200."},
     3,
     1200},
    {"NaturalPaysTwiceAndBlackjackOneAndAHalf",
     1000,
     {"AH", "9C", "KH", "8D", "AD", "9S", "KS", "8C"},
     {Bet("100"), AnyKey(), AnyKey(), Bet("25"), AnyKey(), AnyKey(), Bet("Q")},
     {"(21)  AH  KH  Natural Blackjack!\n\r", "(21)  AH  KH  Won! $200\r\n",
      // The last bet is the next default.
      "You have $1200.  Bet amount or Quit [100]: ", "(21)  AD  KS  Blackjack!\n\r", "(21)  AD  KS  Won! $37\r\n",
      "You have $1237."},
     0,
     1237},
    {"DealerDrawsTo17",
     1000,
     {"TH", "5C", "8S", "9D", "AS", "2C"},
     {Bet("100"), Choose("\r"), AnyKey(), AnyKey(), Bet("Q")},
     {"Dealer                    (17)  5C  9D  AS  2C \r\n", "(18) 10H  8S  Won! $100\r\n"},
     1,
     1100},
    {"DealerStandsOnSoft17",
     1000,
     {"TH", "AC", "8S", "6D"},
     {Bet("100"), Choose("\r"), AnyKey(), AnyKey(), Bet("Q")},
     {"Dealer                    (17)  AC  6D \r\n", "(18) 10H  8S  Won! $100\r\n"},
     1,
     1100},
    // Split and double go on the table only while the balance covers every
    // bet standing: losing all of them takes the whole balance and no more,
    // and the caller cannot bet any further.
    {"StakeNeverPassesTheBalance",
     300,
     {"8H", "9C", "8S", "TD", "2C", "8D", "5D"},
     {Bet("100"), Choose("S"), Choose("D"), Choose("\r"), AnyKey(), AnyKey(), AnyKey()},
     {"Hit, Double, Split, or [Stand]: ", "(10)  8H  2C \r\n", "Hit, Double, or [Stand]: ", "(16)  8S  8D \r\n",
      "\r\nHit, or [Stand]: ", "(15)  8H  2C  5D  Lost\r\n", "(16)  8S  8D  Lost\r\n",
      "You have $0.\n\rMinimum bet: $10\r\n", "Come back tomorrow when you will be given $500.\r\n"},
     3,
     0},
    // A hand's bet is a 16-bit amount: no double may take it past 65535.
    {"DoubleNeverTakesAHandPastTheLargestBet",
     200000,
     {"6H", "9C", "5S", "8D"},
     {Bet("40000"), Choose("\r"), AnyKey(), AnyKey(), Bet("Q")},
     {"(11)  6H  5S \r\n", "\r\nHit, or [Stand]: ", "(11)  6H  5S  Lost\r\n", "You have $160000."},
     1,
     160000,
     65535},
    {"QuitAtTheFirstPrompt", 1000, {}, {Bet("q")}, {"You have $1000.  Bet amount or Quit [25]: q\r\n"}, 0, 1000},
};

TEST_P(RoundScenarioTest, PlaysAndSettles) {
  const Scenario& s = GetParam();
  game_settings.max_bet = s.max_bet;
  Arrive(s.wealth, s.shoe, s.answers);
  const std::string shown = Visit();
  EXPECT_TRUE(ShownInOrder(shown, s.shown));
  EXPECT_EQ(Count(shown, "[Stand]: "), s.prompts) << Visible(shown);
  EXPECT_EQ(current_player.wealth, s.final_wealth);
  EXPECT_EQ(StoredWealth(), s.final_wealth);
  // Every card dealt came from the shoe in order, and no other.
  EXPECT_EQ(StoredShoePosition(), static_cast<int16_t>(s.shoe.size()));
  // The caller got up from the table on leaving it.
  EXPECT_EQ(StoredSeat(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Visits, RoundScenarioTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// An ANSI caller sees the cards as pictures: the two first cards at the top
// left, the dealer's back and up card at the right, a split hand two rows
// lower in a taller frame, and on the results screen the hands and the
// dealer's cards with the message lines under the last hand.
TEST_F(RoundTest, AnsiCallerSeesCardPictures) {
  Arrive(1000, {"8H", "7C", "8S", "TD", "3C", "9D"},
         {Bet("100"), Choose("S"), Choose("\r"), Choose("\r"), AnyKey(), AnyKey(), Bet("Q")},
         doorkit::Emulation::kAnsi);
  const std::string shown = Visit();
  EXPECT_EQ(shown.find("were dealt"), std::string::npos);
  ASSERT_EQ(caller_->screens.size(), 7u);

  // A card's rank stands one row and two columns inside its frame.
  const doorkit::VirtualScreen& play = caller_->screens[3];  // the second hand's prompt
  EXPECT_EQ(play.At(3, 4).ch, '8');                          // hand 1, card 1
  EXPECT_EQ(play.At(3, 8).ch, '3');                          // hand 1, card 2 after the split
  EXPECT_EQ(play.At(5, 4).ch, '8');                          // hand 2, two rows lower
  EXPECT_EQ(play.At(5, 8).ch, '9');
  EXPECT_EQ(play.At(3, 57).ch, '<');  // the hole card's back
  EXPECT_EQ(play.At(3, 61).ch, '1');  // the ten up
  EXPECT_EQ(play.At(11, 1).ch, 192);  // the frame's corner, two rows lower for the split

  const doorkit::VirtualScreen& results = caller_->screens[5];  // the last key of the round
  EXPECT_EQ(results.At(6, 1).ch, 'Y');
  EXPECT_EQ(results.At(6, 44).ch, 'D');
  EXPECT_EQ(results.At(7, 47).ch, '7');  // the dealer's cards three columns apart
  EXPECT_EQ(results.At(7, 50).ch, '1');
  EXPECT_EQ(results.At(7, 4).ch, '8');
  EXPECT_EQ(results.At(9, 8).ch, '9');
  // Two hands: the lines start at row 15, under the second hand's cards.
  EXPECT_EQ(results.RowText(15).rfind("Dealer                    (17)  7C 10D", 0), 0u) << results.RowText(15);
  EXPECT_EQ(results.RowText(16).rfind("You                       (11)  8H  3C  Lost", 0), 0u) << results.RowText(16);
  EXPECT_EQ(results.RowText(17).rfind("You                       (17)  8S  9D  Push", 0), 0u) << results.RowText(17);
  EXPECT_EQ(current_player.wealth, 900u);
}

// While another caller's hand is under way the newcomer waits; Ctrl-A or the
// time-out (300 s of the test's clock) send the caller back without a seat.
TEST_F(RoundTest, NewcomerWaitsForTheHandInProgress) {
  const std::string waiting =
      "\r\nWaiting for end of hand so you can join the current game in\r\nprogress.  (Use Ctrl-A to stop waiting "
      "and return)\n\r";
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    std::string last_line;
    bool times_out;
  };
  const Case cases[] = {
      {"Ctrl-A", {{"Ctrl-A to stop waiting", "\x01"}}, "\r\n", false},
      {"time-out", {}, "\r\nTimed out!\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClock clock;
    Arrive(1000, {"KH"}, c.answers, doorkit::Emulation::kPlain, TableBytes(7, kHandInProgress));
    const std::string shown = Visit();
    EXPECT_EQ(shown, waiting + c.last_line);
    EXPECT_EQ(clock.waited_ms() > 300'000, c.times_out) << clock.waited_ms();
    EXPECT_LE(clock.waited_ms(), 302'000);
    EXPECT_EQ(StoredSeat(1), 0);
    EXPECT_EQ(StoredSeat(2), 7);
    CloseTableFile();
  }
}

// A caller who hangs up in the middle of a hand ends the door; its clean-up
// frees the seat, so the other nodes can pass over it.
TEST_F(RoundTest, HangingUpMidHandFreesTheSeat) {
  Arrive(1000, {"KH", "9C", "QS", "8D"}, {Bet("100")});
  caller_->hang_up_when_done = true;  // gone by the Hit/Stand prompt
  EXPECT_EXIT(
      {
        signed_on = true;
        od_control.od_before_exit = LeaveTableAtExit;
        PlayTable();
        exit(3);  // never reached: the round waits for a key that cannot come
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(StoredShoePosition(), 4);  // the hand was dealt
  EXPECT_EQ(StoredSeat(1), 0);
}

// Leaving never pays: a caller who leaves the round before it is settled
// has lost every stake he put on the table (the bet, each split and double),
// whether the door runs its clean-up or is killed and runs none, and even
// when his hand has won; once settled, the round's result is what is kept.
bool clean_up_at_exit = false;
void EndDoorWithOrWithoutCleanUp() {
  if (clean_up_at_exit) WriteCurrentPlayer();
  throw DoorEnded{};
}

TEST_F(RoundTest, LeavingMidRoundLosesTheStakesKillsIncluded) {
  struct Case {
    const char* name;
    std::vector<std::string> shoe;
    std::vector<Answer> answers;  // then the caller is gone
    uint32_t stored;
  } cases[] = {
      {"at the Hit prompt", {"KH", "9C", "6S", "8D"}, {Bet("100")}, 900},
      {"after a split and a double",
       {"8H", "9C", "8D", "7S", "3C", "2S", "5H"},
       {Bet("100"), Choose("S"), Choose("D")},  // gone at the second hand's prompt
       700},
      {"with a natural not yet settled", {"AH", "9C", "KH", "7S"}, {Bet("100")}, 900},
      {"after the natural was settled", {"AH", "9C", "KH", "7S"}, {Bet("100"), AnyKey(), AnyKey()}, 1200},
  };
  for (const Case& c : cases) {
    for (bool clean_up : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (clean_up ? ", clean-up" : ", killed"));
      doorkit::kit().exiting = doorkit::kit().hung_up = false;
      Arrive(1000, c.shoe, c.answers);
      caller_->hang_up_when_done = true;
      clean_up_at_exit = clean_up;
      od_control.od_before_exit = EndDoorWithOrWithoutCleanUp;
      stake_in_play = 0;
      EXPECT_THROW(PlayTable(), DoorEnded) << Visible(caller_->output);
      EXPECT_TRUE(caller_->AllAnswered()) << Visible(caller_->output);
      EXPECT_EQ(StoredWealth(), c.stored) << Visible(caller_->output);
      CloseTableFile();
    }
  }
  stake_in_play = 0;
}

// The table's wall clock, ten times as fast: a node left waiting by a
// fault gives up in 30 seconds instead of 300.
int64_t FastClock() { return platform::MonotonicMs() / 100; }

bool BothSeated() { return StoredSeat(1) != 0 && StoredSeat(2) != 0; }

// Two callers at the table, each node its own process: the cards go round in
// seat order (node 1's first card, node 2's, the hole card, the second cards,
// the up card), the last seat deals and plays the dealer's hand, both hands
// are settled against it, and each caller reads the other's lines.
TEST_F(RoundTest, TwoNodesPlayOneRoundInSeatOrder) {
  WriteFile("PLAYER.DAT", Bytes(Player(1, "Ann", 1000)) + Bytes(Player(2, "Bob", 1000)));
  WriteFile("ZEP_BJ.CRD", ShoeBytes({"TH", "9S", "TC", "8H", "7S", "7D"}));
  WriteFile("ZEP_BJ.DAT", TableBytes());
  platform::SetWallClockForTests(FastClock);
  // Both sit down before either bets, so that they play the same hand.
  auto answers = [] {
    return std::vector<Answer>{{"Bet amount or ", "100\r", BothSeated}, Choose("\r"), AnyKey(), AnyKey(), Bet("Q")};
  };

  const pid_t bob = fork();
  ASSERT_GE(bob, 0);
  if (bob == 0) {
    alarm(60);
    TakeNode(2, "Bob", 1000, answers());
    int code = 0;
    try {
      PlayTable();
      code = caller_->AllAnswered() ? 0 : 1;
    } catch (...) {
      code = 2;
    }
    WriteFile("node2.out", caller_->output);
    _exit(code);
  }

  // Bob sits down first; Ann then finds him at the table.
  for (int tries = 0; tries < 500 && StoredSeat(2) == 0; ++tries) usleep(20000);
  TakeNode(1, "Ann", 1000, answers());
  const std::string ann = Visit();
  int status = 0;
  ASSERT_EQ(waitpid(bob, &status, 0), bob);
  const std::string bob_saw = ReadFile("node2.out");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "node 2 ended with " << status << ":\n"
                                                             << Visible(bob_saw);

  const std::string dealer = "Dealer                    (17) 10C  7D \r\n";
  EXPECT_TRUE(ShownInOrder(ann, {"Node  2: Unknown betting\r\n",
                                 "While waiting for your turn hit a key to chat or '/?' for the command menu.\n\r",
                                 "You  were dealt: 10H\r\n", "You  were dealt:  8H\r\n", dealer,
                                 "You                       (18) 10H  8H  Won! $100\r\n"}));
  EXPECT_TRUE(ShownInOrder(ann, {"Bob                       (16)  9S  7S  Lost\r\n"}));
  EXPECT_TRUE(ShownInOrder(bob_saw, {"You  were dealt:  9S\r\n", "You  were dealt:  7S\r\n", dealer,
                                     "You                       (16)  9S  7S  Lost\r\n"}));
  EXPECT_TRUE(ShownInOrder(bob_saw, {"Ann                       (18) 10H  8H  Won! $100\r\n"}));
  EXPECT_EQ(StoredWealth(0), 1100u);
  EXPECT_EQ(StoredWealth(1), 900u);
  EXPECT_EQ(StoredShoePosition(), 6);
  EXPECT_EQ(StoredSeat(1), 0);
  EXPECT_EQ(StoredSeat(2), 0);
}

}  // namespace
