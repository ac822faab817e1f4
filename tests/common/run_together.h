// Processes that start at the same moment, as callers on that many nodes
// at once: each is forked, waits on one pipe, and runs when we close it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

// Runs body(i) in `count` processes released together; their exit codes in
// order (-1 for a process that did not exit by itself, or could not be
// made). A process still running after 30 seconds is ended by its alarm.
inline std::vector<int> RunTogether(int count, const std::function<int(int)>& body) {
  int gate[2];
  if (pipe(gate) != 0) return std::vector<int>(static_cast<size_t>(count), -1);
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      alarm(30);
      char byte;
      (void)!read(gate[0], &byte, 1);  // returns when the gate closes
      _exit(body(i));
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  std::vector<int> codes;
  for (pid_t pid : pids) {
    int status = 0;
    const bool exited = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    codes.push_back(exited ? WEXITSTATUS(status) : -1);
  }
  return codes;
}
