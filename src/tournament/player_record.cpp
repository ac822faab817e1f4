// The 186-byte player record as it lies in PLAYER.DAT and in the player
// packets: every field little-endian at a fixed offset, no padding, text
// fields kept with all their bytes (also those after the NUL) so that a
// record read and written back is unchanged byte for byte.
//
//   offset  width  field
//        0     21  handle (NUL-terminated; "Deleted" in any case = deleted)
//       21     51  real name (NUL-terminated)
//       72      2  home BBS number, signed
//       74      2  day last played, signed
//       76      4  wealth, unsigned
//       80      4  reserved
//       84      2  reserved
//       86      2  account number, signed (the record's index)
//       88     98  reserved
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "tournament/players.h"

namespace {

constexpr int kHandleAt = 0;
constexpr int kRealNameAt = 21;
constexpr int kHomeBbsAt = 72;
constexpr int kDayLastPlayedAt = 74;
constexpr int kWealthAt = 76;
constexpr int kReserved80At = 80;
constexpr int kReserved84At = 84;
constexpr int kAccountAt = 86;
constexpr int kReserved88At = 88;

static_assert(kRealNameAt == kHandleAt + sizeof(PlayerRecord::handle));
static_assert(kHomeBbsAt == kRealNameAt + sizeof(PlayerRecord::real_name));
static_assert(kPlayerRecordSize == kReserved88At + sizeof(PlayerRecord::reserved_88));

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t Get32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// The text of a field up to its NUL, or the whole field when a damaged
// record has none.
template <size_t N>
std::string FieldText(const std::array<char, N>& field) {
  return std::string(field.data(), strnlen(field.data(), N));
}

// Like strcpy into the field: the bytes after the new terminator stay as
// they were (a deletion leaves every other byte of the record alone).
template <size_t N>
void SetFieldText(std::array<char, N>* field, const std::string& text) {
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), length, field->begin());
  (*field)[length] = '\0';
}

}  // namespace

std::string PlayerRecord::Handle() const { return FieldText(handle); }

std::string PlayerRecord::RealName() const { return FieldText(real_name); }

void PlayerRecord::SetHandle(const std::string& text) { SetFieldText(&handle, text); }

void PlayerRecord::SetRealName(const std::string& text) { SetFieldText(&real_name, text); }

// The word and its NUL: never more than 8 bytes of the 21-byte field.
bool PlayerRecord::IsDeleted() const { return strncasecmp(handle.data(), "Deleted", sizeof "Deleted") == 0; }

void EncodePlayerRecord(const PlayerRecord& record, uint8_t (&bytes)[kPlayerRecordSize]) {
  std::memcpy(bytes + kHandleAt, record.handle.data(), record.handle.size());
  std::memcpy(bytes + kRealNameAt, record.real_name.data(), record.real_name.size());
  Put16(bytes + kHomeBbsAt, static_cast<uint16_t>(record.home_bbs));
  Put16(bytes + kDayLastPlayedAt, static_cast<uint16_t>(record.day_last_played));
  Put32(bytes + kWealthAt, record.wealth);
  Put32(bytes + kReserved80At, record.reserved_80);
  Put16(bytes + kReserved84At, record.reserved_84);
  Put16(bytes + kAccountAt, static_cast<uint16_t>(record.account));
  std::memcpy(bytes + kReserved88At, record.reserved_88.data(), record.reserved_88.size());
}

void DecodePlayerRecord(const uint8_t (&bytes)[kPlayerRecordSize], PlayerRecord* record) {
  std::memcpy(record->handle.data(), bytes + kHandleAt, record->handle.size());
  std::memcpy(record->real_name.data(), bytes + kRealNameAt, record->real_name.size());
  record->home_bbs = static_cast<int16_t>(Get16(bytes + kHomeBbsAt));
  record->day_last_played = static_cast<int16_t>(Get16(bytes + kDayLastPlayedAt));
  record->wealth = Get32(bytes + kWealthAt);
  record->reserved_80 = Get32(bytes + kReserved80At);
  record->reserved_84 = Get16(bytes + kReserved84At);
  record->account = static_cast<int16_t>(Get16(bytes + kAccountAt));
  std::memcpy(record->reserved_88.data(), bytes + kReserved88At, record->reserved_88.size());
}
