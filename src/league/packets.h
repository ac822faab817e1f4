// The files that travel between league BBSs and what this BBS keeps of
// them: the player packet (PlayerRecords back to back), the 40-byte routing
// record, the forced reset notice, ROUTEINF.DAT (one routing record per
// origin BBS at origin x 40), the inbound merge and the routing report.
//
// RoutingRecord, little-endian (game/coding.h):
//   offset  0   9 bytes  creation date "MM/DD/YY", NUL-terminated
//   offset  9   9 bytes  creation time "HH:MM:SS", NUL-terminated
//   offset 18   4 bytes  creation time in seconds since 1970, signed
//   offset 22   4 bytes  receive time in seconds (the receiver's)
//   offset 26   4 bytes  routing time in seconds (receive minus creation)
//   offset 30   6 bytes  the origin's program version, NUL-terminated
//   offset 36   2 bytes  origin BBS number, signed
//   offset 38   2 bytes  reserved, written as 1
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tournament/players.h"

inline constexpr int kRoutingRecordSize = 40;
inline constexpr int kRoutingCreatedAt = 18;
inline constexpr int kRoutingReceivedAt = 22;
inline constexpr int kRoutingTimeAt = 26;
inline constexpr int kRoutingVersionAt = 30;
inline constexpr int kRoutingOriginAt = 36;
inline constexpr int kRoutingReservedAt = 38;
static_assert(kRoutingReservedAt + 2 == kRoutingRecordSize);

// ROUTEINF.DAT is made with records for BBS numbers 0 to 256, every byte
// '0', so a record never received names origin 0x3030, which is no BBS.
inline constexpr int kRouteInfoRecords = 257;
inline constexpr char kRouteInfoFill = '0';

struct RoutingRecord {
  std::array<char, 9> date{};
  std::array<char, 9> time{};
  int32_t created = 0;
  int32_t received = 0;
  int32_t routing_time = 0;
  std::array<char, 6> version{};
  int16_t origin = 0;
  int16_t reserved = 0;
};

void EncodeRoutingRecord(const RoutingRecord& record, uint8_t (&bytes)[kRoutingRecordSize]);
void DecodeRoutingRecord(const uint8_t (&bytes)[kRoutingRecordSize], RoutingRecord* record);

// The forced league reset notice ZEP_BJ_N.DAT: exactly these three signed
// 16-bit numbers, 6 bytes. The reset writes them and the inbound run acts on
// the file only when it holds them and nothing else.
inline constexpr std::array<int16_t, 3> kResetNoticeGuard = {7226, -3131, 1999};
inline constexpr int kResetNoticeSize = 6;
std::string EncodeResetNotice();
bool IsResetNotice(const std::string& bytes);

// Player packets hold at most one record per account number.
inline constexpr int kMaxPacketPlayers = kMaxAccountNumber + 1;

// OUT\ZEP_BJ_P.DAT: the players of this BBS, richest first; players not yet
// given a home BBS get this BBS's number, in PLAYER.DAT as well.
void WritePlayerPacket();
// OUT\ZEP_BJ_R.DAT, made now.
void WriteRoutingRecord();

// Merges IN\ZEP_BJ_R.DAT, IN\ZEP_BJ_P.DAT and IN\ZEP_BJ_M.<this BBS>, in this
// order, deleting each file once merged. sender_bbs is the league number of
// the BBS the archive came from (from its FROMBBS.DAT; 0 when unknown);
// archive_name, when given, names the archive in the log lines about
// records that were skipped. -1 when something the packets carry could not
// be stored (a packet not opened, a player record or a message not
// written: each shown and logged), so that the archive is kept for another
// run; 0 when all of it was merged (records refused by the rules below
// included).
//
// Whose players a packet may carry: a member sends its own players only, so
// each player record must have as home BBS the packet's owner (PacketOwner)
// and must not be a player of this BBS; others are skipped and logged.
int MergeInboundPackets(int16_t sender_bbs, const std::string& archive_name = "");

// The BBS whose players the archive's player packet may hold: the sender,
// unless the sender passes other members' archives on (no wagon wheel, or
// the sender is the hub), in which case the origin of the archive's routing
// record (0 when it had none that was valid). 0 when no member qualifies.
int16_t PacketOwner(int16_t sender_bbs, int16_t routing_origin);
// Why a record of a player packet owned by `owner` must not be merged, or
// nullptr when it may.
const char* PacketPlayerRefusal(const PlayerRecord& record, int16_t owner);
// True when the number is that of a member of the link table.
bool IsLeagueMember(int16_t bbs_number);

// The routing step of the merge: reads IN\ZEP_BJ_R.DAT, stamps it received,
// stores it and deletes the file. The origin stored, or 0 when none was.
int16_t ReadRoutingRecord(const std::string& log_name);
// Writes the record into ROUTEINF.DAT at its origin number; 0 or -1.
int StoreRoutingRecord(const RoutingRecord& record);
// Makes ROUTEINF.DAT with its 257 empty records when it is missing; 0 or -1.
int CreateRouteInfo(const std::string& path);

// The player step of the merge; -1 when the packet could not be opened
// (which ends the merge) or a record could not be written, else 0.
int MergePlayerPacket(int16_t owner, const std::string& log_name);

// BBSTIMES.ASC and BBSTIMES.ANS from ROUTEINF.DAT: the ROUTE job. 0, or
// -1 when ROUTEINF.DAT could not be opened or a bulletin not written (shown
// and logged).
int WriteRoutingReport();
