// The netmail tracker's work: reading stored messages, turning a file
// attach into flow-file lines under the destination's .bsy flag, and
// marking the message sent or removing it.
#include "league/netmail_track.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "game/coding.h"
#include "platform/platform.h"

namespace {

// This bit and the next belong to the same attribute word as the kAttr bits of netmail.h; a
// message carrying either is passed over by TrackNetmail.
constexpr uint16_t kAttrReceived = 0x0004;
constexpr uint16_t kAttrSent = 0x0008;
// Byte offset of the attribute in the stored header. MarkSent patches the file at this place
// directly, so it must agree with the layout EncodeStoredMessageHeader writes.
constexpr size_t kAttributeAt = 186;

// A header text field: false when it has no NUL within its width.
template <size_t N>
bool HasNul(const std::array<char, N>& field) {
  return std::find(field.begin(), field.end(), '\0') != field.end();
}

// "1:100/2" or "1:100/2.3".
std::string AddressText(const NetAddress& a) {
  char text[40];
  if (a.point == 0) {
    std::snprintf(text, sizeof text, "%u:%u/%u", a.zone, a.net, a.node);
  } else {
    std::snprintf(text, sizeof text, "%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
  }
  return text;
}

// "zone:net/node" without anything after it.
bool ParseNode(const std::string& text, NetAddress* address) {
  unsigned zone = 0, net = 0, node = 0;
  int used = 0;
  // %n stores how many characters were consumed and isn't counted in the result, so 3 still means
  // three numbers. For "1:100/2.3" used is 7 while the text has 9 characters, and the next line
  // refuses it. The point is never set here; callers supply it.
  if (std::sscanf(text.c_str(), "%u:%u/%u%n", &zone, &net, &node, &used) != 3) return false;
  if (static_cast<size_t>(used) != text.size() || zone > 0xFFFF || net > 0xFFFF || node > 0xFFFF) return false;
  address->zone = static_cast<uint16_t>(zone);
  address->net = static_cast<uint16_t>(net);
  address->node = static_cast<uint16_t>(node);
  return true;
}

bool ParsePoint(const std::string& text, uint16_t* point) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  // strtoul gives 0 for an empty text with end on its NUL, so emptiness needs its own test. On
  // failure *point keeps its old value, which ReadStoredMessage relies on.
  if (text.empty() || *end != '\0' || value > 0xFFFF) return false;
  *point = static_cast<uint16_t>(value);
  return true;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The control lines of a text: each after 0x01, ended by CR, the next 0x01
// or the end of the text.
std::vector<std::string> ControlLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = text.find('\x01', at)) != std::string::npos) {
    const size_t end = text.find_first_of("\r\x01", at + 1);
    lines.push_back(text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    // Stops on the terminator instead of after it, because that may be the 0x01 that opens the
    // next control line. After the last line, the search from text.size() finds nothing and the
    // loop ends.
    at = end == std::string::npos ? text.size() : end;
  }
  return lines;
}

// Clamped at every digit, so number * 10 can't overflow 64 bits however long the name is.
// "12a.msg" gives 12, a name without leading digits 0.
uint32_t LeadingNumber(const std::string& name) {
  uint64_t number = 0;
  for (char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(number);
}

// The *.msg files of the folder in number order (as mailers read them).
std::vector<std::string> MessageFiles(const std::string& folder) {
  std::vector<std::string> names = platform::FindFiles(folder, "*.msg");
  // Sorting by name would put 10.msg before 2.msg. Names of equal number, such as 7.msg and
  // 07.msg, stay in the order FindFiles gave them.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return LeadingNumber(a) < LeadingNumber(b); });
  return names;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The .bsy flag of a flow file, made exclusively: binkd, and every other
// program that edits the outbound, keeps off the node's files while it is
// there. Waits while another program holds it, up to wait_ms.
bool TakeBusyFlag(const std::string& flag, int wait_ms) {
  const int64_t deadline = platform::MonotonicMs() + wait_ms;
  for (;;) {
    const int fd = platform::CreateNewFile(flag);
    // The file's existence is the flag, so the descriptor is closed at once. A caller that gets
    // true must remove the file itself.
    if (fd >= 0) return platform::CloseFile(fd);
    // Only an existing flag is worth waiting for; another error, such as a missing folder, fails
    // at once. The create comes before the deadline test, so it is tried once even with a wait of
    // 0.
    if (errno != EEXIST || platform::MonotonicMs() >= deadline) return false;
    platform::Poll(nullptr, 0, 100);
  }
}

// Folders on the way to the file, made when missing.
bool MakeFoldersFor(const std::string& path) {
  // The search starts at 1 to skip the root slash, and the part after the last slash is never
  // made, as that is the file's own name. The second IsFolder test accepts a folder that another
  // program made between the first test and MakeFolder.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (!platform::IsFolder(folder) && !platform::MakeFolder(folder) && !platform::IsFolder(folder)) return false;
  }
  return true;
}

// Appends the lines the flow file does not hold yet, so that a run killed
// between this and marking its message sent queues nothing twice when run
// again. Under the flag.
bool AppendFlowLines(const std::string& flow, const std::vector<std::string>& lines) {
  std::string held;
  if (platform::FileExists(flow) && !platform::ReadWholeFile(flow, &held)) return false;
  std::vector<std::string> present;
  std::istringstream in(held);
  for (std::string line; std::getline(in, line);) {
    // Lets lines of a file with CR LF ends match the ones built here, which have no CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    present.push_back(line);
  }
  std::string added;
  // A flow file whose last line lacks its line end gets one first.
  if (!held.empty() && held.back() != '\n') added += "\n";
  // Tracked apart from added, which may already hold the missing line end; with nothing new to
  // queue the file is then left untouched.
  bool any = false;
  for (const std::string& line : lines) {
    // The whole line is compared, prefix included, so "^/bbs/a.zip" is still added when only
    // "/bbs/a.zip" is held.
    if (std::find(present.begin(), present.end(), line) != present.end()) continue;
    added += line + "\n";
    any = true;
  }
  return !any || platform::AppendToFile(flow, added);
}

// Done with a message: removed with kill/sent, else given the sent bit.
bool MarkSent(const std::string& path, const StoredMessage& message) {
  // Removes the message file, not the attachment. The flow lines must already be written, since
  // after this nothing else records that the file is to be sent.
  if (message.header.attribute & kAttrKillSent) return platform::RemoveFile(path);
  platform::OpenError error;
  const int fd = platform::ShareOpen(path, platform::Open::kReadWrite, platform::Share::kExclusive, &error);
  if (fd < 0) return false;
  const uint16_t attribute = message.header.attribute | kAttrSent;
  uint8_t bytes[2];
  EncodeFixed16(bytes, attribute);
  // Only the two attribute bytes change; the rest of the header and the text stay as their writer
  // left them. A local file attach of 0x0110 becomes 0x0118.
  const bool written = platform::WriteAt(fd, kAttributeAt, bytes, sizeof bytes);
  platform::CloseShared(fd);
  return written;
}

}  // namespace

bool StoredMessage::HasFlag(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

bool ReadStoredMessage(const std::string& bytes, StoredMessage* message, std::string* why) {
  *message = StoredMessage{};
  // At least 191 bytes: the decoder reads the full 190-byte header without knowing the size, and
  // even an empty text has its NUL.
  if (bytes.size() < kStoredMessageHeaderSize + 1) {
    *why = "shorter than a message header and its text";
    return false;
  }
  DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &message->header);
  const StoredMessageHeader& h = message->header;
  if (!HasNul(h.from_name) || !HasNul(h.to_name) || !HasNul(h.subject) || !HasNul(h.date_time)) {
    *why = "a header text without its NUL";
    return false;
  }
  // The search starts behind the header, whose fields contain NULs of their own. Bytes after the
  // text's NUL are ignored.
  const size_t nul = bytes.find('\0', kStoredMessageHeaderSize);
  if (nul == std::string::npos) {
    *why = "a text without its NUL";
    return false;
  }
  message->text = bytes.substr(kStoredMessageHeaderSize, nul - kStoredMessageHeaderSize);
  message->destination = {h.dest_zone, h.dest_net, h.dest_node, h.dest_point};
  message->origin = {h.orig_zone, h.orig_net, h.orig_node, h.orig_point};
  for (const std::string& line : ControlLines(message->text)) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "INTL" && words.size() == 3) {
      NetAddress to, from;
      // Both addresses must parse or neither is used, so a damaged INTL line leaves the header's
      // addresses in place. The points are carried over because TOPT or FMPT may have come before
      // INTL.
      if (ParseNode(words[1], &to) && ParseNode(words[2], &from)) {
        to.point = message->destination.point;
        from.point = message->origin.point;
        message->destination = to;
        message->origin = from;
        message->has_intl = true;
      }
    } else if (words[0] == "TOPT" && words.size() == 2) {
      ParsePoint(words[1], &message->destination.point);
    } else if (words[0] == "FMPT" && words.size() == 2) {
      ParsePoint(words[1], &message->origin.point);
    } else if (words[0] == "FLAGS") {
      // Skips the word FLAGS itself; several such lines add up.
      message->flags.insert(message->flags.end(), words.begin() + 1, words.end());
    }
  }
  return true;
}

// The order of the tests is the precedence: hold wins over everything, so a message with both the
// hold and crash bits gets 'h', and crash with FLAGS DIR gets 'c'.
char FlowFlavour(const StoredMessage& message) {
  if (message.header.attribute & kAttrHold) return 'h';
  if (message.HasFlag("IMM")) return 'i';
  if (message.header.attribute & kAttrCrash) return 'c';
  if (message.HasFlag("DIR")) return 'd';
  return 'f';
}

bool FlowLines(const StoredMessage& message, const std::string& base_folder, std::vector<std::string>* lines,
               std::string* why) {
  lines->clear();
  const std::vector<std::string> files = Words(FieldText(message.header.subject));
  if (files.empty()) {
    *why = "the subject names no file";
    return false;
  }
  // One unusable file refuses the whole message, so its files are never queued in part. Lines
  // already pushed then stay in *lines, and the caller must not use them.
  for (std::string file : files) {
    // Set anew for each file: KFS applies to all of them, a leading ^ only to its own.
    bool remove = message.HasFlag("KFS");
    if (file[0] == '^') {
      remove = true;
      file.erase(0, 1);
    }
    // Must come before the test for a leading slash, so that a path starting with a backslash
    // counts as absolute.
    std::replace(file.begin(), file.end(), '\\', '/');
    if (file.empty()) {
      *why = "the subject names no file";
      return false;
    }
    if (file[0] != '/') {
      if (base_folder.empty()) {
        *why = "the attached file " + file + " has no absolute path (give --base FOLDER for relative ones)";
        return false;
      }
      file = Join(base_folder, file);
    }
    const std::string path = platform::AbsolutePath(file);
    if (path.empty() || !platform::FileExists(path) || platform::IsFolder(path)) {
      *why = "the attached file " + (path.empty() ? file : path) + " is not there";
      return false;
    }
    // Deleting wins over truncating when both are asked for.
    lines->push_back((remove ? "^" : message.HasFlag("TFS") ? "#" : "") + path);
  }
  return true;
}

// With outbound "/out" and our zone 1, 2:280/5 gives "/out.002/01180005", and its point 3
// "/out.002/01180005.pnt/00000003". Trailing slashes go first so that the zone suffix extends the
// folder's name. A destination zone of 0 counts as ours.
std::string FlowFileBase(const std::string& outbound, uint16_t our_zone, const NetAddress& to) {
  std::string folder = outbound;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  char name[48];
  if (to.zone != our_zone && to.zone != 0) {
    std::snprintf(name, sizeof name, ".%03x", to.zone);
    folder += name;
  }
  std::snprintf(name, sizeof name, "/%04x%04x", to.net, to.node);
  folder += name;
  if (to.point == 0) return folder;
  std::snprintf(name, sizeof name, ".pnt/%08x", to.point);
  return folder + name;
}

// A message that fails is reported and skipped, and the pass goes on with the next one. The order
// per message matters: check the files, take the flag, append the lines, drop the flag, and only
// then mark the message, so a run that stops early leaves it waiting instead of lost.
int TrackNetmail(const TrackerSettings& settings, std::ostream& report) {
  if (!platform::IsFolder(settings.netmail)) {
    report << "nettrack: the netmail folder " << settings.netmail << " is not there\n";
    return -1;
  }
  bool left = false;
  for (const std::string& name : MessageFiles(settings.netmail)) {
    const std::string path = Join(settings.netmail, name);
    std::string bytes, why;
    StoredMessage message;
    if (!platform::ReadWholeFile(path, &bytes)) {
      if (platform::IsFolder(path) || !platform::FileExists(path)) continue;  // a folder, or gone meanwhile
      report << path << ": cannot be read; left as it is\n";
      left = true;
      continue;
    }
    if (!ReadStoredMessage(bytes, &message, &why)) {
      report << path << ": not a stored message (" << why << "); left as it is\n";
      left = true;
      continue;
    }
    const uint16_t attribute = message.header.attribute;
    // Only file attaches written on this system and not sent yet: plain
    // netmail is a tosser's, and mail that came in is not ours to send.
    if (!(attribute & kAttrFileAttached) || !(attribute & kAttrLocal) || (attribute & (kAttrSent | kAttrReceived)))
      continue;
    std::vector<std::string> lines;
    if (!FlowLines(message, settings.base, &lines, &why)) {
      report << path << ": " << why << "; left waiting\n";
      left = true;
      continue;
    }
    const uint16_t zone = settings.zone != 0 ? settings.zone : message.origin.zone;
    NetAddress to = message.destination;
    if (to.zone == 0) to.zone = zone;
    const std::string base = FlowFileBase(settings.outbound, zone, to);
    const std::string flow = base + "." + FlowFlavour(message) + "lo";
    // The folders come first because the flag lies in the same folder as the flow file, which for
    // a point or another zone may not exist yet.
    if (!MakeFoldersFor(base) || !TakeBusyFlag(base + ".bsy", settings.busy_wait_ms)) {
      report << path << ": " << base << ".bsy is held by another program (or cannot be made); left waiting\n";
      left = true;
      continue;
    }
    const bool queued = AppendFlowLines(flow, lines);
    // Dropped before the result is looked at, so a failed append doesn't leave the node locked for
    // other programs.
    platform::RemoveFile(base + ".bsy");
    if (!queued) {
      report << path << ": cannot write " << flow << "; left waiting\n";
      left = true;
      continue;
    }
    for (const std::string& line : lines)
      report << path << ": " << line << " for " << AddressText(to) << " in " << flow << "\n";
    // If this fails the message is picked up again next run; AppendFlowLines then adds nothing as
    // long as the flow file still holds its lines.
    if (!MarkSent(path, message)) {
      report << path << ": queued, but cannot be " << (attribute & kAttrKillSent ? "removed" : "marked sent") << "\n";
      left = true;
    }
  }
  return left ? -1 : 0;
}
