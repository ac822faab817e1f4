// The tournament's day counter moved on by the daily run: read, advanced
// and written inside one exclusive open of CURRENT.DAY.
#include <cstdint>
#include <cstdio>
#include <string>

#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/shared_file.h"
#include "tournament/days.h"
#include "tournament/players.h"

namespace {

// ZEP_BJ.ADV's record: the maintenance date and the counter before and
// after its advance.
struct DayAdvance {
  std::string date;
  int from = 0;
  int to = 0;
};

bool ReadDayAdvance(DayAdvance* advance) {
  std::string text;
  if (!platform::ReadWholeFile(DayAdvanceFileName(), &text)) return false;
  char date[16] = {};
  return std::sscanf(text.c_str(), "%15s %d %d", date, &advance->from, &advance->to) == 3 &&
         (advance->date = date, true);
}

}  // namespace

// Reads, advances and writes the counter inside one exclusive open, so two
// advances never interleave within the file.
void AdvanceDay(const std::string& date, bool again) {
  const std::string path = DayFileName();
  FILE* stream = NOpenStream(path, kOpenUpdate, INTENT_UPDATE);
  if (stream == nullptr) {
    ReportFailure("ERROR Opening: " + path + " to update current day",
                  "`bright red`ERROR OPENING %s to update current day.\n\r", path.c_str());
    return;
  }
  uint8_t bytes[2];
  const bool read = std::fread(bytes, 1, sizeof bytes, stream) == sizeof bytes;
  const int16_t day = read ? DecodeSigned16(bytes) : int16_t{0};
  DayAdvance done;
  if (!again && read && ReadDayAdvance(&done) && done.date == date && done.to == day && done.from != done.to) {
    current_day = day;
    std::fclose(stream);
    od_printf("`cyan`The current day is `bright cyan`%d`cyan`: it was advanced for %s already.\n\r", current_day,
              date.c_str());
    od_log_write(path + " was advanced to " + std::to_string(day) + " for " + date +
                 " by a maintenance that did not end; it is not advanced again");
    return;
  }
  if (day == INT16_MAX) {
    // One further would be -32768, and a player stamped with this day would
    // never be behind the counter again: the day stays where it is.
    current_day = day;
    od_printf("`cyan`The current day stays at `bright cyan`%d`cyan`, the largest it can hold.\n\r", current_day);
    od_log_write(path + " is at its largest day, " + std::to_string(day) + "; the day is not advanced");
  } else {
    current_day = read ? static_cast<int16_t>(day + 1) : int16_t{1};
    od_printf("`cyan`Advancing current day to `bright cyan`%d`cyan`.\n\r", current_day);
    // Written down before the counter: a run killed in between advances
    // the counter on its next run, one killed after it does not.
    if (!platform::RewriteFile(DayAdvanceFileName(),
                               date + " " + std::to_string(read ? day : 0) + " " + std::to_string(current_day) + "\n"))
      od_log_write("ERROR Writing: " + DayAdvanceFileName());
  }
  EncodeSigned16(bytes, current_day);
  const bool written = std::fseek(stream, 0, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof bytes, stream) == 2 &&
                       std::fflush(stream) == 0;
  if (std::fclose(stream) != 0 || !written) od_log_write("ERROR Writing: " + path);
}
