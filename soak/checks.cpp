// The soak's checks of the game files. Each file is read whole under the
// lock its writers respect (a shared flock for PLAYER.DAT and ZEP_BJ.CRD,
// which the doors write under an exclusive one; a read lock over ZEP_BJ.DAT,
// whose writers hold a write lock over the whole record), so a fault found
// is in the file, not an artefact of reading it half-written.
#include "checks.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "table/cards.h"
#include "table/table_record.h"

namespace soak {
namespace {

// Reads the game files whole and turns each broken rule into one line of text, gathered in a
// single list. CheckGameFiles drives it: ReadPlayers supplies the decoded records, which go
// through the player check and then by pointer to the table check, so that seats can be held
// against them; the shoe is checked on its own. Each read goes through ReadLocked, which locks one
// file and lets it go again, so the files are seen at slightly different moments. A table or shoe
// of the wrong size, or one that does not decode, ends its check early, as its fields would mean
// nothing.
enum class Lock { kFlockShared, kRecordRead };

// The whole file read under its lock; none when it cannot be opened or the
// lock is not had within two seconds.
std::optional<std::string> ReadLocked(const std::string& path, Lock lock) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  bool locked = false;
  // Both locks are asked for without waiting, 200 times 10 ms apart, so a door that keeps its lock
  // costs one failed read and not a hung soak.
  for (int attempt = 0; attempt < 200 && !locked; ++attempt) {
    if (lock == Lock::kFlockShared) {
      locked = flock(fd, LOCK_SH | LOCK_NB) == 0;
    } else {
      // The word struct is needed because flock is also a function. The zeroed start and length
      // cover the whole file however far it grows, and an OFD lock demands the zero l_pid.
      struct flock range {};
      range.l_type = F_RDLCK;
      range.l_whence = SEEK_SET;
      // An OFD lock belongs to this open file and not to the process, so closing another
      // descriptor of the same file does not drop it.
      locked = fcntl(fd, F_OFD_SETLK, &range) == 0;
    }
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::optional<std::string> bytes;
  if (locked) {
    std::string data;
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(got));
    // read gives 0 at the end of the file and -1 on an error; after an error the part already read
    // is thrown away. An empty file gives an empty string, not none.
    if (got == 0) bytes = std::move(data);
  }
  close(fd);  // ends either lock
  return bytes;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// A text field is NUL-terminated inside its width, not empty, and holds no
// control characters.
bool SaneText(const char* field, size_t width) {
  const void* end = memchr(field, 0, width);
  if (end == nullptr || end == field) return false;
  // The cast lets bytes from 128 up pass; as signed chars they would be negative and count as
  // below 32.
  for (const char* c = field; c != end; ++c)
    if (static_cast<unsigned char>(*c) < 32) return false;
  return true;
}

// Takes the first two bytes, low byte first: 0x2C 0x01 gives 300. A missing or shorter file gives
// 0, against which a record with any later day is reported.
int16_t CurrentDay(const std::string& folder) {
  const std::optional<std::string> day = ReadLocked(folder + "/CURRENT.DAY", Lock::kFlockShared);
  if (!day || day->size() < 2) return 0;
  return static_cast<int16_t>(static_cast<uint8_t>((*day)[0]) | static_cast<uint8_t>((*day)[1]) << 8);
}

void CheckPlayers(const std::vector<PlayerRecord>& records, int16_t day, std::vector<std::string>& faults) {
  std::map<std::string, int> handles, names;
  for (size_t i = 0; i < records.size(); ++i) {
    const PlayerRecord& r = records[i];
    const std::string at = "PLAYER.DAT record " + std::to_string(i) + ": ";
    if (!SaneText(r.handle.data(), r.handle.size())) faults.push_back(at + "handle not a NUL-terminated text");
    if (!SaneText(r.real_name.data(), r.real_name.size())) faults.push_back(at + "real name not a NUL-terminated text");
    if (r.IsDeleted()) faults.push_back(at + "deleted, and the soak deletes nobody");
    if (r.home_bbs != 0) faults.push_back(at + "home BBS " + std::to_string(r.home_bbs) + " outside a league");
    if (r.day_last_played < 0 || r.day_last_played > day)
      faults.push_back(at + "day last played " + std::to_string(r.day_last_played) + ", today is " +
                       std::to_string(day));
    if (r.account != static_cast<int16_t>(i)) faults.push_back(at + "account number " + std::to_string(r.account));
    // A balance taken below 0 in 32 bits wraps into the upper half of the range: 100 less 300
    // gives 4294967096.
    if (r.wealth >= 0x80000000u) faults.push_back(at + "wealth " + std::to_string(r.wealth) + " (wrapped below 0?)");
    if (r.reserved_80 != 0 || r.reserved_84 != 0 ||
        std::any_of(r.reserved_88.begin(), r.reserved_88.end(), [](uint8_t b) { return b != 0; }))
      faults.push_back(at + "reserved bytes not 0");
    // Comparing with 2 reports a shared handle once, at its second holder; a third one adds no
    // line.
    if (++handles[Lower(r.Handle())] == 2) faults.push_back(at + "handle " + r.Handle() + " held twice");
    if (++names[Lower(r.RealName())] == 2) faults.push_back(at + "real name " + r.RealName() + " held twice");
  }
}

// `records` is none when PLAYER.DAT could not be read: seats are then not
// held against it.
void CheckTable(const std::string& folder, int nodes, const std::vector<PlayerRecord>* records,
                std::vector<std::string>& faults) {
  const std::optional<std::string> bytes = ReadLocked(folder + "/ZEP_BJ.DAT", Lock::kRecordRead);
  if (!bytes) {
    faults.push_back("ZEP_BJ.DAT cannot be read");
    return;
  }
  TableRecord table;
  // The order matters: node_count is looked at only after DecodeTable has succeeded.
  if (bytes->size() != TableFileSize(nodes) ||
      !DecodeTable(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), &table) ||
      table.node_count != nodes) {
    faults.push_back("ZEP_BJ.DAT is " + std::to_string(bytes->size()) + " bytes, not a table of " +
                     std::to_string(nodes) + " nodes");
    return;
  }
  if ((table.flags & ~(kHandInProgress | kDealerStageMask)) != 0)
    faults.push_back("ZEP_BJ.DAT flags " + std::to_string(table.flags));
  if (table.turn_node > nodes) faults.push_back("ZEP_BJ.DAT turn node " + std::to_string(table.turn_node));
  std::map<uint16_t, int> seated;
  for (int k = 1; k <= nodes; ++k) {
    const std::string at = "ZEP_BJ.DAT node " + std::to_string(k) + ": ";
    if (table.State(k) > kStateSynchronizingDealer) faults.push_back(at + "state " + std::to_string(table.State(k)));
    const uint16_t seat = table.Seat(k);
    if (seat == 0) continue;
    // A seat is the record's index plus 1, and 0 is an empty one: seat 3 means records[2], so a
    // seat equal to the record count is still good.
    if (records != nullptr && (seat > records->size() || (*records)[seat - 1u].IsDeleted()))
      faults.push_back(at + "seat " + std::to_string(seat) + " names no player");
    if (seated.count(seat) != 0)
      faults.push_back(at + "player " + std::to_string(seat - 1) + " also sits on node " +
                       std::to_string(seated[seat]));
    // The latest node is kept: a player on nodes 2, 4 and 5 gives a line at 4 naming 2 and a line
    // at 5 naming 4.
    seated[seat] = k;
  }
}

void CheckShoe(const std::string& folder, int decks, std::vector<std::string>& faults) {
  const std::optional<std::string> bytes = ReadLocked(folder + "/ZEP_BJ.CRD", Lock::kFlockShared);
  if (!bytes) {
    faults.push_back("ZEP_BJ.CRD cannot be read");
    return;
  }
  static ShoeRecord shoe_read;  // large; one at a time (the checks run on one thread)
  if (bytes->size() != ShoeFileSize(decks) ||
      !DecodeShoe(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), &shoe_read) ||
      shoe_read.decks != decks) {
    faults.push_back("ZEP_BJ.CRD is " + std::to_string(bytes->size()) + " bytes, not a shoe of " +
                     std::to_string(decks) + " decks");
    return;
  }
  // Ranks 2 to 14 and suits 0 to 3 make 13 x 4 = 52 kinds of card.
  const auto valid = [](Card c) { return CardRank(c) >= 2 && CardRank(c) <= 14 && CardSuit(c) <= 3; };
  const int size = 52 * decks;
  if (shoe_read.position < 0 || shoe_read.position > size)
    faults.push_back("ZEP_BJ.CRD position " + std::to_string(shoe_read.position));
  if (shoe_read.dealer_card_count > kMaxDealerCards)
    faults.push_back("ZEP_BJ.CRD dealer card count " + std::to_string(shoe_read.dealer_card_count));
  // The count may be out of range and already reported, so the loop stops at kMaxDealerCards.
  for (int i = 0; i < std::min<int>(shoe_read.dealer_card_count, kMaxDealerCards); ++i)
    if (!valid(shoe_read.dealer_cards[static_cast<size_t>(i)])) faults.push_back("ZEP_BJ.CRD dealer card not a card");
  // Every card of a deck stands in the shoe once per deck.
  std::map<Card, int> count;
  // Counts dealt and undealt cards alike, whatever the position: 4 decks are 208 cards, 4 of each
  // kind.
  for (int i = 0; i < size; ++i) ++count[shoe_read.cards[static_cast<size_t>(i)]];
  for (const auto& [card, n] : count)
    if (!valid(card) || n != decks) {
      faults.push_back("ZEP_BJ.CRD card " + std::to_string(card) + " stands " + std::to_string(n) + " times");
      // One wrong card upsets two counts, such as 3 of one kind and 5 of another, so the first
      // line is enough.
      break;
    }
  if (count.size() != 52 && faults.empty())
    faults.push_back("ZEP_BJ.CRD holds " + std::to_string(count.size()) + " kinds of card");
}

}  // namespace

std::optional<std::vector<PlayerRecord>> ReadPlayers(const std::string& folder, std::string* fault) {
  const std::optional<std::string> bytes = ReadLocked(folder + "/PLAYER.DAT", Lock::kFlockShared);
  if (!bytes) {
    *fault = "PLAYER.DAT cannot be read";
    return std::nullopt;
  }
  // An empty file passes and gives an empty list, which is not a failure.
  if (bytes->size() % kPlayerRecordSize != 0) {
    *fault = "PLAYER.DAT is " + std::to_string(bytes->size()) + " bytes, not a whole number of records";
    return std::nullopt;
  }
  std::vector<PlayerRecord> records(bytes->size() / kPlayerRecordSize);
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t one[kPlayerRecordSize];
    memcpy(one, bytes->data() + i * kPlayerRecordSize, sizeof one);
    DecodePlayerRecord(one, &records[i]);
  }
  return records;
}

// Returns a copy of the first match in file order, so it stays good after the records are gone.
std::optional<PlayerRecord> FindPlayer(const std::vector<PlayerRecord>& records, const std::string& real_name) {
  for (const PlayerRecord& r : records)
    if (!r.IsDeleted() && strcasecmp(r.RealName().c_str(), real_name.c_str()) == 0) return r;
  return std::nullopt;
}

std::vector<std::string> CheckGameFiles(const std::string& folder, int nodes, int decks) {
  std::vector<std::string> faults;
  std::string fault;
  const std::optional<std::vector<PlayerRecord>> records = ReadPlayers(folder, &fault);
  if (!records) {
    // A PLAYER.DAT that does not exist is no fault; one that exists but cannot be read is.
    if (access((folder + "/PLAYER.DAT").c_str(), F_OK) == 0) faults.push_back(fault);
  } else {
    // The day is read after the records, so a day that turns in between cannot make a record look
    // later than today.
    CheckPlayers(*records, CurrentDay(folder), faults);
  }
  // The table and the shoe exist once the first caller has come to the table.
  if (access((folder + "/ZEP_BJ.DAT").c_str(), F_OK) == 0)
    CheckTable(folder, nodes, records ? &*records : nullptr, faults);
  if (access((folder + "/ZEP_BJ.CRD").c_str(), F_OK) == 0) CheckShoe(folder, decks, faults);
  return faults;
}

}  // namespace soak
