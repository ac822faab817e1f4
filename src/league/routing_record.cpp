// Routing records: the one a packet carries (when and by which version the
// archive was made), its receipt on arrival, and ROUTEINF.DAT, where the last
// record from every origin BBS is kept for the routing report. Also the
// forced reset notice's guard value, which travels next to them.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>

#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/shared_file.h"
#include "league/packets.h"
#include "platform/platform.h"

void EncodeRoutingRecord(const RoutingRecord& record, uint8_t (&bytes)[kRoutingRecordSize]) {
  EncodeField(bytes, record.date);
  EncodeField(bytes + record.date.size(), record.time);
  EncodeFixed32(bytes + kRoutingCreatedAt, static_cast<uint32_t>(record.created));
  EncodeFixed32(bytes + kRoutingReceivedAt, static_cast<uint32_t>(record.received));
  EncodeFixed32(bytes + kRoutingTimeAt, static_cast<uint32_t>(record.routing_time));
  EncodeField(bytes + kRoutingVersionAt, record.version);
  EncodeSigned16(bytes + kRoutingOriginAt, record.origin);
  EncodeSigned16(bytes + kRoutingReservedAt, record.reserved);
}

void DecodeRoutingRecord(const uint8_t (&bytes)[kRoutingRecordSize], RoutingRecord* record) {
  DecodeField(bytes, &record->date);
  DecodeField(bytes + record->date.size(), &record->time);
  record->created = static_cast<int32_t>(DecodeFixed32(bytes + kRoutingCreatedAt));
  record->received = static_cast<int32_t>(DecodeFixed32(bytes + kRoutingReceivedAt));
  record->routing_time = static_cast<int32_t>(DecodeFixed32(bytes + kRoutingTimeAt));
  DecodeField(bytes + kRoutingVersionAt, &record->version);
  record->origin = DecodeSigned16(bytes + kRoutingOriginAt);
  record->reserved = DecodeSigned16(bytes + kRoutingReservedAt);
}

std::string EncodeResetNotice() {
  uint8_t bytes[kResetNoticeSize];
  for (size_t i = 0; i < kResetNoticeGuard.size(); ++i) EncodeSigned16(bytes + 2 * i, kResetNoticeGuard[i]);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

bool IsResetNotice(const std::string& bytes) { return bytes == EncodeResetNotice(); }

bool IsLeagueMember(int16_t bbs_number) {
  for (const LinkEntry& link : league_config.links)
    if (link.bbs_number == bbs_number) return true;
  return false;
}

namespace {

void ReportRouteInfoError(const std::string& path) {
  ReportFailure("ERROR Opening: ROUTEINF.DAT file", "`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
}

// The local date and time of the (replaceable) wall clock as the record
// keeps them.
void StampCreation(RoutingRecord* record) {
  const time_t now = static_cast<time_t>(platform::WallSeconds());
  tm local{};
  localtime_r(&now, &local);
  char date[40];
  char time[40];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  SetFieldText(&record->date, date);
  SetFieldText(&record->time, time);
  record->created = static_cast<int32_t>(now);
}

}  // namespace

void WriteRoutingRecord() {
  RoutingRecord record;
  StampCreation(&record);
  od_printf("`Cyan`     - Creating routing time information...\n\r");
  od_printf("`cyan`       Current Date: `bright cyan`%s`cyan`  Time: `bright cyan`%s`cyan`\n\r",
            FieldText(record.date).c_str(), FieldText(record.time).c_str());
  record.reserved = 1;
  SetFieldText(&record.version, kVersion);
  record.origin = this_bbs_number;

  const std::string path = OutboundRoutingFileName();
  const int fd = NOpen(path, kOpenCreateUpdate);
  if (fd < 0) {
    ReportFailure("ERROR: Couldn't create/open the OUT\\GAME_R.DAT file\n\r",
                  "`bright red`ERROR: Couldn't create/open the OUT\\%s_R.DAT file\n\r", kBaseName);
    return;
  }
  uint8_t bytes[kRoutingRecordSize];
  EncodeRoutingRecord(record, bytes);
  if (!platform::WriteAt(fd, 0, bytes, sizeof bytes)) od_log_write("ERROR Writing: " + path);
  platform::CloseShared(fd);
}

int CreateRouteInfo(const std::string& path) {
  if (platform::FileExists(path)) return 0;
  FILE* stream = NOpenStream(path, kOpenCreateUpdate, INTENT_UPDATE);
  if (stream == nullptr) return -1;
  const std::string empty(static_cast<size_t>(kRouteInfoRecords) * kRoutingRecordSize, kRouteInfoFill);
  const bool written = std::fwrite(empty.data(), empty.size(), 1, stream) == 1;
  if (std::fclose(stream) != 0 || !written) {
    od_log_write("ERROR Writing: " + path);
    return -1;
  }
  return 0;
}

int StoreRoutingRecord(const RoutingRecord& record) {
  const std::string path = RouteInfoFileName();
  FILE* stream = CreateRouteInfo(path) == 0 ? NOpenStream(path, kOpenCreateUpdate, INTENT_UPDATE) : nullptr;
  if (stream == nullptr) {
    ReportRouteInfoError(path);
    return -1;
  }
  uint8_t bytes[kRoutingRecordSize];
  EncodeRoutingRecord(record, bytes);
  // Origins are checked by the caller: never negative, so the record lands
  // inside the file or extends it.
  const bool written = fseeko(stream, static_cast<off_t>(record.origin) * kRoutingRecordSize, SEEK_SET) == 0 &&
                       std::fwrite(bytes, sizeof bytes, 1, stream) == 1;
  if (std::fclose(stream) != 0 || !written) {
    od_log_write("ERROR Writing: " + path);
    return -1;
  }
  return 0;
}

int16_t ReadRoutingRecord(const std::string& log_name, int32_t* created) {
  const std::string path = InboundRoutingFileName();
  if (!platform::FileExists(path)) return 0;
  const int fd = NOpen(path, kOpenCreateUpdate);
  if (fd < 0) {
    ReportFailure("ERROR: Couldn't create/open the IN\\GAME_R.DAT file\n\r",
                  "`bright red`ERROR: Couldn't create/open the IN\\%s_R.DAT file\n\r", kBaseName);
    return 0;
  }
  uint8_t bytes[kRoutingRecordSize];
  const long got = platform::ReadAt(fd, 0, bytes, sizeof bytes);
  platform::CloseShared(fd);
  platform::RemoveFile(path);
  if (got != kRoutingRecordSize) {
    od_log_write(log_name + ": routing record skipped: " + std::to_string(got < 0 ? 0 : got) + " bytes, not " +
                 std::to_string(kRoutingRecordSize));
    return 0;
  }
  RoutingRecord record;
  DecodeRoutingRecord(bytes, &record);
  // The origin picks the record's place in ROUTEINF.DAT and is shown by
  // name: only a member other than this BBS can have sent it.
  if (!IsLeagueMember(record.origin) || record.origin == this_bbs_number) {
    od_log_write(log_name + ": routing record skipped: origin " + std::to_string(record.origin) +
                 " is no other member of the league");
    return 0;
  }
  record.received = static_cast<int32_t>(platform::WallSeconds());
  // A creation time from a damaged or hostile record may lie further from
  // ours than the 32-bit field can count: such a routing time is held at
  // the field's end instead of overflowing.
  const int64_t routing_time = static_cast<int64_t>(record.received) - record.created;
  record.routing_time = static_cast<int32_t>(std::clamp<int64_t>(routing_time, INT32_MIN, INT32_MAX));

  const long hours = record.routing_time / 3600;
  const long minutes = record.routing_time % 3600 / 60;
  od_printf(
      "\n\r`Cyan`     - Origin `bright cyan`%s`cyan`      Routing time `bright cyan`%2.2ld:%2.2ld`cyan` (hours:min)\n\r",
      BbsNameByNumber(record.origin).c_str(), hours, minutes);
  od_printf("`cyan`       Packet created on `bright cyan`%s`cyan` at `bright cyan`%s`cyan`\n\r",
            FieldText(record.date).c_str(), FieldText(record.time).c_str());
  od_printf("`cyan`       Remote Version `bright cyan`%s`cyan`", FieldText(record.version).c_str());
  od_printf("\n\r");
  StoreRoutingRecord(record);
  if (created != nullptr) *created = record.created;
  return record.origin;
}
