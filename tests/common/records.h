// What tests write into the game's files by hand, in the form the files
// hold it: a player record as PLAYER.DAT stores it, a day counter (two
// bytes, low byte first), and today's date as the day file writes it.
#pragma once

#include <time.h>

#include <cstdint>
#include <string>

#include "tournament/players.h"

inline std::string PlayerRecordBytes(const PlayerRecord& record) {
  uint8_t bytes[kPlayerRecordSize];
  EncodePlayerRecord(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kPlayerRecordSize);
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
