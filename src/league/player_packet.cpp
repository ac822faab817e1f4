// The player packet: this BBS's players sent out richest first, and the
// records other members send merged into PLAYER.DAT. A packet record takes
// the place of the local record of the same player (same home BBS, same
// real name in any letter case) unless it is older; a player not known here
// is added at the next free account number.
//
// The merge indexes PLAYER.DAT once, by home BBS and real name, and keeps
// the index up to date as it writes, instead of loading the whole player
// list again for every record; it gives the same file as that would: of
// several local records of one player it takes the one the wealth-ordered
// list would show first (highest wealth, of equals the later record).
//
// Which packet is older, and what belongs to a tournament that has ended,
// is told by when the packets were made (packets.h); what a member's
// packet may add, by the room kept for this BBS's own callers.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/shared_file.h"
#include "league/packets.h"
#include "platform/platform.h"
#include "tournament/players.h"

void WritePlayerPacket() {
  od_printf("`Bright cyan`Making Outbound Inter-BBS Packages\n\r\n\r");
  od_printf("`cyan`Reading list of players\n\r");
  LoadPlayerList(PlayerOrder::kByWealth);
  // The list is ours to walk; reading records refreshes nothing in it.
  const std::vector<PlayerListEntry> players = player_list;
  int written = 0;
  for (const PlayerListEntry& entry : players) {
    if (entry.home_bbs != this_bbs_number && entry.home_bbs != 0) continue;
    PlayerRecord record;
    if (ReadPlayerRecord(&record, entry.account, RecordFile::kPlayerFile) != 0) continue;
    od_printf("`cyan`Writing `bright cyan`%s`cyan`'s Information to OUT\\%s_P.DAT file\n\r", record.Handle().c_str(),
              kBaseName);
    if (record.home_bbs == 0) {
      record.home_bbs = this_bbs_number;
      WritePlayerRecord(record, record.account, RecordFile::kPlayerFile);
    }
    WritePlayerRecord(record, written++, RecordFile::kPacket);
  }
}

int16_t PacketOwner(int16_t sender_bbs, int16_t routing_origin) {
  const bool sender_known = sender_bbs != this_bbs_number && IsLeagueMember(sender_bbs);
  // A spoke of a wagon wheel sends its own archives only; the hub, and every
  // member of a league without one, also passes on the archives of others.
  const bool sender_relays = !Use_Wagon_Wheel || league_config.links.empty() ||
                             league_config.links.front().bbs_number == sender_bbs || !sender_known;
  if (!sender_relays) return sender_bbs;
  if (routing_origin != this_bbs_number && IsLeagueMember(routing_origin)) return routing_origin;
  return sender_known ? sender_bbs : 0;
}

const char* PacketPlayerRefusal(const PlayerRecord& record, int16_t owner) {
  if (owner == 0) return "the sending BBS is not known";
  if (record.Handle().empty()) return "empty handle";
  if (record.RealName().empty()) return "empty real name";
  if (record.IsDeleted()) return "a deleted record";
  if (record.home_bbs == this_bbs_number) return "a player of this BBS";
  if (!IsLeagueMember(record.home_bbs)) return "home BBS is no member of the league";
  if (record.home_bbs != owner) return "home BBS is not the BBS that sent the packet";
  return nullptr;
}

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// What the merge needs to know of the local players that are not deleted.
struct PlayerIndex {
  std::unordered_map<std::string, std::vector<int>> by_key;  // accounts by home BBS and real name
  std::vector<uint32_t> wealth;                              // by account
  std::vector<int16_t> day_last_played;                      // by account
  std::vector<uint32_t> join_serial;                         // by account: whose record it is
  int highest = -1;                                          // the highest account, -1 when none

  static std::string Key(int16_t home_bbs, const std::string& real_name) {
    return std::to_string(home_bbs) + '\n' + Lower(real_name);
  }

  void Add(const PlayerRecord& record, int account) {
    if (static_cast<size_t>(account) >= wealth.size()) {
      wealth.resize(account + 1);
      day_last_played.resize(account + 1);
      join_serial.resize(account + 1);
    }
    wealth[account] = record.wealth;
    day_last_played[account] = record.day_last_played;
    join_serial[account] = record.join_serial;
    by_key[Key(record.home_bbs, record.RealName())].push_back(account);
    highest = std::max(highest, account);
  }

  // The account the wealth-ordered list shows first for the player, or -1.
  int Find(const PlayerRecord& record) const {
    const auto found = by_key.find(Key(record.home_bbs, record.RealName()));
    if (found == by_key.end()) return -1;
    int best = -1;
    for (int account : found->second)
      if (best < 0 || wealth[account] > wealth[best] || (wealth[account] == wealth[best] && account > best))
        best = account;
    return best;
  }
};

// Reads PLAYER.DAT whole into the index. Records past the last account
// number have no account and are left out, as the player list leaves them.
void LoadIndex(PlayerIndex* index) {
  *index = PlayerIndex{};
  const std::string path = PlayerFileName();
  if (!platform::FileExists(path)) return;
  FILE* stream = NOpenStream(path, kOpenRead, INTENT_READ);
  if (stream == nullptr) {
    ReportFailure("ERROR Opening: " + path + "\n", "`Bright Red`ERROR OPENING %s\n\r", path.c_str());
    od_exit(1, false);
  }
  // Read while PLAYER.DAT is open, so they belong to the records read.
  const std::vector<uint32_t> serials = ReadJoinSerials();
  std::vector<uint8_t> block(1024 * kPlayerRecordSize);
  int account = 0;
  for (;;) {
    const size_t got = std::fread(block.data(), kPlayerRecordSize, 1024, stream);
    for (size_t i = 0; i < got && account <= kMaxAccountNumber; ++i, ++account) {
      uint8_t bytes[kPlayerRecordSize];
      std::copy_n(block.data() + i * kPlayerRecordSize, kPlayerRecordSize, bytes);
      PlayerRecord record;
      DecodePlayerRecord(bytes, &record);
      if (static_cast<size_t>(account) < serials.size()) record.join_serial = serials[static_cast<size_t>(account)];
      if (!record.IsDeleted()) index->Add(record, account);
    }
    if (got < 1024 || account > kMaxAccountNumber) break;
  }
  std::fclose(stream);
}

constexpr const char* kNotWrittenReason = "PLAYER.DAT could not be written";
constexpr const char* kNoRoomLeft = "the accounts left are kept for this BBS's own callers";
constexpr const char* kMadeBefore = "made before this tournament began";

// Writes a player new here at the next free account number. A caller who
// joined on another node meanwhile may hold that number: then the index is
// read again and the next number tried. Why the player was not added
// (kNoRoomLeft when the league's share of the accounts is full), or nullptr
// when added.
const char* AddNewPlayer(PlayerIndex* index, PlayerRecord* record, int64_t made_at) {
  for (;;) {
    const int next = index->highest + 1;
    if (next >= kLeagueAccountLimit) return kNoRoomLeft;
    record->account = static_cast<int16_t>(next);
    const int result = WriteNewPlayerRecord(*record, next, &record->join_serial, made_at);
    if (result == kAccountTaken) {
      LoadIndex(index);
      continue;
    }
    if (result == kMadeBeforeTournament) return kMadeBefore;
    if (result != 0) return kNotWrittenReason;
    index->Add(*record, next);
    return nullptr;
  }
}

void ReportSkipped(const std::string& log_name, int record_index, const char* reason) {
  const std::string line = log_name + ": player record " + std::to_string(record_index) + " skipped: " + reason;
  ReportFailure(line, "`bright red`%s\n\r", line.c_str());
}

// A moment of the wall clock as this BBS's local date and time.
std::string LocalMoment(int64_t seconds) {
  const time_t moment = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&moment, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// One line for the whole packet: each of its records would say the same.
void ReportMadeBefore(const std::string& log_name, int64_t made_at, int64_t began, int64_t records) {
  const std::string made = made_at > 0 ? "made " + LocalMoment(made_at) : "not dated by its BBS's routing record";
  const std::string line = log_name + ": player packet " + made + ", before this tournament began (" +
                           LocalMoment(began) + "); its " + std::to_string(records) + " player records are not merged";
  ReportFailure(line, "`bright red`%s\n\r", line.c_str());
}

}  // namespace

int MergePlayerPacket(int16_t owner, const std::string& log_name, int64_t made_at) {
  const std::string path = InboundPlayersFileName();
  if (!platform::FileExists(path)) return 0;
  const int fd = NOpen(path, kOpenRead);
  if (fd < 0) {
    ReportFailure("ERROR: Couldn't create/open the IN\\GAME_P.DAT file\n\r",
                  "`bright red`ERROR: Couldn't create/open the IN\\%s_P.DAT file\n\r", kBaseName);
    return -1;
  }
  const int64_t length = std::max<int64_t>(0, platform::FileLength(fd));
  int64_t records = length / kPlayerRecordSize;
  if (records > kMaxPacketPlayers) {
    od_log_write(log_name + ": " + std::to_string(records) + " player records; only the first " +
                 std::to_string(kMaxPacketPlayers) + " are merged");
    records = kMaxPacketPlayers;
  }
  std::vector<uint8_t> packet(static_cast<size_t>(records) * kPlayerRecordSize);
  const long got = packet.empty() ? 0 : platform::ReadAt(fd, 0, packet.data(), packet.size());
  platform::CloseShared(fd);
  if (got >= 0 && static_cast<size_t>(got) < packet.size()) records = got / kPlayerRecordSize;
  if (got < 0) records = 0;

  // A maker's clock far ahead of ours would hold every later record of its
  // players back for as long as it was ahead, once it is set right: a time
  // more than a day ahead counts as a day ahead (packets.h).
  made_at = std::min<int64_t>(made_at, platform::WallSeconds() + kMostAheadSeconds);
  const int64_t began = TournamentBegan();
  if (began != 0 && made_at <= began) {
    if (records > 0) ReportMadeBefore(log_name, made_at, began, records);
    platform::RemoveFile(path);
    return 0;
  }

  PlayerIndex index;
  LoadIndex(&index);
  int result = 0;
  int not_added = 0;
  for (int i = 0; i < records; ++i) {
    uint8_t bytes[kPlayerRecordSize];
    std::copy_n(packet.data() + static_cast<size_t>(i) * kPlayerRecordSize, kPlayerRecordSize, bytes);
    PlayerRecord record;
    DecodePlayerRecord(bytes, &record);
    if (const char* refusal = PacketPlayerRefusal(record, owner)) {
      ReportSkipped(log_name, i, refusal);
      continue;
    }
    const int account = index.Find(record);
    if (account >= 0) {
      record.account = static_cast<int16_t>(account);
      // The write goes over the player the index found, or nowhere.
      record.join_serial = index.join_serial[static_cast<size_t>(account)];
      // A packet without a date is judged by its day, as it always was; a
      // dated one by when it was made, which the write checks.
      const bool older = made_at <= 0 && record.day_last_played < index.day_last_played[account];
      const int written = older ? kOlderRecord : WriteMergedPlayerRecord(record, account, made_at);
      if (written == kOlderRecord) {
        od_printf("`cyan`Old information for `bright cyan`%s`cyan` ignored\n\r", record.Handle().c_str());
        continue;
      }
      if (written == kMadeBeforeTournament) {
        ReportSkipped(log_name, i, kMadeBefore);
        continue;
      }
      if (written == -1) {
        result = -1;  // shown and logged by the writer
        continue;
      }
      index.wealth[account] = record.wealth;
      index.day_last_played[account] = record.day_last_played;
    } else if (const char* failure = AddNewPlayer(&index, &record, made_at)) {
      if (failure == kNoRoomLeft) {
        ++not_added;
      } else {
        ReportSkipped(log_name, i, failure);
        if (failure == kNotWrittenReason) result = -1;
      }
      continue;
    }
    od_printf("`cyan`Success updating `bright cyan`%s`cyan`'s information\n\r", record.Handle().c_str());
  }
  if (not_added > 0) {
    const std::string line = log_name + ": " + std::to_string(not_added) +
                             " new players not added: account numbers from " + std::to_string(kLeagueAccountLimit) +
                             " on are kept for this BBS's own callers";
    ReportFailure(line, "`bright red`%s\n\r", line.c_str());
  }
  platform::RemoveFile(path);
  return result;
}
