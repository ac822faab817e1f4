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

#include "game/coding.h"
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

}  // namespace

std::string PlayerRecord::Handle() const { return FieldText(handle); }

std::string PlayerRecord::RealName() const { return FieldText(real_name); }

void PlayerRecord::SetHandle(const std::string& text) { SetFieldText(&handle, text); }

void PlayerRecord::SetRealName(const std::string& text) { SetFieldText(&real_name, text); }

// The word and its NUL: never more than 8 bytes of the 21-byte field.
bool PlayerRecord::IsDeleted() const { return strncasecmp(handle.data(), "Deleted", sizeof "Deleted") == 0; }

void EncodePlayerRecord(const PlayerRecord& record, uint8_t (&bytes)[kPlayerRecordSize]) {
  EncodeField(bytes + kHandleAt, record.handle);
  EncodeField(bytes + kRealNameAt, record.real_name);
  EncodeSigned16(bytes + kHomeBbsAt, record.home_bbs);
  EncodeSigned16(bytes + kDayLastPlayedAt, record.day_last_played);
  EncodeFixed32(bytes + kWealthAt, record.wealth);
  EncodeFixed32(bytes + kReserved80At, record.reserved_80);
  EncodeFixed16(bytes + kReserved84At, record.reserved_84);
  EncodeSigned16(bytes + kAccountAt, record.account);
  std::memcpy(bytes + kReserved88At, record.reserved_88.data(), record.reserved_88.size());
}

void DecodePlayerRecord(const uint8_t (&bytes)[kPlayerRecordSize], PlayerRecord* record) {
  DecodeField(bytes + kHandleAt, &record->handle);
  DecodeField(bytes + kRealNameAt, &record->real_name);
  record->home_bbs = DecodeSigned16(bytes + kHomeBbsAt);
  record->day_last_played = DecodeSigned16(bytes + kDayLastPlayedAt);
  record->wealth = DecodeFixed32(bytes + kWealthAt);
  record->reserved_80 = DecodeFixed32(bytes + kReserved80At);
  record->reserved_84 = DecodeFixed16(bytes + kReserved84At);
  record->account = DecodeSigned16(bytes + kAccountAt);
  std::memcpy(record->reserved_88.data(), bytes + kReserved88At, record->reserved_88.size());
}
