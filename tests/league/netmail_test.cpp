// Netmail: FidoNet addresses, the stored-message file (header bytes, control
// lines, attribute bits, numbering) and the result codes, in a temporary game
// folder with a netmail folder of its own; several processes writing at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../common/game_folder.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/coding.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "league/netmail.h"
#include "platform/platform.h"

namespace {

// ---- Addresses ----

TEST(NetAddressTest, TakesTheAddressFormsWholeAndNothingElse) {
  struct Case {
    const char* text;
    bool good;
    NetAddress want;
  };
  const Case cases[] = {
      {"1:234/56.7", true, {1, 234, 56, 7}},
      {"1:234/56", true, {1, 234, 56, 0}},
      {"234/56", true, {0, 234, 56, 0}},  // no zone
      {"234/56.7", true, {0, 234, 56, 7}},
      {"2:5020/1042.0", true, {2, 5020, 1042, 0}},
      {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
      {"  1:2/3\t", true, {1, 2, 3, 0}},
      {"1:2/3@fidonet", true, {1, 2, 3, 0}},
      {"21:1/100.2@fsx-net", true, {21, 1, 100, 2}},
      // Not addresses: 0:0/0.0, never a part of one or another node's.
      {"", false, {}},
      {"1:2", false, {}},
      {"1:2/", false, {}},
      {"1:2/3.", false, {}},
      {":2/3", false, {}},
      {"1::2/3", false, {}},
      {"65536:1/1", false, {}},  // not kept modulo 65536
      {"1:65537/1", false, {}},
      {"1:2/99999999999", false, {}},
      {"-1:2/3", false, {}},
      {"+1:2/3", false, {}},
      {"1:2/3x", false, {}},
      {"1:2/3 4", false, {}},
      {"1:2/3@", false, {}},
      {"1:2/3@../../etc", false, {}},
      {"1:2/3.4.5", false, {}},
      {"one:2/3", false, {}},
  };
  for (const Case& c : cases) {
    // Every part starts at 9, so the checks below also prove that a refused text sets the address
    // to 0:0/0.0 and leaves no old value standing.
    NetAddress got{9, 9, 9, 9};
    EXPECT_EQ(ParseNetAddress(c.text, &got), c.good) << c.text;
    EXPECT_EQ(got.zone, c.want.zone) << c.text;
    EXPECT_EQ(got.net, c.want.net) << c.text;
    EXPECT_EQ(got.node, c.want.node) << c.text;
    EXPECT_EQ(got.point, c.want.point) << c.text;
  }
}

// ---- Paths and preconditions ----

TEST(NetmailPathTest, JoinPathAddsOneBackslashAndRefusesWhatDoesNotFit) {
  // The size is picked for the boundary at the end of the test: "NETMAIL", the backslash and seven
  // more characters make 15, which with the NUL fills the buffer exactly.
  char out[16];
  EXPECT_TRUE(JoinPath("NETMAIL", "1.msg", out, sizeof out));
  EXPECT_STREQ(out, "NETMAIL\\1.msg");
  EXPECT_TRUE(JoinPath("NETMAIL\\", "1.msg", out, sizeof out));
  EXPECT_STREQ(out, "NETMAIL\\1.msg");
  // An empty path still gets its backslash, so the result is a name in the root and not one in the
  // current folder.
  EXPECT_TRUE(JoinPath("", "1.msg", out, sizeof out));
  EXPECT_STREQ(out, "\\1.msg");
  // 15 characters and the NUL fit; one more does not, and nothing is cut.
  EXPECT_TRUE(JoinPath("NETMAIL", "1234567", out, sizeof out));
  EXPECT_STREQ(out, "NETMAIL\\1234567");
  EXPECT_FALSE(JoinPath("NETMAIL", "12345678", out, sizeof out));
  // The buffer held NETMAIL\1234567 from the call before, so the empty string shows that a refusal
  // clears it and a caller is not left with an older path.
  EXPECT_STREQ(out, "");
}

// Each EXPECT_DEATH runs its call in a child process and matches the pattern against what the
// child wrote to stderr, so the stops do not end the test program.
TEST(NetmailPathDeathTest, BrokenPreconditionsStopWithTheirConditionText) {
  char out[32];
  const char* path = "NETMAIL";
  const char* name = "1.msg";
  const char* none = nullptr;
  // Four backslashes in the source are two in the pattern, which match the single one in
  // gamesdk\NETMAIL. The line number is matched by digits only, so it may move freely.
  EXPECT_DEATH(DirectoryExists(none), "Assertion failed: pszDirName != NULL, file gamesdk\\\\NETMAIL, line [0-9]+");
  EXPECT_DEATH(JoinPath(none, name, out, sizeof out), "pszPath != NULL, file gamesdk\\\\NETMAIL, line");
  EXPECT_DEATH(JoinPath(path, none, out, sizeof out), "pszFilename != NULL, file gamesdk\\\\NETMAIL, line");
  EXPECT_DEATH(JoinPath(path, name, nullptr, sizeof out), "pszOut != NULL, file gamesdk\\\\NETMAIL, line");
  // The output buffer may not be either of the inputs. The buffer has not been filled at this
  // point, so the stop has to come from comparing the pointers, before any text is read.
  EXPECT_DEATH(JoinPath(out, name, out, sizeof out), "pszPath != pszOut, file gamesdk\\\\NETMAIL, line");
  EXPECT_DEATH(JoinPath(path, out, out, sizeof out), "pszFilename != pszOut, file gamesdk\\\\NETMAIL, line");
}

// ---- Messages in a netmail folder ----

int64_t fixed_clock_seconds = 0;
// The clock hook takes a plain function, which can carry no state, so the time it reports lives in
// the variable above and a test can change it there.
int64_t FixedClock() { return fixed_clock_seconds; }

// 13:04:59 on the fifth of January 2001, local time.
int64_t FifthOfJanuary2001() {
  // tm_year counts from 1900 and tm_mon from 0, so 101 and 0 are January 2001. With tm_isdst at -1
  // mktime works out daylight saving itself, and the local time comes back as 13:04:59 in whatever
  // time zone the test runs.
  tm local{};
  local.tm_year = 101;
  local.tm_mon = 0;
  local.tm_mday = 5;
  local.tm_hour = 13;
  local.tm_min = 4;
  local.tm_sec = 59;
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

// Low byte first, as the words lie in the stored header: 0x0103 becomes the bytes 03 01.
std::string Word(uint16_t value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

// A text field: the text and NULs up to the width.
std::string Field(const std::string& text, size_t width) { return text + std::string(width - text.size(), '\0'); }

// A test edits config_ and message_ and then calls Send, which combines them with a link to the
// address it is given. SetUp gives both fresh values, so changes do not reach the next test, but
// within one test they stay in force from one Send to the next.
class NetmailTest : public GameFolderFixture {
 protected:
  NetmailTest() : GameFolderFixture("netmail") {}

  void SetUp() override {
    // Sending does not make the folder; without it each Send would end in kNetmailMissingFolder.
    std::filesystem::create_directory("NETMAIL");
    config_ = LeagueConfig{};
    config_.address = "1:234/50";
    config_.league_name = "ZEP_BJ League 042";
    config_.netmail_folder = "NETMAIL\\";
    message_ = NetmailMessage{};
    message_.from_name = "Sysop";
    message_.to_name = "Sysop";
    message_.subject = "League mail";
    fixed_clock_seconds = FifthOfJanuary2001();
    platform::SetWallClockForTests(FixedClock);
  }
  // The hook belongs to the whole process, so it is taken out again, or later tests would go on
  // seeing the fixed time.
  void TearDown() override { platform::SetWallClockForTests(nullptr); }

  // The message files in NETMAIL, by name.
  static std::set<std::string> Messages() {
    // Whatever lies in the folder is listed, not just *.msg, so comparing the whole set also
    // catches a stray or temporary file left behind.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("NETMAIL")) names.insert(entry.path().filename());
    return names;
  }

  static std::string Message(const std::string& name) { return ReadFile("NETMAIL/" + name); }

  static StoredMessageHeader HeaderOf(const std::string& bytes) {
    StoredMessageHeader header;
    // The decoder gets a bare pointer and cannot tell where the bytes end, so a file shorter than
    // a header is not handed to it.
    if (bytes.size() >= kStoredMessageHeaderSize)
      DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &header);
    return header;
  }

  // The text after the header, without its NUL.
  static std::string TextOf(const std::string& bytes) {
    // A marker text is returned for a file with no proper text, so the comparison in the test
    // fails with a readable message instead of substr throwing on a short file.
    if (bytes.size() <= kStoredMessageHeaderSize || bytes.back() != '\0') return "<no NUL-terminated text>";
    return bytes.substr(kStoredMessageHeaderSize, bytes.size() - kStoredMessageHeaderSize - 1);
  }

  // Only the address differs from link to link; the other values of the entry are fillers. The
  // body stays in message_.text afterwards, so a later direct SendNetmail with message_ sends the
  // same text again.
  int Send(const std::string& to, const std::string& body) {
    const LinkEntry link{to, 2, "Other BBS", 1};
    message_.text = body;
    return SendNetmail(&config_, &link, message_);
  }

  LeagueConfig config_;
  NetmailMessage message_;
};

TEST_F(NetmailTest, HeaderBytesLieAtTheirOffsets) {
  config_.address = "3:600/70.9";
  message_.from_name = "Zep Sysop";
  message_.to_name = "Their Sysop";
  message_.subject = ".\\OUTBOUND\\BJ020304.ZIP";
  config_.crash = 1;

  ASSERT_EQ(Send("2:300/40.5", "Hi"), kNetmailDone);

  // The expected file is built by hand from the field widths: 36 + 36 + 72 + 20 bytes of text and
  // 13 words of two bytes make the 190 of the header. The origin comes from config_.address and
  // the destination from the link, and the order of the two changes from field to field, so all
  // the numbers are different.
  const std::string want = Field("Zep Sysop", 36) + Field("Their Sysop", 36) + Field(".\\OUTBOUND\\BJ020304.ZIP", 72) +
                           Field("05 Jan 01  13:04:59", 20) + Word(0) +  // times read
                           Word(40) +                                    // destination node
                           Word(70) +                                    // origin node
                           Word(0) +                                     // cost
                           Word(600) +                                   // origin net
                           Word(300) +                                   // destination net
                           Word(2) +                                     // destination zone
                           Word(3) +                                     // origin zone
                           Word(5) +                                     // destination point
                           Word(9) +                                     // origin point
                           Word(0) +                                     // reply to
                           Word(0x0103) +                                // private, local, crash
                           Word(0) +                                     // next reply
                           "\001TOPT 5\r\001FMPT 9\r\001INTL 2:300/40 3:600/70\rHi" + std::string(1, '\0');
  // This checks the expected string itself, so a slip in the widths above stops the test here. The
  // text is 8 bytes for TOPT, 8 for FMPT, 24 for INTL, 2 for the body and 1 for the NUL, 43 in
  // all.
  ASSERT_EQ(want.size(), 190u + 43u);
  EXPECT_EQ(Messages(), std::set<std::string>{"2.msg"});
  EXPECT_EQ(Message("2.msg"), want);

  // Decoding the same bytes gives the fields back, and encoding them again
  // gives the same bytes.
  const StoredMessageHeader header = HeaderOf(want);
  EXPECT_EQ(FieldText(header.subject), ".\\OUTBOUND\\BJ020304.ZIP");
  EXPECT_EQ(header.dest_zone, 2);
  EXPECT_EQ(header.orig_point, 9);
  uint8_t again[kStoredMessageHeaderSize];
  EncodeStoredMessageHeader(header, again);
  // A field that the decoder or the encoder dropped would show here as a difference.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), sizeof again), want.substr(0, 190));
}

// A file attach names its file by the absolute path, as the mailer (binkd,
// a tosser run from a folder of its own) takes the path as it stands; the
// ^ stays in front. Every other byte is the message it was.
TEST_F(NetmailTest, AFileAttachNamesItsFileByItsAbsolutePath) {
  const std::string here = platform::CurrentFolder();
  struct Case {
    std::string subject;
    std::string want;
  };
  // Filler for the two length cases, cut to suit the length of the temporary folder's path, which
  // must be no more than 69 characters. With 69 - here.size() letters the full subject is 1 + here
  // + 1 + letters = 71 characters, the most a 72-byte field holds with its NUL; one letter more
  // makes 72 and the subject is left alone.
  const std::string deep(70, 'D');
  const Case cases[] = {
      {"^.\\OUTBOUND\\BJ021376.001", "^" + here + "/OUTBOUND/BJ021376.001"},
      {".\\OUTBOUND\\BJ021376.001", here + "/OUTBOUND/BJ021376.001"},
      {"OUT\\..\\RULES.ZIP", here + "/RULES.ZIP"},
      {"/srv/files/RULES.ZIP", "/srv/files/RULES.ZIP"},
      {"^/srv/files/RULES.ZIP", "^/srv/files/RULES.ZIP"},
      // A path that does not fit in the subject stays as it was given,
      // rather than cut to a path that names some other file.
      {"^.\\" + deep.substr(0, 69 - here.size()), "^" + here + "/" + deep.substr(0, 69 - here.size())},
      {"^.\\" + deep.substr(0, 70 - here.size()), "^.\\" + deep.substr(0, 70 - here.size())},
      {"", ""},
      {"^", "^"},
  };
  for (const Case& c : cases) EXPECT_EQ(AttachSubject(c.subject), c.want) << c.subject;

  message_.subject = "^.\\OUTBOUND\\BJ021376.001";
  // Set before both sends, so both messages end in the same KFS line and differ only by the
  // attach. That is what lets their sizes and texts be compared below.
  message_.kill_file_sent = true;
  ASSERT_EQ(Send("1:2/3", ""), kNetmailDone);  // no attach: the subject is a text
  message_.file_attach = true;
  ASSERT_EQ(Send("1:2/3", ""), kNetmailDone);
  const std::string text = Message("2.msg"), attach = Message("3.msg");
  ASSERT_EQ(attach.size(), text.size());
  // The subject starts at byte 72, after the two name fields of 36 bytes each.
  EXPECT_EQ(attach.substr(72, 72), Field("^" + here + "/OUTBOUND/BJ021376.001", 72));
  EXPECT_EQ(text.substr(72, 72), Field("^.\\OUTBOUND\\BJ021376.001", 72));
  EXPECT_EQ(attach.substr(0, 72), text.substr(0, 72));
  // Bytes 144 to 185 are the date and the words before the attribute, which is at 186. The
  // comparison goes on at 188, so the subject and the attribute are the only places where the two
  // files may differ.
  EXPECT_EQ(attach.substr(144, 42), text.substr(144, 42));
  EXPECT_EQ(Word(HeaderOf(attach).attribute), Word(HeaderOf(text).attribute | kAttrFileAttached));
  EXPECT_EQ(attach.substr(188), text.substr(188));
}

TEST_F(NetmailTest, ControlLinesAndAttributesFollowTheAddressesAndFlags) {
  struct Case {
    const char* what;
    const char* to;
    const char* from;
    int16_t crash, hold, kill_sent, file_attach, kill_file_sent;
    std::string body;
    // The sum of the bits expected. Private and local give 0x0101 in every case; crash adds
    // 0x0002, attach 0x0010, kill sent 0x0080 and hold 0x0200. So crash, kill sent and attach
    // together give 0x0193, and all flags 0x0393.
    uint16_t attribute;
    // Control lines come in the order TOPT, FMPT, INTL, and the first two are left out for point
    // 0. The KFS line follows the body and has no return after it. A missing zone is written as 0,
    // not filled in from our own address.
    std::string text;
  };
  // clang-format off
  const Case cases[] = {
      {"plain", "1:2/3", "1:2/4", 0, 0, 0, 0, 0, "Hello", 0x0101, "\001INTL 1:2/3 1:2/4\rHello"},
      {"point to", "1:234/56.7", "1:234/50", 0, 0, 0, 0, 0, "", 0x0101, "\001TOPT 7\r\001INTL 1:234/56 1:234/50\r"},
      {"point from", "1:2/3", "1:2/4.8", 0, 0, 0, 0, 0, "", 0x0101, "\001FMPT 8\r\001INTL 1:2/3 1:2/4\r"},
      {"no zone", "234/56", "1:2/4", 0, 0, 0, 0, 0, "", 0x0101, "\001INTL 0:234/56 1:2/4\r"},
      {"crash, kill sent, attach", "1:2/3", "1:2/4", 1, 0, 1, 1, 0, "", 0x0193, "\001INTL 1:2/3 1:2/4\r"},
      {"hold", "1:2/3", "1:2/4", 0, 1, 0, 0, 0, "x", 0x0301, "\001INTL 1:2/3 1:2/4\rx"},
      {"all flags", "1:2/3", "1:2/4", 1, 1, 1, 1, 1, "", 0x0393, "\001INTL 1:2/3 1:2/4\r\001FLAGS KFS"},
      {"bare file attach", "1:2/3", "1:2/4", 0, 0, 0, 1, 1, "", 0x0111, "\001INTL 1:2/3 1:2/4\r\001FLAGS KFS"},
      {"body and KFS", "1:2/3", "1:2/4", 0, 0, 0, 1, 1, "Hi\r", 0x0111,
       "\001INTL 1:2/3 1:2/4\rHi\r\001FLAGS KFS"},
  };
  // clang-format on
  int number = 1;
  // Each case sets all five flags and the sender's address, so nothing carries over from the case
  // before.
  for (const Case& c : cases) {
    config_.address = c.from;
    config_.crash = c.crash;
    config_.hold = c.hold;
    config_.kill_sent = c.kill_sent;
    message_.file_attach = c.file_attach;
    message_.kill_file_sent = c.kill_file_sent;
    ASSERT_EQ(Send(c.to, c.body), kNetmailDone) << c.what;
    // The folder is not emptied between cases, so each message gets the next number: the first
    // case is in 2.msg and the ninth in 10.msg.
    const std::string bytes = Message(std::to_string(++number) + ".msg");
    EXPECT_EQ(HeaderOf(bytes).attribute, c.attribute) << c.what;
    EXPECT_EQ(TextOf(bytes), c.text) << c.what;
  }
}

TEST_F(NetmailTest, TextsAreBoundedByTheirFieldsAndTheBodyByItsNul) {
  message_.from_name = std::string(50, 'F');
  message_.subject = std::string(100, 'S');

  ASSERT_EQ(Send("1:2/3", "Hello"), kNetmailDone);
  // The length is given because a string made from the literal alone would end at the NUL. The 20
  // characters are 11 before it, the NUL and 8 after, and only the first 11 may reach the file.
  ASSERT_EQ(Send("1:2/3", std::string("Hello world\0and more", 20)), kNetmailDone);  // stops at the text's NUL

  const std::string first = Message("2.msg");
  ASSERT_GE(first.size(), 190u);
  // A text that is too long is cut to one less than its field, so the last byte is still a NUL: 35
  // of the 50 letters stay here, and 71 of the 100 below.
  EXPECT_EQ(first.substr(0, 36), std::string(35, 'F') + '\0');
  EXPECT_EQ(first.substr(72, 72), std::string(71, 'S') + '\0');
  // The date still starts at byte 144, so the long subject did not run over into the next field.
  EXPECT_EQ(first.substr(144, 20), Field("05 Jan 01  13:04:59", 20));
  EXPECT_EQ(TextOf(first), "\001INTL 1:2/3 1:234/50\rHello");
  EXPECT_EQ(TextOf(Message("3.msg")), "\001INTL 1:2/3 1:234/50\rHello world");
}

TEST_F(NetmailTest, DateTextHasTwoDigitFieldsAndTwoBlanksBeforeTheTime) {
  EXPECT_EQ(StoredMessageDate(FifthOfJanuary2001()), "05 Jan 01  13:04:59");
  // The last day of 2026, just after midnight: the month at the end of its range, and hours,
  // minutes and seconds that all need a leading zero.
  tm local{};
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 31;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  EXPECT_EQ(StoredMessageDate(static_cast<int64_t>(mktime(&local))), "31 Dec 26  00:00:07");
}

TEST_F(NetmailTest, NextNumberIsOneAboveTheHighestLeadingNumber) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    // Wider than 32 bits because the number after 4294967295 is 4294967296, which would wrap to 0
    // in an unsigned 32-bit value.
    int64_t want;
  };
  const Case cases[] = {
      // 1.msg is a *.MSG tosser's high-water mark, which it never sends.
      {"empty folder", {}, 2},
      {"only the high-water mark", {"1.msg"}, 2},
      {"gaps are not filled", {"3.msg", "12.msg"}, 13},
      {"any letter case", {"3.msg", "12.MSG", "7.MsG"}, 13},
      {"no leading digits counts 0", {"readme.msg", "abc.MSG"}, 2},
      {"digits then more", {"5.msg", "20x.msg", "x30.msg"}, 21},
      {"other extensions", {"2.msg", "99.txt", "98", "97.msg.bak"}, 3},
      {"leading zeros", {"0010.msg"}, 11},
      {"largest 32-bit number", {"4294967295.msg"}, 4294967296},
  };
  for (const Case& c : cases) {
    // The folder is made anew for each case, or the highest number of an earlier case would decide
    // the later ones.
    std::filesystem::remove_all("NETMAIL");
    std::filesystem::create_directory("NETMAIL");
    for (const std::string& name : c.files) WriteFile("NETMAIL/" + name, "x");
    EXPECT_EQ(NextMessageNumber("NETMAIL\\"), c.want) << c.what;
    // The same answer a second time also shows that asking for the number does not use it up.
    EXPECT_EQ(NextMessageNumber("NETMAIL"), c.want) << c.what;
  }
  // A folder named like a message is not a message.
  std::filesystem::remove_all("NETMAIL");
  // This makes NETMAIL again along with the folder inside it. If folders counted, the answer would
  // be 51.
  std::filesystem::create_directories("NETMAIL/50.msg");
  EXPECT_EQ(NextMessageNumber("NETMAIL\\"), 2);
}

TEST_F(NetmailTest, NewMessageGoesAboveTheOthersAndOverwritesNothing) {
  WriteFile("NETMAIL/3.msg", "three");
  WriteFile("NETMAIL/12.MSG", "twelve");

  ASSERT_EQ(Send("1:2/3", "new"), kNetmailDone);

  // The highest number is in a file with its extension in capitals. Had it been passed over, the
  // new message would have become 4.msg.
  EXPECT_EQ(Messages(), (std::set<std::string>{"3.msg", "12.MSG", "13.msg"}));
  EXPECT_EQ(Message("3.msg"), "three");
  EXPECT_EQ(Message("12.MSG"), "twelve");
  EXPECT_EQ(TextOf(Message("13.msg")), "\001INTL 1:2/3 1:234/50\rnew");
}

TEST_F(NetmailTest, SettingsAndParametersGiveTheirResultCodes) {
  WriteFile("PLAIN", "not a folder");
  struct Case {
    const char* what;
    std::string folder;
    std::string league_name;
    int want;
  };
  // The long folder setting is 88 characters, but its row of backslashes leads to the same NETMAIL
  // folder that exists, so its length is what gets it refused. In the last case both settings are
  // bad, which fixes the order of the checks.
  const Case cases[] = {
      {"folder with backslash", "NETMAIL\\", "ZEP_BJ League 042", kNetmailDone},
      {"folder without backslash", "NETMAIL", "ZEP_BJ League 042", kNetmailDone},
      {"missing folder", "NOWHERE\\", "ZEP_BJ League 042", kNetmailMissingFolder},
      {"plain file", "PLAIN", "ZEP_BJ League 042", kNetmailMissingFolder},
      {"empty folder setting", "", "ZEP_BJ League 042", kNetmailMissingFolder},
      {"folder over 80 characters", "." + std::string(80, '\\') + "NETMAIL", "ZEP_BJ League 042",
       kNetmailMissingFolder},
      {"no league name", "NETMAIL\\", "", kNetmailBadParameter},
      {"the folder is checked first", "NOWHERE\\", "", kNetmailMissingFolder},
  };
  for (const Case& c : cases) {
    config_.netmail_folder = c.folder;
    config_.league_name = c.league_name;
    EXPECT_EQ(CheckNetmailSettings(&config_), c.want) << c.what;
    // Sending gives the same code as the check alone, so a caller that skips CheckNetmailSettings
    // still gets the settings checked.
    EXPECT_EQ(Send("1:2/3", "x"), c.want) << c.what;
  }
  EXPECT_EQ(CheckNetmailSettings(nullptr), kNetmailBadParameter);
  EXPECT_EQ(Messages().size(), 2u);  // only the two good settings wrote

  // Good settings are put back so that each refusal below can only come from the argument or
  // address under test.
  config_.netmail_folder = "NETMAIL\\";
  config_.league_name = "ZEP_BJ League 042";
  const LinkEntry link{"1:2/3", 2, "Other", 1};
  EXPECT_EQ(SendNetmail(nullptr, &link, message_), kNetmailBadParameter);
  EXPECT_EQ(SendNetmail(&config_, nullptr, message_), kNetmailBadParameter);
  // An address that is no address would send to 0:0/0 or another node.
  EXPECT_EQ(Send("1:2/3x", "x"), kNetmailBadParameter);
  // Our own address has to parse too: 70000 is above 65535, the highest zone.
  config_.address = "70000:1/1";
  EXPECT_EQ(Send("1:2/3", "x"), kNetmailBadParameter);
  // Still the two files from the table, so the refusals left nothing in the folder.
  EXPECT_EQ(Messages().size(), 2u);
}

// A message that cannot be written whole (here: the file size limit cuts the
// header short) is a general failure and leaves no half-written file.
TEST_F(NetmailTest, AHalfWrittenMessageIsRemovedAndAGeneralFailure) {
  // The size limit and the ignored signal hold for a whole process, so the send runs in a child
  // and the test program keeps its own settings.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // a short write instead of death
    // The limit is in bytes: 100 is less than the 190 of the header, so the write breaks off
    // inside it.
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit ends the child at once, without the exit handlers and buffered output it shares with
    // the test program. The result travels as the exit status, which keeps only eight bits, so
    // this works for codes from 0 to 255.
    _exit(Send("1:2/3", "x"));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal, such as SIGXFSZ, fails here and is not mistaken for a result code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kNetmailGeneralFailure);
  EXPECT_TRUE(Messages().empty());
}

// ---- To every member, from INTERBBS.CFG ----

class NetmailToAllTest : public NetmailTest {
 protected:
  void SetUp() override {
    // Has to come first: it makes the NETMAIL folder and sets the clock that the sends below rely
    // on.
    NetmailTest::SetUp();
    game_folder = ".\\";
    game_settings = GameSettings{};
    // LoadLeagueConfig finds this_bbs_number by this address, so it must be set before a test
    // calls Load, and it must match one of the links in the text.
    game_settings.this_bbs_address = "1:234/50";
    game_settings.league_id = "042";
    game_settings.netmail_dir = "NETMAIL\\";
    doorkit::UseMemoryLink(doorkit::Emulation::kPlain);
    // Throws away whatever was printed before the test.
    doorkit::TakeOutput();
  }
  void TearDown() override {
    // The table is a global that Load fills, so it is emptied here to keep one test's members out
    // of the next.
    league_config = LeagueConfig{};
    NetmailTest::TearDown();
  }

  static void Load(const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the loader opens it.
    std::ofstream("INTERBBS.CFG", std::ios::binary) << text;
    LoadLeagueConfig();
  }

  // A message to every member, from and to Sysop.
  static NetmailMessage News(const std::string& text) {
    NetmailMessage message;
    message.from_name = "Sysop";
    message.to_name = "Sysop";
    message.subject = "News";
    message.text = text;
    return message;
  }

  static uint16_t DestNodeOf(const std::string& name) { return HeaderOf(Message(name)).dest_node; }
};

TEST_F(NetmailToAllTest, EveryMemberButOurselvesGetsOneMessageInTableOrder) {
  Load(
      "LinkWith 1:234/10\nLinkNumber 1\nLinkName Hub\n"
      "LinkWith 1:234/50\nLinkNumber 2\nLinkName Home\n"
      "LinkWith 1:234/30\nLinkNumber 3\nLinkName Third\n");
  // Our own entry is put in the middle of the table, so leaving it out is seen to skip one member
  // and not to end the run.
  ASSERT_EQ(this_bbs_number, 2);
  ASSERT_EQ(league_config.links.size(), 3u);

  EXPECT_EQ(SendNetmailToAll(&league_config, News("Hello all"), this_bbs_number), kNetmailDone);

  // Skipping ourselves uses up no message number: node 10 gets 2.msg and node 30 the next one,
  // 3.msg.
  EXPECT_EQ(Messages(), (std::set<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(DestNodeOf("2.msg"), 10);
  EXPECT_EQ(DestNodeOf("3.msg"), 30);
  EXPECT_EQ(TextOf(Message("3.msg")), "\001INTL 1:234/30 1:234/50\rHello all");
  for (const char* name : {"2.msg", "3.msg"}) {
    const StoredMessageHeader header = HeaderOf(Message(name));
    EXPECT_EQ(FieldText(header.from_name), "Sysop") << name;
    EXPECT_EQ(FieldText(header.subject), "News") << name;
  }
}

TEST_F(NetmailToAllTest, StopsAtTheFirstFailureAndKeepsWhatWasWritten) {
  Load(
      "LinkWith 1:234/10\nLinkNumber 1\n"
      "LinkWith 1:234/50\nLinkNumber 2\n"
      "LinkWith 1:234/oops\nLinkNumber 3\n"
      "LinkWith 1:234/30\nLinkNumber 4\n");

  // The third address does not parse. Member 1 has its message by then, we are passed over as
  // number 2, and member 4 is never reached.
  EXPECT_EQ(SendNetmailToAll(&league_config, News("x"), 2), kNetmailBadParameter);
  EXPECT_EQ(Messages(), std::set<std::string>{"2.msg"});
  EXPECT_EQ(DestNodeOf("2.msg"), 10);

  // No links: nothing to do. A missing folder: nothing is tried.
  league_config.links.clear();
  EXPECT_EQ(SendNetmailToAll(&league_config, News("x"), 2), kNetmailDone);
  league_config.netmail_folder = "NOWHERE\\";
  // The links are still cleared here, so the folder is checked even when there is nobody to send
  // to.
  EXPECT_EQ(SendNetmailToAll(&league_config, News("x"), 2), kNetmailMissingFolder);
  EXPECT_EQ(SendNetmailToAll(nullptr, News("x"), 2), kNetmailBadParameter);
}

// ---- Several processes at once ----

// Writers start together (each waits on one pipe that we close) and write
// their messages as fast as they can; every message must end up in a file
// of its own.
TEST_F(NetmailTest, ConcurrentWritersNeverShareANumber) {
  constexpr int kWriters = 4;
  constexpr int kEach = 40;
  // The read end is where the writers wait; nothing is ever written to the pipe. A read returns
  // only once every copy of the write end is closed.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child inherits a copy of the write end and must close it, or its own read would wait
      // forever.
      close(gate[1]);
      char go;
      (void)!read(gate[0], &go, 1);  // returns when the gate closes
      int failures = 0;
      for (int i = 0; i < kEach; ++i) {
        const std::string body = "writer " + std::to_string(w) + " message " + std::to_string(i);
        if (Send("1:2/3", body) != kNetmailDone) ++failures;
      }
      // Checks made in a child would not reach the test program, so the failures are counted and
      // passed on as the exit status.
      _exit(failures == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  close(gate[0]);
  // The last open write end goes here, after all the forks, and that lets all the writers go at
  // the same moment.
  close(gate[1]);
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::set<std::string> names = Messages();
  EXPECT_EQ(names.size(), static_cast<size_t>(kWriters * kEach));
  std::set<std::string> bodies;
  // The numbers must also have no gaps: 160 messages starting at 2.msg end at 161.msg. A writer
  // that loses a number to another has to take the next one without leaving a hole.
  for (int n = kFirstMessageNumber; n < kFirstMessageNumber + kWriters * kEach; ++n) {
    const std::string name = std::to_string(n) + ".msg";
    EXPECT_EQ(names.count(name), 1u) << name;
    const std::string text = TextOf(Message(name));
    const std::string intl = "\001INTL 1:2/3 1:234/50\r";
    EXPECT_EQ(text.substr(0, intl.size()), intl) << name;
    // The position is held to the length of the text because substr throws when it starts past the
    // end, which would hide the failed check above.
    bodies.insert(text.substr(std::min(intl.size(), text.size())));
  }
  // Each body names its writer and its message, so all 160 are different, and a message written
  // over another would leave fewer in the set.
  EXPECT_EQ(bodies.size(), static_cast<size_t>(kWriters * kEach));  // none written over
}

}  // namespace
