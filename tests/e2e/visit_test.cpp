// A caller's visit through the real program: joining the tournament, coming
// back on a new day, being turned away as a league duplicate, the menus and
// the goodbye screen, for an ANSI caller and for a plain one; the names a
// drop file gives, handles taken at the same moment, and one player on one
// node at a time.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../common/records.h"
#include "harness.h"
#include "tournament/players.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr int kWaitMs = 10000;

// This BBS is number 1 of a league with Other BBS as number 2.
const char* const kLeague =
    "LinkWith 1:1/0\nLinkName Test BBS\nLinkNumber 1\n"
    "LinkWith 1:2/0\nLinkName Other BBS\nLinkNumber 2\n";

// Today's maintenance is done already, so the visits play the day the test
// puts into CURRENT.DAY.
void MakeGameFolder(const TempFolder& folder) {
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char today[16];
  strftime(today, sizeof today, "%m/%d/%y\n", &local);
  ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", today));
}

std::string RecordBytes(const char* handle, const char* real_name, int16_t home_bbs, int16_t day, uint32_t wealth,
                        int16_t account) {
  PlayerRecord record;
  record.SetHandle(handle);
  record.SetRealName(real_name);
  record.home_bbs = home_bbs;
  record.day_last_played = day;
  record.wealth = wealth;
  record.account = account;
  return PlayerRecordBytes(record);
}

PlayerRecord RecordAt(const TempFolder& folder, int account) {
  std::string file = folder.Read("PLAYER.DAT");
  PlayerRecord record;
  if (file.size() < static_cast<size_t>(account + 1) * kPlayerRecordSize) return record;
  uint8_t bytes[kPlayerRecordSize];
  memcpy(bytes, file.data() + account * kPlayerRecordSize, sizeof bytes);
  DecodePlayerRecord(bytes, &record);
  return record;
}

enum class Caller { kAnsi, kPlain };

// The caller "Jane Doe" on node 1: the sysop at the console (ANSI), or a
// remote plain-text caller on standard I/O with a DOOR32.SYS.
std::unique_ptr<PtyProcess> StartVisit(const TempFolder& folder, Caller caller,
                                       const std::vector<std::string>& env = {}) {
  if (caller == Caller::kAnsi) {
    auto door = std::make_unique<PtyProcess>(std::vector<std::string>{TABLEWIN_BINARY, "-L", "-N", "1"}, folder.path(),
                                             env);
    EXPECT_TRUE(door->WaitForText("Please enter your name:", kWaitMs)) << door->Screen();
    door->Type("Jane Doe\r");
    return door;
  }
  folder.Write("door32.sys", "0\r\n0\r\n38400\r\nTest BBS 1.0\r\n7\r\nJane Doe\r\n\r\n100\r\n60\r\n0\r\n1\r\n");
  // The node is given on the command line, as the log file is named by it.
  return std::make_unique<PtyProcess>(
      std::vector<std::string>{TABLEWIN_BINARY, "-N", "1", "-D", folder.Path("door32.sys")}, folder.path(), env);
}

// A remote ANSI caller on a node, with a DOOR32.SYS of its own that gives
// the real name and the alias.
std::unique_ptr<PtyProcess> StartRemote(const TempFolder& folder, int node, const std::string& real_name,
                                        const std::string& alias = "") {
  const std::string drop = "node" + std::to_string(node) + "/door32.sys";
  folder.Write(drop, "0\r\n0\r\n38400\r\nTest BBS 1.0\r\n7\r\n" + real_name + "\r\n" + alias +
                         "\r\n100\r\n60\r\n1\r\n" + std::to_string(node) + "\r\n");
  return std::make_unique<PtyProcess>(
      std::vector<std::string>{TABLEWIN_BINARY, "-N", std::to_string(node), "-D", folder.Path(drop)}, folder.path());
}

const char* Name(Caller caller) { return caller == Caller::kAnsi ? "ANSI caller" : "plain caller"; }

// Q from the main menu, the goodbye screen, and the door's end.
void QuitFromMenu(PtyProcess& door, Caller caller) {
  door.Type("q");
  EXPECT_TRUE(door.WaitForText(caller == Caller::kAnsi ? "THANKS FOR PLAYING" : "Thanks for playing!", kWaitMs))
      << door.Screen();
  if (caller == Caller::kAnsi) {
    ASSERT_TRUE(door.WaitForText("Press any key to continue", kWaitMs)) << door.Screen();
    door.Type(" ");
  }
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);
}

TEST(Visit, ANewCallerJoinsTheTournament) {
  for (Caller caller : {Caller::kAnsi, Caller::kPlain}) {
    SCOPED_TRACE(Name(caller));
    TempFolder folder;
    MakeGameFolder(folder);
    // "Ace" plays here; "Duke" plays on another BBS of the league.
    ASSERT_TRUE(folder.Write(
        "PLAYER.DAT", RecordBytes("Ace", "Al Smith", 0, 0, 5000, 0) + RecordBytes("Duke", "Dan Jones", 2, 0, 7000, 1)));
    auto door = StartVisit(folder, caller);
    ASSERT_TRUE(door->WaitForText("WELCOME!", kWaitMs)) << door->Screen();
    ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs));
    door->Type("y");
    ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs)) << door->Screen();
    door->Type("ACE\r");  // taken here, in other letter case
    ASSERT_TRUE(door->WaitForText("ACE is already in use by a player on this BBS.", kWaitMs)) << door->Screen();
    door->Type("x");
    door->ReadFor(300);
    door->Type("Duke\r");  // taken on another BBS only: accepted
    ASSERT_TRUE(door->WaitForText("Would you like to read the instructions", kWaitMs)) << door->Screen();
    door->Type("n");
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();

    PlayerRecord joined = RecordAt(folder, 2);
    EXPECT_EQ(folder.Read("PLAYER.DAT").size(), 3u * kPlayerRecordSize);
    EXPECT_EQ(joined.Handle(), "Duke");
    EXPECT_EQ(joined.RealName(), "Jane Doe");
    EXPECT_EQ(joined.wealth, 10000u);
    EXPECT_EQ(joined.account, 2);
    EXPECT_EQ(folder.Read("ONLINE.1"), folder.Read("PLAYER.DAT").substr(2 * kPlayerRecordSize, 36));
    EXPECT_NE(folder.Read("ZEP1.LOG").find("Jane Doe joining the tournament"), std::string::npos);

    QuitFromMenu(*door, caller);
    EXPECT_FALSE(folder.Exists("ONLINE.1"));
  }
}

TEST(Visit, TheFirstPlayerGetsAccountZeroAndTheInstructions) {
  TempFolder folder;
  MakeGameFolder(folder);
  auto door = StartVisit(folder, Caller::kAnsi);
  ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs)) << door->Screen();
  door->Type("\r");  // Enter is yes
  ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs));
  door->Type("   \r");  // blanks are no handle: asked again, without a message
  ASSERT_TRUE(door->WaitForQuietScreen(300, kWaitMs));
  EXPECT_EQ(door->Screen().find("already in use"), std::string::npos);
  door->Type("Lucky\r");
  ASSERT_TRUE(door->WaitForText("Would you like to read the instructions", kWaitMs));
  door->Type("\r");
  ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
  door->Type(" ");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  EXPECT_EQ(folder.Read("PLAYER.DAT").size(), static_cast<size_t>(kPlayerRecordSize));
  EXPECT_EQ(RecordAt(folder, 0).Handle(), "Lucky");
  EXPECT_EQ(RecordAt(folder, 0).account, 0);
  EXPECT_EQ(folder.Read("ONLINE.1").size(), 36u);
  QuitFromMenu(*door, Caller::kAnsi);
  EXPECT_FALSE(folder.Exists("ONLINE.1"));
}

TEST(Visit, ACallerWhoDeclinesLeavesNoRecord) {
  TempFolder folder;
  MakeGameFolder(folder);
  auto door = StartVisit(folder, Caller::kPlain);
  ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs)) << door->Screen();
  door->Type("n");
  ASSERT_TRUE(door->WaitForText("Come back when you are ready to play Tablewin v2.30.", kWaitMs)) << door->Screen();
  door->Type(" ");
  int code = -1;
  ASSERT_TRUE(door->WaitExit(kWaitMs, &code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(folder.Exists("PLAYER.DAT") && !folder.Read("PLAYER.DAT").empty());
}

TEST(Visit, AReturningCallerGetsTheDailyMoneyOncePerDay) {
  for (Caller caller : {Caller::kAnsi, Caller::kPlain}) {
    SCOPED_TRACE(Name(caller));
    TempFolder folder;
    MakeGameFolder(folder);
    ASSERT_TRUE(folder.Write("PLAYER.DAT", RecordBytes("Janie", "Jane Doe", 0, 3, 1000, 0)));
    ASSERT_TRUE(folder.Write("CURRENT.DAY", Day(4)));  // the counter moved on by one
    for (int visit = 0; visit < 2; ++visit) {
      auto door = StartVisit(folder, caller);
      ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
      QuitFromMenu(*door, caller);
      EXPECT_EQ(RecordAt(folder, 0).wealth, 1500u) << "visit " << visit + 1;
      EXPECT_EQ(RecordAt(folder, 0).day_last_played, 4);
    }
  }
}

TEST(Visit, ALeagueDuplicateIsTurnedAway) {
  for (Caller caller : {Caller::kAnsi, Caller::kPlain}) {
    SCOPED_TRACE(Name(caller));
    TempFolder folder;
    MakeGameFolder(folder);
    ASSERT_TRUE(folder.Write("INTERBBS.CFG", kLeague));
    ASSERT_TRUE(folder.Write("PLAYER.DAT", RecordBytes("Janie", "Jane Doe", 2, 0, 1000, 0)));
    auto door = StartVisit(folder, caller);
    ASSERT_TRUE(door->WaitForText("Duplicate player name found in the Inter-BBS League", kWaitMs)) << door->Screen();
    EXPECT_TRUE(door->WaitForText("Other BBS", 1000)) << door->Screen();
    door->Type(" ");
    int code = -1;
    ASSERT_TRUE(door->WaitExit(kWaitMs, &code)) << door->Screen();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(folder.Read("PLAYER.DAT").size(), static_cast<size_t>(kPlayerRecordSize));
    EXPECT_NE(
        folder.Read("ZEP1.LOG").find("Jane Doe was found playing on BBS Other BBS and rejected from playing here"),
        std::string::npos);
  }
}

TEST(Visit, MenusRulesAndCardSymbols) {
  for (Caller caller : {Caller::kAnsi, Caller::kPlain}) {
    SCOPED_TRACE(Name(caller));
    TempFolder folder;
    MakeGameFolder(folder);
    ASSERT_TRUE(folder.Write("INTERBBS.CFG", std::string(kLeague) + "Length 30\n"));
    ASSERT_TRUE(folder.Write("PLAYER.DAT", RecordBytes("Janie", "Jane Doe", 1, 0, 1000, 0)));
    auto door = StartVisit(folder, caller);
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    EXPECT_NE(door->Screen().find("Q)uit to Test BBS"), std::string::npos) << door->Screen();
    door->Type("i");
    ASSERT_TRUE(door->WaitForText("R)ules of the Tournament", kWaitMs)) << door->Screen();
    door->Type("r");
    ASSERT_TRUE(door->WaitForText("Tournament Length : 30 days", kWaitMs)) << door->Screen();
    EXPECT_TRUE(door->WaitForText("Starting Money    : $10000", kWaitMs)) << door->Screen();
    // A key typed while a screen is still being drawn cuts the drawing short
    // and is used up: type only once the menu is whole.
    auto menu_redrawn = [&](const char* old_text) {
      for (int i = 0; i < 100 && door->Screen().find(old_text) != std::string::npos; ++i) door->ReadFor(50);
      return door->WaitForText("Which [Q]:", kWaitMs);
    };
    door->Type(" ");
    const char* previous = "Tournament Length";
    for (const char* state : {"Card symbols now: OFF", "Card symbols now: ON"}) {
      ASSERT_TRUE(menu_redrawn(previous)) << door->Screen();
      door->Type("t");
      ASSERT_TRUE(door->WaitForText(state, kWaitMs)) << door->Screen();
      door->Type(" ");
      previous = state;
    }
    ASSERT_TRUE(menu_redrawn(previous)) << door->Screen();
    door->Type("\r");  // Enter leaves the information menu
    ASSERT_TRUE(door->WaitForText("C)ompeting BBSs", kWaitMs)) << door->Screen();
    QuitFromMenu(*door, caller);
  }
}

// L ranks the players richest first; V, then 4, without a league says the
// game is not set up for it; both end at a key and come back to the menu.
TEST(Visit, ListingsFromTheMainMenu) {
  TempFolder folder;
  MakeGameFolder(folder);
  ASSERT_TRUE(folder.Write("PLAYER.DAT", RecordBytes("Janie", "Jane Doe", 0, 0, 1000, 0) +
                                             RecordBytes("Ace", "Al Smith", 0, 0, 5000, 1) +
                                             RecordBytes("Deuce", "Di Brown", 0, 0, 200, 2)));
  auto door = StartVisit(folder, Caller::kAnsi);
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  door->Type("l");
  ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
  const std::string listing = door->Screen();
  const size_t ace = listing.find("    1   Ace                  $      5000   Test BBS");
  const size_t janie = listing.find("    2   Janie                $      1000   Test BBS");
  const size_t deuce = listing.find("    3   Deuce                $       200   Test BBS");
  EXPECT_NE(ace, std::string::npos) << listing;
  EXPECT_LT(ace, janie) << listing;
  EXPECT_LT(janie, deuce) << listing;
  EXPECT_EQ(listing.find("    4 "), std::string::npos) << listing;

  door->Type(" ");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  door->Type("v");
  ASSERT_TRUE(door->WaitForText("Which [Q]:", kWaitMs)) << door->Screen();
  door->Type("4");
  ASSERT_TRUE(door->WaitForText("This Tournament Game has NOT been setup for Inter-BBS", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
  door->Type(" ");
  ASSERT_TRUE(door->WaitForText("Which [Q]:", kWaitMs)) << door->Screen();
  door->Type("q");
  ASSERT_TRUE(door->WaitForText("C)ompeting BBSs", kWaitMs)) << door->Screen();
  QuitFromMenu(*door, Caller::kAnsi);
}

// This BBS's name as long as the settings take (80 characters) is cut in
// the standings rows of V 4 and 5, which stay inside column 79 with their
// player count and wealth on the same row.
TEST(Visit, ALongBbsNameStaysInsideTheStandingsRows) {
  TempFolder folder;
  const std::string name = std::string(40, 'N') + std::string(40, 'M');
  MakeGameFolder(folder);
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, name));  // in place of the folder's own name
  ASSERT_TRUE(folder.Write("INTERBBS.CFG", kLeague));
  ASSERT_TRUE(folder.Write("PLAYER.DAT", RecordBytes("Janie", "Jane Doe", 1, 0, 1000, 0) +
                                             RecordBytes("Ace", "Al Smith", 1, 0, 5000, 1) +
                                             RecordBytes("Far", "Fay Row", 2, 0, 200, 2)));
  auto door = StartVisit(folder, Caller::kAnsi);
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  door->Type("v");
  struct Choice {
    const char* key;
    const char* value;  // of this BBS's two players: their average, their total
  };
  for (const Choice& choice : {Choice{"4", "$      3000"}, Choice{"5", "$      6000"}}) {
    const char* key = choice.key;
    SCOPED_TRACE(std::string("V ") + key);
    ASSERT_TRUE(door->WaitForText("Which [Q]:", kWaitMs)) << door->Screen();
    door->Type(key);
    ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
    ASSERT_TRUE(door->WaitForQuietScreen(100, kWaitMs));
    const std::string screen = door->Screen();
    const std::string cut = std::string(35, 'N');
    const size_t row_at = screen.find("    1   " + cut + " ");
    ASSERT_NE(row_at, std::string::npos) << screen;
    const std::string row = screen.substr(row_at, screen.find('\n', row_at) - row_at);
    EXPECT_EQ(row.find('M'), std::string::npos) << row;
    // Its player count and value on the same row, which ends by column 79.
    EXPECT_NE(row.find(" 2        " + std::string(choice.value)), std::string::npos) << row;
    EXPECT_EQ(row.substr(row.size() - 11), choice.value) << row;
    EXPECT_LE(row.size(), 79u) << row;
    door->Type(" ");
  }
  ASSERT_TRUE(door->WaitForText("Which [Q]:", kWaitMs)) << door->Screen();
  door->Type("q");
  ASSERT_TRUE(door->WaitForText("C)ompeting BBSs", kWaitMs)) << door->Screen();
  QuitFromMenu(*door, Caller::kAnsi);
}

TEST(Visit, WithoutALeagueFileTheGameIsLocal) {
  TempFolder folder;
  MakeGameFolder(folder);
  auto door = StartVisit(folder, Caller::kAnsi);
  ASSERT_TRUE(door->WaitForText("WELCOME!", kWaitMs));
  EXPECT_NE(door->Raw().find("Unable to open .\\INTERBBS.CFG, forcing local game."), std::string::npos);
}

// Sign-on must not slow down as the tournament grows to the largest player
// file the record format allows.
TEST(Visit, SignOnIsQuickWith32000Players) {
  auto time_sign_on = [](int players) -> int64_t {
    TempFolder folder;
    MakeGameFolder(folder);
    std::string records;
    records.reserve(static_cast<size_t>(players) * kPlayerRecordSize);
    for (int i = 0; i < players; ++i) {
      std::string name = i == players - 1 ? "Jane Doe" : "Player " + std::to_string(i);
      records += RecordBytes(("P" + std::to_string(i)).c_str(), name.c_str(), 0, 0, 1000u + (i * 7919u) % 50000u,
                             static_cast<int16_t>(i));
    }
    EXPECT_TRUE(folder.Write("PLAYER.DAT", records));
    PtyProcess door({TABLEWIN_BINARY, "-L", "-N", "1"}, folder.path());
    EXPECT_TRUE(door.WaitForText("Please enter your name:", kWaitMs));
    // Sign-on ends where the table's entry check sends its ENQ (which then
    // waits half a second for a terminal's answer).
    size_t before = door.Raw().size();
    auto start = std::chrono::steady_clock::now();
    door.Type("Jane Doe\r");
    while (door.Raw().find('\x05', before) == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kWaitMs))
      door.ReadFor(2);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(door.WaitForText("Which:", kWaitMs)) << door.Screen();
    QuitFromMenu(door, Caller::kAnsi);
    return ms;
  };
  int64_t one = time_sign_on(1);
  int64_t many = time_sign_on(32000);
  std::cout << "sign-on: " << one << " ms with 1 player, " << many << " ms with 32,000 players\n";
  RecordProperty("signon_ms_1_player", std::to_string(one));
  RecordProperty("signon_ms_32000_players", std::to_string(many));
  EXPECT_LT(many, 500);
}

// A caller who stops typing at the main menu, with InactivityTimeout 20 in
// the settings, is warned once, half-way (the limit is shorter than the
// minute of warning), on the menu's prompt line without disturbing the rest
// of the screen, and returned to the BBS when the 20 seconds are up. The
// door's clock runs four times as fast, and the times are the door's.
TEST(Visit, AnIdleCallerIsWarnedOnceThenReturnedToTheBbs) {
  using Clock = std::chrono::steady_clock;
  constexpr double kSpeed = 4;
  auto door_seconds = [&](Clock::time_point since) {
    return kSpeed * std::chrono::duration<double>(Clock::now() - since).count();
  };
  struct Visit {
    Caller caller;
    TempFolder folder;
    std::unique_ptr<PtyProcess> door;
    Clock::time_point idle_since;
    std::string screen;  // at the menu prompt
    int row = 0;         // the prompt's row
  };
  std::vector<std::unique_ptr<Visit>> visits;
  // Both callers at once: each waits 20 seconds.
  for (Caller caller : {Caller::kAnsi, Caller::kPlain}) {
    SCOPED_TRACE(Name(caller));
    auto visit = std::make_unique<Visit>();
    visit->caller = caller;
    MakeGameFolder(visit->folder);
    ASSERT_TRUE(visit->folder.Write("ZEP_BJ.CFG", visit->folder.Read("ZEP_BJ.CFG") + "InactivityTimeout 20\n"));
    visit->door = StartVisit(visit->folder, caller, {"TABLEWIN_TEST_CLOCK_SPEED=4"});
    PtyProcess& door = *visit->door;
    ASSERT_TRUE(door.WaitForText("Would you like to join the Tournament", kWaitMs)) << door.Screen();
    door.Type("y");
    ASSERT_TRUE(door.WaitForText("Please enter the handle you want to use:", kWaitMs)) << door.Screen();
    door.Type("Jane\r");
    ASSERT_TRUE(door.WaitForText("Would you like to read the instructions", kWaitMs)) << door.Screen();
    door.Type("n");
    ASSERT_TRUE(door.WaitForText("Which:", kWaitMs)) << door.Screen();
    visit->idle_since = Clock::now();
    ASSERT_TRUE(door.WaitForQuietScreen(50, kWaitMs));
    visit->screen = door.Screen();
    int col = 0;
    door.Cursor(&visit->row, &col);
    visits.push_back(std::move(visit));
  }

  const std::string warning = "Are you still there? Press a key within 10 seconds or you return to the BBS.";
  for (auto& visit : visits) {
    SCOPED_TRACE(Name(visit->caller));
    PtyProcess& door = *visit->door;
    ASSERT_TRUE(door.WaitForText("Are you still there?", 15000)) << door.Screen();
    const double warned_after = door_seconds(visit->idle_since);
    EXPECT_GT(warned_after, 8.5);
    EXPECT_LT(warned_after, 12.0);
    ASSERT_TRUE(door.WaitForRowText(visit->row, warning, kWaitMs)) << door.Screen();
    // The warning stands on the prompt's row, within 79 columns; every
    // other row is as it was.
    EXPECT_EQ(door.Row(visit->row), warning) << door.Screen();
    EXPECT_EQ(door.At(visit->row, 80), " ");
    for (int row = 1; row <= PtyProcess::kRows; ++row) {
      if (row == visit->row) continue;
      std::string before = visit->screen;
      size_t start = 0;
      for (int r = 1; r < row; ++r) start = before.find('\n', start) + 1;
      EXPECT_EQ(door.Row(row), before.substr(start, before.find('\n', start) - start)) << "row " << row;
    }
  }
  for (auto& visit : visits) {
    SCOPED_TRACE(Name(visit->caller));
    PtyProcess& door = *visit->door;
    int code = -1;
    ASSERT_TRUE(door.WaitExit(15000, &code)) << door.Screen();
    const double ended_after = door_seconds(visit->idle_since);
    EXPECT_EQ(code, 0);
    EXPECT_GT(ended_after, 18.5);
    EXPECT_LT(ended_after, 23.0);
    const std::string& text = door.Text();
    EXPECT_EQ(text.find("Are you still there?"), text.rfind("Are you still there?")) << "warned more than once";
    EXPECT_NE(text.find("Inactivity time-out: returning you to the BBS."), std::string::npos) << door.Screen();
  }
}

// The record's real-name field holds 50 characters: a longer name from the
// drop file is found by that stored form, so the caller comes back to the
// same record. The alias is not the name the caller is known by.
TEST(Visit, ALongDropFileNameFindsItsRecordAtEveryVisit) {
  TempFolder folder;
  MakeGameFolder(folder);
  const std::string name = "Bartholomew Maximilian Fitzgerald-Worthington of Upper Snodbury";
  ASSERT_EQ(name.size(), 63u);
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    auto door = StartRemote(folder, 1, name, "Barty");
    if (visit == 1) {
      ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs)) << door->Screen();
      door->Type("y");
      ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs)) << door->Screen();
      door->Type("Bart\r");
      ASSERT_TRUE(door->WaitForText("Would you like to read the instructions", kWaitMs)) << door->Screen();
      door->Type("n");
    }
    ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
    if (visit == 2) {
      EXPECT_EQ(door->Text().find("WELCOME!"), std::string::npos);
    }
    QuitFromMenu(*door, Caller::kAnsi);
    EXPECT_EQ(folder.Read("PLAYER.DAT").size(), static_cast<size_t>(kPlayerRecordSize));
    EXPECT_EQ(RecordAt(folder, 0).RealName(), name.substr(0, 50));
    EXPECT_EQ(RecordAt(folder, 0).Handle(), "Bart");
  }
}

// Neither a real name nor an alias: nobody to sign on. The caller is told,
// the log says why, and the door ends with exit code 1 having written no
// record and no presence file.
TEST(Visit, ADropFileWithoutANameEndsTheDoorWithCodeOne) {
  TempFolder folder;
  MakeGameFolder(folder);
  auto door = StartRemote(folder, 1, "", "");
  ASSERT_TRUE(door->WaitForText("The BBS passed no name to this door, so you cannot play.", kWaitMs)) << door->Screen();
  EXPECT_TRUE(door->WaitForText("Please tell the sysop.", kWaitMs)) << door->Screen();
  ASSERT_TRUE(door->WaitForText("Press any key to continue", kWaitMs)) << door->Screen();
  door->Type(" ");
  int code = -1;
  ASSERT_TRUE(door->WaitExit(kWaitMs, &code)) << door->Screen();
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(folder.Read("PLAYER.DAT").empty());
  EXPECT_FALSE(folder.Exists("ONLINE.1"));
  EXPECT_NE(folder.Read("ZEP1.LOG").find("No caller name: the drop file gives neither a real name nor an alias"),
            std::string::npos)
      << folder.Read("ZEP1.LOG");
}

// Sixteen new callers on sixteen nodes type one handle at the same moment:
// one of them gets it, every other one is told it is in use and chooses
// again.
TEST(Visit, CallersTakingOneHandleAtOnceMakeOneRecordWithIt) {
  constexpr int kCallers = 16;
  TempFolder folder;
  MakeGameFolder(folder);
  std::vector<std::unique_ptr<PtyProcess>> doors;
  for (int node = 1; node <= kCallers; ++node)
    doors.push_back(StartRemote(folder, node, "Caller " + std::to_string(node)));
  for (auto& door : doors) {
    ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs)) << door->Screen();
    door->Type("y");
  }
  for (auto& door : doors) ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs));
  for (auto& door : doors) door->Type("Lucky\r");

  std::vector<PtyProcess*> refused;
  int joined = 0;
  for (auto& door : doors) {
    const int seen = door->WaitForAny(
        {"Would you like to read the instructions", "Lucky is already in use by a player on this BBS."}, 0, kWaitMs);
    ASSERT_GE(seen, 0) << door->Screen();
    if (seen == 0) ++joined;
    if (seen == 1) refused.push_back(door.get());
  }
  EXPECT_EQ(joined, 1);
  ASSERT_EQ(refused.size(), static_cast<size_t>(kCallers - 1));
  EXPECT_EQ(folder.Read("PLAYER.DAT").size(), static_cast<size_t>(kPlayerRecordSize));
  EXPECT_EQ(RecordAt(folder, 0).Handle(), "Lucky");

  // A caller who was told chooses again at the same prompt.
  PtyProcess& again = *refused.front();
  again.Type(" ");
  again.ReadFor(300);
  again.Type("Lucky Too\r");
  ASSERT_TRUE(again.WaitForText("Would you like to read the instructions", kWaitMs)) << again.Screen();
  EXPECT_EQ(folder.Read("PLAYER.DAT").size(), 2u * kPlayerRecordSize);
  EXPECT_EQ(RecordAt(folder, 1).Handle(), "Lucky Too");
}

// The back-quote starts a colour name: a handle with one is refused like an
// empty one, and the caller is asked again.
TEST(Visit, ABackQuotedHandleIsRefused) {
  TempFolder folder;
  MakeGameFolder(folder);
  auto door = StartRemote(folder, 1, "Eve Adams");
  ASSERT_TRUE(door->WaitForText("Would you like to join the Tournament", kWaitMs)) << door->Screen();
  door->Type("y");
  ASSERT_TRUE(door->WaitForText("Please enter the handle you want to use:", kWaitMs)) << door->Screen();
  for (const char* handle : {"`bright red`Eve\r", "Eve`\r"}) {
    door->Type(handle);
    ASSERT_TRUE(door->WaitForQuietScreen(500, kWaitMs));
    EXPECT_EQ(door->Screen().find("Would you like to read the instructions"), std::string::npos) << door->Screen();
    EXPECT_EQ(door->Screen().find("already in use"), std::string::npos) << door->Screen();
    // The prompt again, the typed handle blanked.
    int row = 0, col = 0;
    door->Cursor(&row, &col);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(col, 48);
    EXPECT_EQ(door->At(11, 48, 20), std::string(20, ' ')) << door->Screen();
  }
  EXPECT_TRUE(folder.Read("PLAYER.DAT").empty());
  door->Type("Eve\r");
  ASSERT_TRUE(door->WaitForText("Would you like to read the instructions", kWaitMs)) << door->Screen();
  EXPECT_EQ(RecordAt(folder, 0).Handle(), "Eve");
}

// A name from the drop file is shown as it stands, back-quotes and all.
TEST(Visit, ADropFileNameIsShownAsTextNotColours) {
  TempFolder folder;
  MakeGameFolder(folder);
  ASSERT_TRUE(folder.Write("INTERBBS.CFG", kLeague));
  ASSERT_TRUE(folder.Write("PLAYER.DAT", RecordBytes("Janie", "`green`Jane", 2, 0, 1000, 0)));
  auto door = StartRemote(folder, 1, "`green`Jane");
  ASSERT_TRUE(door->WaitForText("`green`Jane was already found in the database on", kWaitMs)) << door->Screen();
}

// One player, one node: while a player is in the game on node 1, the same
// caller on node 2 is told and not signed on (no second daily money, no
// presence). The lock dies with node 1's process: after node 1 is killed,
// the caller signs on at node 2.
TEST(Visit, OnePlayerPlaysOnOneNodeAtATime) {
  TempFolder folder;
  MakeGameFolder(folder);
  ASSERT_TRUE(folder.Write("PLAYER.DAT", RecordBytes("Janie", "Jane Doe", 0, 3, 1000, 0)));
  ASSERT_TRUE(folder.Write("CURRENT.DAY", Day(4)));
  auto first = StartRemote(folder, 1, "Jane Doe");
  ASSERT_TRUE(first->WaitForText("Which:", kWaitMs)) << first->Screen();
  EXPECT_EQ(RecordAt(folder, 0).wealth, 1500u);

  {
    auto second = StartRemote(folder, 2, "Jane Doe");
    ASSERT_TRUE(second->WaitForText("Janie is already playing on another node of this BBS.", kWaitMs))
        << second->Screen();
    ASSERT_TRUE(second->WaitForText("Press any key to continue", kWaitMs)) << second->Screen();
    EXPECT_EQ(second->Row(2), "A player can play on one node at a time; come back when that visit has ended.");
    second->Type(" ");
    int code = -1;
    ASSERT_TRUE(second->WaitExit(kWaitMs, &code)) << second->Screen();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(folder.Exists("ONLINE.2"));
    EXPECT_EQ(RecordAt(folder, 0).wealth, 1500u);
    EXPECT_NE(folder.Read("ZEP2.LOG").find("Jane Doe is already playing as Janie on another node; not signed on again"),
              std::string::npos)
        << folder.Read("ZEP2.LOG");
  }

  ASSERT_EQ(kill(first->pid(), SIGKILL), 0);
  int code = -1;
  ASSERT_TRUE(first->WaitExit(kWaitMs, &code));
  EXPECT_EQ(code, 128 + SIGKILL);
  auto again = StartRemote(folder, 2, "Jane Doe");
  ASSERT_TRUE(again->WaitForText("Which:", kWaitMs)) << again->Screen();
  QuitFromMenu(*again, Caller::kAnsi);
  EXPECT_EQ(RecordAt(folder, 0).wealth, 1500u);  // the same day: no second daily money
}

// A record whose stored account number is not its place gets its place's
// number when read, so what the visit changes is saved.
TEST(Visit, ARecordWithAStrayAccountNumberKeepsTheVisitsResults) {
  TempFolder folder;
  MakeGameFolder(folder);
  ASSERT_TRUE(folder.Write("PLAYER.DAT", RecordBytes("Janie", "Jane Doe", 0, 3, 1000, -1)));
  ASSERT_TRUE(folder.Write("CURRENT.DAY", Day(4)));
  auto door = StartRemote(folder, 1, "Jane Doe");
  ASSERT_TRUE(door->WaitForText("Which:", kWaitMs)) << door->Screen();
  QuitFromMenu(*door, Caller::kAnsi);
  EXPECT_EQ(folder.Read("PLAYER.DAT").size(), static_cast<size_t>(kPlayerRecordSize));
  EXPECT_EQ(RecordAt(folder, 0).account, 0);
  EXPECT_EQ(RecordAt(folder, 0).wealth, 1500u);
  EXPECT_EQ(RecordAt(folder, 0).day_last_played, 4);
  EXPECT_NE(folder.Read("ZEP1.LOG").find("Player record 0 (Janie) stored account number -1; repaired to 0"),
            std::string::npos);
}

}  // namespace
