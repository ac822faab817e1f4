// Player records on file: reading and writing one record of PLAYER.DAT or
// of a league player packet, joining a new player, and the day counter
// that every record read refreshes. Each operation opens its file, makes
// one transfer and closes it again; readers share, writers hold the file
// alone for the one write.
//
// Here too the one rule of every write-back into PLAYER.DAT (players.h):
// the join serials of ZEP_BJ.IDS, read and written only while PLAYER.DAT is
// open, so they change together with the records they stand for; so are
// the league's made-at times (ZEP_BJ.MAD) and the tournament's beginning
// (ZEP_BJ.BEG).
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/screens.h"
#include "game/shared_file.h"
#include "platform/platform.h"
#include "tournament/day_counter.h"
#include "tournament/players.h"

int16_t current_day = 0;
PlayerRecord current_player;
bool signed_on = false;
uint32_t stake_in_play = 0;

namespace {

// Records read at a time when a whole file is scanned.
constexpr size_t kRecordsPerRead = 1024;

std::string RecordFilePath(RecordFile which, std::string (*packet_file)()) {
  return which == RecordFile::kPlayerFile ? PlayerFileName() : packet_file();
}

int64_t StreamLength(FILE* stream) { return std::max<int64_t>(0, platform::FileLength(fileno(stream))); }

int64_t RecordOffset(int index) { return static_cast<int64_t>(index) * kPlayerRecordSize; }

// True when the file holds the whole record at index.
bool HoldsRecord(FILE* stream, int index) {
  return index >= 0 && StreamLength(stream) >= RecordOffset(index) + kPlayerRecordSize;
}

bool ReadRecordAt(FILE* stream, int index, PlayerRecord* record) {
  uint8_t bytes[kPlayerRecordSize];
  if (fseeko(stream, RecordOffset(index), SEEK_SET) != 0) return false;
  if (fread(bytes, sizeof bytes, 1, stream) != 1) return false;
  DecodePlayerRecord(bytes, record);
  return true;
}

// The record at its place, written past the stream's buffer so that a
// failure is known here; a position past the end extends the file (the gap
// reads as zeros). A write that fails (a full disk, a file-size limit) leaves
// the file as long as it was: a record begun past the old end is cut off
// again, so the file never ends in part of a record. The system's reason in
// *error when it fails.
bool WriteRecordAt(FILE* stream, int index, const PlayerRecord& record, std::string* error) {
  uint8_t bytes[kPlayerRecordSize];
  EncodePlayerRecord(record, bytes);
  const int fd = fileno(stream);
  const int64_t length = platform::FileLength(fd);
  if (length >= 0 && platform::WriteAt(fd, RecordOffset(index), bytes, sizeof bytes)) return true;
  *error = std::strerror(errno);
  if (length >= 0 && length < RecordOffset(index) + kPlayerRecordSize) platform::CutFile(fd, length);
  return false;
}

// Closes a stream we wrote; when the record did not reach the file, says so
// to the caller and in the log, with the path and the reason. True when all
// of it did.
bool CloseWritten(FILE* stream, bool written, const std::string& path, std::string error) {
  errno = 0;
  const bool closed = fclose(stream) == 0;
  if (written && closed) return true;
  if (error.empty()) error = std::strerror(errno);
  ReportFailure("ERROR Writing: " + path + ": " + error, "`bright red`ERROR WRITING %s\n\r", path.c_str());
  return false;
}

// The record file opened for one write, or the door ends.
FILE* OpenForWriting(const std::string& path) {
  FILE* stream = NOpenStream(path, kOpenUpdate, INTENT_UPDATE);
  if (stream != nullptr) return stream;
  ReportFailure("ERROR Opening: " + path, "`bright red`ERROR OPENING %s\n\r", path.c_str());
  od_exit(1, false);
}

// ZEP_BJ.IDS: 4 bytes per account number, the join serial of the player
// who holds it; a missing file or a short one reads as 0 (a PLAYER.DAT
// from before the serials: its players all have serial 0, and a new
// player's serial is never 0).
constexpr int kSerialSize = 4;

int64_t SerialOffset(int index) { return static_cast<int64_t>(index) * kSerialSize; }

uint32_t ReadJoinSerial(int index) {
  const int fd = platform::OpenSharedForReading(JoinSerialFileName());
  if (fd < 0) return 0;
  uint8_t bytes[kSerialSize] = {};
  const bool read = platform::ReadAt(fd, SerialOffset(index), bytes, sizeof bytes) == kSerialSize;
  platform::CloseShared(fd);
  return read ? DecodeFixed32(bytes) : 0;
}

// A serial for a new player of the account: never 0, never the one the
// account had, so no earlier holder's write-back matches it.
uint32_t NewJoinSerial(int index) {
  const uint32_t old = ReadJoinSerial(index);
  for (;;) {
    const uint32_t serial = static_cast<uint32_t>(platform::EntropySeed());
    if (serial != 0 && serial != old) return serial;
  }
}

// A failure is logged: the account then keeps its old serial, and an
// earlier holder's write-back would pass the rule.
void WriteJoinSerial(int index, uint32_t serial) {
  const std::string path = JoinSerialFileName();
  const int fd = platform::OpenShared(path, true);
  uint8_t bytes[kSerialSize];
  EncodeFixed32(bytes, serial);
  const bool written = fd >= 0 && platform::WriteAt(fd, SerialOffset(index), bytes, sizeof bytes);
  if (fd >= 0) platform::CloseShared(fd);
  if (!written) od_log_write("ERROR Writing: " + path + ": join serial of account " + std::to_string(index));
}

// ZEP_BJ.MAD and ZEP_BJ.BEG (players.h): 4 signed bytes per account, and 4
// for the whole tournament; missing or short, they read as 0.
constexpr int kMadeAtSize = 4;

int64_t ReadMadeAt(int index) {
  const int fd = platform::OpenSharedForReading(MadeAtFileName());
  if (fd < 0) return 0;
  uint8_t bytes[kMadeAtSize] = {};
  const bool read = platform::ReadAt(fd, static_cast<int64_t>(index) * kMadeAtSize, bytes, sizeof bytes) == kMadeAtSize;
  platform::CloseShared(fd);
  return read ? static_cast<int32_t>(DecodeFixed32(bytes)) : 0;
}

// A made-at that is not known needs no file where there is none. A failure
// is logged: the account then keeps the time of its earlier record, and an
// older packet than the one written could pass the rule.
void WriteMadeAt(int index, int64_t made_at) {
  const std::string path = MadeAtFileName();
  if (made_at == 0 && !platform::FileExists(path)) return;
  const int fd = platform::OpenShared(path, true);
  uint8_t bytes[kMadeAtSize];
  EncodeFixed32(bytes, static_cast<uint32_t>(static_cast<int32_t>(made_at)));
  const bool written = fd >= 0 && platform::WriteAt(fd, static_cast<int64_t>(index) * kMadeAtSize, bytes, sizeof bytes);
  if (fd >= 0) platform::CloseShared(fd);
  if (!written) od_log_write("ERROR Writing: " + path + ": made-at time of account " + std::to_string(index));
}

void WriteTournamentStart(int64_t began) {
  const std::string path = TournamentStartFileName();
  const int fd = platform::OpenShared(path, true);
  uint8_t bytes[kMadeAtSize];
  EncodeFixed32(bytes, static_cast<uint32_t>(static_cast<int32_t>(began)));
  const bool written = fd >= 0 && platform::WriteWholeFile(fd, bytes, sizeof bytes);
  if (fd >= 0) platform::CloseShared(fd);
  if (!written) od_log_write("ERROR Writing: " + path + ": the moment the tournament began");
}

// Why a league packet's record made at made_at may not be written at index
// (over the record there when over_record), or 0. Called with PLAYER.DAT
// held for the write, so a reset or another merge cannot come in between.
int LeagueRecordRefusal(int index, int64_t made_at, bool over_record) {
  const int64_t began = TournamentBegan();
  if (began != 0 && made_at <= began) return kMadeBeforeTournament;
  if (over_record && made_at > 0 && ReadMadeAt(index) > made_at) return kOlderRecord;
  return 0;
}

// Why the write-back of `record` at index may not be made (kPlayerDeleted,
// kPlayerGone), or 0. Called with the file held for the write.
int WriteBackRefusal(FILE* stream, int index, const PlayerRecord& record) {
  PlayerRecord on_file;
  if (!HoldsRecord(stream, index) || !ReadRecordAt(stream, index, &on_file)) return kPlayerGone;
  if (ReadJoinSerial(index) != record.join_serial) return kPlayerGone;
  // The sysop deleted the player while this process held the record in
  // memory: the deletion wins over the stale copy.
  if (on_file.IsDeleted() && !record.IsDeleted()) return kPlayerDeleted;
  return 0;
}

// A line for each refused write. The caller's own visit ends at the first
// (WriteCurrentPlayer), so a caller at the table, who writes at every
// stake, gives the log one line and not one per write.
void LogRefusal(const PlayerRecord& record, int index, int refusal) {
  if (refusal == kPlayerDeleted) {
    od_log_write(record.Handle() + " was deleted while on-line; record not written back");
  } else {
    od_log_write(record.Handle() + " no longer holds account " + std::to_string(index) +
                 " in this tournament; record not written back");
  }
}

}  // namespace

void TakeDayFrom(FILE* stream) {
  uint8_t bytes[2];
  if (fread(bytes, 1, sizeof bytes, stream) == sizeof bytes) current_day = DecodeSigned16(bytes);
}

namespace {

// The day counter as a record read refreshes it: a missing CURRENT.DAY is
// created empty and a file shorter than 2 bytes leaves the day as it was.
void RefreshDayForRecordRead() {
  const std::string path = DayFileName();
  FILE* stream = NOpenStream(path, kOpenRead, INTENT_READ);
  if (stream == nullptr) {
    ReportFailure("ERROR Opening: " + path + ", current day set to 0", "ERROR OPENING %s current day set to 0.\n\r",
                  path.c_str());
    current_day = 0;
    return;
  }
  TakeDayFrom(stream);
  fclose(stream);
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// What a scan of the whole file finds for a player about to join: the
// highest index of a record that is not deleted (-1 when there is none), and
// whether a player of the joining player's BBS already has the handle or the
// name (a player of no BBS yet, home BBS 0, counts for the name, as sign-on
// takes such a record for its caller).
struct JoinScan {
  int highest = -1;
  bool handle_taken = false;
  bool name_taken = false;
};

JoinScan ScanForJoin(FILE* stream, const PlayerRecord& joining) {
  std::vector<uint8_t> buffer(kRecordsPerRead * kPlayerRecordSize);
  const std::string handle = joining.Handle();
  const std::string name = joining.RealName();
  JoinScan scan;
  int index = 0;
  if (fseeko(stream, 0, SEEK_SET) != 0) return scan;
  for (;;) {
    // Only whole records count; a short tail is left out.
    const size_t got = fread(buffer.data(), kPlayerRecordSize, kRecordsPerRead, stream);
    for (size_t i = 0; i < got; ++i, ++index) {
      uint8_t bytes[kPlayerRecordSize];
      std::memcpy(bytes, buffer.data() + i * kPlayerRecordSize, sizeof bytes);
      PlayerRecord record;
      DecodePlayerRecord(bytes, &record);
      if (record.IsDeleted()) continue;
      scan.highest = index;
      if (record.home_bbs == joining.home_bbs && SameText(record.Handle(), handle)) scan.handle_taken = true;
      if ((record.home_bbs == joining.home_bbs || record.home_bbs == 0) && SameText(record.RealName(), name))
        scan.name_taken = true;
    }
    if (got < kRecordsPerRead) return scan;
  }
}

}  // namespace

int ReadPlayerRecord(PlayerRecord* record, int index, RecordFile source) {
  RefreshDayForRecordRead();
  record->account = static_cast<int16_t>(index);

  const std::string path = RecordFilePath(source, InboundPlayersFileName);
  if (!platform::FileExists(path)) {
    od_printf("No PLAYER.DAT file found\n\r");
    return -1;
  }
  FILE* stream = NOpenStream(path, kOpenRead, INTENT_READ);
  if (stream == nullptr) {
    // On standard output for whoever started the door, and to the caller,
    // who would otherwise see the door vanish without a word.
    od_flush_output();  // what the door showed first
    printf("ERROR OPENING %s\n\r", path.c_str());
    fflush(stdout);
    ReportFailure("ERROR Opening: " + path, "`bright red`ERROR OPENING %s\n\r", path.c_str());
    od_exit(1, false);
  }
  // A negative index names no record either (it would seek before the file).
  const bool read = HoldsRecord(stream, index) && ReadRecordAt(stream, index, record);
  record->join_serial = read && source == RecordFile::kPlayerFile ? ReadJoinSerial(index) : 0;
  fclose(stream);
  if (!read) {
    od_printf("`Bright red`%d is an Invalid Account Number!`dark cyan` List players for account numbers.\n\r", index);
    return -1;
  }
  // In PLAYER.DAT a record's place is its account number. A record that
  // says otherwise would be written back to another player's place, or
  // refused, so its results would be lost: it takes the number of its place,
  // and the next write mends the file. A packet's records keep theirs.
  if (source == RecordFile::kPlayerFile && record->account != index) {
    od_log_write("Player record " + std::to_string(index) + " (" + record->Handle() + ") stored account number " +
                 std::to_string(record->account) + "; repaired to " + std::to_string(index));
    record->account = static_cast<int16_t>(index);
  }
  return 0;
}

// CURRENT.DAY is not written here: the day counter belongs to the daily
// maintenance, and writing a player back must never move it (this process
// may hold an old day, or the 0 a failed read leaves).
int WritePlayerRecord(const PlayerRecord& record, int index, RecordFile target) {
  const std::string path = RecordFilePath(target, OutboundPlayersFileName);
  // A negative index would fail to seek and the write would land on record
  // 0, overwriting another player.
  if (index < 0) {
    od_log_write("Player record of " + record.Handle() + " not written: invalid account number " +
                 std::to_string(index));
    return -1;
  }
  FILE* stream = OpenForWriting(path);
  // Checked under the exclusive open, so nobody can change the record or
  // its serial in between.
  const int refusal = target == RecordFile::kPlayerFile ? WriteBackRefusal(stream, index, record) : 0;
  if (refusal != 0) {
    fclose(stream);
    LogRefusal(record, index, refusal);
    return refusal;
  }
  std::string error;
  const bool written = WriteRecordAt(stream, index, record, &error);
  return CloseWritten(stream, written, path, error) ? 0 : -1;
}

namespace {

int StoreCurrentPlayer() {
  // The screen is never behind the stored balance: a caller whose line
  // drops right after a settlement has been sent its result.
  od_flush_output();
  PlayerRecord stored = current_player;
  stored.wealth = stake_in_play < stored.wealth ? stored.wealth - stake_in_play : 0;
  return WritePlayerRecord(stored, stored.account, RecordFile::kPlayerFile);
}

// The caller's record is no longer his: he keeps nothing of what he played
// since, hears why once, and goes back to the BBS (the exit clean-up then
// writes nothing, as he is signed on no longer).
[[noreturn]] void EndVisitOfFormerPlayer(int refusal) {
  signed_on = false;
  stake_in_play = 0;
  od_printf("\n\r\n\r");
  if (refusal == kPlayerDeleted) {
    od_printf("`bright red`The sysop has removed you from the tournament.\n\r");
  } else {
    od_printf("`bright red`The tournament you were playing has ended, and a new one has begun.\n\r");
  }
  od_printf("`cyan`Nothing of this visit is kept; call again to join as a new player.\n\r\n\r");
  PressAnyKey();
  od_exit(0, false);
}

}  // namespace

int WriteCurrentPlayer() {
  const int result = StoreCurrentPlayer();
  if (result == kPlayerDeleted || result == kPlayerGone) EndVisitOfFormerPlayer(result);
  return result;
}

int SaveCurrentPlayerAtExit() { return StoreCurrentPlayer(); }

uint32_t JoinSerialOf(int account) { return ReadJoinSerial(account); }

std::vector<uint32_t> ReadJoinSerials() {
  std::vector<uint32_t> serials;
  const int fd = platform::OpenSharedForReading(JoinSerialFileName());
  if (fd < 0) return serials;
  const int64_t length = std::max<int64_t>(0, platform::FileLength(fd));
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  const long got = bytes.empty() ? 0 : platform::ReadAt(fd, 0, bytes.data(), bytes.size());
  platform::CloseShared(fd);
  for (long at = 0; at + kSerialSize <= got; at += kSerialSize) serials.push_back(DecodeFixed32(bytes.data() + at));
  return serials;
}

int64_t TournamentBegan() {
  const int fd = platform::OpenSharedForReading(TournamentStartFileName());
  if (fd < 0) return 0;
  uint8_t bytes[kMadeAtSize] = {};
  const bool read = platform::ReadAt(fd, 0, bytes, sizeof bytes) == kMadeAtSize;
  platform::CloseShared(fd);
  return read ? static_cast<int32_t>(DecodeFixed32(bytes)) : 0;
}

namespace {

void RemoveSideFiles(int64_t next_tournament_began) {
  WriteTournamentStart(next_tournament_began);
  for (const std::string& side : {JoinSerialFileName(), MadeAtFileName()})
    if (platform::FileExists(side)) platform::RemoveFile(side);
}

}  // namespace

void RemovePlayerFile(int64_t next_tournament_began) {
  const std::string path = PlayerFileName();
  if (!platform::FileExists(path)) {
    RemoveSideFiles(next_tournament_began);
    return;
  }
  // Held while they all go: a write-back waiting for the file then finds
  // the old file's serials gone, one that opens the path later finds no
  // record at its place, and a merge finds the new tournament's beginning.
  FILE* stream = OpenForWriting(path);
  RemoveSideFiles(next_tournament_began);
  platform::RemoveFile(path);
  fclose(stream);
}

// Finding the number, checking the handle and the name, and writing the
// record happen under one exclusive open, so two callers joining on two
// nodes at once get two numbers, and never one handle or two records of one
// caller.
int CreatePlayerRecord(PlayerRecord* record) {
  const std::string path = PlayerFileName();
  FILE* stream = OpenForWriting(path);
  const JoinScan scan = ScanForJoin(stream, *record);
  const int account = scan.highest + 1;
  const int refused = scan.handle_taken             ? kHandleTaken
                      : scan.name_taken             ? kNameTaken
                      : account > kMaxAccountNumber ? -1
                                                    : 0;
  if (refused != 0) {
    fclose(stream);
    return refused;
  }
  record->account = static_cast<int16_t>(account);
  std::string error;
  const bool written = WriteRecordAt(stream, account, *record, &error);
  if (written) {
    record->join_serial = NewJoinSerial(account);
    WriteJoinSerial(account, record->join_serial);
    WriteMadeAt(account, 0);  // a player of this BBS: no league packet's
  }
  // A record that did not reach the file is no account the caller may use.
  if (!CloseWritten(stream, written, path, error)) return kNotWritten;
  return account;
}

// The check and the write happen under one exclusive open, so a caller who
// joins on another node cannot be overwritten between them.
int WriteNewPlayerRecord(const PlayerRecord& record, int index, uint32_t* serial, int64_t made_at) {
  if (index < 0 || index > kMaxAccountNumber) return -1;
  const std::string path = PlayerFileName();
  FILE* stream = OpenForWriting(path);
  PlayerRecord on_file;
  if (HoldsRecord(stream, index) && ReadRecordAt(stream, index, &on_file) && !on_file.IsDeleted()) {
    fclose(stream);
    return kAccountTaken;
  }
  if (const int refusal = LeagueRecordRefusal(index, made_at, false)) {
    fclose(stream);
    return refusal;
  }
  std::string error;
  const bool written = WriteRecordAt(stream, index, record, &error);
  if (written) {
    const uint32_t new_serial = NewJoinSerial(index);
    WriteJoinSerial(index, new_serial);
    WriteMadeAt(index, made_at);
    if (serial != nullptr) *serial = new_serial;
  }
  return CloseWritten(stream, written, path, error) ? 0 : -1;
}

int WriteMergedPlayerRecord(const PlayerRecord& record, int index, int64_t made_at) {
  if (index < 0) {
    od_log_write("Player record of " + record.Handle() + " not written: invalid account number " +
                 std::to_string(index));
    return -1;
  }
  const std::string path = PlayerFileName();
  FILE* stream = OpenForWriting(path);
  if (const int refusal = WriteBackRefusal(stream, index, record)) {
    fclose(stream);
    LogRefusal(record, index, refusal);
    return refusal;
  }
  if (const int refusal = LeagueRecordRefusal(index, made_at, true)) {
    fclose(stream);
    return refusal;
  }
  std::string error;
  const bool written = WriteRecordAt(stream, index, record, &error);
  if (written) WriteMadeAt(index, made_at);
  return CloseWritten(stream, written, path, error) ? 0 : -1;
}
