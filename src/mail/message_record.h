// One message in a player's mailbox, and the same message on its way to a
// player of another league BBS.
//
// MessageRecord, records back to back in "<account>.MSG", no header:
//   offset  0  21 bytes  sender's handle, NUL-terminated
//   offset 21  51 bytes  sender's real name, NUL-terminated
//   offset 72   2 bytes  sender's home BBS number, signed
//   offset 74   2 bytes  text length n
//   offset 76   n bytes  the text, no NUL; line breaks are CR LF
// LeagueMessageRecord, back to back in "OUT\ZEP_BJ_M.<bbs>": the recipient's
// handle (21 bytes) and real name (51 bytes), then a MessageRecord.
// Integers are little-endian (game/coding.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A message's text fits an editor's buffer of kMessageTextSize bytes with
// its NUL, so it is at most kMessageTextSize - 1 bytes long.
inline constexpr size_t kMessageTextSize = 3750;

// The text as a message holds it: cut to at most kMessageTextSize - 1 bytes.
std::string FitMessageText(std::string text);

inline constexpr size_t kMessageHandleAt = 0;
inline constexpr size_t kMessageHandleSize = 21;
inline constexpr size_t kMessageRealNameAt = 21;
inline constexpr size_t kMessageHomeBbsAt = 72;
inline constexpr size_t kMessageLengthAt = 74;
inline constexpr size_t kMessageHeadSize = 76;  // the text follows
inline constexpr size_t kLeagueMessageHeadSize = 72;

struct MessageRecord {
  std::array<char, 21> handle{};
  std::array<char, 51> real_name{};
  int16_t home_bbs = 0;
  int16_t length = 0;  // as stored: a damaged record may hold any value
  std::string text;
};
static_assert(kMessageHeadSize == kMessageHandleSize + 51 + 2 + 2);
static_assert(kMessageRealNameAt == kMessageHandleAt + kMessageHandleSize);

// The head and the text, length field set from the text (which the writer
// keeps shorter than kMessageTextSize).
std::string EncodeMessageRecord(const MessageRecord& record);
// The fields of a 76-byte head; the text is not touched.
void DecodeMessageHead(const uint8_t (&head)[kMessageHeadSize], MessageRecord* record);

// The 72-byte head of a LeagueMessageRecord: the recipient.
std::string EncodeLeagueMessageHead(const std::string& handle, const std::string& real_name);
