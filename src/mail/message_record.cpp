// Coding of mailbox messages, and the one text buffer they are read into
// and written from.
#include "mail/message_record.h"

#include <algorithm>
#include <cstring>

#include "game/coding.h"

std::array<char, kMessageTextSize> message_text{};

std::string MessageText() { return std::string(message_text.data(), strnlen(message_text.data(), kMessageTextSize)); }

void SetMessageText(const std::string& text) {
  message_text.fill('\0');
  // Of a 4,000-byte text the first 3,749 bytes are kept, and the fill above has already supplied
  // the closing NUL.
  const size_t length = std::min(text.size(), kMessageTextSize - 1);
  std::copy_n(text.begin(), length, message_text.begin());
}

std::string EncodeMessageRecord(const MessageRecord& record) {
  uint8_t head[kMessageHeadSize];
  EncodeField(head + kMessageHandleAt, record.handle);
  EncodeField(head + kMessageRealNameAt, record.real_name);
  EncodeSigned16(head + kMessageHomeBbsAt, record.home_bbs);
  // The cast cannot wrap for text taken from message_text, which stays far below 32,767 bytes.
  EncodeSigned16(head + kMessageLengthAt, static_cast<int16_t>(record.text.size()));
  // The explicit size carries the head's zero bytes along; a plain C-string conversion would stop
  // at the first.
  return std::string(reinterpret_cast<const char*>(head), sizeof head) + record.text;
}

void DecodeMessageHead(const uint8_t (&head)[kMessageHeadSize], MessageRecord* record) {
  DecodeField(head + kMessageHandleAt, &record->handle);
  DecodeField(head + kMessageRealNameAt, &record->real_name);
  record->home_bbs = DecodeSigned16(head + kMessageHomeBbsAt);
  // A stored 40,000 comes out here as -25,536, so ReadMessage takes the length from the head bytes
  // as unsigned instead.
  record->length = DecodeSigned16(head + kMessageLengthAt);
}

std::string EncodeLeagueMessageHead(const std::string& handle, const std::string& real_name) {
  std::array<char, 21> handle_field{};
  std::array<char, 51> name_field{};
  SetFieldText(&handle_field, handle);
  SetFieldText(&name_field, real_name);
  uint8_t head[kLeagueMessageHeadSize];
  EncodeField(head, handle_field);
  // The name starts at byte 21, and 21 + 51 fills the 72-byte head exactly.
  EncodeField(head + handle_field.size(), name_field);
  return std::string(reinterpret_cast<const char*>(head), sizeof head);
}
