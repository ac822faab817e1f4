// Coding of mailbox messages, and the limit of their text.
#include "mail/message_record.h"

#include <algorithm>
#include <cstring>

#include "game/coding.h"

// Converts mailbox messages between fields and stored bytes, and cuts text to the length limit.
// The encoder does not cut, so text must be fitted before it gets there. Decoding covers the head
// alone; ParseMailbox checks the length and takes the text itself.
std::string FitMessageText(std::string text) {
  if (text.size() > kMessageTextSize - 1) text.resize(kMessageTextSize - 1);
  return text;
}

std::string EncodeMessageRecord(const MessageRecord& record) {
  uint8_t head[kMessageHeadSize];
  EncodeField(head + kMessageHandleAt, record.handle);
  EncodeField(head + kMessageRealNameAt, record.real_name);
  EncodeSigned16(head + kMessageHomeBbsAt, record.home_bbs);
  // At most 3749 fits the signed field; a size of 32768 would be stored as -32768, where
  // ParseMailbox stops reading.
  EncodeSigned16(head + kMessageLengthAt, static_cast<int16_t>(record.text.size()));
  return std::string(reinterpret_cast<const char*>(head), sizeof head) + record.text;
}

void DecodeMessageHead(const uint8_t (&head)[kMessageHeadSize], MessageRecord* record) {
  DecodeField(head + kMessageHandleAt, &record->handle);
  DecodeField(head + kMessageRealNameAt, &record->real_name);
  record->home_bbs = DecodeSigned16(head + kMessageHomeBbsAt);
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
