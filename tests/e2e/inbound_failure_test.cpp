// INBOUND as cron runs it, on the hub of a league of three (BBS 1, spokes 2
// and 3), when the disk will not take what an archive from BBS 2 brings: a
// file-size limit set in the job's process (inherited by PKUNZIP and
// PKZIP), and a full file system (a small tmpfs in a mount namespace of the
// test's own, over the game folder or the inbound folder). The archive must
// stay, or wait in HELD\, the job must exit 255 with the archive named in
// the log, nothing unzipped may be left behind, and the next run without
// the fault must merge it whole, and pass it on, once. Archives with a
// damaged entry or a name reaching outside the folder, also in the entries
// for BBS 3 that the hub only passes on, are set aside before any of them
// is used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../common/records.h"
#include "harness.h"
#include "mail/message_record.h"
#include "tournament/players.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempFolder;

constexpr const char* kArchive = "BJ010203.001";
constexpr int kJobFailed = 255;  // od_exit(-1)

std::string LeagueFile() {
  std::string file = "Use_Wagon_Wheel TRUE\n";
  for (int n = 1; n <= 3; ++n)
    file += "LinkWith 1:100/" + std::to_string(n) + "\nLinkName Board " + std::to_string(n) +
            "\nLinkLocation Loopback\nLinkNumber " + std::to_string(n) + "\n";
  return file;
}

std::string Player(const std::string& handle, int16_t home_bbs, int16_t account) {
  PlayerRecord record;
  record.SetHandle(handle);
  record.SetRealName(handle + " Real");
  record.home_bbs = home_bbs;
  record.day_last_played = 1;
  record.wealth = 1000;
  record.account = account;
  return PlayerRecordBytes(record);
}

// A message from a player of BBS 2, for the player named.
std::string Message(const std::string& to, const std::string& text) {
  MessageRecord message;
  std::strncpy(message.handle.data(), "Sender", message.handle.size() - 1);
  std::strncpy(message.real_name.data(), "Sender Real", message.real_name.size() - 1);
  message.home_bbs = 2;
  message.text = text;
  return EncodeLeagueMessageHead(to, to + " Real") + EncodeMessageRecord(message);
}

// BBS 2's routing record, made now.
std::string RoutingRecord() {
  std::string routing(40, '\0');
  std::memcpy(&routing[0], Today().c_str(), 8);
  std::memcpy(&routing[9], "10:00:00", 8);
  const int32_t created = static_cast<int32_t>(time(nullptr));
  std::memcpy(&routing[18], &created, 4);
  std::memcpy(&routing[30], "2.30", 4);
  routing[36] = 2;
  routing[38] = 1;
  return routing;
}

// BBS 2's archive as its outbound run makes it: n players of BBS 2, one
// message for Rita here and one for Carl on BBS 3.
std::vector<std::pair<std::string, std::string>> SpokeFiles(int players) {
  std::string packet;
  for (int i = 0; i < players; ++i) packet += Player("Two" + std::to_string(i), 2, static_cast<int16_t>(i));
  return {{"FROMBBS.DAT", "1:100/2\n"},
          {"ZEP_BJ_R.DAT", RoutingRecord()},
          {"ZEP_BJ_P.DAT", packet},
          {"ZEP_BJ_M.1", Message("Rita", "For Rita, once")},
          {"ZEP_BJ_M.3", Message("Carl", "For Carl on three")}};
}

// Writes a ZIP archive with libzip, entries stored (so that a test can damage
// an entry's bytes) under exactly the names given.
bool MakeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  if (zip == nullptr) return false;
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) return false;
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  return zip_close(zip) == 0;
}

// One job's end: its exit code (128 + a signal that ended it) and output.
struct JobRun {
  int exit_code = -1;
  std::string output;
};

// Runs "tablewin INBOUND" (or another job) in the game folder with no
// terminal, as cron does; size_limit, when not 0, is the job's RLIMIT_FSIZE, set in the
// child before the exec (as a shell's ulimit -f, SIGXFSZ at its default).
JobRun Inbound(const std::string& game, const std::string& output_file, rlim_t size_limit = 0,
               const char* job = "INBOUND") {
  const pid_t child = fork();
  if (child == 0) {
    const int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(120);
    setsid();
    signal(SIGXFSZ, SIG_DFL);
    if (size_limit != 0) {
      const rlimit limit{size_limit, size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(121);
    }
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    setenv("TABLEWIN_TEST_CLOCK_SPEED", "10", 1);
    if (chdir(game.c_str()) != 0) _exit(122);
    execl(TABLEWIN_BINARY, TABLEWIN_BINARY, job, static_cast<char*>(nullptr));
    _exit(123);
  }
  JobRun run;
  if (child < 0) return run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(output_file, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// Every file under a folder, by path relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

std::vector<PlayerRecord> Players(const std::string& file) {
  std::vector<PlayerRecord> players;
  for (size_t at = 0; at + kPlayerRecordSize <= file.size(); at += kPlayerRecordSize)
    players.push_back(RecordIn(file, static_cast<int>(at / kPlayerRecordSize)));
  return players;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Writes until the file system has no page left.
void FillUp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string chunk(4096, 'x');
  for (size_t size = chunk.size(); size > 0; size /= 2)
    while (write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
    }
  close(fd);
}

// The hub, BBS 1, with Rita (account 0) and as many more local players as
// asked, its routing table made, and today's maintenance done.
class InboundFailure : public testing::Test {
 protected:
  // game and inbound: where the game folder and the inbound folder are
  // (folders of scratch_ by default; a test may mount a tmpfs there first).
  void MakeHub(int more_players = 0) {
    fs::create_directories(game_);
    fs::create_directories(inbound_);
    TempFolder staging;
    ASSERT_TRUE(e2e::WriteGameFolder(staging, 2, 4, "Board 1"));
    for (const auto& entry : fs::directory_iterator(staging.path()))
      fs::copy(entry.path(), game_ / entry.path().filename(), fs::copy_options::recursive);
    std::string settings = Read(game_ / "ZEP_BJ.CFG");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"League 000\n", "League 001\n"},
             {"ThisBBSAddress 1:1/0\n", "ThisBBSAddress 1:100/1\n"},
             {"NetMailDir C:\\FD\\NETMAIL\\\n", "NetMailDir " + (game_ / "NETMAIL").string() + "/\n"},
             {"InboundDir C:\\FD\\inbound\\\n", "InboundDir " + inbound_.string() + "/\n"}}) {
      const size_t at = settings.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      settings.replace(at, from.size(), to);
    }
    Write(game_ / "ZEP_BJ.CFG", settings);
    Write(game_ / "INTERBBS.CFG", LeagueFile());
    Write(game_ / "ZEP_BJ_D.DAT", Today() + "\n");
    fs::create_directories(game_ / "NETMAIL");
    std::string players = Player("Rita", 1, 0);
    for (int i = 1; i <= more_players; ++i) players += Player("Local" + std::to_string(i), 1, static_cast<int16_t>(i));
    Write(game_ / "PLAYER.DAT", players);
    Write(game_ / "ROUTEINF.DAT", std::string(257 * 40, '0'));
    Write(game_ / "ZEP0.LOG", "");
  }

  void Arrives(const std::vector<std::pair<std::string, std::string>>& files) {
    ASSERT_TRUE(MakeArchive((inbound_ / kArchive).string(), files));
    archive_bytes_ = Read(inbound_ / kArchive);
  }

  JobRun Run(rlim_t size_limit = 0, const char* job = "INBOUND") {
    return Inbound(game_.string(), (scratch_ / "output").string(), size_limit, job);
  }

  std::string Log() const { return Read(game_ / "ZEP0.LOG"); }

  // What a run that could not use the archive must leave: the archive as
  // it came, the job failed with the archive and the reason in the log,
  // nothing unzipped left behind, nothing sent; and PLAYER.DAT as it was,
  // when players_before is given (a merge cut short keeps what it wrote).
  void ExpectKept(const JobRun& run, const std::string& players_before, const std::string& reason,
                  const std::string& kept_at) {
    EXPECT_EQ(run.exit_code, kJobFailed) << run.output;
    EXPECT_TRUE(Read(fs::path(kept_at)) == archive_bytes_) << kept_at << " is not the archive as it came";
    const std::string log = Log();
    EXPECT_NE(log.find(std::string("Inbound archive ") + kArchive + ": " + reason), std::string::npos) << log;
    for (const std::string& file : FilesUnder(game_.string())) {
      EXPECT_EQ(file.find(".TMP"), std::string::npos) << file << " left behind";
      EXPECT_NE(file.rfind("IN/", 0), 0u) << file << " left behind";
      EXPECT_NE(file, "FROMBBS.DAT") << "left behind";
    }
    if (!players_before.empty()) {
      EXPECT_EQ(Read(game_ / "PLAYER.DAT"), players_before);
    }
    EXPECT_FALSE(fs::exists(game_ / "OUTBOUND") && !FilesUnder((game_ / "OUTBOUND").string()).empty());
    EXPECT_TRUE(fs::is_empty(game_ / "NETMAIL"));
  }

  // The next run without the fault: the archive merged whole and passed on
  // to BBS 3 once, Rita's message stored once.
  void ExpectMergedWhole(int spoke_players) {
    const JobRun run = Run();
    EXPECT_EQ(run.exit_code, 0) << run.output << Log();
    std::set<std::string> from_two;
    int copies = 0;
    for (const PlayerRecord& p : Players(Read(game_ / "PLAYER.DAT")))
      if (p.home_bbs == 2) {
        from_two.insert(p.Handle());
        ++copies;
      }
    EXPECT_EQ(from_two.size(), static_cast<size_t>(spoke_players));
    EXPECT_EQ(copies, spoke_players) << "a player of BBS 2 twice";
    EXPECT_EQ(Count(Read(game_ / "0.MSG"), "For Rita, once"), 1u);
    EXPECT_TRUE(fs::is_empty(inbound_));
    EXPECT_FALSE(fs::exists(game_ / "HELD") && !FilesUnder((game_ / "HELD").string()).empty());
    EXPECT_EQ(FilesUnder((game_ / "NETMAIL").string()).size(), 1u) << "passed on to BBS 3 once";
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // A mount namespace of the test's own, so that its mounts go with it.
  static bool OwnMounts() {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }
  static bool MountSmallTmpfs(const fs::path& at) {
    fs::create_directories(at);
    return mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") == 0;
  }

  TempFolder scratch_folder_;
  fs::path scratch_ = scratch_folder_.path();
  fs::path game_ = scratch_ / "game";
  fs::path inbound_ = scratch_ / "inbound";
  std::string archive_bytes_;
};

// Under a file-size limit of 6,000 bytes, what does not fit: the player
// packet PKUNZIP unzips, PLAYER.DAT growing by BBS 2's players, Rita's
// mailbox growing by her message. Each run keeps the archive and fails;
// the next run merges it whole.
TEST_F(InboundFailure, UnderAFileSizeLimitTheArchiveStaysAndTheJobFails) {
  struct Case {
    const char* what;
    int local_players;  // besides Rita
    int spoke_players;
    size_t mailbox;  // bytes already in Rita's mailbox
  };
  const Case cases[] = {{"the player packet does not fit", 0, 40, 0},
                        {"PLAYER.DAT cannot take every player", 29, 6, 0},
                        {"Rita's mailbox cannot take the message", 0, 3, 5980}};
  constexpr rlim_t kLimit = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_);
    fs::remove_all(inbound_);
    ASSERT_NO_FATAL_FAILURE(MakeHub(c.local_players));
    if (c.mailbox > 0) {
      MessageRecord old;
      std::strncpy(old.handle.data(), "Old", 4);
      old.text = std::string(c.mailbox - kMessageHeadSize, 'o');
      Write(game_ / "0.MSG", EncodeMessageRecord(old));
    }
    const std::string mailbox = Read(game_ / "0.MSG");
    ASSERT_NO_FATAL_FAILURE(Arrives(SpokeFiles(c.spoke_players)));
    const std::string players = Read(game_ / "PLAYER.DAT");

    const JobRun limited = Run(kLimit);
    const std::string reason = c.mailbox > 0 || c.local_players > 0 ? "not all of it could be stored"
                                                                    : "no room to unzip it";
    const bool unzipped = c.mailbox > 0 || c.local_players > 0;
    ExpectKept(limited, unzipped ? "" : players, reason, (inbound_ / kArchive).string());
    if (c.local_players > 0) {
      EXPECT_NE(Log().find("File too large"), std::string::npos) << "the limit was never reached";
    }
    EXPECT_EQ(Read(game_ / "0.MSG"), mailbox);

    ExpectMergedWhole(c.spoke_players);
  }
}

// MAINTAIN runs the same inbound run first: the day goes on, but the job
// that kept an archive for the next run does not report its work done.
TEST_F(InboundFailure, MaintainFailsWhenItsInboundRunKeptAnArchive) {
  ASSERT_NO_FATAL_FAILURE(MakeHub());
  Write(game_ / "ZEP_BJ_D.DAT", "01/01/20\n");
  ASSERT_NO_FATAL_FAILURE(Arrives(SpokeFiles(40)));

  const JobRun run = Run(6000, "MAINTAIN");
  EXPECT_EQ(run.exit_code, kJobFailed) << run.output;
  EXPECT_TRUE(Read(inbound_ / kArchive) == archive_bytes_) << "the archive is gone";
  EXPECT_NE(Log().find(std::string("Inbound archive ") + kArchive + ": no room to unzip it; it stays for the next run"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Read(game_ / "CURRENT.DAY"), Day(1)) << "the day did not advance";
}

// The game folder on a full tmpfs: nothing of the archive can be unzipped;
// it stays, and the next run merges it whole. The inbound folder on a full
// tmpfs is no hindrance: the hub puts its FROMBBS.DAT into a copy of its
// own in the game folder's OUTBOUND\, never into the received archive.
TEST_F(InboundFailure, OnAFullDiskNothingOfTheArchiveIsLost) {
  if (!OwnMounts() || !MountSmallTmpfs(game_))
    GTEST_SKIP() << "no tmpfs can be mounted here: the file-size limit test covers the failed writes";

  // The game folder full.
  ASSERT_NO_FATAL_FAILURE(MakeHub());
  Write(game_ / "ZEP0.LOG", "The log has room on its page.\n");
  ASSERT_NO_FATAL_FAILURE(Arrives(SpokeFiles(3)));
  const std::string players = Read(game_ / "PLAYER.DAT");
  FillUp((game_ / "FILLER").string());
  ExpectKept(Run(), players, "no room to unzip it", (inbound_ / kArchive).string());
  fs::remove(game_ / "FILLER");
  ExpectMergedWhole(3);
  umount2(game_.c_str(), MNT_DETACH);

  // The inbound folder full.
  fs::remove_all(game_);
  ASSERT_TRUE(MountSmallTmpfs(inbound_));
  ASSERT_NO_FATAL_FAILURE(MakeHub());
  ASSERT_NO_FATAL_FAILURE(Arrives(SpokeFiles(3)));
  FillUp((inbound_ / "FILLER").string());
  const JobRun full = Run();
  EXPECT_EQ(full.exit_code, 0) << full.output << Log();
  EXPECT_FALSE(fs::exists(inbound_ / kArchive));
  EXPECT_EQ(FilesUnder((game_ / "NETMAIL").string()).size(), 1u) << "passed on to BBS 3 once";
  EXPECT_EQ(Count(Read(game_ / "0.MSG"), "For Rita, once"), 1u);
  fs::remove(inbound_ / "FILLER");
  ExpectMergedWhole(3);
  umount2(inbound_.c_str(), MNT_DETACH);
}

// An archive with one entry damaged, or named to reach outside the folder,
// is set aside whole: also when that entry is the message packet for BBS 3,
// which the hub would only pass on, and BBS 3 would refuse.
TEST_F(InboundFailure, AnArchiveWithADamagedOrRefusedEntryIsSetAsideWhole) {
  struct Case {
    const char* what;
    std::string entry;  // the name of BBS 3's message packet in the archive
    bool damaged;
    const char* reason;
  };
  const Case cases[] = {
      {"BBS 3's messages damaged", "ZEP_BJ_M.3", true, "damaged archive, nothing merged"},
      {"a name in the folder above", "../ZEP_BJ_M.3", false, "entries refused"},
      {"an absolute name", "/tmp/ZEP_BJ_M.3", false, "entries refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_);
    fs::remove_all(inbound_);
    ASSERT_NO_FATAL_FAILURE(MakeHub());
    std::vector<std::pair<std::string, std::string>> files = SpokeFiles(3);
    files.back().first = c.entry;
    ASSERT_TRUE(MakeArchive((inbound_ / kArchive).string(), files));
    std::string bytes = Read(inbound_ / kArchive);
    if (c.damaged) {
      const size_t at = bytes.find("For Carl on three");
      ASSERT_NE(at, std::string::npos);
      bytes[at] = 'f';  // its checksum no longer holds
      Write(inbound_ / kArchive, bytes);
    }
    const std::string players = Read(game_ / "PLAYER.DAT");

    const JobRun run = Run();
    EXPECT_EQ(run.exit_code, kJobFailed) << run.output;
    EXPECT_TRUE(Read(game_ / "REFUSED" / kArchive) == bytes) << "not set aside as it came";
    EXPECT_TRUE(fs::is_empty(inbound_));
    EXPECT_NE(Log().find(std::string("Inbound archive ") + kArchive + ": " + c.reason), std::string::npos) << Log();
    EXPECT_EQ(Read(game_ / "PLAYER.DAT"), players) << "merged";
    EXPECT_FALSE(fs::exists(game_ / "0.MSG")) << "merged";
    EXPECT_TRUE(fs::is_empty(game_ / "NETMAIL")) << "passed on";
    EXPECT_FALSE(fs::exists("/tmp/ZEP_BJ_M.3"));
    EXPECT_FALSE(fs::exists(game_ / "ZEP_BJ_M.3"));
  }
}

}  // namespace
