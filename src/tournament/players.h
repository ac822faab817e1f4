// The tournament's players: the 186-byte PlayerRecord in PLAYER.DAT (and in
// the league's player packets), the day counter in CURRENT.DAY, the caller's
// current record, and the list of all players that listings, look-ups and
// sign-on work from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kPlayerRecordSize = 186;
// Account numbers are signed 16-bit: PLAYER.DAT holds at most 32,768 records.
inline constexpr int kMaxAccountNumber = 32767;

// One player. The text fields keep their stored bytes exactly (also what lies
// after the terminating NUL), so that a record read and written again, or
// copied in part to the presence file, is unchanged byte for byte.
struct PlayerRecord {
  std::array<char, 21> handle{};     // NUL-terminated; "Deleted" (any case) marks a deleted record
  std::array<char, 51> real_name{};  // the caller's name as the BBS gave it
  int16_t home_bbs = 0;              // league number of the player's BBS; 0 outside a league
  int16_t day_last_played = 0;
  uint32_t wealth = 0;
  uint32_t reserved_80 = 0;
  uint16_t reserved_84 = 0;
  int16_t account = 0;  // the record's index in PLAYER.DAT
  std::array<uint8_t, 98> reserved_88{};
  // Not one of the 186 bytes: which player of which tournament holds the
  // account, as ZEP_BJ.IDS keeps it beside PLAYER.DAT (see below). Read
  // with the record; 0 for a packet's record and where the file has none.
  uint32_t join_serial = 0;

  std::string Handle() const;  // up to the NUL
  std::string RealName() const;
  void SetHandle(const std::string& text);    // cut to 20 characters
  void SetRealName(const std::string& text);  // cut to 50 characters
  bool IsDeleted() const;
};

void EncodePlayerRecord(const PlayerRecord& record, uint8_t (&bytes)[kPlayerRecordSize]);
void DecodePlayerRecord(const uint8_t (&bytes)[kPlayerRecordSize], PlayerRecord* record);

// One entry of the player list.
struct PlayerListEntry {
  int16_t account = 0;
  std::string handle;
  std::string real_name;
  int16_t home_bbs = 0;
  uint32_t wealth = 0;
};

// Orders of the player list.
enum class PlayerOrder {
  kByBbs,             // highest home BBS number first
  kByWealth,          // highest wealth first
  kReverseFileOrder,  // the last record of PLAYER.DAT first
};

// The file a player record is read from or written to.
enum class RecordFile {
  kPlayerFile,  // PLAYER.DAT
  kPacket,      // the player packet: IN\ZEP_BJ_P.DAT when read, OUT\ZEP_BJ_P.DAT when written
};

extern int16_t current_day;
extern PlayerRecord current_player;
// A player record is current: the exit clean-up saves it and leaves the table.
extern bool signed_on;
// Every record of PLAYER.DAT that is not deleted, in the order of the last
// LoadPlayerList. Callers walk it and never change it.
extern std::vector<PlayerListEntry> player_list;

// One rule for every write-back: a record read from PLAYER.DAT is written
// back only over the same player of the same tournament. Each join (sign-on
// of a new player, a league packet's new player) draws a new random join
// serial for its account and keeps it in ZEP_BJ.IDS, 4 bytes per account;
// the reset removes that file with PLAYER.DAT. A write-back whose serial is
// not the one on file (the account was handed to another player, or the
// tournament started again), or that finds the player deleted or no record
// at its place at all, writes nothing, pads nothing, and is logged once.
//
// A write-back refused because the player on file is deleted, or is not
// the writer's player any more (another player or another tournament).
inline constexpr int kPlayerDeleted = -6;
inline constexpr int kPlayerGone = -7;

// 0 when read, -1 when not.
// A record of PLAYER.DAT always comes back with its index as account number
// (a differing stored number is repaired, with a log line).
int ReadPlayerRecord(PlayerRecord* record, int index, RecordFile source);
// Ends the door when the file cannot be opened. 0 when the file holds what it should; -1 when the record
// could not be written (a full disk, a file-size limit), which the caller
// has been shown and the log given, and the file is as it was before;
// kPlayerDeleted or kPlayerGone when the rule above refused it.
int WritePlayerRecord(const PlayerRecord& record, int index, RecordFile target);

// What the caller has staked in a table round that is not settled yet. The
// balance the caller is shown keeps it; PLAYER.DAT does not, from the moment
// it is bet, so a caller who leaves before the round is settled (even when
// the door is killed and no clean-up runs) has lost it. Settlement pays
// stake and winnings back into the balance.
extern uint32_t stake_in_play;
// Writes current_player to PLAYER.DAT, less the stake in play; the result of
// WritePlayerRecord. When the rule refuses it, the caller is no player of
// this tournament any more: he is told so once and returned to the BBS.
int WriteCurrentPlayer();
// The same write for the exit clean-up, which shows the caller nothing more
// (a refusal is only logged).
int SaveCurrentPlayerAtExit();
// The join serial of one account (0 where none), and of every account by
// account number.
uint32_t JoinSerialOf(int account);
std::vector<uint32_t> ReadJoinSerials();
// Ends the tournament's players: PLAYER.DAT, ZEP_BJ.IDS and ZEP_BJ.MAD
// removed while PLAYER.DAT is held, so no write-back falls between them,
// and ZEP_BJ.BEG says from then on that the next tournament began at
// next_tournament_began (this BBS's wall clock, in seconds).
void RemovePlayerFile(int64_t next_tournament_began);

// What this BBS keeps of the league's player packets beside PLAYER.DAT, so
// that a reset is a clean cut and the later made of two records of a
// player wins, whatever order their packets arrive in (the rules are the
// merge's, league/packets.h):
// - ZEP_BJ.BEG: when this BBS's current tournament began, 4 bytes, signed,
//   seconds since 1970 by this BBS's clock; written by every reset.
// - ZEP_BJ.MAD: 4 bytes per account number, signed: when the packet that
//   brought the account's record was made, in seconds by the clock of the
//   record's home BBS (its routing record says so); 0 where that is not
//   known (a player of this BBS, a record from before this file, a packet
//   without a date).
// Both are written only while PLAYER.DAT is held for the write, as
// ZEP_BJ.IDS is, and every write of a packet's record checks them under
// that same hold.
//
// When this BBS's current tournament began; 0 when no reset has said so.
int64_t TournamentBegan();
// A league record refused because its packet was made before this
// tournament began (at the same second counts as before), or made before
// the one on file.
inline constexpr int kMadeBeforeTournament = -8;
inline constexpr int kOlderRecord = -9;
// Writes a packet's record over the same player of this tournament, as
// WritePlayerRecord does, and keeps made_at (0: not known) in ZEP_BJ.MAD;
// kMadeBeforeTournament when this tournament began at or after made_at (a
// record not known to be made later counts as before, once a beginning is
// known), kOlderRecord when the record on file was made later.
int WriteMergedPlayerRecord(const PlayerRecord& record, int index, int64_t made_at);

// Rebuilds player_list in the order; ties keep reverse file order.
void LoadPlayerList(PlayerOrder order);
// Puts one entry into player_list where the order says.
void InsertPlayerSorted(const PlayerListEntry& entry, PlayerOrder order);
// True when PLAYER.DAT still holds the entry's player at its account
// number: the record there is not deleted and has his handle and real name.
// A player deleted since the entry was read, or a new player given the freed
// number, is someone else, whose mailbox a message for the entry must not
// reach.
bool StillThePlayer(const PlayerListEntry& entry);

// Gives a new player the next account number and writes the record, as one
// step that no other node can interleave with: the number is one more than
// the highest account number of a player that is not deleted (0 for the
// first). Returns the account number; -1 when the tournament is full (the
// number would pass kMaxAccountNumber); kNotWritten when the record could
// not be written (the caller has been shown why, and PLAYER.DAT is as it
// was); kHandleTaken when a player of the new player's BBS has the handle (in any
// letter case); kNameTaken when the new player's real name already has a
// record of that BBS (or of none), which sign-on then finds.
inline constexpr int kHandleTaken = -2;
inline constexpr int kNameTaken = -3;
inline constexpr int kNotWritten = -5;
// The record's join_serial is the new one.
int CreatePlayerRecord(PlayerRecord* record);

// Writes a player who is new here (one a league packet brings) at an
// account number that is free: past the end of PLAYER.DAT or holding a
// deleted record. 0 when written; kAccountTaken when a player holds the
// number (one who joined on another node meanwhile); kMadeBeforeTournament
// as for WriteMergedPlayerRecord; -1 when the record could not be written.
// The new join serial in *serial when asked; made_at goes to ZEP_BJ.MAD.
inline constexpr int kAccountTaken = -4;
int WriteNewPlayerRecord(const PlayerRecord& record, int index, uint32_t* serial = nullptr, int64_t made_at = 0);
