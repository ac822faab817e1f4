// The archivers and copy as the league runs them: the real pkzip and pkunzip
// programs through od_spawn, in a game folder of their own, checked against
// the archives' contents, Info-ZIP's zip and unzip, and archives made
// malicious or damaged on purpose.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "doorkit/opendoor.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every file under a folder, by path relative to it, with its content.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
  }
  return files;
}

// An archive's entries, by stored name, with their contents.
std::map<std::string, std::string> Entries(const fs::path& archive) {
  std::map<std::string, std::string> entries;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
  if (!zip) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string bytes(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    entries[stat.name] = bytes;
  }
  zip_discard(zip);
  return entries;
}

struct Entry {
  std::string name;
  std::string bytes;
  bool symlink = false;
};

// Writes an archive with libzip, names exactly as given.
void MakeArchive(const fs::path& archive, const std::vector<Entry>& entries, bool store = false) {
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  ASSERT_NE(zip, nullptr);
  for (const Entry& entry : entries) {
    zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
    zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0) << entry.name;
    if (store) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    if (entry.symlink) {
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
    }
  }
  ASSERT_EQ(zip_close(zip), 0);
}

class Archivers : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("tablewin-archivers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    game_ = root_ / "GAME";
    for (const char* folder : {"IN", "OUT", "OUTBOUND"}) fs::create_directories(game_ / folder);
    previous_ = fs::current_path();
    fs::current_path(game_);
    archive::MapArchivers();
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  // Runs one of our programs (or Info-ZIP's) with an argument vector.
  static int Run(std::vector<std::string> argv) {
    if (argv[0] == "pkzip" || argv[0] == "pkunzip") argv[0] = std::string(TABLEWIN_BUILD_DIR) + "/" + argv[0];
    return platform::RunProgram(argv, true);
  }
  // Runs a DOS command line through od_spawn; its error level, or -100 when
  // it could not be run.
  static int Spawn(const std::string& line) { return od_spawn(line) ? od_spawn_errorlevel() : -100; }

  fs::path root_, game_, previous_;
};

// The outbound send: OUT\ moved into TEMPFILE.ZIP, FROMBBS.DAT added, and
// for routing the received archive's FROMBBS.DAT replaced.
TEST_F(Archivers, OutboundCommandLines) {
  WriteFile("OUT/ZEP_BJ01.DAT", "players");
  WriteFile("OUT/ZEP_BJ02.3", "mail for three");
  WriteFile("OUT/INTERBBS.CFG", "config");
  WriteFile("OUT/NOEXT", "no extension");
  WriteFile("OUT/lower.dat", "lower case");
  fs::create_directory("OUT/SUB");
  WriteFile("OUT/SUB/DEEP.DAT", "not part of OUT\\*.*");
  WriteFile("FROMBBS.DAT", "1:2/3\n");

  EXPECT_EQ(Spawn("PKZIP.EXE -ex -m .\\OUTBOUND\\TEMPFILE.ZIP .\\OUT\\*.* >NUL"), archive::kZipOk);
  EXPECT_EQ(Entries("OUTBOUND/TEMPFILE.ZIP"), (std::map<std::string, std::string>{{"ZEP_BJ01.DAT", "players"},
                                                                                  {"ZEP_BJ02.3", "mail for three"},
                                                                                  {"INTERBBS.CFG", "config"},
                                                                                  {"NOEXT", "no extension"},
                                                                                  {"LOWER.DAT", "lower case"}}));
  EXPECT_EQ(Tree("OUT"), (std::map<std::string, std::string>{{"SUB/DEEP.DAT", "not part of OUT\\*.*"}}));

  EXPECT_EQ(Spawn("PKZIP.EXE -ex -u .\\OUTBOUND\\TEMPFILE.ZIP FROMBBS.DAT >NUL"), archive::kZipOk);
  EXPECT_EQ(Entries("OUTBOUND/TEMPFILE.ZIP")["FROMBBS.DAT"], "1:2/3\n");
  EXPECT_EQ(Entries("OUTBOUND/TEMPFILE.ZIP").size(), 6u);
  EXPECT_TRUE(fs::exists("FROMBBS.DAT"));  // -u alone moves nothing
  EXPECT_EQ(Spawn("PKZIP.EXE -ex -u .\\OUTBOUND\\TEMPFILE.ZIP FROMBBS.DAT >NUL"), archive::kZipNothingToDo);

  // Routing: this BBS's FROMBBS.DAT, written now, replaces the sender's,
  // even when the sender's clock ran ahead of ours.
  WriteFile("FROMBBS.DAT", "9:8/7\n");
  fs::last_write_time("FROMBBS.DAT", fs::last_write_time("FROMBBS.DAT") - std::chrono::hours(1));
  EXPECT_EQ(Spawn("PKZIP.EXE -ex -u .\\OUTBOUND\\TEMPFILE.ZIP FROMBBS.DAT >NUL"), archive::kZipOk);
  EXPECT_EQ(Entries("OUTBOUND/TEMPFILE.ZIP")["FROMBBS.DAT"], "9:8/7\n");
  EXPECT_EQ(Entries("OUTBOUND/TEMPFILE.ZIP").size(), 6u);

  // Info-ZIP reads what we wrote.
  EXPECT_EQ(Run({"unzip", "-t", "-qq", "OUTBOUND/TEMPFILE.ZIP"}), 0);
  EXPECT_EQ(Run({"unzip", "-o", "-j", "-C", "-qq", "OUTBOUND/TEMPFILE.ZIP", "ZEP_BJ*.DAT", "-d", "IN"}), 0);
  EXPECT_EQ(Tree("IN"), (std::map<std::string, std::string>{{"ZEP_BJ01.DAT", "players"}}));
}

// The inbound runs, in order, on an archive from the coordinator to BBS 3.
TEST_F(Archivers, InboundCommandLines) {
  MakeArchive("../BJ010203.ZIP", {{"FROMBBS.DAT", "1:1/1\n"},
                                  {"ZEP_BJ01.DAT", "players"},
                                  {"ZEP_BJ_N.DAT", "reset"},
                                  {"ZEP_BJ07.3", "mail for three"},
                                  {"ZEP_BJ07.4", "mail for four"},
                                  {"INTERBBS.CFG", "league config"},
                                  {"SETUP.EXE", "program"}});
  const std::string archive = "..\\BJ010203.ZIP";
  WriteFile("FROMBBS.DAT", "old");

  EXPECT_EQ(Spawn("PKUNZIP.EXE -o " + archive + " FROMBBS.DAT >NUL"), archive::kUnzipOk);
  EXPECT_EQ(ReadFile("FROMBBS.DAT"), "1:1/1\n");
  EXPECT_EQ(Spawn("PKUNZIP.EXE -o " + archive + " ZEP_BJ*.DAT ZEP_BJ*.3 IN\\ >NUL"), archive::kUnzipOk);
  EXPECT_EQ(Tree("IN"), (std::map<std::string, std::string>{
                            {"ZEP_BJ01.DAT", "players"}, {"ZEP_BJ_N.DAT", "reset"}, {"ZEP_BJ07.3", "mail for three"}}));
  EXPECT_EQ(Spawn("PKUNZIP.EXE -o " + archive + " *.exe in\\ >NUL"), archive::kUnzipOk);  // the folder is IN
  EXPECT_EQ(ReadFile("IN/SETUP.EXE"), "program");
  EXPECT_EQ(Spawn("PKUNZIP.EXE -o " + archive + " -x*.exe -xZEP_BJ.3 -xZEP_BJ*.DAT >NUL"), archive::kUnzipOk);
  EXPECT_EQ(ReadFile("INTERBBS.CFG"), "league config");
  EXPECT_FALSE(fs::exists("SETUP.EXE"));
  EXPECT_FALSE(fs::exists("ZEP_BJ01.DAT"));
  EXPECT_TRUE(fs::exists("ZEP_BJ07.4"));  // only ZEP_BJ.3 itself is excluded
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().find(".TMP"), std::string::npos) << "left behind";
  }
}

TEST_F(Archivers, ExistingFilesAreKeptWithoutOverwrite) {
  MakeArchive("A.ZIP", {{"X.DAT", "new"}, {"Y.DAT", "new y"}});
  WriteFile("IN/X.DAT", "old");
  EXPECT_EQ(Run({"pkunzip", "A.ZIP", "IN\\"}), archive::kUnzipWarning);
  EXPECT_EQ(Tree("IN"), (std::map<std::string, std::string>{{"X.DAT", "old"}, {"Y.DAT", "new y"}}));
  EXPECT_EQ(Run({"pkunzip", "-o", "A", "IN\\"}), archive::kUnzipOk);  // .ZIP added to the name
  EXPECT_EQ(ReadFile("IN/X.DAT"), "new");
}

// -m deletes what was stored and nothing else: not what was excluded, not
// what -u found already there unchanged, not a packet that a node is
// writing (it holds the file's exclusive lock; the packet waits for the
// next run).
TEST_F(Archivers, MoveDeletesOnlyWhatWasStored) {
  WriteFile("OUT/A.DAT", "a");
  WriteFile("OUT/B.EXE", "b");
  WriteFile("OUT/C.DAT", "c");
  WriteFile("OUT/ZEP_BJ_M.4", "being written");
  EXPECT_EQ(Run({"pkzip", "-u", "X.ZIP", "OUT\\C.DAT"}), archive::kZipOk);
  platform::OpenError error;
  const int writer = platform::ShareOpen("OUT/ZEP_BJ_M.4", platform::Open::kReadWrite, platform::Share::kExclusive,
                                         &error);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(Run({"pkzip", "-m", "-u", "X", "OUT\\*.*", "-x*.exe"}), archive::kZipCannotOpenFile);
  platform::CloseShared(writer);
  EXPECT_EQ(Entries("X.ZIP"), (std::map<std::string, std::string>{{"A.DAT", "a"}, {"C.DAT", "c"}}));
  EXPECT_EQ(Tree("OUT"),
            (std::map<std::string, std::string>{{"B.EXE", "b"}, {"C.DAT", "c"}, {"ZEP_BJ_M.4", "being written"}}));
  EXPECT_EQ(Run({"pkzip", "-m", "X", "OUT\\ZEP_BJ_M.4"}), archive::kZipOk);  // the next run takes it
  EXPECT_EQ(Entries("X.ZIP")["ZEP_BJ_M.4"], "being written");
  EXPECT_FALSE(fs::exists("OUT/ZEP_BJ_M.4"));
}

TEST_F(Archivers, ExitCodes) {
  WriteFile("F.DAT", "f");
  WriteFile("NOTZIP.ZIP", "this is no archive");
  MakeArchive("A.ZIP", {{"X.DAT", "x"}});
  struct Case {
    std::vector<std::string> argv;
    int code;
  };
  const Case cases[] = {
      {{"pkzip"}, archive::kZipBadParameters},
      {{"pkzip", "-q", "N.ZIP", "F.DAT"}, archive::kZipBadParameters},
      {{"pkzip", "N.ZIP", "NONE*.*"}, archive::kZipNothingToDo},
      {{"pkzip", "NOTZIP.ZIP", "F.DAT"}, archive::kZipDamaged},
      {{"pkunzip"}, archive::kUnzipBadParameters},
      {{"pkunzip", "-q", "A.ZIP"}, archive::kUnzipBadParameters},
      {{"pkunzip", "MISSING.ZIP"}, archive::kUnzipNoArchive},
      {{"pkunzip", "A.ZIP", "NONE.*", "IN\\"}, archive::kUnzipNoMatch},
      {{"pkunzip", "A.ZIP", "NOFOLDER\\"}, archive::kUnzipBadParameters},
      {{"pkunzip", "NOTZIP.ZIP", "IN\\"}, archive::kUnzipDamaged},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.argv), c.code) << testing::PrintToString(c.argv);
  }
  EXPECT_FALSE(fs::exists("N.ZIP"));  // nothing to do makes no archive
  EXPECT_EQ(ReadFile("NOTZIP.ZIP"), "this is no archive");
  EXPECT_TRUE(Tree("IN").empty());
}

// Entries that aim outside the target folder, and links, are refused; the
// safe entry beside them still arrives.
TEST_F(Archivers, ZipSlipEntriesAreRefused) {
  const std::string outside = (root_ / "ABS").string();
  MakeArchive("EVIL.ZIP", {{"../EVIL1", "x"},
                           {"..\\EVIL2", "x"},
                           {"SUB/../../EVIL3", "x"},
                           {outside, "x"},
                           {"C:\\EVIL4", "x"},
                           {"C:EVIL5", "x"},
                           {"LINK", "/etc/passwd", true},
                           {"GOOD.DAT", "good"}});
  // The test reads every entry and writes nothing; the refusal has an
  // error level of its own, which the inbound run acts on.
  EXPECT_EQ(Run({"pkunzip", "-t", "EVIL.ZIP"}), archive::kUnzipRefused);
  EXPECT_EQ(Tree(root_), (std::map<std::string, std::string>{{"GAME/EVIL.ZIP", ReadFile("EVIL.ZIP")}}));
  EXPECT_EQ(Run({"pkunzip", "-o", "EVIL.ZIP", "IN\\"}), archive::kUnzipRefused);
  EXPECT_EQ(Tree(root_), (std::map<std::string, std::string>{{"GAME/EVIL.ZIP", ReadFile("EVIL.ZIP")},
                                                             {"GAME/IN/GOOD.DAT", "good"}}));
  EXPECT_FALSE(fs::is_symlink("IN/LINK"));
}

// A damaged archive writes nothing: not the entries before the damage, and
// no temporary files.
TEST_F(Archivers, DamagedArchiveWritesNothing) {
  const std::string first(3000, 'A'), second(3000, 'B');
  MakeArchive("GOOD.ZIP", {{"FIRST.DAT", first}, {"SECOND.DAT", second}}, true);
  std::string bytes = ReadFile("GOOD.ZIP");

  WriteFile("TRUNC.ZIP", bytes.substr(0, bytes.size() * 6 / 10));
  std::string flipped = bytes;
  flipped[flipped.find(second) + 1000] = 'C';  // the checksum of SECOND.DAT no longer holds
  WriteFile("CRC.ZIP", flipped);

  for (const char* damaged : {"TRUNC.ZIP", "CRC.ZIP"}) {
    EXPECT_EQ(Run({"pkunzip", "-o", damaged, "IN\\"}), archive::kUnzipDamaged) << damaged;
    EXPECT_TRUE(Tree("IN").empty()) << damaged;
    // The test finds the damage in an entry that no extraction asked for.
    EXPECT_EQ(Run({"pkunzip", "-t", damaged}), archive::kUnzipDamaged) << damaged;
  }
  EXPECT_EQ(Run({"pkunzip", "-o", "CRC.ZIP", "FIRST.DAT", "IN\\"}), archive::kUnzipOk);
  fs::remove("IN/FIRST.DAT");
  EXPECT_EQ(Run({"pkunzip", "-t", "GOOD.ZIP"}), archive::kUnzipOk);
  EXPECT_EQ(Tree(root_ / "GAME"), (std::map<std::string, std::string>{
                                      {"GOOD.ZIP", bytes}, {"TRUNC.ZIP", ReadFile("TRUNC.ZIP")}, {"CRC.ZIP", flipped}}))
      << "the test writes nothing";
  EXPECT_EQ(Run({"pkunzip", "-o", "GOOD.ZIP", "IN\\"}), archive::kUnzipOk);
  EXPECT_EQ(Tree("IN"), (std::map<std::string, std::string>{{"FIRST.DAT", first}, {"SECOND.DAT", second}}));
}

// Under a file-size limit the archivers report a write that failed, as on
// a full disk, instead of dying of SIGXFSZ half-way: nothing half-written is
// left, neither the files being unzipped nor a half-made archive.
TEST_F(Archivers, AFileSizeLimitIsAFailedWriteThatLeavesNothing) {
  // Bytes that do not compress, so that the archive outgrows the limit too.
  std::string noise(20000, '\0');
  uint32_t seed = 12345;
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  MakeArchive("BIG.ZIP", {{"SMALL.DAT", "small"}, {"BIG.DAT", noise}});
  WriteFile("F.DAT", noise);
  struct Case {
    std::vector<std::string> argv;
    int code;
  };
  const Case cases[] = {{{"pkunzip", "-o", "BIG.ZIP", "IN\\"}, archive::kUnzipDiskFull},
                        {{"pkzip", "-ex", "NEW.ZIP", "F.DAT"}, archive::kZipWriteFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.argv));
    const std::string program = std::string(TABLEWIN_BUILD_DIR) + "/" + c.argv[0];
    std::vector<char*> argv;
    for (const std::string& word : c.argv) argv.push_back(const_cast<char*>(word.c_str()));
    argv[0] = const_cast<char*>(program.c_str());
    argv.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_DFL);  // as a shell's ulimit -f leaves it
      const rlimit limit{10000, 10000};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
      execv(program.c_str(), argv.data());
      _exit(98);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.code);
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "GAME"))
    left.push_back(fs::relative(entry.path(), root_ / "GAME").string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"BIG.ZIP", "F.DAT", "IN", "OUT", "OUTBOUND"}));
}

// Info-ZIP's zip writes what we read, letter case of names as it stored them.
TEST_F(Archivers, InfoZipArchivesOpen) {
  WriteFile("OUT/ZEP_BJ01.DAT", std::string(5000, 'p'));
  WriteFile("OUT/zep_bj07.3", "lower-case name");
  WriteFile("OUT/OTHER.4", "other");
  ASSERT_EQ(Run({"zip", "-9", "-j", "-q", "-D", "THEIRS.ZIP", "OUT/ZEP_BJ01.DAT", "OUT/zep_bj07.3", "OUT/OTHER.4"}), 0);
  EXPECT_EQ(Spawn("PKUNZIP.EXE -o THEIRS.ZIP ZEP_BJ*.DAT ZEP_BJ*.3 IN\\ >NUL"), archive::kUnzipOk);
  EXPECT_EQ(Tree("IN"), (std::map<std::string, std::string>{{"ZEP_BJ01.DAT", std::string(5000, 'p')},
                                                            {"zep_bj07.3", "lower-case name"}}));
  // And ours updates theirs.
  WriteFile("FROMBBS.DAT", "1:2/3\n");
  EXPECT_EQ(Spawn("PKZIP.EXE -ex -u THEIRS.ZIP FROMBBS.DAT >NUL"), archive::kZipOk);
  EXPECT_EQ(Run({"unzip", "-t", "-qq", "THEIRS.ZIP"}), 0);
  EXPECT_EQ(Entries("THEIRS.ZIP").size(), 4u);
}

// Words of a command line reach the program as words; nothing reads them
// as a shell would.
TEST_F(Archivers, NoShellReadsTheCommandLine) {
  WriteFile("F.DAT", "f");
  EXPECT_EQ(Spawn("PKZIP.EXE A.ZIP $(touch${IFS}PWNED1) `touch PWNED2` F.DAT ;touch${IFS}PWNED3 >NUL"),
            archive::kZipOk);
  EXPECT_EQ(Entries("A.ZIP"), (std::map<std::string, std::string>{{"F.DAT", "f"}}));
  for (const char* name : {"PWNED1", "PWNED2", "PWNED3"}) {
    EXPECT_FALSE(fs::exists(name)) << name;
  }
}

TEST_F(Archivers, CopyCommand) {
  WriteFile("OUTBOUND/TEMPFILE.ZIP", std::string(6000, 'z'));
  WriteFile("OUTBOUND/BJ030102.ZIP", "older and shorter");
  EXPECT_EQ(Spawn("copy .\\OUTBOUND\\TEMPFILE.ZIP .\\OUTBOUND\\BJ030102.ZIP >NUL"), 0);
  EXPECT_EQ(ReadFile("OUTBOUND/BJ030102.ZIP"), std::string(6000, 'z'));
  EXPECT_EQ(Spawn("COPY OUTBOUND\\TEMPFILE.ZIP IN\\"), 0);  // into a folder under its own name
  EXPECT_EQ(ReadFile("IN/TEMPFILE.ZIP"), std::string(6000, 'z'));
  EXPECT_EQ(Spawn("copy .\\OUTBOUND\\MISSING.ZIP .\\OUTBOUND\\X.ZIP"), 1);
  EXPECT_EQ(Spawn("copy .\\OUTBOUND\\TEMPFILE.ZIP"), 1);
  EXPECT_EQ(Spawn("copy .\\OUTBOUND\\TEMPFILE.ZIP .\\NOFOLDER\\X.ZIP"), 1);
  EXPECT_EQ(Tree("OUTBOUND").size(), 2u);  // no temporary left
}

}  // namespace
