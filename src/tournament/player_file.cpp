// Player records on file: reading and writing one record of PLAYER.DAT or
// of a league player packet, joining a new player, and the day counter
// that every record read refreshes. Each operation opens its file, makes
// one transfer and closes it again; readers share, writers hold the file
// alone for the one write.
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
  // The sysop may have deleted the player while this process held the
  // record in memory; that deletion wins over the stale copy. Checked under
  // the exclusive open, so nobody can change the record in between.
  if (target == RecordFile::kPlayerFile && !record.IsDeleted() && HoldsRecord(stream, index)) {
    PlayerRecord on_file;
    if (ReadRecordAt(stream, index, &on_file) && on_file.IsDeleted()) {
      fclose(stream);
      od_log_write(record.Handle() + " was deleted while on-line; record not written back");
      return 0;
    }
  }
  std::string error;
  const bool written = WriteRecordAt(stream, index, record, &error);
  return CloseWritten(stream, written, path, error) ? 0 : -1;
}

int WriteCurrentPlayer() {
  // The screen is never behind the stored balance: a caller whose line
  // drops right after a settlement has been sent its result.
  od_flush_output();
  PlayerRecord stored = current_player;
  stored.wealth = stake_in_play < stored.wealth ? stored.wealth - stake_in_play : 0;
  return WritePlayerRecord(stored, stored.account, RecordFile::kPlayerFile);
}

int SaveCurrentPlayerAtExit() { return WriteCurrentPlayer(); }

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
  // A record that did not reach the file is no account the caller may use.
  if (!CloseWritten(stream, written, path, error)) return kNotWritten;
  return account;
}

// The check and the write happen under one exclusive open, so a caller who
// joins on another node cannot be overwritten between them.
int WriteNewPlayerRecord(const PlayerRecord& record, int index) {
  if (index < 0 || index > kMaxAccountNumber) return -1;
  const std::string path = PlayerFileName();
  FILE* stream = OpenForWriting(path);
  PlayerRecord on_file;
  if (HoldsRecord(stream, index) && ReadRecordAt(stream, index, &on_file) && !on_file.IsDeleted()) {
    fclose(stream);
    return kAccountTaken;
  }
  std::string error;
  const bool written = WriteRecordAt(stream, index, record, &error);
  return CloseWritten(stream, written, path, error) ? 0 : -1;
}
