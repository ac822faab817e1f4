// Writing the top-15 bulletins: the players' pair of files from the player
// list in wealth order, the BBSs' pair from the standings by average
// wealth. The files are text files as DOS writes them (CR LF line ends);
// the ANSI ones start with their banner.
#include "tournament/bulletins.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "platform/platform.h"
#include "tournament/listings.h"
#include "tournament/players.h"

namespace {

constexpr size_t kTopCount = 15;
constexpr int kRuleWidth = 79;
constexpr char kRuleGlyph = '\xC4';  // code page 437's single line

// One bulletin as it is written: made (empty) at once, its text gathered
// and written whole at the end. A file that could not be made is reported
// once and takes no writes; the run goes on with the others.
class BulletinFile {
 public:
  explicit BulletinFile(std::string path) : path_(std::move(path)) {
    made_ = platform::RewriteFile(path_, "");
    if (made_) return;
    ReportFailure("ERROR Creating: " + path_, "`bright red`ERROR CREATING %s\n\r", path_.c_str());
  }
  ~BulletinFile() { Close(); }
  BulletinFile(const BulletinFile&) = delete;
  BulletinFile& operator=(const BulletinFile&) = delete;

  // Text as a DOS text-mode write stores it: every LF as CR LF.
  void Text(const std::string& text) {
    std::string stored;
    stored.reserve(text.size() + 16);
    for (char c : text) {
      if (c == '\n') stored += '\r';
      stored += c;
    }
    Raw(stored);
  }

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const std::string line = od_vformat(format, args);
    va_end(args);
    Text(line);
  }

  // Bytes stored as they are (the banners carry their own CR LF).
  void Raw(const std::string& bytes) {
    if (made_) text_ += bytes;
  }

  // True when the file was made and written whole.
  bool Close() {
    if (made_) {
      made_ = false;
      written_ = platform::RewriteFile(path_, text_);
      if (!written_) od_log_write("ERROR Writing: " + path_);
    }
    return written_;
  }

 private:
  std::string path_;
  bool made_ = false;
  bool written_ = false;
  std::string text_;
};

const char* Which(int choice) { return choice == kLastBulletins ? "Last" : "Current"; }

void WriteRules(BulletinFile* ansi, BulletinFile* ascii) {
  ansi->Text("\x1b[0;36m" + std::string(kRuleWidth, kRuleGlyph) + "\n");
  ascii->Text(std::string(kRuleWidth, '-') + "\n");
}

// True when both files were written.
bool WritePlayerFiles(int choice) {
  od_printf("`Cyan`Opening new player score bulletins ...\n\r");
  BulletinFile ascii(BulletinFileName(choice == kLastBulletins, false, false));
  BulletinFile ansi(BulletinFileName(choice == kLastBulletins, false, true));
  od_printf("`Cyan`Writing player score files ..");

  ansi.Raw(PlayersBanner());
  ansi.Printf("\n     *** Top 15 Players of the %s %s Game ***\n\n", Which(choice), kProgramName);
  ascii.Printf("\n\n     *** Top 15 Players of the %s %s Game ***\n\n", Which(choice), kProgramName);
  ansi.Printf("\n  \x1b[0;1;37m%-5s %-20s %-10s %-35s\n", "Rank", "Player's Handle", "  Wealth", "     BBS Name");
  ascii.Printf("  %-5s %-20s %-10s %-35s\n", "Rank", "Player's Handle", "  Wealth", "     BBS Name");
  WriteRules(&ansi, &ascii);

  for (size_t rank = 1; rank <= kTopCount && rank <= player_list.size(); ++rank) {
    const PlayerListEntry& entry = player_list[rank - 1];
    // The row is the record as it stands now; the list only ranked it.
    PlayerRecord record;
    if (ReadPlayerRecord(&record, entry.account, RecordFile::kPlayerFile) != 0) {
      record.SetHandle(entry.handle);
      record.wealth = entry.wealth;
      record.home_bbs = entry.home_bbs;
    }
    const std::string handle = record.Handle();
    const std::string bbs = BbsNameByNumber(record.home_bbs);
    const auto wealth = static_cast<unsigned long>(record.wealth);
    ansi.Printf("  \x1b[0;1;37m%3d   \x1b[0;36m%-20s \x1b[0;1;34m$\x1b[0;36m%10lu   \x1b[0;34m%-35.35s\n",
                static_cast<int>(rank), handle.c_str(), wealth, bbs.c_str());
    ascii.Printf("  %3d   %-20s $%10lu   %-35.35s\n", static_cast<int>(rank), handle.c_str(), wealth, bbs.c_str());
    od_printf("`Cyan`.");
  }
  od_printf("`Cyan`\n\r");
  const bool ansi_written = ansi.Close();  // in the order the destructors would
  return ascii.Close() && ansi_written;
}

// True when both files were written.
bool WriteBbsFiles(int choice, const std::vector<BbsStanding>& standings) {
  od_printf("`Cyan`Opening new BBS score files...\n\r");
  BulletinFile ansi(BulletinFileName(choice == kLastBulletins, true, true));
  BulletinFile ascii(BulletinFileName(choice == kLastBulletins, true, false));
  od_printf("`Cyan`Writing new BBS score files ..");

  ansi.Raw(BbssBanner());
  ansi.Printf("\n     *** Top 15 BBSs of the %s %s Game ***\n\n", Which(choice), kProgramName);
  ascii.Printf("\n\n     *** Top 15 BBSs of the %s %s Game ***\n\n", Which(choice), kProgramName);
  ansi.Printf("\n  \x1b[0;1;37m%-5s %-35s %-15s %-15s\n", "Rank", "BBS Name", "Total Players", "Average Wealth");
  ascii.Printf("  %-5s %-35s %-15s %-15s\n", "Rank", "BBS Name", "Total Players", "Average Wealth");
  WriteRules(&ansi, &ascii);

  for (size_t rank = 1; rank <= kTopCount && rank <= standings.size(); ++rank) {
    const BbsStanding& standing = standings[rank - 1];
    const std::string name = BbsNameByNumber(standing.bbs_number);
    const auto players = static_cast<long>(standing.player_count);
    const auto average = static_cast<long>(standing.value);
    ansi.Printf("  \x1b[0;37m%3d   \x1b[0;36m%-35.35s %10ld        \x1b[0;34m$\x1b[0;36m%10ld \n",
                static_cast<int>(rank), name.c_str(), players, average);
    ascii.Printf("  %3d   %-35.35s %10ld        $%10ld \n", static_cast<int>(rank), name.c_str(), players, average);
    od_printf("`Cyan`.");
  }
  od_printf("`Cyan`\n\r");
  const bool ascii_written = ascii.Close();  // in the order the destructors would
  return ansi.Close() && ascii_written;
}

}  // namespace

int WriteTop15Bulletins(int choice) {
  LoadPlayerList(PlayerOrder::kByWealth);
  od_printf("`Bright cyan`Creating Top 15 Bulletins for the Tournament.\n\r\n\r");

  od_printf("`Cyan`Removing old files...\n\r");
  for (const auto& [bbss, ansi] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
    const std::string path = BulletinFileName(choice == kLastBulletins, bbss, ansi);
    if (platform::FileExists(path)) platform::RemoveFile(path);
  }

  const bool players_written = WritePlayerFiles(choice);

  LoadPlayerList(PlayerOrder::kByBbs);
  od_printf("`Cyan`Calculating top BBSs...\n\r");
  const std::vector<BbsStanding> standings = BuildBbsStandings(kByAverage);

  const bool bbss_written = WriteBbsFiles(choice, standings);
  od_printf("`Cyan`Closing all files...\n\r");
  od_printf("`Cyan`All finished creating score files\n\r");
  return players_written && bbss_written ? 0 : -1;
}
