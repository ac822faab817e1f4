// A library the league tests preload (LD_PRELOAD) into the program under
// test, so that every program it starts is written down: each call of the
// exec family, posix_spawn(p), system() and popen() appends one line to the
// file named by TABLEWIN_EXEC_LOG, then does what the call does. Children
// inherit the preload, so what they start is written down too.
//
// Lines: "exec <path>", "spawn <path>", "spawnp <name>", "system <command>",
// "popen <command>". One write() per line on a file opened for appending,
// so lines of several processes never mix.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

void Note(const char* how, const char* what) {
  const char* log = getenv("TABLEWIN_EXEC_LOG");
  if (log == nullptr || *log == '\0') return;
  char line[4096];
  int length = snprintf(line, sizeof line, "%s %s\n", how, what != nullptr ? what : "(null)");
  if (length < 0) return;
  if (length >= static_cast<int>(sizeof line)) {
    length = sizeof line - 1;
    line[length - 1] = '\n';
  }
  int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!write(fd, line, static_cast<size_t>(length));
  close(fd);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The arguments of an execl-style call, up to and with the final null.
std::vector<char*> ListArguments(const char* first, va_list* rest) {
  std::vector<char*> args{const_cast<char*>(first)};
  while (args.back() != nullptr) args.push_back(va_arg(*rest, char*));
  return args;
}

}  // namespace

extern "C" {

int execve(const char* path, char* const argv[], char* const envp[]) {
  Note("exec", path);
  return Next<int (*)(const char*, char* const[], char* const[])>("execve")(path, argv, envp);
}

int execv(const char* path, char* const argv[]) {
  Note("exec", path);
  return Next<int (*)(const char*, char* const[])>("execv")(path, argv);
}

int execvp(const char* file, char* const argv[]) {
  Note("exec", file);
  return Next<int (*)(const char*, char* const[])>("execvp")(file, argv);
}

int execvpe(const char* file, char* const argv[], char* const envp[]) {
  Note("exec", file);
  return Next<int (*)(const char*, char* const[], char* const[])>("execvpe")(file, argv, envp);
}

int fexecve(int fd, char* const argv[], char* const envp[]) {
  Note("exec", argv[0]);  // the program itself is known by its descriptor only
  return Next<int (*)(int, char* const[], char* const[])>("fexecve")(fd, argv, envp);
}

int execl(const char* path, const char* arg, ...) {
  va_list rest;
  va_start(rest, arg);
  std::vector<char*> args = ListArguments(arg, &rest);
  va_end(rest);
  Note("exec", path);
  return Next<int (*)(const char*, char* const[])>("execv")(path, args.data());
}

int execlp(const char* file, const char* arg, ...) {
  va_list rest;
  va_start(rest, arg);
  std::vector<char*> args = ListArguments(arg, &rest);
  va_end(rest);
  Note("exec", file);
  return Next<int (*)(const char*, char* const[])>("execvp")(file, args.data());
}

int execle(const char* path, const char* arg, ...) {
  va_list rest;
  va_start(rest, arg);
  std::vector<char*> args = ListArguments(arg, &rest);
  char* const* envp = va_arg(rest, char* const*);
  va_end(rest);
  Note("exec", path);
  return Next<int (*)(const char*, char* const[], char* const[])>("execve")(path, args.data(), envp);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  Note("spawn", path);
  return Next<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                      char* const[])>("posix_spawn")(pid, path, actions, attributes, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  Note("spawnp", file);
  return Next<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                      char* const[])>("posix_spawnp")(pid, file, actions, attributes, argv, envp);
}

int system(const char* command) {
  Note("system", command);
  return Next<int (*)(const char*)>("system")(command);
}

FILE* popen(const char* command, const char* type) {
  Note("popen", command);
  return Next<FILE* (*)(const char*, const char*)>("popen")(command, type);
}

}  // extern "C"
