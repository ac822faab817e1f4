// Another process for the tests of sharing and locking, standing in for
// another node: it runs `take` (an open, a lock), tells us whether that
// worked, and keeps what it took until we release it, kill it, its own
// time runs out, or this object goes away.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

class OtherProcess {
 public:
  // hold_ms: how long it keeps what it took at most; -1 until released.
  explicit OtherProcess(const std::function<bool()>& take, int hold_ms = -1) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0) return;
    if (pipe(release) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const char took = take() ? '1' : '0';
      (void)!write(ready[1], &took, 1);
      pollfd wait_for = {release[0], POLLIN, 0};
      poll(&wait_for, 1, hold_ms);  // ends when we write, close or die
      _exit(0);                     // closing everything lets go of it all
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char took = '0';
    holding_ = pid_ > 0 && read(ready[0], &took, 1) == 1 && took == '1';
    close(ready[0]);
  }
  ~OtherProcess() { Release(); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  // Whether `take` worked.
  bool holding() const { return holding_; }

  // Lets it end, and waits until it has.
  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Ends it at once, without any clean-up of its own, as a killed node.
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Release();
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};
