// The routing report: BBSTIMES.ASC and BBSTIMES.ANS, bulletins that list the
// league's members in INTERBBS.CFG order with how long the last packet from
// each took to arrive, when it was made and by which version.
#include <algorithm>
#include <cstdio>
#include <string>

#include "doorkit/opendoor.h"
#include "game/coding.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/shared_file.h"
#include "league/packets.h"
#include "platform/platform.h"

namespace {

// The bulletins are text files: each line feed is written as CR LF.
std::string AsText(const std::string& lines) {
  std::string text;
  for (char c : lines) {
    // WriteBulletin sends the result out as it is, so the carriage return has to be added here.
    // "A\nB\n" grows from four to six bytes, and the caller must use the length of the converted
    // text.
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// Converts the whole text first and puts it down with one write at offset 0. A failed open and a
// failed write both give false, and after a failed write the file may still exist, so
// WriteRoutingReport does the removing.
bool WriteBulletin(const std::string& path, const std::string& lines) {
  const int fd = NOpen(path, kOpenWrite | O_TRUNCATE);
  if (fd < 0) {
    ReportFailure("ERROR Opening: " + path, "`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
    return false;
  }
  const std::string text = AsText(lines);
  const bool written = platform::WriteAt(fd, 0, text.data(), text.size());
  platform::CloseShared(fd);
  if (!written) od_log_write("ERROR Writing: " + path);
  return written;
}

}  // namespace

// Builds both bulletins in memory in one pass over the members, so they list the same records, and
// writes them only at the end. Returns 0 when both were written, otherwise -1.
int WriteRoutingReport() {
  const std::string path = RouteInfoFileName();
  // Leaves an existing ROUTEINF.DAT alone and makes a filled one when there is none, so a league
  // that has received no packets yet still gets a report.
  if (CreateRouteInfo(path) != 0) {
    ReportFailure("ERROR Opening: ROUTEINF.DAT file", "`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
    return -1;
  }
  od_printf("`Bright cyan`Creating Routing Bulletins.\n\r\n\r");
  od_printf("`Cyan`Removing old files...\n\r");
  const std::string ans_path = RoutingBulletinFileName(true);
  const std::string asc_path = RoutingBulletinFileName(false);
  if (platform::FileExists(ans_path)) platform::RemoveFile(ans_path);
  if (platform::FileExists(asc_path)) platform::RemoveFile(asc_path);

  od_printf("`Cyan`Opening new bulletins ...\n\r");
  FILE* route_info = NOpenStream(path, kOpenCreateUpdate, INTENT_UPDATE);
  if (route_info == nullptr) {
    ReportFailure("ERROR Opening: ROUTEINF.DAT file", "`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
    return -1;
  }
  od_printf("`Cyan`Writing new bulletins ..");

  std::string asc = od_format("\n\n                *** Routing Times for %s ***\n\n", kProgramName);
  std::string ans = od_format(
      "\n\n                \033[0;1;37m*** \033[0;1;36mRouting Times for %s \033[0;1;37m***\n\n", kProgramName);
  asc += od_format(" %-3s %-25s %-23s     %s\n", " #", "BBS Name", "Route Time (Packet Date)", "Version");
  ans += od_format("\n \033[0;1;37m%-3s %-25s %-23s     %s\n", " #", "BBS Name", "Route Time (Packet Date)", "Version");
  asc += std::string(79, '-') + "\n";
  // 0xC4 is the horizontal line of the DOS character set (code page 437). The plain bulletin uses
  // hyphens to stay within ASCII.
  ans += "\033[0;36m" + std::string(79, '\xC4') + "\n";

  for (const LinkEntry& link : league_config.links) {
    const int n = link.bbs_number;
    const std::string name = BbsNameByNumber(link.bbs_number);
    // A record past the end of the file, or cut short, was never received.
    uint8_t bytes[kRoutingRecordSize];
    // The BBS number is the slot number, as in StoreRoutingRecord: number 3 starts after three
    // whole records. A negative number has no slot and is not sought.
    const bool read = n >= 0 && fseeko(route_info, static_cast<off_t>(n) * kRoutingRecordSize, SEEK_SET) == 0 &&
                      std::fread(bytes, sizeof bytes, 1, route_info) == 1;
    // A short read may have changed part of the buffer, so all of it is filled again before
    // decoding.
    if (!read) std::fill(std::begin(bytes), std::end(bytes), static_cast<uint8_t>(kRouteInfoFill));
    RoutingRecord record;
    DecodeRoutingRecord(bytes, &record);

    // A slot counts as received only if the origin stored in it is its own number. This BBS is let
    // past the test because ReadRoutingRecord turns away records of its own origin; it gets the
    // "Created Report" line below.
    if (record.origin != n && n != this_bbs_number) {
      asc += od_format("%3d  %-25.25s %s\n", n, name.c_str(), "No data available");
      ans += od_format("\033[1;37m%3d  \033[0;36m%-25.25s \033[0;37m%s\n", n, name.c_str(), "No data available");
    } else if (n == this_bbs_number) {
      asc += od_format("%3d  %-25.25s %-25.25s   %5.5s", n, name.c_str(), "Created Report", kVersion) + "\n";
      ans += od_format("\033[1;37m%3d  \033[0;36m%-25.25s \033[0;37m%-25.25s   \033[0;1;36m%5.5s", n, name.c_str(),
                       "Created Report", kVersion) +
             "\n";
    } else {
      // Hours are not wrapped into days: 93784 seconds show as 26:03, the last 4 seconds being
      // dropped.
      const long hours = record.routing_time / 3600;
      const long minutes = record.routing_time % 3600 / 60;
      const std::string date = FieldText(record.date);
      const std::string time = FieldText(record.time);
      const std::string version = FieldText(record.version);
      asc += od_format("%3d  %-25.25s %2.2ld:%2.2ld (%8.8s %8.8s)   %5.5s", n, name.c_str(), hours, minutes,
                       date.c_str(), time.c_str(), version.c_str()) +
             "\n";
      // The colour codes stand outside the padded fields, so they take nothing from the column
      // widths and the columns line up as in the plain bulletin.
      ans += od_format(
                 "\033[1;37m%3d  \033[0;36m%-25.25s \033[0;1;35m%2.2ld:%2.2ld \033[0;1;37m(%8.8s %8.8s)   "
                 "\033[0;1;36m%5.5s",
                 n, name.c_str(), hours, minutes, date.c_str(), time.c_str(), version.c_str()) +
             "\n";
    }
    od_printf("`Cyan`.");
  }
  // Both bulletins or none: a caller reading one should not find the other
  // left from an older run.
  const bool written = WriteBulletin(asc_path, asc) && WriteBulletin(ans_path, ans);
  // If the first write fails the second is not tried, so either file may be absent or incomplete
  // here; both names are cleared whichever one failed.
  if (!written) {
    platform::RemoveFile(asc_path);
    platform::RemoveFile(ans_path);
  }
  od_printf("`Cyan`\n\r");
  od_printf("`Cyan`Closing all files...\n\r");
  od_printf("`Cyan`All finished creating score files\n\r");
  std::fclose(route_info);
  return written ? 0 : -1;
}
