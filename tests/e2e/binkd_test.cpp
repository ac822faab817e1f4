// The league's mail carried by real binkd: file attaches written into a
// BinkleyTerm-style outbound travel between two or three binkd nodes on
// loopback ports, and the flavour and the line prefix decide when a file
// goes and what becomes of it. Also the test helper's own promises: a taken
// port is given up for another, and a stopped node leaves no binkd behind.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "../common/binkd.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

// A league archive of the size and kind binkd carries: every byte value,
// NULs and line ends included, and larger than one binkp block.
std::string ArchiveBytes(unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(70000, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// The flow file's path below the sender's folder.
std::string Relative(const std::string& path, const BinkdNode& node) {
  return fs::path(path).lexically_relative(node.folder()).string();
}

struct AttachCase {
  const char* name;
  const char* to;           // the receiver's address
  char flavour;             // i, c, d, f or h
  char prefix;              // '^', '#' or 0
  const char* flow_file;    // where the line must go, below the sender's folder
  const char* left_behind;  // "gone", "empty" or "kept"
};

void PrintTo(const AttachCase& c, std::ostream* out) { *out << c.name; }

class BinkdAttach : public testing::TestWithParam<AttachCase> {};

// A poll of the receiver carries the file intact into its inbound; the
// prefix decides whether the sent file is deleted, emptied or kept, and the
// flow file is gone once everything in it was sent.
TEST_P(BinkdAttach, APollCarriesTheFileAndTheFlowLineSaysWhatBecomesOfIt) {
  SKIP_WITHOUT_BINKD();
  const AttachCase& c = GetParam();
  e2e::TempFolder folder;
  BinkdNode sender(folder.Path("sender"), "1:100/1");
  BinkdNode receiver(folder.Path("receiver"), c.to);
  LinkBinkdNodes(sender, receiver);
  std::string error;
  ASSERT_TRUE(receiver.Start(&error)) << error;

  const std::string bytes = ArchiveBytes(7);
  ASSERT_TRUE(folder.Write("sender/BJ021257.001", bytes));
  const std::string archive = folder.Path("sender/BJ021257.001");
  ASSERT_TRUE(sender.AttachFile(receiver.address(), archive, c.flavour, c.prefix));
  const std::string flow = sender.FlowFile(receiver.address(), c.flavour);
  EXPECT_EQ(Relative(flow, sender), c.flow_file);
  ASSERT_TRUE(fs::exists(flow)) << flow;
  EXPECT_EQ(folder.Read(Relative(flow, sender).insert(0, "sender/")),
            (c.prefix != 0 ? std::string(1, c.prefix) : std::string()) + archive + "\n");

  ASSERT_TRUE(sender.Poll(receiver)) << sender.Log();
  ASSERT_TRUE(receiver.WaitForInbound("BJ021257.001", 5000)) << receiver.Log();
  EXPECT_EQ(folder.Read("receiver/inbound/BJ021257.001"), bytes);
  EXPECT_FALSE(fs::exists(flow)) << "a flow file whose every line was sent is removed";

  const std::string left = c.left_behind;
  EXPECT_EQ(folder.Exists("sender/BJ021257.001"), left != "gone");
  if (left == "empty") {
    EXPECT_EQ(folder.Read("sender/BJ021257.001"), "");
  } else if (left == "kept") {
    EXPECT_EQ(folder.Read("sender/BJ021257.001"), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flavours, BinkdAttach,
    testing::Values(AttachCase{"NormalDeletedAfterSending", "1:100/2", 'f', '^', "outbound/00640002.flo", "gone"},
                    AttachCase{"CrashTruncatedAfterSending", "1:100/2", 'c', '#', "outbound/00640002.clo", "empty"},
                    AttachCase{"ImmediateKept", "1:100/2", 'i', 0, "outbound/00640002.ilo", "kept"},
                    // Another zone has an outbound of its own; a point a folder below its node.
                    AttachCase{"DirectToAPointInAnotherZone", "2:200/3.4", 'd', '^',
                               "outbound.002/00c80003.pnt/00000004.dlo", "gone"},
                    AttachCase{"NormalToAPoint", "1:5020/1042.7", 'f', '^', "outbound/139c0412.pnt/00000007.flo",
                               "gone"}),
    [](const testing::TestParamInfo<AttachCase>& info) { return std::string(info.param.name); });

// Hold mail never makes its sender call: a run of the queue calls the node
// that has normal mail waiting and leaves the held file where it is, until
// the receiver calls in and takes it.
TEST(Binkd, HoldMailWaitsUntilTheReceiverCalls) {
  SKIP_WITHOUT_BINKD();
  e2e::TempFolder folder;
  BinkdNode hub(folder.Path("hub"), "1:100/1");
  BinkdNode held(folder.Path("held"), "1:100/2");
  BinkdNode direct(folder.Path("direct"), "1:100/3");
  LinkBinkdNodes(hub, held);
  LinkBinkdNodes(hub, direct);
  std::string error;
  ASSERT_TRUE(held.Start(&error)) << error;
  ASSERT_TRUE(direct.Start(&error)) << error;

  ASSERT_TRUE(folder.Write("hub/BJ020101.001", ArchiveBytes(2)));
  ASSERT_TRUE(folder.Write("hub/BJ030101.001", ArchiveBytes(3)));
  ASSERT_TRUE(hub.AttachFile(held.address(), folder.Path("hub/BJ020101.001"), 'h', '^'));
  ASSERT_TRUE(hub.AttachFile(direct.address(), folder.Path("hub/BJ030101.001"), 'f', '^'));

  ASSERT_TRUE(hub.SendQueued()) << hub.Log();
  EXPECT_TRUE(direct.WaitForInbound("BJ030101.001", 5000)) << hub.Log();
  EXPECT_TRUE(folder.Exists("hub/BJ020101.001"));
  EXPECT_TRUE(fs::exists(hub.FlowFile(held.address(), 'h')));
  EXPECT_TRUE(fs::is_empty(held.inbound())) << held.Log();

  ASSERT_TRUE(hub.Start(&error)) << error;
  ASSERT_TRUE(held.Poll(hub)) << held.Log();
  ASSERT_TRUE(held.WaitForInbound("BJ020101.001", 5000)) << hub.Log();
  EXPECT_EQ(folder.Read("held/inbound/BJ020101.001"), ArchiveBytes(2));
  EXPECT_FALSE(folder.Exists("hub/BJ020101.001"));
  EXPECT_FALSE(fs::exists(hub.FlowFile(held.address(), 'h')));
}

// A session password the two sides share makes the session secure; two
// different passwords end the session before any file moves, and the file
// stays queued for the next try.
TEST(Binkd, APasswordMustMatchOnBothSides) {
  SKIP_WITHOUT_BINKD();
  struct Case {
    const char* sender_password;
    const char* receiver_password;
    bool delivered;
  };
  for (const Case& c : {Case{"Lg7x", "Lg7x", true}, Case{"Lg7x", "other", false}}) {
    SCOPED_TRACE(std::string(c.sender_password) + " against " + c.receiver_password);
    e2e::TempFolder folder;
    BinkdNode sender(folder.Path("sender"), "1:100/1");
    BinkdNode receiver(folder.Path("receiver"), "1:100/2");
    sender.AddPeer(receiver, c.sender_password);
    receiver.AddPeer(sender, c.receiver_password);
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    ASSERT_TRUE(folder.Write("sender/BJ020101.001", "PK"));
    ASSERT_TRUE(sender.AttachFile(receiver.address(), folder.Path("sender/BJ020101.001")));

    EXPECT_EQ(sender.Poll(receiver), c.delivered) << sender.Log();
    if (c.delivered) {
      EXPECT_TRUE(receiver.WaitForInbound("BJ020101.001", 5000));
      EXPECT_NE(receiver.Log().find("pwd protected session"), std::string::npos) << receiver.Log();
    } else {
      EXPECT_TRUE(fs::is_empty(receiver.inbound()));
      EXPECT_TRUE(folder.Exists("sender/BJ020101.001"));
      EXPECT_TRUE(fs::exists(sender.FlowFile(receiver.address(), 'f')));
    }
  }
}

// Whether something accepts connections on 127.0.0.1:port.
bool Answers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool answered = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return answered;
}

// A port somebody took between the helper's choice and binkd's start makes
// binkd give up; the start then serves on another port. Stop, and the end
// of the node's life, leave no binkd running and the port closed.
TEST(Binkd, TheServerTakesAnotherPortWhenItsOwnIsTakenAndEndsWithTheNode) {
  SKIP_WITHOUT_BINKD();
  e2e::TempFolder folder;
  pid_t pid = -1;
  int port = 0;
  {
    BinkdNode node(folder.Path("node"), "1:100/1");
    const int taken = node.port();
    int squatter = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(squatter, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(taken));
    ASSERT_EQ(bind(squatter, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(squatter, 1), 0);

    std::string error;
    const bool started = node.Start(&error);
    close(squatter);
    ASSERT_TRUE(started) << error;
    EXPECT_NE(node.port(), taken);
    EXPECT_TRUE(binkd_detail::ListensOn(node.pid(), node.port()));
    EXPECT_NE(node.Log().find("Address already in use"), std::string::npos) << node.Log();

    pid = node.pid();
    port = node.port();
    node.Stop();
    EXPECT_FALSE(node.running());
    EXPECT_NE(kill(pid, 0), 0) << "binkd " << pid << " still runs after Stop";
    EXPECT_FALSE(Answers(port));

    ASSERT_TRUE(node.Start(&error)) << error;
    pid = node.pid();
    port = node.port();
    EXPECT_TRUE(Answers(port));
  }
  EXPECT_NE(kill(pid, 0), 0) << "binkd " << pid << " outlived its node";
  EXPECT_FALSE(Answers(port));
}

}  // namespace
