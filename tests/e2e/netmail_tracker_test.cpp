// The league tests' mailer stand-in and netmail tracker read stored
// messages made here byte by byte, as the FidoNet format has them, so that
// they are known to read any writer's messages and not just agree with the
// program's own: control lines, points, the attribute bits, the letter case
// of the file names, and what becomes of a message once handled.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "../common/netmail_tracker.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
using namespace netmail_tracker;

void PutWord(std::string* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<char>(value & 0xff);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

// A stored message: header fields at their offsets, then the text and NUL.
std::string Message(const std::string& subject, const Address& to, const Address& from, uint16_t attribute,
                    const std::string& text) {
  std::string bytes(kHeaderSize, '\0');
  bytes.replace(0, 6, "League");
  bytes.replace(36, 6, "League");
  bytes.replace(72, subject.size(), subject);
  bytes.replace(144, 19, "15 Dec 26  16:00:00");
  PutWord(&bytes, 166, static_cast<uint16_t>(to.node));
  PutWord(&bytes, 168, static_cast<uint16_t>(from.node));
  PutWord(&bytes, 172, static_cast<uint16_t>(from.net));
  PutWord(&bytes, 174, static_cast<uint16_t>(to.net));
  PutWord(&bytes, 176, static_cast<uint16_t>(to.zone));
  PutWord(&bytes, 178, static_cast<uint16_t>(from.zone));
  PutWord(&bytes, 180, static_cast<uint16_t>(to.point));
  PutWord(&bytes, 182, static_cast<uint16_t>(from.point));
  PutWord(&bytes, 186, attribute);
  return bytes + text + '\0';
}

TEST(NetmailTracker, ReadsTheHeaderAndTheControlLines) {
  const std::string text = "\001TOPT 7\r\001FMPT 2\r\001INTL 2:200/3 1:100/1\r\001FLAGS KFS";
  const std::string bytes = Message("^.\\OUTBOUND\\BJ021257.001", {2, 200, 3, 7}, {1, 100, 1, 2},
                                    kPrivate | kLocal | kFileAttached | kHold, text);
  StoredNetmail mail;
  std::string why;
  ASSERT_TRUE(ParseStoredNetmail(bytes, &mail, &why)) << why;
  EXPECT_EQ(mail.subject, "^.\\OUTBOUND\\BJ021257.001");
  EXPECT_EQ(mail.date, "15 Dec 26  16:00:00");
  EXPECT_TRUE(mail.has_intl);
  EXPECT_EQ(mail.dest.Text(), "2:200/3.7");
  EXPECT_EQ(mail.orig.Text(), "1:100/1.2");
  EXPECT_TRUE(mail.dest == mail.header_dest);
  EXPECT_TRUE(mail.kill_file_sent);
  EXPECT_TRUE(mail.Attaches());
  EXPECT_EQ(mail.Flavour(), 'h');
  EXPECT_EQ(AttachedFile(mail, "/srv/bbs"), "/srv/bbs/OUTBOUND/BJ021257.001");

  // Without FLAGS, a plain subject and crash: no deletion, crash flavour.
  ASSERT_TRUE(ParseStoredNetmail(
      Message("/abs/BJ.001", {1, 100, 2, 0}, {1, 100, 1, 0}, kCrash | kFileAttached, "\001INTL 1:100/2 1:100/1\r"),
      &mail, &why));
  EXPECT_FALSE(DeleteAfterSending(mail));
  EXPECT_EQ(mail.Flavour(), 'c');
  EXPECT_EQ(AttachedFile(mail, "/srv/bbs"), "/abs/BJ.001");

  // Broken messages are refused, not guessed at.
  EXPECT_FALSE(ParseStoredNetmail(bytes.substr(0, 100), &mail, &why));
  std::string no_nul = bytes;
  no_nul.pop_back();
  EXPECT_FALSE(ParseStoredNetmail(no_nul, &mail, &why));
  std::string long_subject = bytes;
  long_subject.replace(72, 72, std::string(72, 'A'));
  EXPECT_FALSE(ParseStoredNetmail(long_subject, &mail, &why));
}

// The stand-in carries attaches of *.msg and *.MSG alike into the inbound
// of the addressee; kill/sent messages go, the others are marked sent and
// left; an attach whose file is missing is an error and stays waiting.
TEST(NetmailTracker, TheStandInCarriesFileAttachesToTheAddressee) {
  e2e::TempFolder folder;
  for (const char* sub : {"a/NETMAIL", "a/IN", "a/OUTBOUND", "b/NETMAIL", "b/IN"})
    fs::create_directories(folder.Path(sub));
  const Address a{1, 100, 1, 0}, b{1, 100, 2, 0};
  const std::string intl = "\001INTL 1:100/2 1:100/1\r";
  ASSERT_TRUE(folder.Write("a/OUTBOUND/BJ020001.001", "first"));
  ASSERT_TRUE(folder.Write("a/OUTBOUND/BJ020002.001", "second"));
  ASSERT_TRUE(folder.Write("a/NETMAIL/1.msg", Message(".\\OUTBOUND\\BJ020001.001", b, a, kFileAttached | kKillSent,
                                                      intl + "\001FLAGS KFS")));
  ASSERT_TRUE(folder.Write("a/NETMAIL/2.MSG", Message("OUTBOUND\\BJ020002.001", b, a, kFileAttached, intl)));
  ASSERT_TRUE(folder.Write("a/NETMAIL/3.msg", Message(".\\OUTBOUND\\GONE.001", b, a, kFileAttached, intl)));
  ASSERT_TRUE(folder.Write("a/NETMAIL/4.msg", Message("Hello sysop", b, a, kKillSent, intl + "Hi")));

  StandInMailer mailer;
  mailer.Add({"1:100/1", folder.Path("a"), folder.Path("a/NETMAIL"), folder.Path("a/IN")});
  mailer.Add({"1:100/2", folder.Path("b"), folder.Path("b/NETMAIL"), folder.Path("b/IN")});
  const std::vector<Delivery> carried = mailer.Run();
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_EQ(folder.Read("b/IN/BJ020001.001"), "first");
  EXPECT_EQ(folder.Read("b/IN/BJ020002.001"), "second");
  EXPECT_FALSE(folder.Exists("a/OUTBOUND/BJ020001.001")) << "FLAGS KFS: the file goes once sent";
  EXPECT_TRUE(folder.Exists("a/OUTBOUND/BJ020002.001")) << "no KFS: the file stays";
  EXPECT_FALSE(folder.Exists("a/NETMAIL/1.msg")) << "kill/sent";
  ASSERT_TRUE(folder.Exists("a/NETMAIL/2.MSG"));
  EXPECT_EQ(static_cast<uint8_t>(folder.Read("a/NETMAIL/2.MSG")[186]) & kSent, kSent);
  EXPECT_TRUE(folder.Exists("a/NETMAIL/4.msg")) << "plain netmail is not the game's";
  ASSERT_EQ(mailer.errors().size(), 1u);
  EXPECT_NE(mailer.errors()[0].find("GONE.001"), std::string::npos) << mailer.errors()[0];

  // A second run carries nothing again and still names the missing file.
  EXPECT_TRUE(mailer.Run().empty());
  EXPECT_EQ(mailer.errors().size(), 2u);
}

// The tracker writes binkd's flow lines: the destination's flow file by
// flavour, an absolute path, ^ for a file to delete once sent.
TEST(NetmailTracker, TheTrackerWritesFlowFileLines) {
  e2e::TempFolder folder;
  fs::create_directories(folder.Path("bbs/NETMAIL"));
  BinkdNode node(folder.Path("binkd"), "1:100/1");
  const Address from{1, 100, 1, 0};
  ASSERT_TRUE(folder.Write("bbs/NETMAIL/1.msg", Message("^.\\OUTBOUND\\BJ020001.001", {1, 100, 2, 0}, from,
                                                        kFileAttached | kKillSent, "\001INTL 1:100/2 1:100/1\r")));
  ASSERT_TRUE(folder.Write("bbs/NETMAIL/2.msg",
                           Message(".\\OUTBOUND\\BJ030001.001", {1, 100, 3, 4}, from, kFileAttached | kCrash,
                                   "\001TOPT 4\r\001INTL 1:100/3 1:100/1\r\001FLAGS KFS")));
  ASSERT_TRUE(folder.Write("bbs/NETMAIL/3.msg", Message("OUTBOUND\\BJ040001.001", {1, 100, 4, 0}, from,
                                                        kFileAttached | kHold, "\001INTL 1:100/4 1:100/1\r")));
  std::vector<std::string> errors;
  const std::vector<Delivery> queued = TrackNetmail(folder.Path("bbs/NETMAIL"), folder.Path("bbs"), node, &errors);
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(queued.size(), 3u);
  EXPECT_EQ(folder.Read("binkd/outbound/00640002.flo"), "^" + folder.Path("bbs/OUTBOUND/BJ020001.001") + "\n");
  EXPECT_EQ(folder.Read("binkd/outbound/00640003.pnt/00000004.clo"),
            "^" + folder.Path("bbs/OUTBOUND/BJ030001.001") + "\n");
  EXPECT_EQ(folder.Read("binkd/outbound/00640004.hlo"), folder.Path("bbs/OUTBOUND/BJ040001.001") + "\n");
  EXPECT_FALSE(folder.Exists("binkd/outbound/00640002.bsy"));
  EXPECT_FALSE(folder.Exists("bbs/NETMAIL/1.msg"));
  EXPECT_TRUE(folder.Exists("bbs/NETMAIL/2.msg"));
  // Once marked sent, a message is not queued twice.
  EXPECT_TRUE(TrackNetmail(folder.Path("bbs/NETMAIL"), folder.Path("bbs"), node, &errors).empty());
}

}  // namespace
