// Player records on file: reading one by account number, the day counter,
// writing one back (and a deletion that wins over a stale copy), the files
// that cannot be opened, and new players joining, also on several nodes at
// the same moment.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "../common/run_together.h"
#include "../common/test_clock.h"
#include "doorkit/kit.h"
#include "game_folder_fixture.h"
#include "platform/platform.h"

namespace {

using PlayerFileTest = GameFolderTest;

const char kInvalid[] = "%d is an Invalid Account Number! List players for account numbers.\n\r";

// The text holds the part; on failure the whole text is shown.
testing::AssertionResult Has(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << part << "\" not in \"" << text << "\"";
}

std::string InvalidMessage(int index) {
  char text[128];
  snprintf(text, sizeof text, kInvalid, index);
  return text;
}

TEST_F(PlayerFileTest, MissingFilesReadAsNoRecord) {
  PlayerRecord record;
  for (RecordFile source : {RecordFile::kPlayerFile, RecordFile::kPacket}) {
    EXPECT_EQ(ReadPlayerRecord(&record, 0, source), -1) << static_cast<int>(source);
    EXPECT_EQ(doorkit::TakeOutput(), "No PLAYER.DAT file found\n\r") << static_cast<int>(source);
  }
  EXPECT_FALSE(std::filesystem::exists("PLAYER.DAT"));
}

TEST_F(PlayerFileTest, ReadsWholeRecordsOnlyAndRefusesOtherIndexes) {
  PlayerRecord bob = Player("Bob", 42, 2);
  WritePlayers({Player("Ann"), bob});
  // Bob's stored account number differs from his index; a read gives his
  // index (see below). A cut-off third record follows.
  std::string bytes = ReadFile("PLAYER.DAT");
  bytes[kPlayerRecordSize + 86] = 7;
  WriteFile("PLAYER.DAT", bytes + Bytes(Player("Cut")).substr(0, 100));

  struct Case {
    int index;
    int result;
    std::string handle;
    int account;
  };
  const std::vector<Case> cases = {
      {0, 0, "Ann", 0}, {1, 0, "Bob", 1}, {2, -1, "", 2}, {3, -1, "", 3}, {-1, -1, "", -1},
  };
  for (const Case& c : cases) {
    PlayerRecord record;
    EXPECT_EQ(ReadPlayerRecord(&record, c.index, RecordFile::kPlayerFile), c.result) << c.index;
    EXPECT_EQ(record.account, c.account) << c.index;
    EXPECT_EQ(doorkit::TakeOutput(), c.result == 0 ? "" : InvalidMessage(c.index)) << c.index;
    if (c.result == 0) {
      EXPECT_EQ(record.Handle(), c.handle);
    }
  }

  // Every byte comes back, also the reserved ones; only the account number
  // is the repaired one.
  PlayerRecord record;
  ASSERT_EQ(ReadPlayerRecord(&record, 1, RecordFile::kPlayerFile), 0);
  std::string bob_bytes = bytes.substr(kPlayerRecordSize, kPlayerRecordSize);
  bob_bytes[86] = 1;
  EXPECT_EQ(Bytes(record), bob_bytes);
}

// A record of PLAYER.DAT whose stored account number is not its place (a
// damaged or hand-edited file) would be written back to another player's
// place, or not at all: the read gives it its place's number, says so in the
// log, and the next write mends the file. A packet's numbers are the other
// BBS's and stay as they are.
TEST_F(PlayerFileTest, AStrayAccountNumberIsRepairedOnReadSoTheRecordIsSaved) {
  WritePlayers({Player("Ann", 10), Player("Bob", 20), Player("Cy", 30)});
  std::string bytes = ReadFile("PLAYER.DAT");
  bytes[86] = bytes[87] = '\xff';     // Ann says -1
  bytes[kPlayerRecordSize + 86] = 2;  // Bob says 2, Cy's place
  WriteFile("PLAYER.DAT", bytes);

  for (int account : {0, 1}) {
    PlayerRecord record;
    ASSERT_EQ(ReadPlayerRecord(&record, account, RecordFile::kPlayerFile), 0);
    EXPECT_EQ(record.account, account);
    record.wealth += 5;
    WritePlayerRecord(record, record.account, RecordFile::kPlayerFile);
  }
  EXPECT_TRUE(Has(Log(), "Player record 0 (Ann) stored account number -1; repaired to 0")) << Log();
  EXPECT_TRUE(Has(Log(), "Player record 1 (Bob) stored account number 2; repaired to 1")) << Log();

  const std::string after = ReadFile("PLAYER.DAT");
  ASSERT_EQ(after.size(), bytes.size());
  const uint32_t wealth[] = {15, 25, 30};
  for (int account = 0; account < 3; ++account) {
    uint8_t raw[kPlayerRecordSize];
    std::memcpy(raw, after.data() + account * kPlayerRecordSize, sizeof raw);
    PlayerRecord record;
    DecodePlayerRecord(raw, &record);
    EXPECT_EQ(record.account, account);
    EXPECT_EQ(record.wealth, wealth[account]) << record.Handle();
  }

  std::filesystem::create_directory("IN");
  WriteFile("IN/ZEP_BJ_P.DAT", bytes);
  PlayerRecord packet;
  ASSERT_EQ(ReadPlayerRecord(&packet, 1, RecordFile::kPacket), 0);
  EXPECT_EQ(packet.account, 2);
}

TEST_F(PlayerFileTest, ReadsThePacketFromTheInboundFolder) {
  std::filesystem::create_directory("IN");
  WritePlayers({Player("Zed", 5, 4)}, "IN/ZEP_BJ_P.DAT");
  WritePlayers({Player("Ann")});
  PlayerRecord record;
  ASSERT_EQ(ReadPlayerRecord(&record, 0, RecordFile::kPacket), 0);
  EXPECT_EQ(record.Handle(), "Zed");
}

TEST_F(PlayerFileTest, TheDayIsTheFirstTwoBytesOfCurrentDay) {
  WritePlayers({Player("Ann")});
  struct Case {
    const char* label;
    bool exists;
    std::string bytes;
    int after_read;  // the day was 42 before
    int after_load;
  };
  const std::vector<Case> cases = {
      {"missing", false, "", 42, 0},
      {"empty", true, "", 42, 42},
      {"one byte", true, std::string("\x05", 1), 42, 42},
      {"two bytes", true, std::string("\x05\x00", 2), 5, 5},
      {"longer", true, std::string("\x2A\x01\xFF\xFF", 4), 298, 298},
      {"negative", true, std::string("\xFE\xFF", 2), -2, -2},
  };
  for (const Case& c : cases) {
    for (bool load : {false, true}) {
      std::filesystem::remove("CURRENT.DAY");
      if (c.exists) WriteFile("CURRENT.DAY", c.bytes);
      current_day = 42;
      PlayerRecord record;
      if (load) {
        LoadPlayerList(PlayerOrder::kByWealth);
        EXPECT_EQ(player_list.size(), 1u);
      } else {
        EXPECT_EQ(ReadPlayerRecord(&record, 0, RecordFile::kPlayerFile), 0);
      }
      EXPECT_EQ(current_day, load ? c.after_load : c.after_read) << c.label << (load ? " load" : " read");
    }
  }
  EXPECT_EQ(doorkit::TakeOutput(), "");
}

// Another node holding a file alone (daily maintenance, say) for the
// whole of a test; our opens of it retry and then fail.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) {
    platform::OpenError error;
    fd_ = platform::ShareOpen(path, platform::Open::kReadWrite | platform::Open::kCreate, platform::Share::kExclusive,
                              &error);
  }
  ~HeldFile() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

TEST_F(PlayerFileTest, AnUnreadableDayCountsAsDayZero) {
  TestClock clock;  // the pauses of the retries
  WritePlayers({Player("Ann")});
  WriteFile("CURRENT.DAY", std::string("\x05\x00", 2));
  HeldFile held("CURRENT.DAY");
  ASSERT_TRUE(held.held());

  current_day = 9;
  PlayerRecord record;
  EXPECT_EQ(ReadPlayerRecord(&record, 0, RecordFile::kPlayerFile), 0);
  EXPECT_EQ(current_day, 0);
  EXPECT_TRUE(Has(doorkit::TakeOutput(), "ERROR OPENING .\\CURRENT.DAY current day set to 0.\n\r"));
  EXPECT_TRUE(Has(Log(), "ERROR Opening: .\\CURRENT.DAY, current day set to 0"));

  current_day = 9;
  LoadPlayerList(PlayerOrder::kByWealth);
  EXPECT_EQ(current_day, 0);
  EXPECT_EQ(player_list.size(), 1u);
  EXPECT_TRUE(Has(doorkit::TakeOutput(), "ERROR OPENING .\\CURRENT.DAY\n\r"));
  EXPECT_TRUE(Has(Log(), "ERROR Opening: .\\CURRENT.DAY"));
}

// A write-back past the end of PLAYER.DAT has no player of its own there
// (the tournament started again under its writer): it writes nothing and
// pads nothing. A packet is written record by record, so there a position
// past the end extends the file. Neither moves the day.
TEST_F(PlayerFileTest, WritingFarAheadPadsNoPlayerFileAndLeavesTheDayAlone) {
  WriteFile("CURRENT.DAY", std::string("\x09\x00", 2));
  current_day = 3;
  WritePlayers({Player("Bob")});
  const std::string before = ReadFile("PLAYER.DAT");
  PlayerRecord record = Player("Ann", 77, 2);
  record.reserved_88[5] = 0xAB;
  EXPECT_EQ(WritePlayerRecord(record, 5, RecordFile::kPlayerFile), kPlayerGone);
  EXPECT_EQ(ReadFile("PLAYER.DAT"), before);
  EXPECT_TRUE(Has(Log(), "Ann no longer holds account 5 in this tournament; record not written back"));
  EXPECT_EQ(ReadFile("CURRENT.DAY"), std::string("\x09\x00", 2));

  // The outbound packet.
  std::filesystem::create_directory("OUT");
  WritePlayerRecord(record, 1, RecordFile::kPacket);
  WritePlayerRecord(Player("Bob"), 0, RecordFile::kPacket);
  EXPECT_EQ(ReadFile("OUT/ZEP_BJ_P.DAT"), Bytes(Player("Bob")) + Bytes(record));
}

// What the caller was shown goes out before his balance is stored: a line
// that drops right after a settlement has carried its result.
TEST_F(PlayerFileTest, TheCallersScreenIsSentBeforeHisBalanceIsStored) {
  struct Watching : doorkit::CallerLink {
    int Read(char*, size_t, int, int) override { return 0; }
    bool Write(std::string_view bytes) override {
      sent.emplace_back(std::string(bytes), ReadFile("PLAYER.DAT"));
      return true;
    }
    std::vector<std::pair<std::string, std::string>> sent;  // bytes, PLAYER.DAT then
  };
  WritePlayers({Player("Ann", 1000)});
  auto link = std::make_unique<Watching>();
  Watching& watching = *link;
  doorkit::kit().link = std::move(link);

  current_player = Player("Ann", 1050);
  current_player.account = 0;
  stake_in_play = 0;
  od_printf("You Won! $50\r\n");
  WriteCurrentPlayer();
  ASSERT_EQ(watching.sent.size(), 1u);
  EXPECT_EQ(watching.sent[0].first, "You Won! $50\r\n");
  EXPECT_EQ(watching.sent[0].second, Bytes(Player("Ann", 1000)));
  EXPECT_EQ(ReadFile("PLAYER.DAT"), Bytes(current_player));
  doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
}

TEST_F(PlayerFileTest, ADeletionWinsOverTheStaleCopyOfAnOnlinePlayer) {
  struct Case {
    std::string on_file;
    std::string written;
    RecordFile target;
    bool writes;
  };
  const std::vector<Case> cases = {
      {"DELETED", "Alice", RecordFile::kPlayerFile, false},
      {"deleted", "Alice", RecordFile::kPlayerFile, false},
      {"Bob", "Alice", RecordFile::kPlayerFile, true},    // the later write wins
      {"Bob", "Deleted", RecordFile::kPlayerFile, true},  // the deletion itself
      {"Deleted", "deleted", RecordFile::kPlayerFile, true},
      {"Deleted", "Alice", RecordFile::kPacket, true},  // packets know no deletions
  };
  for (const Case& c : cases) {
    const std::string file = c.target == RecordFile::kPlayerFile ? "PLAYER.DAT" : "OUT/ZEP_BJ_P.DAT";
    std::filesystem::create_directory("OUT");
    WritePlayers({Player("Ann"), Player(c.on_file, 10), Player("Cid")}, file);
    std::filesystem::remove(dir_ + "/test.log");
    const std::string before = ReadFile(file);

    PlayerRecord record = Player(c.written, 999);
    record.account = 1;
    WritePlayerRecord(record, 1, c.target);

    const std::string label = c.on_file + " <- " + c.written;
    const std::string expected = before.substr(0, kPlayerRecordSize) +
                                 (c.writes ? Bytes(record) : before.substr(kPlayerRecordSize, kPlayerRecordSize)) +
                                 before.substr(2 * kPlayerRecordSize);
    EXPECT_EQ(ReadFile(file), expected) << label;
    const bool logged = Log().find(c.written + " was deleted while on-line; record not written back") !=
                        std::string::npos;
    EXPECT_EQ(logged, !c.writes) << label;
    EXPECT_EQ(doorkit::TakeOutput(), "") << label;
  }
}

TEST_F(PlayerFileTest, ANegativeIndexOverwritesNobody) {
  WritePlayers({Player("Ann"), Player("Bob")});
  const std::string before = ReadFile("PLAYER.DAT");
  WritePlayerRecord(Player("Eve"), -1, RecordFile::kPlayerFile);
  EXPECT_EQ(ReadFile("PLAYER.DAT"), before);
}

// Saves what the caller was shown when the door ends, for the parent of a
// death test to read.
void SaveShownOnExit() { GameFolderTest::WriteFile("shown.txt", doorkit::TakeOutput()); }

TEST_F(PlayerFileTest, AFileThatCannotBeOpenedEndsTheDoor) {
  TestClock clock;  // the pauses of the retries
  struct Case {
    const char* label;
    std::function<void()> setup;
    std::function<void()> operation;
    std::string on_stdout;  // printed past the kit
    std::string shown;      // shown to the caller
    std::string logged;
  };
  PlayerRecord record = Player("Ann");
  std::unique_ptr<HeldFile> held;
  auto hold_players = [&] {
    WritePlayers({Player("Ann")});
    held = std::make_unique<HeldFile>("PLAYER.DAT");
  };
  auto folder_as_players = [] { std::filesystem::create_directory("PLAYER.DAT"); };
  const std::string error = "ERROR OPENING .\\PLAYER.DAT\n\r";
  const std::string logged = "ERROR Opening: .\\PLAYER.DAT";
  const std::vector<Case> cases = {
      {"read", hold_players, [&] { ReadPlayerRecord(&record, 0, RecordFile::kPlayerFile); }, error, error, logged},
      {"load", hold_players, [&] { LoadPlayerList(PlayerOrder::kByWealth); }, "", error, logged},
      {"write", folder_as_players, [&] { WritePlayerRecord(record, 0, RecordFile::kPlayerFile); }, "", error, logged},
      {"write packet", [] {}, [&] { WritePlayerRecord(record, 0, RecordFile::kPacket); }, "",
       "ERROR OPENING .\\OUT\\ZEP_BJ_P.DAT\n\r", "ERROR Opening: .\\OUT\\ZEP_BJ_P.DAT"},
      {"create", folder_as_players, [&] { CreatePlayerRecord(&record); }, "", error, logged},
  };
  for (const Case& c : cases) {
    for (const char* name : {"PLAYER.DAT", "stdout.txt", "shown.txt", "test.log"}) std::filesystem::remove_all(name);
    c.setup();
    EXPECT_EXIT(
        {
          if (freopen("stdout.txt", "w", stdout) == nullptr) _exit(99);
          od_control.od_before_exit = SaveShownOnExit;
          c.operation();
        },
        testing::ExitedWithCode(1), "")
        << c.label;
    held.reset();
    EXPECT_EQ(ReadFile("stdout.txt"), c.on_stdout) << c.label;
    const std::string shown = ReadFile("shown.txt");
    if (c.shown.empty()) {
      EXPECT_FALSE(Has(shown, "ERROR OPENING")) << c.label;
    } else {
      EXPECT_TRUE(Has(shown, c.shown)) << c.label;
    }
    EXPECT_TRUE(Has(Log(), c.logged)) << c.label;
  }
}

TEST_F(PlayerFileTest, AJoiningPlayerFollowsTheHighestPlayerNotDeleted) {
  struct Case {
    std::vector<std::string> on_file;
    int account;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{"Ann", "Bob"}, 2},
      {{"Ann", "Bob", "Deleted", "DELETED"}, 2},  // takes the first deleted slot at the top
      {{"deleted", "Bob"}, 2},                    // deleted slots lower down stay
      {{"Deleted", "deleted"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<PlayerRecord> records;
    for (const std::string& handle : c.on_file) records.push_back(Player(handle, 10));
    std::filesystem::remove("PLAYER.DAT");
    if (!records.empty()) WritePlayers(records);
    const std::string before = ReadFile("PLAYER.DAT");

    PlayerRecord joining = Player("New", 500);
    EXPECT_EQ(CreatePlayerRecord(&joining), c.account) << c.on_file.size();
    EXPECT_EQ(joining.account, c.account);
    std::string expected = before;
    expected.resize(std::max(before.size(), size_t(c.account + 1) * kPlayerRecordSize), '\0');
    expected.replace(size_t(c.account) * kPlayerRecordSize, kPlayerRecordSize, Bytes(joining));
    EXPECT_EQ(ReadFile("PLAYER.DAT"), expected) << c.on_file.size();
  }
}

TEST_F(PlayerFileTest, AFullTournamentTakesNobodyMore) {
  std::string full;
  for (int i = 0; i <= kMaxAccountNumber; ++i) {
    PlayerRecord record = Player("P");
    record.account = static_cast<int16_t>(i);
    full += Bytes(record);
  }
  WriteFile("PLAYER.DAT", full);
  PlayerRecord joining = Player("New");
  EXPECT_EQ(CreatePlayerRecord(&joining), -1);
  EXPECT_EQ(ReadFile("PLAYER.DAT"), full);

  // With the last player deleted, the last account number is still free.
  std::string last_deleted = full;
  last_deleted.replace(size_t(kMaxAccountNumber) * kPlayerRecordSize, 8, std::string("Deleted\0", 8));
  WriteFile("PLAYER.DAT", last_deleted);
  EXPECT_EQ(CreatePlayerRecord(&joining), kMaxAccountNumber);
  EXPECT_EQ(ReadFile("PLAYER.DAT").substr(size_t(kMaxAccountNumber) * kPlayerRecordSize), Bytes(joining));
}

TEST_F(PlayerFileTest, PlayersJoiningOnManyNodesAtOnceGetEveryNumberOnce) {
  constexpr int kNodes = 6;
  constexpr int kJoinsPerNode = 20;
  const std::vector<int> codes = RunTogether(kNodes, [](int node) {
    for (int n = 0; n < kJoinsPerNode; ++n) {
      PlayerRecord record = Player("N" + std::to_string(node) + "-" + std::to_string(n));
      if (CreatePlayerRecord(&record) < 0) return 1;
    }
    return 0;
  });
  EXPECT_EQ(codes, std::vector<int>(kNodes, 0));

  const std::string bytes = ReadFile("PLAYER.DAT");
  ASSERT_EQ(bytes.size(), size_t(kNodes * kJoinsPerNode) * kPlayerRecordSize);
  std::set<std::string> handles;
  for (int i = 0; i < kNodes * kJoinsPerNode; ++i) {
    uint8_t raw[kPlayerRecordSize];
    std::memcpy(raw, bytes.data() + size_t(i) * kPlayerRecordSize, kPlayerRecordSize);
    PlayerRecord record;
    DecodePlayerRecord(raw, &record);
    EXPECT_EQ(record.account, i);
    handles.insert(record.Handle());
  }
  std::set<std::string> expected;
  for (int node = 0; node < kNodes; ++node) {
    for (int n = 0; n < kJoinsPerNode; ++n) expected.insert("N" + std::to_string(node) + "-" + std::to_string(n));
  }
  EXPECT_EQ(handles, expected);
}

// Under the exclusive open that writes the new record, the handle and the
// name are checked once more against the players of the new player's BBS.
TEST_F(PlayerFileTest, AJoiningPlayerIsRefusedAHandleOrANameTakenOnItsBbs) {
  PlayerRecord deleted = Player("Old", 10, 1);
  deleted.SetHandle("Deleted");
  WritePlayers({Player("Ann", 10, 1), Player("Bob", 10, 2), Player("Cy", 10, 0), deleted});
  const std::string before = ReadFile("PLAYER.DAT");
  struct Case {
    const char* handle;
    const char* real_name;
    int result;
  };
  const Case cases[] = {
      {"ANN", "Zoe", kHandleTaken},       // this BBS's handle, in other letter case
      {"ann", "ann real", kHandleTaken},  // the handle comes first
      {"Ace", "ANN REAL", kNameTaken},    // this caller has a record already
      {"Ace", "Cy Real", kNameTaken},     // a record of no BBS yet is this BBS's
      {"Bob", "Zoe", 3},                  // another BBS's handle
      {"Cy", "Zoe", 3},                   // a player of no BBS holds no handle here
      {"Ace", "Bob Real", 3},             // another BBS's player of that name
      {"Old", "Old Real", 3},             // a deleted player holds nothing (and its slot
                                          // on top is the next free one)
  };
  for (const Case& c : cases) {
    WriteFile("PLAYER.DAT", before);
    PlayerRecord joining = Player(c.handle, 500, 1);
    joining.SetRealName(c.real_name);
    EXPECT_EQ(CreatePlayerRecord(&joining), c.result) << c.handle << " / " << c.real_name;
    if (c.result < 0) {
      EXPECT_EQ(ReadFile("PLAYER.DAT"), before) << c.handle << " / " << c.real_name;
    }
  }
}

TEST_F(PlayerFileTest, SixteenCallersTakingOneHandleAtOnceMakeOneRecord) {
  constexpr int kNodes = 16;
  const std::vector<int> codes = RunTogether(kNodes, [](int node) {
    PlayerRecord record = Player("Lucky", 500, 1);
    record.SetRealName("Caller " + std::to_string(node));
    const int result = CreatePlayerRecord(&record);
    return result >= 0 ? 0 : result == kHandleTaken ? 2 : 1;
  });
  const auto joined = std::count(codes.begin(), codes.end(), 0);
  const auto refused = std::count(codes.begin(), codes.end(), 2);
  EXPECT_EQ(joined, 1);
  EXPECT_EQ(refused, kNodes - 1);
  EXPECT_EQ(ReadFile("PLAYER.DAT").size(), size_t(kPlayerRecordSize));
}

}  // namespace
