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
// What the league's packets may add here: new players only below this
// account number. The last 4,096 numbers stay for this BBS's own callers,
// however many players another member sends (a member's packet of 40,000
// would otherwise fill the tournament on every BBS); a league of dozens of
// BBSs with hundreds of players each stays far below it and is merged
// whole. Updates of players already here are never held back.
inline constexpr int kAccountsKeptForCallers = 4096;
inline constexpr int kLeagueAccountLimit = kMaxAccountNumber + 1 - kAccountsKeptForCallers;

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
//
// When a packet was made: the creation time of the archive's routing
// record, when that record is the owner's own (a record of another BBS
// tells another clock). With it, and with when this BBS's tournament began
// (players.h), the merge keeps three rules, whatever order archives arrive
// in:
// (a) nothing made before this tournament began is merged (at the same
//     second counts as before); once a beginning is known, neither is a
//     packet whose making time is not known;
// (b) and (c) of two records of one player, the later made wins, whatever
//     their days: after a member's own reset its players' new records
//     replace the old ones, whose days are higher. A packet without a date
//     where no beginning is known is merged as it always was, by the day
//     last played.
// What this assumes of clocks: (c) compares two times of one member's own
// clock, so only a clock set back between two packets matters (its later
// packets count as older until it passes the time it was set back from).
// A making time more than kMostAheadSeconds ahead of this BBS's clock is
// taken as that far ahead: a member whose clock ran a year ahead and is set
// right has its players' updates held back here for a day at most, not a
// year (and while it runs that far ahead, of its packets the last merged
// wins).
// (a) compares the maker's clock with this BBS's: a maker whose clock is an
// hour (a day) ahead gets packets of the last hour (day) before this BBS's
// reset through, and their players are listed until the maker's next
// records replace them by (c); one an hour (a day) behind has the packets
// it makes in the first hour (day) after this BBS's reset refused, and its
// players arrive with its next daily packet after that, which holds them
// all again. A packet a member made after this BBS reset but before the
// member itself had seen the reset is not known to be old: its players are
// listed here until the member's new records replace them.
inline constexpr int64_t kMostAheadSeconds = 24 * 3600;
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
// stores it and deletes the file. The origin stored, or 0 when none was;
// its creation time in *created when asked.
int16_t ReadRoutingRecord(const std::string& log_name, int32_t* created = nullptr);
// Writes the record into ROUTEINF.DAT at its origin number; 0 or -1.
int StoreRoutingRecord(const RoutingRecord& record);
// Makes ROUTEINF.DAT with its 257 empty records when it is missing; 0 or -1.
int CreateRouteInfo(const std::string& path);

// The player step of the merge, for a packet made at made_at (seconds of
// the owner's clock; 0 when not known); -1 when the packet could not be
// opened (which ends the merge) or a record could not be written, else 0.
int MergePlayerPacket(int16_t owner, const std::string& log_name, int64_t made_at = 0);

// BBSTIMES.ASC and BBSTIMES.ANS from ROUTEINF.DAT: the ROUTE job. 0, or
// -1 when ROUTEINF.DAT could not be opened or a bulletin not written (shown
// and logged).
int WriteRoutingReport();
