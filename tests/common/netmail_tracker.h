// What a FidoNet mailer does with the league's netmail, for tests that run
// several BBSs on one machine: read the stored messages (*.msg in any letter
// case) of a BBS's netmail folder, and for each file attach either
//   - carry the file itself into the inbound folder of the BBS with the
//     destination address (StandInMailer: a mailer and the line between two
//     BBSs in one), or
//   - check, for the shipped tracker or a tosser run as a BBS's netmail
//     packer (PackNetmail), that each attach became a line of the
//     destination's flow file in a binkd outbound, so that binkd carries it.
// A message with kill/sent is deleted once handled; one without gets the
// sent bit and is passed over afterwards, as mailers do.
//
// The message is read here from its bytes, not with the program's own
// decoder, so a fault in the writer shows as a message these readers refuse.
#pragma once

#include <strings.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "binkd.h"

namespace netmail_tracker {

// Attribute bits of a stored message.
constexpr uint16_t kPrivate = 0x0001;
constexpr uint16_t kCrash = 0x0002;
constexpr uint16_t kReceived = 0x0004;
constexpr uint16_t kSent = 0x0008;
constexpr uint16_t kFileAttached = 0x0010;
constexpr uint16_t kKillSent = 0x0080;
constexpr uint16_t kLocal = 0x0100;
constexpr uint16_t kHold = 0x0200;

constexpr size_t kHeaderSize = 190;

struct Address {
  int zone = 0, net = 0, node = 0, point = 0;
  std::string Text() const {
    std::string text = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    return point == 0 ? text : text + "." + std::to_string(point);
  }
  bool operator==(const Address&) const = default;
};

// One stored message as read from its file.
struct StoredNetmail {
  std::string path;  // the .msg file
  std::string from, to, subject, date;
  Address header_dest, header_orig;  // the header's own address fields
  Address dest, orig;                // from INTL, FMPT and TOPT (the header's when there is no INTL)
  bool has_intl = false;
  uint16_t attribute = 0;
  std::string text;             // the text up to its NUL, control lines included
  bool kill_file_sent = false;  // a FLAGS control line naming KFS

  bool Attaches() const { return (attribute & kFileAttached) != 0; }
  // binkd's flavour for the message: hold, crash, or normal.
  char Flavour() const { return (attribute & kHold) ? 'h' : (attribute & kCrash) ? 'c' : 'f'; }
};

namespace detail {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// A NUL-padded field: its text up to the first NUL. False when the field
// has no NUL at all (the writer overran it).
inline bool Field(const std::string& bytes, size_t at, size_t width, std::string* text) {
  const std::string field = bytes.substr(at, width);
  const size_t nul = field.find('\0');
  if (nul == std::string::npos) return false;
  *text = field.substr(0, nul);
  return true;
}

// The leading number of a file name, for the order mailers read messages in.
inline unsigned long Number(const std::string& name) { return std::strtoul(name.c_str(), nullptr, 10); }

}  // namespace detail

// Reads a stored message; false, with the reason in *why, when the bytes
// are no well-formed message.
inline bool ParseStoredNetmail(const std::string& bytes, StoredNetmail* mail, std::string* why) {
  const std::string path = mail->path;
  *mail = StoredNetmail{};
  mail->path = path;
  if (bytes.size() < kHeaderSize + 1) {
    *why = "shorter than the 190-byte header and a NUL";
    return false;
  }
  if (!detail::Field(bytes, 0, 36, &mail->from) || !detail::Field(bytes, 36, 36, &mail->to) ||
      !detail::Field(bytes, 72, 72, &mail->subject) || !detail::Field(bytes, 144, 20, &mail->date)) {
    *why = "a header field without its NUL";
    return false;
  }
  mail->header_dest = {detail::Word(bytes, 176), detail::Word(bytes, 174), detail::Word(bytes, 166),
                       detail::Word(bytes, 180)};
  mail->header_orig = {detail::Word(bytes, 178), detail::Word(bytes, 172), detail::Word(bytes, 168),
                       detail::Word(bytes, 182)};
  mail->attribute = detail::Word(bytes, 186);
  const size_t nul = bytes.find('\0', kHeaderSize);
  if (nul == std::string::npos) {
    *why = "a text without its closing NUL";
    return false;
  }
  mail->text = bytes.substr(kHeaderSize, nul - kHeaderSize);
  mail->dest = mail->header_dest;
  mail->orig = mail->header_orig;
  // Control lines: 0x01, a keyword, its value, ended by CR (the last may end
  // with the text).
  size_t at = 0;
  while ((at = mail->text.find('\x01', at)) != std::string::npos) {
    size_t end = mail->text.find_first_of("\r\x01", at + 1);
    const std::string line = mail->text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end == std::string::npos ? mail->text.size() : end;
    Address d, o;
    unsigned point = 0;
    if (std::sscanf(line.c_str(), "INTL %d:%d/%d %d:%d/%d", &d.zone, &d.net, &d.node, &o.zone, &o.net, &o.node) == 6) {
      mail->has_intl = true;
      d.point = mail->dest.point;
      o.point = mail->orig.point;
      mail->dest = d;
      mail->orig = o;
    } else if (std::sscanf(line.c_str(), "TOPT %u", &point) == 1) {
      mail->dest.point = static_cast<int>(point);
    } else if (std::sscanf(line.c_str(), "FMPT %u", &point) == 1) {
      mail->orig.point = static_cast<int>(point);
    } else if (line.rfind("FLAGS", 0) == 0) {
      mail->kill_file_sent = (" " + line + " ").find(" KFS ") != std::string::npos;
    }
  }
  return true;
}

// The stored messages of a folder, *.msg in any letter case, by number.
inline std::vector<std::string> NetmailFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".msg") == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return detail::Number(a) != detail::Number(b) ? detail::Number(a) < detail::Number(b) : a < b;
  });
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back((std::filesystem::path(folder) / name).string());
  return paths;
}

// The file a file attach names: the subject without a leading ^, with
// slashes for backslashes, relative paths taken from the sending BBS's game
// folder (the door's working folder).
inline std::string AttachedFile(const StoredNetmail& mail, const std::string& game_folder) {
  std::string path = mail.subject;
  if (!path.empty() && path[0] == '^') path.erase(0, 1);
  std::replace(path.begin(), path.end(), '\\', '/');
  std::filesystem::path file(path);
  if (file.is_relative()) file = std::filesystem::path(game_folder) / file;
  return file.lexically_normal().string();
}

// Whether the file is to be deleted once sent: FLAGS KFS, or a ^ before the
// path as BinkleyTerm-style mailers write it.
inline bool DeleteAfterSending(const StoredNetmail& mail) {
  return mail.kill_file_sent || (!mail.subject.empty() && mail.subject[0] == '^');
}

// Done with a message: deleted with kill/sent, else marked sent.
inline bool MarkHandled(const StoredNetmail& mail) {
  std::error_code error;
  if (mail.attribute & kKillSent) return std::filesystem::remove(mail.path, error);
  std::fstream file(mail.path, std::ios::binary | std::ios::in | std::ios::out);
  const uint16_t attribute = mail.attribute | kSent;
  const char bytes[2] = {static_cast<char>(attribute & 0xff), static_cast<char>(attribute >> 8)};
  file.seekp(186);
  file.write(bytes, 2);
  return static_cast<bool>(file.flush());
}

// Reads every message of the folder not yet sent; unreadable ones are
// reported in *errors and left alone.
inline std::vector<StoredNetmail> WaitingNetmail(const std::string& folder, std::vector<std::string>* errors) {
  std::vector<StoredNetmail> waiting;
  for (const std::string& path : NetmailFiles(folder)) {
    StoredNetmail mail;
    mail.path = path;
    std::string why;
    if (!ParseStoredNetmail(detail::ReadAll(path), &mail, &why)) {
      errors->push_back(path + ": " + why);
      continue;
    }
    if (mail.attribute & kSent) continue;
    waiting.push_back(mail);
  }
  return waiting;
}

// One BBS as its mailer knows it.
struct MailerBbs {
  std::string address;      // its FidoNet address, as in ThisBBSAddress
  std::string game_folder;  // the door's working folder, where relative attach paths start
  std::string netmail;      // NetMailDir
  std::string inbound;      // InboundDir
};

// One file carried by the stand-in mailer.
struct Delivery {
  std::string from, to;  // addresses
  std::string source;    // the attached file at the sender
  std::string arrived;   // where it now lies in the receiver's inbound
};

// A mailer and the lines between the BBSs in one: a run takes the file
// attaches waiting at every BBS and puts each file into the inbound folder
// of the BBS it is addressed to.
class StandInMailer {
 public:
  void Add(const MailerBbs& bbs) { bbs_.push_back(bbs); }

  // Carries everything waiting, BBS by BBS in the order they were added.
  // Every file carried is also kept in carried(); what could not be carried
  // is in errors().
  std::vector<Delivery> Run() {
    std::vector<Delivery> done;
    for (const MailerBbs& from : bbs_) {
      for (const StoredNetmail& mail : WaitingNetmail(from.netmail, &errors_)) {
        if (!mail.Attaches()) continue;  // plain netmail is for the sysops, not the game
        // A mailer routes by the INTL line; one that disagrees with the
        // header, or an origin that is not the sender, is a faulty message.
        if (!mail.has_intl || !(mail.dest == mail.header_dest) || mail.orig.Text() != from.address) {
          errors_.push_back(mail.path + ": addresses disagree: INTL " + (mail.has_intl ? "" : "missing ") +
                            mail.dest.Text() + " from " + mail.orig.Text() + ", header " + mail.header_dest.Text() +
                            " from " + mail.header_orig.Text() + ", sender " + from.address);
          continue;
        }
        const MailerBbs* to = Find(mail.dest);
        if (to == nullptr) {
          errors_.push_back(mail.path + ": no BBS has the address " + mail.dest.Text());
          continue;
        }
        Delivery delivery{from.address, to->address, AttachedFile(mail, from.game_folder), ""};
        delivery.arrived = (std::filesystem::path(to->inbound) / std::filesystem::path(delivery.source).filename())
                               .lexically_normal()
                               .string();
        std::error_code error;
        if (!std::filesystem::is_regular_file(delivery.source, error)) {
          errors_.push_back(mail.path + ": the attached file " + delivery.source + " is not there");
          continue;
        }
        if (std::filesystem::exists(delivery.arrived, error)) {
          errors_.push_back(mail.path + ": " + delivery.arrived + " is in the way");
          continue;
        }
        std::filesystem::copy_file(delivery.source, delivery.arrived, error);
        if (!error && DeleteAfterSending(mail)) std::filesystem::remove(delivery.source, error);
        if (error) {
          errors_.push_back(mail.path + ": " + error.message());
          continue;
        }
        if (!MarkHandled(mail)) errors_.push_back(mail.path + ": could not be marked sent");
        done.push_back(delivery);
        carried_.push_back(delivery);
      }
    }
    return done;
  }

  const std::vector<Delivery>& carried() const { return carried_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  const MailerBbs* Find(const Address& address) const {
    for (const MailerBbs& bbs : bbs_)
      if (bbs.address == address.Text()) return &bbs;
    return nullptr;
  }

  std::vector<MailerBbs> bbs_;
  std::vector<Delivery> carried_;
  std::vector<std::string> errors_;
};

// A program run to its end, its output appended to output_path: the exit
// code, or -1 when it could not be started or did not end within
// timeout_ms (it is killed then); *output gets what this run printed.
inline int RunToEnd(const std::vector<std::string>& argv, const std::string& output_path, std::string* output,
                    int timeout_ms = 15000) {
  std::error_code error;
  const auto before = std::filesystem::exists(output_path, error) ? std::filesystem::file_size(output_path, error) : 0;
  const pid_t pid = binkd_detail::Spawn(argv, output_path);
  int status = 0;
  int code = -1;
  if (pid > 0) {
    if (binkd_detail::WaitChild(pid, timeout_ms, &status)) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
      binkd_detail::EndChild(pid, 1000);
    }
  }
  *output = binkd_detail::ReadWholeFile(output_path).substr(static_cast<size_t>(before));
  return code;
}

// The file attaches of a netmail folder a tracker must queue for the binkd
// node: each waiting attach from this reader's own reading of the messages
// (arrived empty: binkd has yet to carry them). A relative path is an
// error: the mailer runs in a folder of its own.
inline std::vector<Delivery> AttachesToQueue(const std::string& netmail, const BinkdNode& node,
                                             std::vector<std::string>* errors) {
  std::vector<Delivery> queued;
  for (const StoredNetmail& mail : WaitingNetmail(netmail, errors)) {
    if (!mail.Attaches()) continue;
    const std::string file = AttachedFile(mail, "");
    if (!std::filesystem::path(file).is_absolute()) {
      errors->push_back(mail.path + ": " + mail.subject + " is no absolute path");
      continue;
    }
    queued.push_back({node.address(), mail.dest.Text(), file, ""});
  }
  return queued;
}

// A netmail packer run for a BBS that runs binkd (the shipped tracker, or
// a tosser), and what it had to do: every attach AttachesToQueue found
// beforehand must now be a line of its destination's flow file in the
// node's outbound, in whichever flavour, with ^ when the file is to be
// deleted once sent. What went wrong is appended to *errors; the attaches
// are returned.
inline std::vector<Delivery> PackNetmail(const std::vector<std::string>& packer, const std::string& netmail,
                                         const BinkdNode& node, std::vector<std::string>* errors) {
  std::vector<std::string> waiting_errors;
  std::vector<Delivery> expected = AttachesToQueue(netmail, node, &waiting_errors);
  std::vector<bool> deletes;
  for (const StoredNetmail& mail : WaitingNetmail(netmail, &waiting_errors))
    if (mail.Attaches()) deletes.push_back(DeleteAfterSending(mail));
  errors->insert(errors->end(), waiting_errors.begin(), waiting_errors.end());
  std::string output;
  const int code = RunToEnd(packer, node.folder() + "/packer.out", &output);
  if (code != 0) errors->push_back(packer[0] + " exited with " + std::to_string(code) + ":\n" + output);
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string line = std::string(i < deletes.size() && deletes[i] ? "^" : "") + expected[i].source + "\n";
    bool found = false;
    for (char flavour : std::string("icdfh"))
      found = found ||
              binkd_detail::ReadWholeFile(node.FlowFile(expected[i].to, flavour)).find(line) != std::string::npos;
    if (!found) errors->push_back(packer[0] + " queued no line " + line + " for " + expected[i].to + ":\n" + output);
  }
  return expected;
}

}  // namespace netmail_tracker
