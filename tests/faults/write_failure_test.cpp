// Writing the shared files when the disk will not take the bytes: a
// file-size limit, a full file system, /dev/full and a read-only folder,
// each made real in a forked process of its own. For PLAYER.DAT, the table
// file, the shoe and a mailbox the writer must say so on screen and in the
// log (with the file and the reason), report the failure to its caller, and
// leave the file as it was: no half record, no balance changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../common/game_folder.h"
#include "../common/records.h"
#include "../common/run_together.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "league/packets.h"
#include "mail/mail.h"
#include "mail/message_record.h"
#include "table/cards.h"
#include "table/table_record.h"
#include "tournament/players.h"
#include "tournament/signon.h"

namespace {

enum class Fault { kSizeLimit, kFullDisk, kDevFull, kReadOnly };

// Exit codes of the process that writes.
constexpr int kReportedFailure = 10;
constexpr int kReportedSuccess = 11;
constexpr int kDoorEnded = 1;  // od_exit(1)
constexpr int kCannotMakeFault = 77;

// One writer of one shared file: the file's bytes before, and the write,
// run in the game folder; true when the writer told its caller it failed.
struct Writer {
  const char* file;
  std::string seed;
  std::function<bool()> write;
  const char* name = file;  // for the trace: the file, or the file and its writer
  // Other files the writer reads, by name in the game folder.
  std::vector<std::pair<std::string, std::string>> others = {};
};

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// 22 players of 186 bytes: 4,092 bytes, so that the next record crosses a
// page of the file system (a full tmpfs refuses a new page, not a new byte).
Writer PlayerFileWriter() {
  std::string seed;
  for (int i = 0; i < 22; ++i) {
    PlayerRecord record;
    record.SetHandle("Player" + std::to_string(i));
    record.SetRealName("Real " + std::to_string(i));
    record.wealth = 1000u * static_cast<uint32_t>(i + 1);
    record.account = static_cast<int16_t>(i);
    seed += PlayerRecordBytes(record);
  }
  return {"PLAYER.DAT", seed, [] {
            PlayerRecord joining;
            joining.SetHandle("Newcomer");
            joining.SetRealName("New Caller");
            joining.wealth = 5000;
            return CreatePlayerRecord(&joining) < 0;
          }};
}

// A caller who is not in the tournament joins (Y, a handle) with the same
// PLAYER.DAT: the door ends as for any player-file error, after a key.
Writer JoiningCallerWriter() {
  Writer writer = PlayerFileWriter();
  writer.name = "PLAYER.DAT by a caller joining";
  writer.write = [] {
    od_control.user_name = "New Caller";
    doorkit::TypeKeys("YNewcomer\r\r");
    SignOn();
    return false;
  };
  return writer;
}

// A shoe of 39 decks (4,080 bytes) that the node writes back as 40.
Writer ShoeWriter() {
  ShoeRecord record;
  record.decks = 39;
  record.position = 17;
  ShuffleCards(record);
  return {"ZEP_BJ.CRD", Bytes(EncodeShoe(record, 39)), [] {
            ReadShoe();
            shoe.decks = 40;
            shoe.position = 0;
            ShuffleCards(shoe);
            return !WriteShoe();
          }};
}

// The same shoe at start-up, after the sysop set 40 decks: the old shoe is
// written over, not removed first, so it stays when the new one cannot be
// written. The start-up check goes on with its copy.
Writer ShoeCheckWriter() {
  Writer writer = ShoeWriter();
  writer.name = "ZEP_BJ.CRD by the start-up check";
  writer.write = [] {
    game_settings.total_decks = 40;
    PrepareShoeFile();
    return false;
  };
  return writer;
}

// A table of 200 seats made anew for 255.
Writer TableWriter() {
  TableRecord record;
  record.node_count = 200;
  record.seats.assign(200, 0);
  record.states.assign(200, kStatePlaying);
  record.seats[0] = 3;
  record.seats[199] = 8;
  record.turn_node = 1;
  return {"ZEP_BJ.DAT", Bytes(EncodeTable(record)), [] {
            doorkit::TypeKeys("\r");  // for "press any key" before the door ends
            table_node = TableNode();
            table_node.table.node_count = 255;
            CreateTableFile();  // ends the door when it fails
            return false;
          }};
}

// Account 5's mailbox with four messages: 4,064 bytes.
std::string MailboxSeed() {
  std::string seed;
  for (int i = 0; i < 4; ++i) {
    MessageRecord message;
    std::snprintf(message.handle.data(), message.handle.size(), "Sender%d", i);
    std::snprintf(message.real_name.data(), message.real_name.size(), "Sender Real %d", i);
    message.text = std::string(940, static_cast<char>('a' + i));
    seed += EncodeMessageRecord(message);
  }
  return seed;
}

// Six players of BBS 1, Rita (Rita Real) at account 5.
std::string PlayersWithRitaAtFive() {
  std::string players;
  for (int i = 0; i < 6; ++i) {
    PlayerRecord record;
    record.SetHandle(i == 5 ? "Rita" : "Other" + std::to_string(i));
    record.SetRealName(i == 5 ? "Rita Real" : "Other Real " + std::to_string(i));
    record.home_bbs = 1;
    record.account = static_cast<int16_t>(i);
    players += PlayerRecordBytes(record);
  }
  return players;
}

// A caller on this BBS writes one more message to Rita, account 5.
Writer MailboxWriter() {
  Writer writer{"5.MSG", MailboxSeed(), [] {
                  current_player.SetHandle("Writer");
                  current_player.SetRealName("Writer Real");
                  current_player.home_bbs = this_bbs_number;
                  PlayerListEntry recipient;
                  recipient.account = 5;
                  recipient.handle = "Rita";
                  recipient.real_name = "Rita Real";
                  recipient.home_bbs = this_bbs_number;
                  return DeliverMessage(recipient, std::string(100, 'z')) != 0;
                }};
  writer.others = {{"PLAYER.DAT", PlayersWithRitaAtFive()}};
  return writer;
}

// The league's inbound merge brings account 5 a message from BBS 2. The
// merge has no caller to report to: it tells the sysop on screen and in
// the log, and reports the failure to the inbound run, which keeps the
// archive for the next run.
Writer MergedMailWriter() {
  const std::string players = PlayersWithRitaAtFive();
  MessageRecord message;
  std::snprintf(message.handle.data(), message.handle.size(), "Far");
  std::snprintf(message.real_name.data(), message.real_name.size(), "Far Real");
  message.home_bbs = 2;
  message.text = std::string(100, 'm');
  const std::string packet = EncodeLeagueMessageHead("Rita", "Rita Real") + EncodeMessageRecord(message);
  Writer writer{"5.MSG", MailboxSeed(), [] {
                  this_bbs_number = 1;
                  league_config.links = {{"1:1/1", 1, "One", 1}, {"1:1/2", 2, "Two", 1}};
                  return MergeInboundPackets(2) != 0;
                }};
  writer.name = "5.MSG by the league merge";
  writer.others = {{"PLAYER.DAT", players}, {"IN/ZEP_BJ_M.1", packet}};
  return writer;
}

// The league's inbound merge brings a player of BBS 2 who is new here, into
// the same PLAYER.DAT: the failed write goes up to the inbound run.
Writer MergedPlayerWriter() {
  Writer writer = PlayerFileWriter();
  writer.name = "PLAYER.DAT by the league merge";
  PlayerRecord far;
  far.SetHandle("Faraway");
  far.SetRealName("Far Away");
  far.home_bbs = 2;
  far.day_last_played = 1;
  writer.others = {{"IN/ZEP_BJ_P.DAT", PlayerRecordBytes(far)}};
  writer.write = [] {
    this_bbs_number = 1;
    league_config.links = {{"1:1/1", 1, "One", 1}, {"1:1/2", 2, "Two", 1}};
    return MergeInboundPackets(2) != 0;
  };
  return writer;
}

// What the caller and the log must be shown, by writer and fault.
struct Expected {
  int exit_code;
  std::string screen;
  std::vector<std::string> log;
  std::string not_shown = "";
};

std::string Reason(Fault fault) { return fault == Fault::kSizeLimit ? "File too large" : "No space left on device"; }

Expected Expect(const std::string& file, const std::string& name, Fault fault) {
  const bool read_only = fault == Fault::kReadOnly;
  if (name == "PLAYER.DAT by a caller joining") {
    if (read_only) return {kDoorEnded, "ERROR OPENING .\\PLAYER.DAT\n\r", {"ERROR Opening: .\\PLAYER.DAT"}};
    return {kDoorEnded,
            "ERROR WRITING .\\PLAYER.DAT\n\r",
            {"ERROR Writing: .\\PLAYER.DAT: " + Reason(fault), "Exiting with errorlevel 1"},
            "tournament is full"};
  }
  if (file == "PLAYER.DAT") {
    if (read_only) return {kDoorEnded, "ERROR OPENING .\\PLAYER.DAT\n\r", {"ERROR Opening: .\\PLAYER.DAT"}};
    return {kReportedFailure, "ERROR WRITING .\\PLAYER.DAT\n\r", {"ERROR Writing: .\\PLAYER.DAT: " + Reason(fault)}};
  }
  if (name == "ZEP_BJ.CRD by the start-up check") {
    if (read_only) return {kReportedSuccess, "Error opening ZEP_BJ.CRD\r\n", {"Error opening ZEP_BJ.CRD"}};
    return {kReportedSuccess, "Error writing ZEP_BJ.CRD\r\n", {"Error writing ZEP_BJ.CRD: " + Reason(fault)}};
  }
  if (file == "ZEP_BJ.CRD") {
    if (read_only) return {kReportedFailure, "Error opening ZEP_BJ.CRD\r\n", {"Error opening ZEP_BJ.CRD"}};
    return {kReportedFailure, "Error writing ZEP_BJ.CRD\r\n", {"Error writing ZEP_BJ.CRD: " + Reason(fault)}};
  }
  if (file == "ZEP_BJ.DAT") {
    if (read_only) return {kDoorEnded, "Error creating ZEP_BJ.DAT\r\n", {"Error creating ZEP_BJ.DAT"}};
    return {kDoorEnded,
            "Error creating ZEP_BJ.DAT\r\n",
            {"Error writing ZEP_BJ.DAT: " + Reason(fault), "Error creating ZEP_BJ.DAT"}};
  }
  if (name == "5.MSG by the league merge") {
    if (read_only)
      return {kReportedFailure,
              "ERROR: Couldn't create/open the Player's .MSG file\n\r",
              {"ERROR: Couldn't create/open the Player's .MSG file"}};
    return {kReportedFailure, "ERROR WRITING .\\5.MSG\n\r", {"ERROR Writing: .\\5.MSG: " + Reason(fault)}};
  }
  if (read_only)
    return {kReportedFailure,
            "ERROR: Couldn't create/open the Player's 5.MSG file\n\r",
            {"ERROR: Couldn't create/open the Player's .MSG file"}};
  return {kReportedFailure,
          "ERROR: Couldn't write the message\n\r",
          {"ERROR: Couldn't write the message to .\\5.MSG: " + Reason(fault)}};
}

// The writing process's results, saved however it ends (od_exit too).
std::string saved_case_dir;
std::string saved_file;

void SaveResults() {
  const std::string screen = doorkit::TakeOutput();
  ScratchGameFolder::WriteFile(saved_case_dir + "/screen", screen);
  std::error_code ignored;
  if (!std::filesystem::is_symlink(saved_case_dir + "/game/" + saved_file, ignored))
    ScratchGameFolder::WriteFile(saved_case_dir + "/after",
                                 ScratchGameFolder::ReadFile(saved_case_dir + "/game/" + saved_file));
}

// The writer's file and the others it reads.
void WriteGameFiles(const Writer& writer, const std::string& game) {
  std::filesystem::create_directories(game + "/IN");
  ScratchGameFolder::WriteFile(game + "/" + writer.file, writer.seed);
  for (const auto& [name, bytes] : writer.others) ScratchGameFolder::WriteFile(game + "/" + name, bytes);
}

// A mount namespace of this process's own, so that its mounts go with it.
bool OwnMounts() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Writes until the file system has no page left.
void FillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string chunk(4096, 'x');
  for (size_t size = chunk.size(); size > 0; size /= 2) {
    while (write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  close(fd);
}

// Makes the fault, runs the writer in the game folder, and exits with what
// the writer reported (od_exit exits by itself).
[[noreturn]] void WriteUnderFault(const Writer& writer, Fault fault, const std::string& dir) {
  const std::string game = dir + "/game";
  switch (fault) {
    case Fault::kFullDisk:
      if (!OwnMounts() || mount("tmpfs", game.c_str(), "tmpfs", 0, "size=64k") != 0) _exit(kCannotMakeFault);
      WriteGameFiles(writer, game);
      FillUp(game + "/FILLER");
      break;
    case Fault::kReadOnly:
      if (OwnMounts()) {
        if (mount(game.c_str(), game.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, game.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
          _exit(kCannotMakeFault);
      } else if (geteuid() != 0) {
        // Without mounts: permissions, which hold for anybody but root.
        chmod((game + "/" + writer.file).c_str(), 0444);
        chmod(game.c_str(), 0555);
      } else {
        _exit(kCannotMakeFault);
      }
      break;
    case Fault::kDevFull:
    case Fault::kSizeLimit:
      break;
  }
  if (chdir(game.c_str()) != 0) _exit(kCannotMakeFault);
  saved_case_dir = dir;
  saved_file = writer.file;
  std::atexit(SaveResults);
  if (fault == Fault::kSizeLimit) {
    // A write past the limit then fails with EFBIG instead of killing us.
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = writer.seed.size() + 40;
    const rlimit fsize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(kCannotMakeFault);
  }
  const bool failed = writer.write();
  exit(failed ? kReportedFailure : kReportedSuccess);
}

// Every writer, and every one whose file can outgrow its last page (a full
// tmpfs refuses a new page, not a new byte: the table file, 768 bytes at
// most, never needs one).
std::vector<Writer> AllWriters() {
  return {PlayerFileWriter(), JoiningCallerWriter(), ShoeWriter(),       ShoeCheckWriter(),
          TableWriter(),      MailboxWriter(),       MergedMailWriter(), MergedPlayerWriter()};
}
std::vector<Writer> GrowingWriters() {
  std::vector<Writer> writers = AllWriters();
  std::erase_if(writers, [](const Writer& writer) { return std::string(writer.file) == "ZEP_BJ.DAT"; });
  return writers;
}

class WriteFailureTest : public GameFolderFixture {
 protected:
  WriteFailureTest() : GameFolderFixture("faults") {}

  void SetUp() override {
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    game_folder = ".\\";
    game_settings.total_decks = 39;
    game_settings.shoe_decks = 39;
    od_control.od_logfile = true;
    od_control.od_logging_disabled = false;
  }

  void TearDown() override { table_node = TableNode(); }

  // Runs the writer under the fault in a folder of its own and checks what
  // it leaves; false when the fault cannot be made here.
  bool Check(const Writer& writer, Fault fault) {
    const std::string dir = dir_ + "/" + std::to_string(case_number_++);
    std::filesystem::create_directories(dir + "/game");
    const std::string path = dir + "/game/" + writer.file;
    WriteGameFiles(writer, dir + "/game");
    if (fault == Fault::kDevFull) {
      std::filesystem::remove(path);
      std::filesystem::create_symlink("/dev/full", path);
    }
    od_control.od_logfile_name = dir + "/test.log";
    const std::vector<int> codes = RunTogether(1, [&](int) -> int { WriteUnderFault(writer, fault, dir); });
    // Permissions a process without mounts took away, given back.
    std::filesystem::permissions(dir + "/game", std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    if (codes[0] == kCannotMakeFault) return false;

    const Expected expected = Expect(writer.file, writer.name, fault);
    EXPECT_EQ(codes[0], expected.exit_code) << "10: failure reported, 11: success reported, 1: door ended";
    const std::string screen = ReadFile(dir + "/screen");
    EXPECT_NE(screen.find(expected.screen), std::string::npos) << screen;
    const std::string log = ReadFile(dir + "/test.log");
    for (const std::string& line : expected.log) EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    if (!expected.not_shown.empty()) {
      EXPECT_EQ(screen.find(expected.not_shown), std::string::npos) << screen;
    }
    if (fault != Fault::kDevFull) {
      // The file as it was: every record whole, every balance as stored.
      const std::string after = ReadFile(dir + "/after");
      EXPECT_EQ(after.size(), writer.seed.size());
      EXPECT_TRUE(after == writer.seed) << "the bytes of " << writer.file << " changed";
    }
    return true;
  }

  int case_number_ = 0;
};

TEST_F(WriteFailureTest, AFileSizeLimitLeavesEachFileAsItWas) {
  for (const Writer& writer : AllWriters()) {
    SCOPED_TRACE(writer.name);
    ASSERT_TRUE(Check(writer, Fault::kSizeLimit)) << "setrlimit failed";
  }
}

TEST_F(WriteFailureTest, AFullFileSystemLeavesEachFileAsItWas) {
  for (const Writer& writer : GrowingWriters()) {
    SCOPED_TRACE(writer.name);
    if (!Check(writer, Fault::kFullDisk))
      GTEST_SKIP() << "no small tmpfs can be mounted here (needs a mount namespace); the file-size limit test "
                      "covers the same writes";
  }
}

TEST_F(WriteFailureTest, AMailboxOnDevFullIsReportedAsNotWritten) {
  for (const Writer& writer : {MailboxWriter(), MergedMailWriter()}) {
    SCOPED_TRACE(writer.name);
    ASSERT_TRUE(Check(writer, Fault::kDevFull));
  }
}

TEST_F(WriteFailureTest, AReadOnlyFolderLeavesEachFileAsItWas) {
  for (const Writer& writer : AllWriters()) {
    SCOPED_TRACE(writer.name);
    if (!Check(writer, Fault::kReadOnly))
      GTEST_SKIP() << "running as root without mount namespaces: no folder can be made read-only for us";
  }
}

}  // namespace
