// The caller links on real descriptors: TELNET on a socket the BBS hands
// over, and a terminal link whose other end goes away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "doorkit/link.h"

namespace {

std::string ReadAll(doorkit::CallerLink& link) {
  std::string got;
  char buffer[64];
  for (int n; (n = link.Read(buffer, sizeof buffer, 200, -1)) > 0;) got.append(buffer, static_cast<size_t>(n));
  return got;
}

std::string Drain(int fd) {
  std::string got;
  char buffer[64];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) got.append(buffer, static_cast<size_t>(n));
  return got;
}

TEST(TelnetLink, FiltersProtocolEscapesDataAndSeesTheHangUp) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int door = pair[0], client = pair[1];
  fcntl(door, F_SETFL, O_NONBLOCK);  // as some BBSs leave it
  {
    auto link = doorkit::MakeTelnetLink(door);
    // A doubled IAC is one 255; option talk is answered, not typed; CR NUL
    // stays for the key decoder to take as one Enter.
    const std::string typed = "Bob\xff\xff\xff\xfd\x01\r";
    ASSERT_EQ(write(client, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ASSERT_EQ(write(client, "\0", 1), 1);
    EXPECT_EQ(ReadAll(*link), std::string("Bob\xff\r\0", 6));
    EXPECT_EQ(Drain(client), "\xff\xfb\x01");  // DO ECHO -> WILL ECHO: we keep echoing

    EXPECT_TRUE(link->Write("A\377B"));
    EXPECT_EQ(Drain(client), "A\xff\377B");

    close(client);
    char buffer[8];
    EXPECT_EQ(link->Read(buffer, sizeof buffer, 1000, -1), -1);  // zero bytes: gone, never a key
  }
  EXPECT_TRUE(fcntl(door, F_GETFL) & O_NONBLOCK);  // left as it was found
  close(door);
}

TEST(TerminalLink, AClosedInputIsAHangUpAndAWaitEndsInTime) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  auto link = doorkit::MakeTerminalLink(in[0], out[1]);
  char buffer[8];
  EXPECT_EQ(link->Read(buffer, sizeof buffer, 50, -1), 0);  // nothing typed
  ASSERT_EQ(write(in[1], "k", 1), 1);
  EXPECT_EQ(link->Read(buffer, sizeof buffer, 50, -1), 1);
  close(in[1]);
  EXPECT_EQ(link->Read(buffer, sizeof buffer, 50, -1), -1);
  close(out[0]);
  signal(SIGPIPE, SIG_IGN);  // as the kit has it
  EXPECT_FALSE(link->Write("to nobody"));
  close(in[0]);
  close(out[1]);
}

}  // namespace
