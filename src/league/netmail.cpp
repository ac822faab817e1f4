// Netmail messages to the league's members: the stored-message header and
// its control lines built from the sender's message and the league
// settings, and the checks made before anything is written.
#include "league/netmail.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <string_view>

#include "game/coding.h"
#include "platform/platform.h"

namespace {

// Offsets of the header fields.
constexpr size_t kFromNameAt = 0;
constexpr size_t kToNameAt = 36;
constexpr size_t kSubjectAt = 72;
constexpr size_t kDateTimeAt = 144;
constexpr size_t kTimesReadAt = 164;
constexpr size_t kDestNodeAt = 166;
constexpr size_t kOrigNodeAt = 168;
constexpr size_t kCostAt = 170;
// The two net fields stand the other way round from the two node fields: destination node before
// origin node (166, 168), but origin net before destination net (172, 174). Keep that order when
// touching these offsets.
constexpr size_t kOrigNetAt = 172;
constexpr size_t kDestNetAt = 174;
constexpr size_t kDestZoneAt = 176;
constexpr size_t kOrigZoneAt = 178;
constexpr size_t kDestPointAt = 180;
constexpr size_t kOrigPointAt = 182;
constexpr size_t kReplyToAt = 184;
constexpr size_t kAttributeAt = 186;
constexpr size_t kNextReplyAt = 188;
// Ties the last offset to the size the header has on disk: 188 plus its two bytes gives 190, so a
// shifted final field stops the build.
static_assert(kNextReplyAt + 2 == kStoredMessageHeaderSize, "the header is 190 bytes");

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Private and local are set on every message. Crash, hold and kill-sent follow the league
// settings, while the file-attached bit follows the message itself.
uint16_t Attribute(const LeagueConfig& config, const NetmailMessage& message) {
  uint16_t attribute = kAttrPrivate | kAttrLocal;
  if (config.crash) attribute |= kAttrCrash;
  if (config.hold) attribute |= kAttrHold;
  if (config.kill_sent) attribute |= kAttrKillSent;
  if (message.file_attach) attribute |= kAttrFileAttached;
  return attribute;
}

// Takes both addresses already parsed. Fields not set here, such as the times read, the cost and
// the reply links, stay zero.
StoredMessageHeader BuildHeader(const LeagueConfig& config, const NetmailMessage& message, const NetAddress& to,
                                const NetAddress& from) {
  StoredMessageHeader header;  // every field zero-filled
  SetFieldText(&header.from_name, message.from_name);
  SetFieldText(&header.to_name, message.to_name);
  // With a file attached the subject is the file's name, so it is made absolute; a plain subject
  // is copied as it is.
  SetFieldText(&header.subject, message.file_attach ? AttachSubject(message.subject) : message.subject);
  SetFieldText(&header.date_time, StoredMessageDate(platform::WallSeconds()));
  header.dest_node = to.node;
  header.orig_node = from.node;
  header.orig_net = from.net;
  header.dest_net = to.net;
  header.dest_zone = to.zone;
  header.orig_zone = from.zone;
  header.dest_point = to.point;
  header.orig_point = from.point;
  header.attribute = Attribute(config, message);
  return header;
}

// The control lines, the body and the closing FLAGS line.
std::string BuildText(const NetmailMessage& message, const NetAddress& to, const NetAddress& from) {
  // The text ends at its first NUL, as the file's text ends at the NUL
  // written after it: whatever followed would be read by nobody.
  const std::string_view body = std::string_view(message.text).substr(0, message.text.find('\0'));
  char line[80];
  std::string text;
  // Room for the body, up to three control lines and the ten bytes of the FLAGS line, so the
  // appends below need not reallocate.
  text.reserve(body.size() + 3 * sizeof line + 16);
  // INTL below carries only zone, net and node, so a point travels in a line of its own: TOPT for
  // the receiver, FMPT for the sender. Point 0 gets no line.
  if (to.point != 0) {
    std::snprintf(line, sizeof line, "\001TOPT %u\r", to.point);
    text += line;
  }
  if (from.point != 0) {
    std::snprintf(line, sizeof line, "\001FMPT %u\r", from.point);
    text += line;
  }
  // The destination comes first, then the origin. With every number at 65535 the line is 42
  // characters, well within the buffer.
  std::snprintf(line, sizeof line, "\001INTL %u:%u/%u %u:%u/%u\r", to.zone, to.net, to.node, from.zone, from.net,
                from.node);
  text += line;
  text += body;
  if (message.kill_file_sent) text += "\001FLAGS KFS";
  return text;
}

}  // namespace

// A leading '^' is a mark and not part of the path: it is taken off before the path is made
// absolute and put back after. An empty subject or a lone '^' comes back unchanged.
std::string AttachSubject(const std::string& subject) {
  const bool delete_once_sent = !subject.empty() && subject[0] == '^';
  if (subject.size() == (delete_once_sent ? 1u : 0u)) return subject;  // names no file
  const std::string path = platform::AbsolutePath(std::string_view(subject).substr(delete_once_sent ? 1 : 0));
  const std::string absolute = (delete_once_sent ? "^" : "") + path;
  // The strict bound keeps a byte for the closing NUL. A path that does not fit leaves the subject
  // as given, since a shortened path would name another file.
  if (path.empty() || absolute.size() >= sizeof(StoredMessageHeader::subject)) return subject;
  return absolute;
}

// Writes each field at its own offset, so the padding and member order of the struct never reach
// the file. The caller provides kStoredMessageHeaderSize bytes at out.
void EncodeStoredMessageHeader(const StoredMessageHeader& header, uint8_t* out) {
  EncodeField(out + kFromNameAt, header.from_name);
  EncodeField(out + kToNameAt, header.to_name);
  EncodeField(out + kSubjectAt, header.subject);
  EncodeField(out + kDateTimeAt, header.date_time);
  EncodeFixed16(out + kTimesReadAt, header.times_read);
  EncodeFixed16(out + kDestNodeAt, header.dest_node);
  EncodeFixed16(out + kOrigNodeAt, header.orig_node);
  EncodeFixed16(out + kCostAt, header.cost);
  EncodeFixed16(out + kOrigNetAt, header.orig_net);
  EncodeFixed16(out + kDestNetAt, header.dest_net);
  EncodeFixed16(out + kDestZoneAt, header.dest_zone);
  EncodeFixed16(out + kOrigZoneAt, header.orig_zone);
  EncodeFixed16(out + kDestPointAt, header.dest_point);
  EncodeFixed16(out + kOrigPointAt, header.orig_point);
  EncodeFixed16(out + kReplyToAt, header.reply_to);
  EncodeFixed16(out + kAttributeAt, header.attribute);
  EncodeFixed16(out + kNextReplyAt, header.next_reply);
}

// Mirror of the encoder over the same offsets: a field changed in one must change in the other.
// Reads up to byte 190 without a length check, so the caller must have that many.
void DecodeStoredMessageHeader(const uint8_t* in, StoredMessageHeader* header) {
  DecodeField(in + kFromNameAt, &header->from_name);
  DecodeField(in + kToNameAt, &header->to_name);
  DecodeField(in + kSubjectAt, &header->subject);
  DecodeField(in + kDateTimeAt, &header->date_time);
  header->times_read = DecodeFixed16(in + kTimesReadAt);
  header->dest_node = DecodeFixed16(in + kDestNodeAt);
  header->orig_node = DecodeFixed16(in + kOrigNodeAt);
  header->cost = DecodeFixed16(in + kCostAt);
  header->orig_net = DecodeFixed16(in + kOrigNetAt);
  header->dest_net = DecodeFixed16(in + kDestNetAt);
  header->dest_zone = DecodeFixed16(in + kDestZoneAt);
  header->orig_zone = DecodeFixed16(in + kOrigZoneAt);
  header->dest_point = DecodeFixed16(in + kDestPointAt);
  header->orig_point = DecodeFixed16(in + kOrigPointAt);
  header->reply_to = DecodeFixed16(in + kReplyToAt);
  header->attribute = DecodeFixed16(in + kAttributeAt);
  header->next_reply = DecodeFixed16(in + kNextReplyAt);
}

// Local time as 19 characters, such as "05 Mar 24  09:07:00" with two blanks before the hour; with
// its NUL that fills the 20 bytes between offsets 144 and 164.
std::string StoredMessageDate(int64_t seconds) {
  const time_t moment = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&moment, &local);
  char text[32];
  // tm_year counts from 1900, so 2024 is 124 and prints as 24.
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The order decides the code returned: a missing folder is reported before an empty league name.
int CheckNetmailSettings(const LeagueConfig* config) {
  if (config == nullptr) return kNetmailBadParameter;
  if (!DirectoryExists(config->netmail_folder.c_str())) return kNetmailMissingFolder;
  if (config->league_name.empty()) return kNetmailBadParameter;
  return kNetmailDone;
}

// Nothing is written until the settings and both addresses have passed; each refusal has its own
// step and returns a result code.
int SendNetmail(const LeagueConfig* config, const LinkEntry* destination, const NetmailMessage& message) {
  if (destination == nullptr) return kNetmailBadParameter;
  const int settings = CheckNetmailSettings(config);
  if (settings != kNetmailDone) return settings;

  // An address that does not parse would send the message to 0:0/0 or to
  // some other node: refuse it instead.
  NetAddress to;
  NetAddress from;
  if (!ParseNetAddress(destination->address, &to) || !ParseNetAddress(config->address, &from)) {
    return kNetmailBadParameter;
  }

  const StoredMessageHeader header = BuildHeader(*config, message, to, from);
  std::string text;
  try {
    text = BuildText(message, to, from);
  } catch (const std::bad_alloc&) {
    return kNetmailNoMemory;
  }
  return WriteStoredMessage(config->netmail_folder, header, text) ? kNetmailDone : kNetmailGeneralFailure;
}

// Checked once up front, so bad settings are reported even when there are no links to send to.
int SendNetmailToAll(const LeagueConfig* config, const NetmailMessage& message, int16_t excluded) {
  const int settings = CheckNetmailSettings(config);
  if (settings != kNetmailDone) return settings;
  for (const LinkEntry& link : config->links) {
    if (link.bbs_number == excluded) continue;
    const int result = SendNetmail(config, &link, message);
    // The first failure ends the run: with links 2, 3 and 4 and an unreadable address for 3, the
    // message for 2 is already written and 4 gets none.
    if (result != kNetmailDone) return result;
  }
  return kNetmailDone;
}
