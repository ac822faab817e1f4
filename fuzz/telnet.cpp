// TELNET input on the socket a BBS hands over: the caller's bytes (with
// commands, option negotiation and IAC escapes) arrive through libtelnet
// and become keys. Our own output must reach the caller with every IAC byte
// doubled, and nothing else changed.
#include <sys/socket.h>

#include "doorkit/keys.h"
#include "doorkit/link.h"
#include "fuzz_support.h"

namespace {

// Everything waiting on the caller's end of the socket.
std::string Drain(int fd) {
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) got.append(buffer, static_cast<size_t>(n));
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;  // the socket's buffer holds this much unread
  fuzz::Input input(data, size);
  // libtelnet writes the bytes between two IAC bytes one write at a time,
  // and the caller's end is read only afterwards: kept short, so that the
  // socket's buffer never fills (a real caller reads as we write).
  const std::string output = input.Bytes(input.Byte() % 128);
  const std::string typed = input.Rest();

  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) fuzz::Fail("socketpair");
  {
    std::unique_ptr<doorkit::CallerLink> link = doorkit::MakeTelnetLink(sockets[0]);
    if (!typed.empty() && send(sockets[1], typed.data(), typed.size(), 0) != static_cast<ssize_t>(typed.size()))
      fuzz::Fail("send");
    doorkit::KeyDecoder decoder;
    char buffer[512];
    for (;;) {
      const int n = link->Read(buffer, sizeof buffer, 0, -1);
      FUZZ_CHECK(n >= 0 && n <= static_cast<int>(sizeof buffer));
      if (n == 0) {
        // Only protocol bytes came in that read: go on while more wait.
        char next;
        if (recv(sockets[0], &next, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) break;
        continue;
      }
      decoder.Feed(buffer, static_cast<size_t>(n));
      Drain(sockets[1]);  // the answers to the caller's negotiation
    }
    decoder.Flush();
    for (int key; decoder.Next(&key);) {
    }
    Drain(sockets[1]);

    FUZZ_CHECK(link->Write(output));
    std::string expected;
    for (char c : output) {
      expected += c;
      if (static_cast<uint8_t>(c) == 0xff) expected += c;
    }
    FUZZ_CHECK(Drain(sockets[1]) == expected);
    link->Restore();
  }
  close(sockets[0]);
  close(sockets[1]);
  return 0;
}
