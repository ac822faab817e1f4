// What tests write into the game's files by hand, in the form the files
// hold it, and read back from them: a player record as PLAYER.DAT stores
// it, a mailbox's message record, a day counter (two bytes, low byte first), and today's date as the
// day file writes it; and
// the wall clock's second of a local noon, for a test that fixes the date.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/coding.h"
#include "mail/message_record.h"
#include "tournament/players.h"

inline std::string PlayerRecordBytes(const PlayerRecord& record) {
  uint8_t bytes[kPlayerRecordSize];
  EncodePlayerRecord(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kPlayerRecordSize);
}

// A player of this BBS as PLAYER.DAT stores him.
inline std::string PlayerBytes(const char* handle, const char* real_name, uint32_t wealth, int16_t account) {
  PlayerRecord record;
  record.SetHandle(handle);
  record.SetRealName(real_name);
  record.wealth = wealth;
  record.account = account;
  return PlayerRecordBytes(record);
}

// The record the composer appends to a mailbox for a sender of this BBS.
inline std::string MessageBytes(const char* handle, const char* real_name, const std::string& text) {
  MessageRecord record;
  SetFieldText(&record.handle, handle);
  SetFieldText(&record.real_name, real_name);
  record.text = text;
  return EncodeMessageRecord(record);
}

// The record of an account in PLAYER.DAT's bytes; an empty record when the
// file does not reach it.
inline PlayerRecord RecordIn(const std::string& player_file, int account) {
  PlayerRecord record;
  if (account < 0 || player_file.size() < static_cast<size_t>(account + 1) * kPlayerRecordSize) return record;
  uint8_t bytes[kPlayerRecordSize];
  std::memcpy(bytes, player_file.data() + static_cast<size_t>(account) * kPlayerRecordSize, sizeof bytes);
  DecodePlayerRecord(bytes, &record);
  return record;
}

inline std::string Day(int day) {
  return std::string{static_cast<char>(day & 0xFF), static_cast<char>((day >> 8) & 0xFF)};
}

// "MM/DD/YY" of the local clock.
inline std::string Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

// The local noon of a date, as the wall clock's seconds: a clock fixed at
// noon keeps its date whatever the time zone's offset.
inline int64_t LocalNoon(int year, int month, int day) {
  tm noon{};
  noon.tm_year = year - 1900;
  noon.tm_mon = month - 1;
  noon.tm_mday = day;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&noon));
}
