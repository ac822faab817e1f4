// The player merge written the plain way, for the tests and the benchmark
// to hold the real one to: for every packet record the whole player list is
// loaded again, the first entry of the same player (same home BBS, same real
// name in any letter case) is looked for by walking it, and the records are
// read and written one by one through the player file's own operations.
#pragma once

#include <strings.h>

#include <string>

#include "doorkit/opendoor.h"
#include "game/identity.h"
#include "game/shared_file.h"
#include "league/packets.h"
#include "platform/platform.h"
#include "tournament/players.h"

inline int LiteralMergePlayerPacket(int16_t owner, const std::string& log_name) {
  const std::string path = game_folder + "IN\\" + kBaseName + "_P.DAT";
  if (!platform::FileExists(path)) return 0;
  const int fd = NOpen(path, kOpenAppend);
  if (fd < 0) return -1;
  int64_t records = platform::FileLength(fd) / kPlayerRecordSize;
  platform::CloseShared(fd);
  if (records > kMaxPacketPlayers) records = kMaxPacketPlayers;

  for (int i = 0; i < records; ++i) {
    LoadPlayerList(PlayerOrder::kByWealth);
    PlayerRecord record;
    ReadPlayerRecord(&record, i, RecordFile::kPacket);
    if (const char* refusal = PacketPlayerRefusal(record, owner)) {
      const std::string line = log_name + ": player record " + std::to_string(i) + " skipped: " + refusal;
      od_printf("`bright red`%s\n\r", line.c_str());
      od_log_write(line);
      continue;
    }
    const PlayerListEntry* found = nullptr;
    for (const PlayerListEntry& entry : player_list) {
      if (entry.home_bbs == record.home_bbs && strcasecmp(entry.real_name.c_str(), record.RealName().c_str()) == 0) {
        found = &entry;
        break;
      }
    }
    if (found != nullptr) {
      record.account = found->account;
      PlayerRecord local;
      ReadPlayerRecord(&local, found->account, RecordFile::kPlayerFile);
      if (record.day_last_played < local.day_last_played) {
        od_printf("`cyan`Old information for `bright cyan`%s`cyan` ignored\n\r", record.Handle().c_str());
        continue;
      }
      record.join_serial = local.join_serial;  // written over the player read
      WritePlayerRecord(record, record.account, RecordFile::kPlayerFile);
    } else {
      int next = 0;
      for (const PlayerListEntry& entry : player_list) next = std::max(next, entry.account + 1);
      if (next > kMaxAccountNumber) {
        const std::string line = log_name + ": player record " + std::to_string(i) + " skipped: no free account number";
        od_printf("`bright red`%s\n\r", line.c_str());
        od_log_write(line);
        continue;
      }
      record.account = static_cast<int16_t>(next);
      WriteNewPlayerRecord(record, next);
    }
    od_printf("`cyan`Success updating `bright cyan`%s`cyan`'s information\n\r", record.Handle().c_str());
  }
  platform::RemoveFile(path);
  return 0;
}
