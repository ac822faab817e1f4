// The caller's link: where the kit's bytes go and where keys come from. One
// link is chosen at start: the local console, the standard input and output
// a BBS hands over, an inherited telnet socket, no terminal at all (a sysop
// job from cron), or memory (tests).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace doorkit {

class CallerLink {
 public:
  virtual ~CallerLink() = default;
  // Up to max bytes the caller typed, waiting at most timeout_ms (-1: no
  // limit) while nothing arrives. Returns the count, 0 when nothing arrived
  // in time, -1 when the caller has hung up. A wake-up descriptor that
  // becomes readable (a signal arrived) ends the wait early with 0.
  virtual int Read(char* buffer, size_t max, int timeout_ms, int wake_fd) = 0;
  // Sends bytes; false when the caller has hung up.
  virtual bool Write(std::string_view bytes) = 0;
  // Puts the terminal or socket back as it was found. Safe to call twice.
  virtual void Restore() {}
  // True when a person can be behind it (inactivity applies).
  virtual bool Interactive() const { return true; }
  // The descriptor the caller's bytes arrive on, for waits that also watch
  // other things; -1 when there is none (memory, no terminal).
  virtual int InputFd() const { return -1; }
  // A failure told apart from the rest of what is shown: where the screen
  // is not shown at all (a quiet job), it still goes out, as a line of its
  // own. Nothing elsewhere: the screen has shown it already.
  virtual void ShowFailure(std::string_view /*line*/) {}
  // The rows the terminal says it has; 0 when it does not say (a socket,
  // a pipe, a terminal of no size).
  virtual int Rows() const { return 0; }
};

// Local console or a BBS's standard input/output. When input is a terminal
// it is put into raw mode until Restore.
std::unique_ptr<CallerLink> MakeTerminalLink(int in_fd, int out_fd);

// An inherited socket speaking TELNET.
std::unique_ptr<CallerLink> MakeTelnetLink(int socket_fd);

// A sysop job without a terminal: output to stdout, input (if any) from a
// pipe on stdin; the end of that input is not a hang-up unless we wait. A
// quiet one shows nothing but its failures, each a line on stderr (cron
// mails what a job prints: a job that did its work prints nothing).
std::unique_ptr<CallerLink> MakeNoTerminalLink(bool quiet = false);

// Tests: output kept in memory, keys typed by the test.
class MemoryLink : public CallerLink {
 public:
  int Read(char* buffer, size_t max, int timeout_ms, int wake_fd) override;
  bool Write(std::string_view bytes) override;
  std::string output;
  std::string input;
  // When the typed keys are used up: a waiting read is a hang-up, or (when
  // set) it waits as a quiet caller would.
  bool stay_connected = false;
};

// Restores the terminal that a terminal link put into raw mode; callable from
// a signal handler (used for fatal signals).
void RestoreTerminalFromSignal();

}  // namespace doorkit
