// The end-to-end harness: pseudo-terminal processes read through libvterm,
// runs without a terminal, and scratch game folders. Every wait polls with a
// deadline; nothing here spins.
#include "harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never below zero.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// A descriptor that becomes readable when the child ends, or -1 where the
// kernel has none; the waits then fall back to short poll steps.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#else
  (void)pid;
  return -1;
#endif
}

// The longest single poll while a child is watched without a pid descriptor.
constexpr int kPollStepMs = 20;

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The environment for a child: ours, with LANG and LC_ALL set to C, the
// program's clock as program_clock says, and the extra entries replacing
// ours (and these) of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra_env) {
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> added;
  for (const char* ours : {"LANG=C", "LC_ALL=C", program_clock}) {
    const bool given = std::any_of(extra_env.begin(), extra_env.end(),
                                   [&](const std::string& a) { return name_of(a) == name_of(ours); });
    if (!given) added.emplace_back(ours);
  }
  added.insert(added.end(), extra_env.begin(), extra_env.end());
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = std::any_of(added.begin(), added.end(),
                                [&](const std::string& a) { return name_of(a) == name_of(entry); });
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), added.begin(), added.end());
  return env;
}

// Pointers for execve into strings that outlive the call.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// In the child after fork: the signal state a BBS would hand over, the game
// folder, then the program. Only calls that are safe after fork.
[[noreturn]] void ExecChild(const std::string& cwd, char* const* argv, char* const* envp) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD}) signal(sig, SIG_DFL);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  execve(argv[0], argv, envp);
  _exit(127);
}

// Appends a code point to UTF-8 text.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void TrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

const char* program_clock = kFastClock;

// ---- TempFolder ----

std::string TempFolder::Path(std::string_view name) const { return scratch_.Path(std::string(name)); }

bool TempFolder::Write(std::string_view name, std::string_view bytes) const {
  fs::path p = Path(name);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool TempFolder::Exists(std::string_view name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(Path(name), ec));
}

bool TempFolder::IsFolder(std::string_view name) const {
  std::error_code ec;
  return fs::is_directory(Path(name), ec);
}

std::string TempFolder::Read(std::string_view name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> TempFolder::List() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(path(), ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- PtyProcess ----

PtyProcess::PtyProcess(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::vector<std::string>& extra_env, int rows)
    : rows_(rows) {
  vt_ = vterm_new(rows_, kCols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyProcess::AnswerTerminal, this);
  vterm_screen_reset(vterm_obtain_screen(vt_), 1);

  if (argv.empty()) {
    ADD_FAILURE() << "PtyProcess needs a program";
    return;
  }
  // Everything the child needs is built before fork.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(extra_env);
  std::vector<char*> c_args = CStrings(args);
  std::vector<char*> c_env = CStrings(env);

  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = kCols;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << strerror(errno);
    master_ = -1;
    return;
  }
  // Later children must not hold this terminal open, or a hang-up of ours
  // would not reach the program.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  tcgetattr(master_, &termios_at_start_);

  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
    close(slave);
    return;
  }
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave) != 0) _exit(125);
    ExecChild(cwd, c_args.data(), c_env.data());
  }
  close(slave);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  pidfd_ = OpenPidFd(pid_);
}

PtyProcess::~PtyProcess() {
  if (pid_ > 0 && !reaped_) {
    // The program is a session leader: its group holds anything it started.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

// libvterm's answers to the program's queries (cursor position, device
// attributes) go back to the program as a terminal's would.
void PtyProcess::AnswerTerminal(const char* bytes, size_t size, void* self) {
  auto* p = static_cast<PtyProcess*>(self);
  if (p->master_ < 0) return;
  while (size > 0) {
    ssize_t n = write(p->master_, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // a full or closed terminal: the answer is lost, as on a real line
    }
  }
}

void PtyProcess::Feed(const char* bytes, size_t size) {
  raw_.append(bytes, size);
  FeedText(bytes, size);
  std::string utf8 = translator_.Translate(std::string_view(bytes, size));
  // BBS terminals clear the screen on a form feed (what plain callers are
  // sent); libvterm only moves down a line.
  for (size_t at; (at = utf8.find('\f')) != std::string::npos;) utf8.replace(at, 1, "\x1b[2J\x1b[H");
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

// Keeps the output without its control sequences: ESC [ parameters final
// byte, or ESC and one more byte. A sequence may be split across reads, so
// escape_ remembers where the last read stopped (0 text, 1 after ESC, 2
// inside ESC [).
void PtyProcess::FeedText(const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (escape_ == 0) {
      if (c == 0x1B)
        escape_ = 1;
      else
        text_ += static_cast<char>(c);
    } else if (escape_ == 1) {
      escape_ = c == '[' ? 2 : 0;
    } else if (c >= 0x40 && c <= 0x7E) {
      escape_ = 0;
    }
  }
}

// Takes in every byte waiting on the terminal; marks the end when the
// program's side is closed (a read of 0 or EIO).
void PtyProcess::ReadAvailable() {
  if (master_ < 0 || eof_) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      Feed(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    eof_ = true;
    return;
  }
}

bool PtyProcess::TryReap() {
  if (reaped_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    reaped_ = true;
    exit_code_ = ExitCodeOf(status);
    if (pidfd_ >= 0) {
      close(pidfd_);
      pidfd_ = -1;
    }
  }
  return reaped_;
}

void PtyProcess::PollOnce(int timeout_ms) {
  pollfd fds[2];
  int count = 0;
  int master_slot = -1;
  if (master_ >= 0 && !eof_) {
    master_slot = count;
    fds[count++] = {master_, POLLIN, 0};
  }
  bool watch_child = pid_ > 0 && !reaped_;
  if (watch_child && pidfd_ >= 0) fds[count++] = {pidfd_, POLLIN, 0};
  // Without a descriptor for the child's end, look again after a short step.
  if (watch_child && pidfd_ < 0) timeout_ms = std::min(timeout_ms, kPollStepMs);
  if (count == 0 && !watch_child) return;  // nothing can change any more
  if (poll(fds, static_cast<nfds_t>(count), timeout_ms) < 0 && errno != EINTR) return;
  if (master_slot >= 0 && fds[master_slot].revents != 0) ReadAvailable();
  TryReap();
}

bool PtyProcess::Type(std::string_view bytes) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!bytes.empty()) {
    if (master_ < 0 || eof_) return false;
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // The program's input is full: read its output meanwhile, then retry.
    int left = MsLeft(deadline);
    if (left == 0) return false;
    pollfd fd = {master_, POLLIN | POLLOUT, 0};
    if (poll(&fd, 1, std::min(left, kPollStepMs)) > 0 && (fd.revents & POLLIN)) ReadAvailable();
  }
  return true;
}

bool PtyProcess::WaitForText(std::string_view text, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (Screen().find(text) != std::string::npos) return true;
    int left = MsLeft(deadline);
    if (left == 0 || master_ < 0 || eof_) return false;
    PollOnce(left);
  }
}

bool PtyProcess::WaitForRowText(int row, std::string_view text, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (Row(row).find(text) != std::string::npos) return true;
    int left = MsLeft(deadline);
    if (left == 0 || master_ < 0 || eof_) return false;
    PollOnce(left);
  }
}

bool PtyProcess::WaitForQuietScreen(int quiet_ms, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t seen = raw_.size();
  auto quiet_until = Clock::now() + std::chrono::milliseconds(quiet_ms);
  for (;;) {
    if (raw_.size() != seen) {
      seen = raw_.size();
      quiet_until = Clock::now() + std::chrono::milliseconds(quiet_ms);
    }
    const int quiet_left = MsLeft(quiet_until);
    if (quiet_left == 0 || master_ < 0 || eof_) return true;  // nothing more arrived, or can
    const int left = MsLeft(deadline);
    if (left == 0) return false;
    PollOnce(std::min(quiet_left, left));
  }
}

int PtyProcess::WaitForAny(const std::vector<std::string>& texts, size_t from, int timeout_ms, size_t* end) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int found = -1;
    size_t found_at = std::string::npos;
    for (size_t i = 0; i < texts.size(); ++i) {
      size_t at = from <= text_.size() ? text_.find(texts[i], from) : std::string::npos;
      if (at < found_at) {
        found = static_cast<int>(i);
        found_at = at;
      }
    }
    if (found >= 0) {
      if (end != nullptr) *end = found_at + texts[static_cast<size_t>(found)].size();
      return found;
    }
    int left = MsLeft(deadline);
    if (left == 0 || master_ < 0 || eof_) return -1;
    PollOnce(left);
  }
}

void PtyProcess::ReadFor(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (int left = timeout_ms; left > 0; left = MsLeft(deadline)) {
    if (master_ < 0 || eof_) {
      // Nothing more can arrive; wait out the time all the same.
      poll(nullptr, 0, left);
      return;
    }
    PollOnce(left);
  }
}

// One cell (0-based row and column) as UTF-8: a blank for an empty cell,
// nothing for the right half of a wide glyph.
std::string PtyProcess::CellText(int row, int col) const {
  VTermScreen* screen = vterm_obtain_screen(vt_);
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen, VTermPos{row, col}, &cell)) return "";
  if (cell.chars[0] == static_cast<uint32_t>(-1)) return "";
  if (cell.chars[0] == 0) return " ";
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(text, cell.chars[i]);
  return text;
}

std::string PtyProcess::Row(int row) const {
  if (row < 1 || row > rows_) return "";
  std::string line;
  for (int col = 0; col < kCols; ++col) line += CellText(row - 1, col);
  TrimRight(line);
  return line;
}

std::string PtyProcess::At(int row, int col, int width) const {
  if (row < 1 || row > rows_) return "";
  std::string text;
  for (int c = std::max(col, 1); c < col + width && c <= kCols; ++c) text += CellText(row - 1, c - 1);
  return text;
}

std::string PtyProcess::Screen() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) text += '\n';
    text += Row(row);
  }
  return text;
}

void PtyProcess::Cursor(int* row, int* col) const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  *row = pos.row + 1;
  *col = pos.col + 1;
}

std::string PtyProcess::BeforeCursor() const {
  int row = 0, col = 0;
  Cursor(&row, &col);
  return At(row, 1, col - 1);
}

bool PtyProcess::WaitExit(int timeout_ms, int* exit_code) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!TryReap()) {
    int left = MsLeft(deadline);
    if (left == 0 || pid_ <= 0) return false;
    PollOnce(left);
  }
  ReadAvailable();  // what it wrote just before it ended
  if (exit_code != nullptr) *exit_code = exit_code_;
  return true;
}

void PtyProcess::HangUp() {
  if (master_ < 0) return;
  close(master_);
  master_ = -1;
}

bool PtyProcess::Termios(struct termios* out) const { return master_ >= 0 && tcgetattr(master_, out) == 0; }

// ---- processes without a terminal ----

int64_t ProcessCpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The command name in field 2 may hold spaces and parentheses: count the
  // fields from the last ')'. utime and stime are fields 14 and 15.
  size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close_paren + 1));
  std::string field;
  int64_t utime = -1, stime = -1;
  for (int number = 3; number <= 15 && (fields >> field); ++number) {
    if (number == 14) utime = std::strtoll(field.c_str(), nullptr, 10);
    if (number == 15) stime = std::strtoll(field.c_str(), nullptr, 10);
  }
  long ticks = sysconf(_SC_CLK_TCK);
  if (utime < 0 || stime < 0 || ticks <= 0) return -1;
  return (utime + stime) * 1000 / ticks;
}

int64_t ProcessCpuUs(pid_t pid) {
  std::error_code ec;
  int64_t ns = 0;
  bool any = false;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    int64_t on_cpu = 0;
    if (!(in >> on_cpu)) continue;  // the thread has just ended
    ns += on_cpu;
    any = true;
  }
  return any ? ns / 1000 : -1;
}

RunResult RunWithoutTerminal(const std::vector<std::string>& argv, const std::string& cwd, int timeout_ms,
                             const std::vector<std::string>& extra_env) {
  RunResult result;
  if (argv.empty()) {
    ADD_FAILURE() << "RunWithoutTerminal needs a program";
    return result;
  }
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(extra_env);
  std::vector<char*> c_args = CStrings(args);
  std::vector<char*> c_env = CStrings(env);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return result;
  }
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
    close(out[0]);
    close(out[1]);
    return result;
  }
  if (pid == 0) {
    // A new session has no controlling terminal, as under cron.
    setsid();
    int null_in = open("/dev/null", O_RDONLY);
    if (null_in < 0 || dup2(null_in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0) {
      _exit(125);
    }
    ExecChild(cwd, c_args.data(), c_env.data());
  }
  close(out[1]);
  int reader = out[0];
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
  int pidfd = OpenPidFd(pid);
  auto deadline = start + std::chrono::milliseconds(timeout_ms);

  // Reads what is waiting in the pipe; false once it is closed.
  auto drain = [&]() {
    char buf[4096];
    for (;;) {
      ssize_t n = read(reader, buf, sizeof buf);
      if (n > 0) {
        result.output.append(buf, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      }
    }
  };

  bool pipe_open = true;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    int left = MsLeft(deadline);
    if (left == 0) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    pollfd fds[2];
    int count = 0;
    if (pipe_open) fds[count++] = {reader, POLLIN, 0};
    if (pidfd >= 0) fds[count++] = {pidfd, POLLIN, 0};
    int wait_ms = pidfd >= 0 ? left : std::min(left, kPollStepMs);
    if (poll(fds, static_cast<nfds_t>(count), wait_ms) > 0 && pipe_open && fds[0].revents != 0) {
      pipe_open = drain();
    }
  }
  result.elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  if (pipe_open) drain();
  result.exit_code = ExitCodeOf(status);
  if (pidfd >= 0) close(pidfd);
  close(reader);
  return result;
}

bool WriteGameFolder(const TempFolder& folder, int nodes, int decks, const std::string& bbs_name) {
  const std::string settings =
      "SysopName No Name\nSystemName " + bbs_name + "\nNOTUSED NOTUSED\nBBSDir C:\\BBS\\\nTotal_Nodes " +
      std::to_string(nodes) + "\nTotal_Decks " + std::to_string(decks) +
      "\nMin_Bet 100\nMax_Bet 10000\nDefault_Bet 200\nStart_money 10000\nDaily_money 500\n"
      "Length 0\nLeague 000\nNOTUSED NOTUSED\nThisBBSAddress 1:1/0\nNetMailDir C:\\FD\\NETMAIL\\\n"
      ";DisableLogging\nCrash No\nHold No\nEraseOnSend Yes\nNOTUSED NOTUSED\nNOTUSED NOTUSED\n"
      "InboundDir C:\\FD\\inbound\\\n";
  if (!folder.Write("ZEP_BJ.CFG", settings)) return false;
  for (const char* library : {"ZEP_ANS.ART", "ZEP_ASC.ART"}) {
    std::ifstream in(std::string(TABLEWIN_BUILD_DIR) + "/" + library, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || bytes.str().empty() || !folder.Write(library, bytes.str())) return false;
  }
  return true;
}

}  // namespace e2e
