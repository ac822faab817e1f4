// Netmail: FidoNet stored messages (*.msg) written into the mailer's netmail
// folder, one per league packet or sysop broadcast: the message its sender
// makes (names, subject, file attach, text) sent with the addresses and
// delivery flags of the league settings. Also the FidoNet address parser and
// the helpers that number and write a message file.
//
// A stored message is a 190-byte header followed by the text and one NUL.
// Header layout (integers little-endian, 16 bits, no padding):
//   0 from name (36)    36 to name (36)     72 subject (72)   144 date (20)
//   164 times read      166 dest node       168 orig node     170 cost
//   172 orig net        174 dest net        176 dest zone     178 orig zone
//   180 dest point      182 orig point      184 reply to      186 attribute
//   188 next reply
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/league_config.h"

// A FidoNet address zone:net/node.point.
struct NetAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
};

// The longest netmail folder path the module works with.
inline constexpr size_t PATH_CHARS = 80;

// Result codes of SendNetmail, SendNetmailToAll and CheckNetmailSettings.
inline constexpr int kNetmailDone = 0;
inline constexpr int kNetmailGeneralFailure = 2;  // the message file could not be made or fully written
inline constexpr int kNetmailBadParameter = 3;    // no settings or destination; no league name; a bad address
inline constexpr int kNetmailNoMemory = 4;        // no memory for the message text
inline constexpr int kNetmailMissingFolder = 5;   // the netmail folder is missing or not a folder

// Attribute bits of a stored message.
inline constexpr uint16_t kAttrPrivate = 0x0001;
inline constexpr uint16_t kAttrCrash = 0x0002;
inline constexpr uint16_t kAttrFileAttached = 0x0010;
inline constexpr uint16_t kAttrKillSent = 0x0080;
inline constexpr uint16_t kAttrLocal = 0x0100;
inline constexpr uint16_t kAttrHold = 0x0200;

inline constexpr size_t kStoredMessageHeaderSize = 190;

// The header of a stored message, as it lies in the file (see the layout
// above). Texts are NUL-terminated within their widths.
struct StoredMessageHeader {
  std::array<char, 36> from_name{};
  std::array<char, 36> to_name{};
  std::array<char, 72> subject{};
  std::array<char, 20> date_time{};
  uint16_t times_read = 0;
  uint16_t dest_node = 0;
  uint16_t orig_node = 0;
  uint16_t cost = 0;
  uint16_t orig_net = 0;
  uint16_t dest_net = 0;
  uint16_t dest_zone = 0;
  uint16_t orig_zone = 0;
  uint16_t dest_point = 0;
  uint16_t orig_point = 0;
  uint16_t reply_to = 0;
  uint16_t attribute = 0;
  uint16_t next_reply = 0;
};

void EncodeStoredMessageHeader(const StoredMessageHeader& header, uint8_t* out);
void DecodeStoredMessageHeader(const uint8_t* in, StoredMessageHeader* header);

// The date field's text for a moment of the wall clock, in local time:
// "05 Jan 01  13:04:59".
std::string StoredMessageDate(int64_t seconds);

// Fills *address from "zone:net/node.point", "zone:net/node" or "net/node"
// (also "net/node.point"; blanks around the address and a FidoNet domain
// "@name" after it are allowed). Every number must be decimal and at most
// 65535. True when the text is such an address; otherwise *address is
// 0:0/0.0 and false.
bool ParseNetAddress(const std::string& text, NetAddress* address);

// One message as its sender makes it. Everything else a message carries
// (the addresses, the folder, the crash, hold and kill-sent flags) is the
// league settings'; so a message is a value of its own, and nothing of one
// message is left in the settings for the next.
struct NetmailMessage {
  std::string from_name;        // at most 35 characters are kept
  std::string to_name;          // at most 35 characters are kept
  std::string subject;          // at most 71 characters are kept; a file attach's path (see AttachSubject)
  bool file_attach = false;     // the subject names a file the mailer sends along
  bool kill_file_sent = false;  // the mailer deletes that file once it is sent
  std::string text;             // the body, up to its first NUL
};

// Writes the message from config's address to the destination link, with
// config's delivery flags. A result code.
int SendNetmail(const LeagueConfig* config, const LinkEntry* destination, const NetmailMessage& message);

// The message to each link whose BBS number is not `excluded`, in link table
// order; stops at the first result other than 0 and returns it.
int SendNetmailToAll(const LeagueConfig* config, const NetmailMessage& message, int16_t excluded);

// 3 without settings or with an empty league name, 5 when the netmail folder
// is not a folder, else 0.
int CheckNetmailSettings(const LeagueConfig* config);

// One more than the highest leading number of the *.msg names in the folder
// (any letter case; a name without leading digits counts as 0), and never
// below 2: *.MSG tossers keep their high-water mark in 1.msg and never send
// it, so a message numbered 1 would never leave the BBS.
int64_t NextMessageNumber(const std::string& folder);

// The lowest number a message file gets.
inline constexpr int64_t kFirstMessageNumber = 2;

// A file attach's subject as the mailer needs it: the attached file's
// absolute path in the system's own form ("/srv/bbs/OUTBOUND/BJ021376.001"),
// for the mailer and the tracker run in folders of their own and take the
// path as it stands; a leading ^ (delete once sent) stays in front. A path
// that would not fit in the subject's 71 characters, or a working folder
// that cannot be told, leaves the subject as given.
std::string AttachSubject(const std::string& subject);

// Writes the header and the text with its NUL as a new message file in the
// folder, numbered by NextMessageNumber. The file is created exclusively, so
// a number another process took in the meantime is never overwritten: the
// next free number is taken instead. A file that cannot be written whole is
// removed. True when written; *number (when given) is the message's number.
bool WriteStoredMessage(const std::string& folder, const StoredMessageHeader& header, const std::string& text,
                        int64_t* number = nullptr);

// True when the path (at most PATH_CHARS characters, one trailing backslash
// allowed) names an existing folder. A longer path is never a folder here.
bool DirectoryExists(const char* pszDirName);

// pszOut = pszPath, a backslash unless it already ends in one, pszFilename.
// False (and pszOut empty) when that does not fit in out_size bytes.
bool JoinPath(const char* pszPath, const char* pszFilename, char* pszOut, size_t out_size);
