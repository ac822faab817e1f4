// The chat inboxes CHATLINE.<node> (appending, showing and emptying them),
// and the keys of a waiting caller: the chat line, the "/" command menu
// with help, list, whisper and the hidden exit key.
#include "table/chat.h"
#include "live_nodes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/game_folder.h"
#include "../common/test_clock.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/settings.h"
#include "platform/platform.h"
#include "table/render.h"
#include "table/table_record.h"
#include "table/table_wait.h"
#include "tournament/players.h"

namespace {

using doorkit::Emulation;

// A test that ends the door where it should not (a hang-up because it read
// more keys than were typed, or an exit of the code under test) fails with
// its own exit code instead of passing silently with the door's code 0.
bool exit_expected = false;
void FailUnexpectedExit() {
  if (!exit_expected || doorkit::kit().hung_up) _exit(97);
}

// A game folder with a four-seat table: this node is 1 (Ann, betting), node
// 2 is empty, node 3 is Bob (playing) and node 4 is Cy (waiting for turn).
// The caller has a plain terminal, so the output is the bare text.
class ChatTest : public GameFolderFixture {
 protected:
  ChatTest() : GameFolderFixture("chat") {}
  LiveNodes live_nodes_;  // made in the test's folder

  void SetUp() override {
    LogToTestFile();
    od_control.od_before_exit = FailUnexpectedExit;
    exit_expected = false;
    doorkit::UseMemoryLink(Emulation::kPlain);
    SetMessageArea(1);
    card_symbols = true;
    table_node.no_serial_port = false;
    game_settings.total_nodes = 4;
    table_node.my_node = 1;
    current_player = PlayerRecord();
    current_player.SetHandle("Ann");
    PutShoe(1, 7);
    SeatTable({1, 0, 5, 9}, {kStateBetting, 0, kStatePlaying, kStateWaitingForTurn});
    Presence(1, "Ann");
    Presence(3, "Bob");
    Presence(4, "Cy");
  }

  void TearDown() override {
    CloseInboxes();
    CloseTableFile();
    card_symbols = true;
    SetMessageArea(1);
  }

  // ZEP_BJ.DAT with these seats and states, opened and read as the table
  // code does at start-up.
  static void SeatTable(const std::vector<uint16_t>& seats, const std::vector<uint8_t>& states) {
    std::string bytes = {0, 0, static_cast<char>(seats.size())};
    for (uint16_t seat : seats) {
      bytes += static_cast<char>(seat & 0xff);
      bytes += static_cast<char>(seat >> 8);
    }
    for (uint8_t state : states) bytes += static_cast<char>(state);
    Put("ZEP_BJ.DAT", bytes);
    CloseTableFile();
    OpenTableFile();
    ReadTable();
  }

  // ZEP_BJ.CRD of one deck dealt up to a position.
  static void PutShoe(int decks, int position) {
    std::string bytes(ShoeFileSize(decks), '\0');
    bytes[21] = static_cast<char>(decks);
    bytes[22] = static_cast<char>(position & 0xff);
    bytes[23] = static_cast<char>(position >> 8);
    Put("ZEP_BJ.CRD", bytes);
  }

  // ONLINE.<node>: the head of the player's record, handle first.
  static void Presence(int node, const std::string& handle) {
    std::string head(36, '\0');
    head.replace(0, handle.size(), handle);
    Put("ONLINE." + std::to_string(node), head);
  }

  static void Put(const std::string& name, const std::string& bytes) { WriteFile(name, bytes); }
  static std::string Get(const std::string& name) { return ReadFile(name); }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }
  static void RemoveInboxes() {
    for (int node = 1; node <= 5; ++node) std::filesystem::remove("CHATLINE." + std::to_string(node));
  }
};

TEST_F(ChatTest, ItemsAppendedAreShownOnceEachWithALineAdvance) {
  table_node.my_node = 3;
  AppendChatLine("`Bright cyan`Ann`cyan` bets $200\r\n", 3);
  AppendChatLine("Dealing...\r\n", 3);
  EXPECT_EQ(Get("CHATLINE.3"), "`Bright cyan`Ann`cyan` bets $200\r\n~Dealing...\r\n~");

  ShowChatLines();
  EXPECT_EQ(doorkit::TakeOutput(), "Ann bets $200\r\nDealing...\r\n");
  EXPECT_EQ(current_row, 3);
  ASSERT_TRUE(Exists("CHATLINE.3"));
  EXPECT_EQ(std::filesystem::file_size("CHATLINE.3"), 0u);

  // Nothing new: nothing shown.
  ShowChatLines();
  EXPECT_EQ(doorkit::TakeOutput(), "");
  EXPECT_EQ(current_row, 3);
}

TEST_F(ChatTest, InboxSplitsAtRunsOfTildes) {
  struct Case {
    std::string file;
    std::string shown;
    int lines;
  } cases[] = {
      {"Bob says \"a~b\"\r\n~",
       "Bob says \"a"
       "b\"\r\n",
       2},  // a "~" typed into a chat line
      {"one\r\n~~~two\r\n~", "one\r\ntwo\r\n", 2},
      {"~~~", "", 0},
      {"no end mark", "no end mark", 1},
      {"~lead\r\n~", "lead\r\n", 1},
  };
  for (const Case& c : cases) {
    Put("CHATLINE.1", c.file);
    SetMessageArea(1);
    ShowChatLines();
    EXPECT_EQ(doorkit::TakeOutput(), c.shown) << c.file;
    EXPECT_EQ(current_row, 1 + c.lines) << c.file;
    EXPECT_EQ(Get("CHATLINE.1"), "") << c.file;
  }
}

TEST_F(ChatTest, MissingInboxShowsNothingAndStaysMissing) {
  ShowChatLines();
  EXPECT_EQ(doorkit::TakeOutput(), "");
  EXPECT_EQ(current_row, 1);
  EXPECT_FALSE(Exists("CHATLINE.1"));
}

TEST_F(ChatTest, DealtCardsShowLettersWhenSymbolsAreOff) {
  const std::string dealt = "`Bright cyan`Bob`cyan` was dealt: " + CardName(MakeCard(14, 2)) + "\r\n";
  for (bool symbols : {true, false}) {
    card_symbols = symbols;
    AppendChatLine(dealt, 1);
    ShowChatLines();
    EXPECT_EQ(doorkit::TakeOutput(), symbols ? "Bob was dealt:  A\x05\r\n" : "Bob was dealt:  AC\r\n");
  }
}

TEST_F(ChatTest, NodesAbove127KeepTheirNumberInTheFileName) {
  table_node.my_node = 200;
  AppendChatLine("hello\r\n", 200);
  EXPECT_EQ(Get("CHATLINE.200"), "hello\r\n~");
  ShowChatLines();
  EXPECT_EQ(doorkit::TakeOutput(), "hello\r\n");
  EXPECT_EQ(Get("CHATLINE.200"), "");
}

TEST_F(ChatTest, AppendThatCannotOpenSaysSoAndLosesOnlyThatItem) {
  std::filesystem::create_directory("CHATLINE.3");
  AppendChatLine("lost\r\n", 3);
  AppendChatLine("kept\r\n", 4);
  EXPECT_EQ(doorkit::TakeOutput(), "\r\nError opening/creating .\\CHATLINE.3\r\n");
  EXPECT_EQ(current_row, 2);
  EXPECT_NE(Log().find("Error opening/creating chat file"), std::string::npos);
  EXPECT_EQ(Get("CHATLINE.4"), "kept\r\n~");
}

// A writer keeps the other inboxes open from item to item: an inbox its
// owner emptied gets the next item at its start, and one its owner removed
// (a new caller on that node sitting down) gets it in the file made anew.
TEST_F(ChatTest, ItemsFollowAnInboxItsOwnerEmptiedOrRemoved) {
  AppendChatLine("first\r\n", 3);
  table_node.my_node = 3;
  ShowChatLines();
  EXPECT_EQ(doorkit::TakeOutput(), "first\r\n");
  table_node.my_node = 1;
  AppendChatLine("second\r\n", 3);
  EXPECT_EQ(Get("CHATLINE.3"), "second\r\n~");

  std::filesystem::remove("CHATLINE.3");
  AppendChatLine("third\r\n", 3);
  EXPECT_EQ(Get("CHATLINE.3"), "third\r\n~");
}

// The owner emptying its inbox does not wake it; an item that comes after
// does, at once.
TEST_F(ChatTest, EmptyingTheInboxWakesNobodyAndTheNextItemWakesItsOwner) {
  ASSERT_TRUE(TableIsWatched());
  AppendChatLine("Bob hits\r\n", 1);
  SleepUntilTableChanges(1000);  // the item's own wake-up
  ShowChatLines();
  EXPECT_EQ(doorkit::TakeOutput(), "Bob hits\r\n");

  int64_t start = platform::MonotonicMs();
  SleepUntilTableChanges(300);
  EXPECT_GE(platform::MonotonicMs() - start, 290);
  EXPECT_TRUE(TakeInboxMayHaveChanged());  // a sleep without a change looks all the same

  table_node.my_node = 3;
  AppendChatLine("Ann stands\r\n", 1);
  table_node.my_node = 1;
  start = platform::MonotonicMs();
  SleepUntilTableChanges(1000);
  EXPECT_LT(platform::MonotonicMs() - start, 200);
  EXPECT_TRUE(TakeInboxMayHaveChanged());
  ShowChatLines();
  EXPECT_EQ(doorkit::TakeOutput(), "Ann stands\r\n");
}

TEST_F(ChatTest, BroadcastReachesTheOtherSeatedNodesOnly) {
  BroadcastChat("Dealing...\r\n");
  EXPECT_FALSE(Exists("CHATLINE.1"));
  EXPECT_FALSE(Exists("CHATLINE.2"));
  EXPECT_EQ(Get("CHATLINE.3"), "Dealing...\r\n~");
  EXPECT_EQ(Get("CHATLINE.4"), "Dealing...\r\n~");
}

TEST_F(ChatTest, WaitingWithoutAKeyShowsTheInbox) {
  Put("CHATLINE.1", "Bob hits\r\n~");
  HandleWaitingKey();
  EXPECT_EQ(doorkit::TakeOutput(), "Bob hits\r\n");
  EXPECT_EQ(Get("CHATLINE.1"), "");
}

TEST_F(ChatTest, OtherKeysOpenTheChatPrompt) {
  const std::string said = "`Bright Magenta`Ann `Magenta`says \"`Bright Magenta`hi all`Magenta`\"\r\n~";
  struct Case {
    std::string keys;
    bool sent;
  } cases[] = {
      {"xhi all\r", true},
      {"x\r", false},  // an empty line sends nothing
      {"/|hi all\r", true},
      {"/%hi all\r", true},  // the hidden key without effect: there is a serial port
  };
  for (const Case& c : cases) {
    RemoveInboxes();
    Put("CHATLINE.1", "Cy stands\r\n~");
    doorkit::TypeKeys(c.keys);
    HandleWaitingKey();
    const std::string output = doorkit::TakeOutput();
    const std::string menu = c.keys[0] == '/' ? "W)hisper, L)ist players, ?) Help: " : "";
    if (c.sent) {
      EXPECT_EQ(output, menu + "Enter chat line: hi all\r\nCy stands\r\n") << c.keys;
      EXPECT_EQ(Get("CHATLINE.3"), said) << c.keys;
      EXPECT_EQ(Get("CHATLINE.4"), said) << c.keys;
    } else {
      EXPECT_EQ(output, menu + "Enter chat line: \r\n") << c.keys;
      EXPECT_FALSE(Exists("CHATLINE.3")) << c.keys;
      EXPECT_EQ(Get("CHATLINE.1"), "Cy stands\r\n~") << c.keys;
    }
    EXPECT_FALSE(Exists("CHATLINE.2")) << c.keys;
  }
}

TEST_F(ChatTest, HiddenKeyEndsTheDoorOnlyWithoutASerialPort) {
  table_node.no_serial_port = true;
  EXPECT_EXIT(
      {
        exit_expected = true;
        // Were the key ignored, the chat prompt would take the line.
        doorkit::TypeKeys("/%hi\r");
        HandleWaitingKey();
        _exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ChatTest, MenuHelpAndEnter) {
  doorkit::TypeKeys("/?");
  HandleWaitingKey();
  EXPECT_EQ(doorkit::TakeOutput(),
            "W)hisper, L)ist players, ?) Help: "
            "\r\n? This help screen\r\nList players in current game\r\nWhisper to another player\r\n");
  EXPECT_EQ(current_row, 1 + 5);

  SetMessageArea(1);
  doorkit::TypeKeys("/\r");
  HandleWaitingKey();
  EXPECT_EQ(doorkit::TakeOutput(), "W)hisper, L)ist players, ?) Help: \n\r");
  EXPECT_EQ(current_row, 1 + 2);
}

TEST_F(ChatTest, ListShowsSeatedNodesTheirStatesAndTheShoe) {
  doorkit::TypeKeys("/l");
  HandleWaitingKey();
  EXPECT_EQ(doorkit::TakeOutput(),
            "W)hisper, L)ist players, ?) Help: "
            "\r\n"
            "Node  1: Ann betting\r\n"
            "Node  3: Bob playing\r\n"
            "Node  4: Cy waiting for turn\r\n"
            "\r\nShoe: 7/52\r\n");
  EXPECT_EQ(current_row, 1 + 6);

  SeatTable({0, 0, 0, 0}, {0, 0, 0, 0});
  ListPlayers();
  EXPECT_EQ(doorkit::TakeOutput(), "\r\nNo game in progress\r\n");
}

TEST_F(ChatTest, WhisperGoesToOneSeatedOtherNodeOrIsAnInvalidNode) {
  const std::string listing = "\r\nNode  1: Ann betting\r\nNode  3: Bob playing\r\nNode  4: Cy waiting for turn\r\n";
  struct Case {
    std::string node;     // as typed
    std::string message;  // typed when asked
    int to;               // 0: invalid node
  } cases[] = {
      {"3", "psst", 3},      {"", "psst", 4},  // no number: the highest node
      {"03", "", 3},                           // an empty message is sent too
      {"1", "", 0},                            // this node
      {"2", "", 0},                            // an empty seat
      {"0", "", 0},          {"5", "", 0},     // above the table's nodes
      {"65539", "", 0},                        // would be node 3 in 16 bits
      {"4294967299", "", 0},                   // would be node 3 in 32 bits
  };
  for (const Case& c : cases) {
    RemoveInboxes();
    SetMessageArea(1);
    doorkit::TypeKeys("/w" + c.node + "\r" + (c.to != 0 ? c.message + "\r" : ""));
    HandleWaitingKey();
    const std::string output = doorkit::TakeOutput();
    const std::string asked = "W)hisper, L)ist players, ?) Help: " + listing + "\r\nWhich node: " + c.node + "\r\n";
    if (c.to != 0) {
      EXPECT_EQ(output, asked + "\r\nMessage: " + c.message + "\r\n") << c.node;
      EXPECT_EQ(Get("CHATLINE." + std::to_string(c.to)),
                "`Bright Magenta`Ann `Magenta`whispers \"`Bright Cyan`" + c.message + "`Magenta`\"\r\n~")
          << c.node;
      EXPECT_EQ(current_row, 1 + 5) << c.node;
    } else {
      EXPECT_EQ(output, asked + "\r\nInvalid node.\r\n") << c.node;
      EXPECT_EQ(current_row, 1 + 6) << c.node;
    }
    for (int node = 1; node <= 4; ++node) {
      if (node != c.to) {
        EXPECT_FALSE(Exists("CHATLINE." + std::to_string(node))) << c.node << " to " << node;
      }
    }
  }
}

TEST_F(ChatTest, WhisperWithoutANumberToAnEmptyHighestSeatIsInvalid) {
  SeatTable({1, 0, 5, 0}, {0, 0, 0, 0});
  doorkit::TypeKeys("/s\r");
  HandleWaitingKey();
  const std::string output = doorkit::TakeOutput();
  EXPECT_NE(output.find("Which node: \r\n\r\nInvalid node.\r\n"), std::string::npos) << output;
  EXPECT_FALSE(Exists("CHATLINE.4"));
}

// A caller in the chat line or the command menu holds the table no longer
// than any wait there: once the table waits on this node, the input gives
// up after the table's time-out (300 s, on the test's clock), and what was
// typed is not sent. Before the table waits on the node, the clock does not
// run.
int looks_before_the_table_waits = 0;
bool TableWaitsAfterTwoLooks() { return --looks_before_the_table_waits < 0; }

TEST_F(ChatTest, ChatAndMenuGiveUpOnceTheTableHasWaitedItsTimeOut) {
  TestClock clock;
  // The caller's own inactivity limit, which the waits for his keys count
  // toward, is another test's.
  const int inactivity = od_control.od_inactivity;
  od_control.od_inactivity = 0;
  doorkit::StayConnected();
  const std::string gave_up = "\r\nThe table could not wait any longer; nothing was sent.\r\n";
  struct Case {
    std::string keys;
    TableWaitTest waits;
    std::string shown;  // before the text of giving up
  } cases[] = {
      {"xhello", nullptr, "Enter chat line: hello"},
      {"/", nullptr, "W)hisper, L)ist players, ?) Help: "},
      {"/w3\rpss", nullptr,
       "W)hisper, L)ist players, ?) Help: \r\nNode  1: Ann betting\r\nNode  3: Bob playing\r\n"
       "Node  4: Cy waiting for turn\r\n\r\nWhich node: 3\r\n\r\nMessage: pss"},
      {"xhello", TableWaitsAfterTwoLooks, "Enter chat line: hello"},
  };
  for (const Case& c : cases) {
    RemoveInboxes();
    looks_before_the_table_waits = 2;
    doorkit::TypeKeys(c.keys);
    clock.ResetCounts();
    HandleWaitingKey(c.waits);
    EXPECT_EQ(doorkit::TakeOutput(), c.shown + gave_up) << c.keys;
    for (int node = 1; node <= 4; ++node) EXPECT_FALSE(Exists("CHATLINE." + std::to_string(node))) << c.keys;
    // Looks of a second each, until more than the time-out has passed since
    // the first look that found the table waiting: 301 or 302 of them, and
    // two more when the table waited on the node only from the third.
    EXPECT_EQ(clock.waited_ms(), clock.waits() * 1000LL) << c.keys;
    const int looks_while_waited = clock.waits() - (c.waits == nullptr ? 0 : 2);
    EXPECT_GE(looks_while_waited, 301) << c.keys;
    EXPECT_LE(looks_while_waited, 302) << c.keys;
  }
  od_control.od_inactivity = inactivity;
}

}  // namespace
