// Running other programs with an argument vector; no shell ever sees the
// arguments. posix_spawnp reports a program that could not be started as
// its own error, so "could not run" is told apart from "ran and failed".
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/platform.h"

extern char** environ;

namespace platform {

int RunProgram(const std::vector<std::string>& argv, bool discard_output, int* signal_number) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  bool ready = true;
  if (discard_output) {
    ready = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0;
  }
  pid_t pid = -1;
  const std::string program = NativePath(argv[0]);
  int spawned = ready ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ) : -1;
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;

  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (signal_number != nullptr && WIFSIGNALED(status)) *signal_number = WTERMSIG(status);
  return -2;
}

void TakeFileSizeLimitAsWriteFailure() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
