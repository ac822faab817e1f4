// Real binkd for the league tests: one binkd per BBS, each in a folder of
// its own with its own configuration, serving on a free loopback port, so
// that a test can move files between BBSs exactly as the sysops' mailers do.
//
// A node's folder holds:
//   binkd.cfg        written by the helper before every binkd run
//   binkd.log        everything binkd logs, server and polls alike
//   binkd.out        what the binkd processes print themselves
//   binkd.pid        binkd's own pid file (the helper does not trust it)
//   inbound/         received files, password or not (with KeepNonSecureApart,
//                    from password-protected sessions only)
//   inbound-nonsecure/  with KeepNonSecureApart: files from all other sessions
//   temp-inbound/    files still being received
//   outbound/        the BinkleyTerm-style outbound of the node's own zone;
//                    other zones get outbound.<zone in 3 hex digits>/
//
// Typical use:
//   BinkdNode hub(folder + "/hub", "1:100/1"), member(folder + "/m2", "1:100/2");
//   LinkBinkdNodes(hub, member, "secret");   // "" for no password
//   ASSERT_TRUE(member.Start(&error)) << error;
//   hub.AttachFile(member.address(), "/path/BJ021257.001", 'f', '^');
//   ASSERT_TRUE(hub.Poll(member)) << hub.Log();
//   EXPECT_TRUE(member.WaitForInbound("BJ021257.001", 5000));
// A test starts with SKIP_WITHOUT_BINKD(), which skips it when binkd is not
// installed, except under CI (CI set in the environment), where
// scripts/install-deps has installed it and a missing binkd is a failure.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace binkd_detail {

using Clock = std::chrono::steady_clock;

inline int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Empty when the file cannot be read: a /proc file of a process that ended
// while it was read fails the read (ESRCH), which the stream buffer throws.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::string();
  }
}

// A TCP port on 127.0.0.1 that nobody listens on just now, from the kernel
// (bind to port 0). Someone may take it before binkd binds it: the start
// checks for that and picks another. 0 when no socket could be had.
inline int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  // The system binkd of the Debian package listens on the binkp port.
  return port == 24554 ? FreeLoopbackPort() : port;
}

// Whether process pid itself holds a socket listening on 127.0.0.1:port:
// the listening socket's inode from /proc/net/tcp, looked for among the
// process's descriptors. A connect would also succeed when another program
// took the port first.
inline bool ListensOn(pid_t pid, int port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);  // the heading
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::string inode;
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (local == wanted && state == "0A") break;  // 0A: listening
    inode.clear();
  }
  if (inode.empty()) return false;
  const std::string socket_name = "socket:[" + inode + "]";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable).string() == socket_name) return true;
  }
  return false;
}

// Starts program with its arguments (no shell), in a process group of its
// own, standard input /dev/null, standard output and error appended to
// output_path, and none of our other descriptors. Returns once the program
// runs (exec done), so that what the process holds is the program's own.
// The child gets SIGTERM when the test process dies, so even a crashed test
// leaves no binkd behind. -1 when it could not be started.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& output_path) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int exec_done[2];  // closed by the exec; an errno arrives when it fails
  if (pipe2(exec_done, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int failure = 0;
    if (getppid() != parent) _exit(127);  // the test died before prctl
    int in = open("/dev/null", O_RDONLY);
    int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in >= 0 && out >= 0 && dup2(in, 0) == 0 && dup2(out, 1) == 1 && dup2(out, 2) == 2) {
      close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
      execv(args[0], args.data());
    }
    failure = errno;
    (void)!write(exec_done[1], &failure, sizeof failure);
    _exit(127);
  }
  close(exec_done[1]);
  if (pid < 0) {
    close(exec_done[0]);
    return -1;
  }
  setpgid(pid, pid);  // also here, so that a kill right away reaches the group
  int failure = 0;
  ssize_t got;
  while ((got = read(exec_done[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(exec_done[0]);
  if (got > 0) {
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// Waits up to timeout_ms for child pid to end and reaps it; sleeps in
// poll() on a pid descriptor, or in short naps where the kernel has none.
inline bool WaitChild(pid_t pid, int timeout_ms, int* status) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int pidfd = -1;
#ifdef SYS_pidfd_open
  pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
  bool ended = false;
  while (true) {
    pid_t got = waitpid(pid, status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) {
      ended = true;
      break;
    }
    int left = MsLeft(deadline);
    if (left == 0) break;
    if (pidfd >= 0) {
      pollfd ready = {pidfd, POLLIN, 0};
      poll(&ready, 1, left);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 10)));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return ended;
}

// Whether a live (not zombie) process is left in process group pgid. binkd
// serves each call in a process of its own, in the server's group.
inline bool GroupAlive(pid_t pgid) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadWholeFile("/proc/" + name + "/stat");
    const size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos) continue;
    std::istringstream fields(stat.substr(end_of_name + 1));
    char state = 0;
    long parent = 0, group = 0;
    fields >> state >> parent >> group;
    if (group == pgid && state != 'Z' && state != 'X') return true;
  }
  return false;
}

// Ends child pid and its process group: SIGTERM, and SIGKILL for whatever
// is left after grace_ms. The child is reaped; returns once no process of
// the group runs any more.
inline void EndChild(pid_t pid, int grace_ms) {
  int status = 0;
  kill(-pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::milliseconds(grace_ms);
  bool reaped = WaitChild(pid, grace_ms, &status);
  while (GroupAlive(pid) && MsLeft(deadline) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!reaped || GroupAlive(pid)) {
    kill(-pid, SIGKILL);
    if (!reaped) WaitChild(pid, 5000, &status);
    for (int i = 0; i < 100 && GroupAlive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace binkd_detail

// The binkd program; empty when it is not installed. Debian puts it in
// /usr/sbin, which an ordinary user's PATH may lack.
inline std::string BinkdProgram() {
  std::vector<std::string> folders;
  if (const char* path = getenv("PATH")) {
    std::stringstream list(path);
    std::string folder;
    while (std::getline(list, folder, ':'))
      if (!folder.empty()) folders.push_back(folder);
  }
  folders.insert(folders.end(), {"/usr/sbin", "/usr/local/sbin"});
  for (const auto& folder : folders) {
    std::string candidate = folder + "/binkd";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

#define SKIP_WITHOUT_BINKD()                                                                             \
  do {                                                                                                   \
    if (BinkdProgram().empty()) {                                                                        \
      if (getenv("CI") != nullptr) FAIL() << "binkd is not installed; scripts/install-deps installs it"; \
      GTEST_SKIP() << "binkd is not installed (scripts/install-deps installs it)";                       \
    }                                                                                                    \
  } while (0)

// A FidoNet address zone:net/node.point; point 0 is the node itself.
struct FidoAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;

  // Reads "1:100/2" or "1:100/2.5", with or without "@domain"; throws
  // std::invalid_argument on anything else.
  static FidoAddress Parse(const std::string& text) {
    FidoAddress a;
    std::string plain = text.substr(0, text.find('@'));
    int used = 0;
    if (std::sscanf(plain.c_str(), "%d:%d/%d%n", &a.zone, &a.net, &a.node, &used) != 3)
      throw std::invalid_argument("not a FidoNet address: " + text);
    if (plain[used] == '.') {
      int more = 0;
      if (std::sscanf(plain.c_str() + used, ".%d%n", &a.point, &more) != 1)
        throw std::invalid_argument("not a FidoNet address: " + text);
      used += more;
    }
    if (static_cast<size_t>(used) != plain.size() || a.zone < 1 || a.zone > 4095 || a.net < 0 || a.net > 65535 ||
        a.node < 0 || a.node > 65535 || a.point < 0 || a.point > 65535)
      throw std::invalid_argument("not a FidoNet address: " + text);
    return a;
  }

  // "1:100/2", or "1:100/2.5" for a point: the form binkd logs.
  std::string Text() const {
    std::string text = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    return point == 0 ? text : text + "." + std::to_string(point);
  }
};

class BinkdNode;
// Makes a and b peers of each other, both with the password, or none when
// it is empty. Each must outlive the other's binkd runs.
inline void LinkBinkdNodes(BinkdNode& a, BinkdNode& b, const std::string& password = "");

class BinkdNode {
 public:
  // folder: the node's own folder, made with its subfolders when missing
  // and left in place at the end (it belongs to the test's scratch folder).
  // address: the node's FidoNet address; its zone is the outbound's zone.
  BinkdNode(const std::string& folder, const std::string& address)
      : folder_(folder), address_(FidoAddress::Parse(address)), port_(binkd_detail::FreeLoopbackPort()) {
    for (const char* sub : {"inbound", "temp-inbound", "outbound"})
      std::filesystem::create_directories(folder_ + "/" + sub);
  }
  ~BinkdNode() { Stop(); }
  BinkdNode(const BinkdNode&) = delete;
  BinkdNode& operator=(const BinkdNode&) = delete;

  std::string address() const { return address_.Text(); }
  // The port this node's server listens on (or will, once started).
  int port() const { return port_; }
  const std::string& folder() const { return folder_; }
  // Where received files land, with a trailing slash.
  std::string inbound() const { return folder_ + "/inbound/"; }
  // From now on files of a session without a password land in a folder of
  // their own, inbound-nonsecure/, as the README tells sysops to set it up.
  void KeepNonSecureApart() {
    nonsecure_apart_ = true;
    std::filesystem::create_directories(nonsecure_inbound());
  }
  // Where files of a session without a password land, with a trailing slash.
  std::string nonsecure_inbound() const { return nonsecure_apart_ ? folder_ + "/inbound-nonsecure/" : inbound(); }
  // The outbound of the node's own zone (the domain's outbound root).
  std::string outbound() const { return folder_ + "/outbound"; }
  std::string config_path() const { return folder_ + "/binkd.cfg"; }
  // Everything binkd logged and printed for this node so far.
  std::string Log() const {
    return binkd_detail::ReadWholeFile(folder_ + "/binkd.log") + binkd_detail::ReadWholeFile(folder_ + "/binkd.out");
  }

  // Lists peer in this node's configuration: binkd calls it at
  // 127.0.0.1:<its port>, and takes a session with it as secure only with
  // this password on both sides ("" for none). peer must outlive the runs.
  void AddPeer(const BinkdNode& peer, const std::string& password = "") { peers_.push_back({&peer, password}); }

  // Starts binkd as a server (binkd -s) and returns once it listens on
  // port(). When the port was taken meanwhile, binkd gives up; the start
  // then tries again with another port. False, with the reason in *error,
  // when binkd would not come up.
  bool Start(std::string* error = nullptr) {
    Stop();
    const std::string program = BinkdProgram();
    std::string why = program.empty() ? "binkd is not installed" : "";
    for (int attempt = 0; attempt < 5 && !program.empty(); ++attempt) {
      if (attempt > 0) port_ = binkd_detail::FreeLoopbackPort();
      if (!WriteConfig()) {
        why = "cannot write " + config_path();
        break;
      }
      pid_ = binkd_detail::Spawn({program, "-s", config_path()}, folder_ + "/binkd.out");
      if (pid_ < 0) {
        why = "cannot fork";
        break;
      }
      const auto deadline = binkd_detail::Clock::now() + std::chrono::seconds(10);
      int status = 0;
      bool ended = false;
      while (!binkd_detail::ListensOn(pid_, port_)) {
        if (binkd_detail::WaitChild(pid_, 10, &status)) {  // gave up: port taken or a bad configuration
          ended = true;
          break;
        }
        if (binkd_detail::MsLeft(deadline) == 0) break;
      }
      if (!ended && binkd_detail::ListensOn(pid_, port_)) return true;
      if (!ended) binkd_detail::EndChild(pid_, 1000);
      pid_ = -1;
      why = "binkd did not listen on port " + std::to_string(port_) + (ended ? " and ended" : " within 10 s");
    }
    if (error != nullptr) *error = why + "\n" + Log();
    return false;
  }

  // Ends the server: SIGTERM, then SIGKILL after 5 seconds. Also done by
  // the destructor, so a failed test leaves no binkd running.
  void Stop() {
    if (pid_ > 0) binkd_detail::EndChild(pid_, 5000);
    pid_ = -1;
  }

  bool running() const { return pid_ > 0; }
  // The server's process id, -1 when stopped.
  pid_t pid() const { return pid_; }

  // One call to peer (binkd -p -P <peer> cfg): sends what the outbound
  // holds for it, hold flavour too, and takes what it has for this node.
  // binkd itself exits with 0 whether the call worked or not; this is true
  // only when binkd logged a session with peer that ended OK.
  bool Poll(const BinkdNode& peer, int timeout_ms = 10000) {
    size_t from = LogSize();
    if (!RunClient({"-p", "-P", peer.address()}, timeout_ms)) return false;
    const std::string log = binkd_detail::ReadWholeFile(folder_ + "/binkd.log");
    return log.find("done (to " + peer.address() + "@fidonet, OK", from) != std::string::npos;
  }

  // One run of the outbound queue (binkd -p cfg): calls every node that has
  // files waiting in any flavour but hold, and quits when done. True when
  // binkd ended within the time-out.
  bool SendQueued(int timeout_ms = 10000) { return RunClient({"-p"}, timeout_ms); }

  // The flow file for files to address in the given flavour (i, c, d, f or
  // h): <outbound>[.zzz]/NNNNnnnn[.pnt/0000pppp].<flavour>lo, net and node
  // (and point) as hex digits, zone outbound for a zone not our own.
  std::string FlowFile(const std::string& address, char flavour) const {
    return FlowBase(FidoAddress::Parse(address)) + "." + flavour + "lo";
  }

  // Appends a line naming path to the flow file for address, as a netmail
  // tracker does: under the node's busy flag (NNNNnnnn.bsy, made
  // exclusively, waited for when binkd holds it), folders made as needed.
  // prefix: '^' delete after sending, '#' truncate after sending, 0 none.
  bool AttachFile(const std::string& address, const std::string& path, char flavour = 'f', char prefix = '^',
                  int timeout_ms = 5000) const {
    if (std::string("icdfh").find(flavour) == std::string::npos || flavour == 0) return false;
    const std::string base = FlowBase(FidoAddress::Parse(address));
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(base).parent_path(), error);
    const std::string busy = base + ".bsy";
    const auto deadline = binkd_detail::Clock::now() + std::chrono::milliseconds(timeout_ms);
    int fd;
    while ((fd = open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) < 0) {
      if (errno != EEXIST || binkd_detail::MsLeft(deadline) == 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(fd);
    bool written = false;
    {
      std::ofstream flow(base + "." + flavour + "lo", std::ios::binary | std::ios::app);
      if (prefix != 0) flow << prefix;
      flow << path << "\n";
      written = static_cast<bool>(flow.flush());
    }
    unlink(busy.c_str());
    return written;
  }

  // Waits until a file of that name is in the inbound; binkd moves a file
  // there from the temp inbound only when it is complete. Sleeps on inotify
  // between looks. False after timeout_ms.
  bool WaitForInbound(const std::string& name, int timeout_ms) const {
    const std::string path = inbound() + name;
    const auto deadline = binkd_detail::Clock::now() + std::chrono::milliseconds(timeout_ms);
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0) inotify_add_watch(watch, inbound().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
    bool found = false;
    while (!(found = std::filesystem::exists(path))) {
      int left = binkd_detail::MsLeft(deadline);
      if (left == 0) break;
      if (watch >= 0) {
        pollfd ready = {watch, POLLIN, 0};
        if (poll(&ready, 1, left) > 0) {
          char events[4096];
          while (read(watch, events, sizeof events) > 0) {
          }
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
      }
    }
    if (watch >= 0) close(watch);
    return found;
  }

 private:
  struct Peer {
    const BinkdNode* node;
    std::string password;
  };

  // The flow file's path without its extension.
  std::string FlowBase(const FidoAddress& to) const {
    char name[64];
    std::string folder = outbound();
    if (to.zone != address_.zone) {
      std::snprintf(name, sizeof name, ".%03x", to.zone);
      folder += name;
    }
    std::snprintf(name, sizeof name, "/%04x%04x", to.net, to.node);
    folder += name;
    if (to.point == 0) return folder;
    std::snprintf(name, sizeof name, ".pnt/%08x", to.point);
    return folder + name;
  }

  // Writes binkd.cfg from the current ports of this node and its peers.
  bool WriteConfig() const {
    std::ofstream cfg(config_path(), std::ios::trunc);
    cfg << "# binkd for test node " << address() << ", written by the test helper\n"
        << "domain fidonet " << outbound() << " " << address_.zone << "\n"
        << "address " << address() << "@fidonet\n"
        << "sysname \"Test node " << address() << "\"\n"
        << "sysop \"Test\"\n"
        << "location \"Loopback\"\n"
        << "nodeinfo 115200,TCP,BINKP\n"
        << "iport " << port_ << "\n"
        << "listen 127.0.0.1\n"
        << "log " << folder_ << "/binkd.log\n"
        << "loglevel 4\n"
        << "conlog 0\n"
        << "pid-file " << folder_ << "/binkd.pid\n"
        << "inbound " << folder_ << "/inbound\n"
        << "inbound-nonsecure " << folder_ << (nonsecure_apart_ ? "/inbound-nonsecure" : "/inbound") << "\n"
        << "temp-inbound " << folder_ << "/temp-inbound\n";
    for (const Peer& peer : peers_)
      cfg << "node " << peer.node->address() << "@fidonet 127.0.0.1:" << peer.node->port() << " "
          << (peer.password.empty() ? "-" : peer.password) << "\n";
    return static_cast<bool>(cfg.flush());
  }

  size_t LogSize() const {
    std::error_code error;
    auto size = std::filesystem::file_size(folder_ + "/binkd.log", error);
    return error ? 0 : static_cast<size_t>(size);
  }

  // Runs binkd as a client with the arguments before the configuration
  // file; true when it ended on its own within timeout_ms.
  bool RunClient(const std::vector<std::string>& arguments, int timeout_ms) {
    const std::string program = BinkdProgram();
    if (program.empty() || !WriteConfig()) return false;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(config_path());
    pid_t client = binkd_detail::Spawn(argv, folder_ + "/binkd.out");
    if (client < 0) return false;
    int status = 0;
    if (binkd_detail::WaitChild(client, timeout_ms, &status)) return WIFEXITED(status);
    binkd_detail::EndChild(client, 1000);
    return false;
  }

  std::string folder_;
  FidoAddress address_;
  int port_;
  pid_t pid_ = -1;
  bool nonsecure_apart_ = false;
  std::vector<Peer> peers_;
};

inline void LinkBinkdNodes(BinkdNode& a, BinkdNode& b, const std::string& password) {
  a.AddPeer(b, password);
  b.AddPeer(a, password);
}
