// The caller links: terminal (local console or a BBS's stdio), TELNET socket,
// no terminal, and memory.
#include "doorkit/link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <libtelnet.h>

#include "platform/platform.h"

namespace doorkit {
namespace {

// The terminal settings found at start, for restoring from anywhere.
struct termios saved_termios;
int saved_termios_fd = -1;

// Waits until fd is readable, the wake descriptor is readable, or the time
// runs out. Returns 1 when fd is readable, 0 otherwise, -1 on a poll error
// that means the descriptor is gone.
int WaitReadable(int fd, int timeout_ms, int wake_fd) {
  struct pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  int count = wake_fd >= 0 ? 2 : 1;
  for (;;) {
    int r = platform::Poll(fds, count, timeout_ms);
    if (r < 0 && errno == EINTR) return 0;  // a signal: let the kit look at it
    if (r < 0) return -1;
    if (r == 0) return 0;
    if (count == 2 && (fds[1].revents & POLLIN)) return 0;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return 1;
    return 0;
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {fd, POLLOUT, 0};
      if (platform::Poll(&p, 1, 5000) <= 0) return false;  // a caller that stopped reading
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads what is there. A zero-byte read, or an error other than an
// interruption, is a hang-up: never a key.
int ReadSome(int fd, char* buffer, size_t max) {
  ssize_t n = read(fd, buffer, max);
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;
}

class TerminalLink : public CallerLink {
 public:
  TerminalLink(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {
    if (isatty(in_) && tcgetattr(in_, &saved_termios) == 0) {
      saved_termios_fd = in_;
      struct termios raw = saved_termios;
      raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
      raw.c_oflag &= ~OPOST;
      raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cflag &= ~(CSIZE | PARENB);
      raw.c_cflag |= CS8;
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(in_, TCSAFLUSH, &raw);
    }
  }
  ~TerminalLink() override { Restore(); }

  int Read(char* buffer, size_t max, int timeout_ms, int wake_fd) override {
    int r = WaitReadable(in_, timeout_ms, wake_fd);
    if (r <= 0) return r;
    return ReadSome(in_, buffer, max);
  }
  bool Write(std::string_view bytes) override { return WriteAll(out_, bytes); }
  int InputFd() const override { return in_; }
  int Rows() const override {
    struct winsize size = {};
    if (ioctl(out_, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_row;
  }
  void Restore() override {
    if (saved_termios_fd == in_) {
      tcsetattr(in_, TCSAFLUSH, &saved_termios);
      saved_termios_fd = -1;
    }
  }

 private:
  int in_;
  int out_;
};

class TelnetLink : public CallerLink {
 public:
  explicit TelnetLink(int fd) : fd_(fd) {
    // The BBS negotiated with the client already; we only answer again in
    // the same sense if asked, so the client keeps leaving echo to us.
    static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
                                              {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                              {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
                                              {-1, 0, 0}};
    saved_flags_ = fcntl(fd_, F_GETFL);
    if (saved_flags_ >= 0 && (saved_flags_ & O_NONBLOCK)) fcntl(fd_, F_SETFL, saved_flags_ & ~O_NONBLOCK);
    telnet_ = telnet_init(options, &TelnetLink::Event, 0, this);
  }
  ~TelnetLink() override {
    Restore();
    if (telnet_) telnet_free(telnet_);
  }

  int InputFd() const override { return fd_; }
  int Read(char* buffer, size_t max, int timeout_ms, int wake_fd) override {
    while (received_.empty()) {
      int r = WaitReadable(fd_, timeout_ms, wake_fd);
      if (r <= 0) return r;
      char raw[512];
      int n = ReadSome(fd_, raw, sizeof raw);
      if (n < 0) return -1;
      if (n == 0) return 0;
      telnet_recv(telnet_, raw, static_cast<size_t>(n));
      if (failed_) return -1;
      timeout_ms = 0;  // only protocol bytes came: look once more, then report nothing
      if (received_.empty()) return 0;
    }
    size_t n = received_.size() < max ? received_.size() : max;
    memcpy(buffer, received_.data(), n);
    received_.erase(0, n);
    return static_cast<int>(n);
  }

  bool Write(std::string_view bytes) override {
    telnet_send(telnet_, bytes.data(), bytes.size());  // doubles IAC bytes
    return !failed_;
  }

  void Restore() override {
    if (saved_flags_ >= 0) {
      fcntl(fd_, F_SETFL, saved_flags_);
      saved_flags_ = -1;
    }
  }

 private:
  static void Event(telnet_t*, telnet_event_t* event, void* user_data) {
    auto* self = static_cast<TelnetLink*>(user_data);
    switch (event->type) {
      case TELNET_EV_DATA:
        self->received_.append(event->data.buffer, event->data.size);
        break;
      case TELNET_EV_SEND:
        if (!WriteAll(self->fd_, std::string_view(event->data.buffer, event->data.size))) self->failed_ = true;
        break;
      default:
        break;
    }
  }

  int fd_;
  int saved_flags_ = -1;
  telnet_t* telnet_ = nullptr;
  std::string received_;
  bool failed_ = false;
};

class NoTerminalLink : public CallerLink {
 public:
  explicit NoTerminalLink(bool quiet) : quiet_(quiet) {}
  int Read(char* buffer, size_t max, int timeout_ms, int wake_fd) override {
    if (input_ended_) {
      // Nobody can type: a wait for a key would never end.
      return timeout_ms == 0 ? 0 : -1;
    }
    int r = WaitReadable(STDIN_FILENO, timeout_ms, wake_fd);
    if (r <= 0) return r;
    int n = ReadSome(STDIN_FILENO, buffer, max);
    if (n < 0) {
      input_ended_ = true;
      return timeout_ms == 0 ? 0 : -1;
    }
    return n;
  }
  bool Write(std::string_view bytes) override {
    // A closed stdout must not end a sysop job half-way.
    if (!quiet_) WriteAll(STDOUT_FILENO, bytes);
    return true;
  }
  bool Interactive() const override { return false; }
  void ShowFailure(std::string_view line) override {
    if (!quiet_) return;
    std::string text(line);
    text += '\n';
    WriteAll(STDERR_FILENO, text);
  }

 private:
  bool quiet_;
  bool input_ended_ = false;
};

}  // namespace

std::unique_ptr<CallerLink> MakeTerminalLink(int in_fd, int out_fd) {
  return std::make_unique<TerminalLink>(in_fd, out_fd);
}

std::unique_ptr<CallerLink> MakeTelnetLink(int socket_fd) { return std::make_unique<TelnetLink>(socket_fd); }

std::unique_ptr<CallerLink> MakeNoTerminalLink(bool quiet) { return std::make_unique<NoTerminalLink>(quiet); }

int MemoryLink::Read(char* buffer, size_t max, int timeout_ms, int wake_fd) {
  if (input.empty() && stay_connected) {
    WaitReadable(wake_fd, timeout_ms, -1);  // a signal ends the wait early
    return 0;
  }
  if (input.empty()) return timeout_ms == 0 ? 0 : -1;
  size_t n = input.size() < max ? input.size() : max;
  memcpy(buffer, input.data(), n);
  input.erase(0, n);
  return static_cast<int>(n);
}

bool MemoryLink::Write(std::string_view bytes) {
  output.append(bytes);
  return true;
}

void RestoreTerminalFromSignal() {
  if (saved_termios_fd >= 0) tcsetattr(saved_termios_fd, TCSANOW, &saved_termios);
}

}  // namespace doorkit
