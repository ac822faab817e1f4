// Archives waiting in OUTBOUND\UNSENT\ for a netmail that could not be
// written when they were made (see outbound.h). The member an archive is
// for is read from its name, BJ<number><ss><hh>.<league id>.
#include <cctype>
#include <string>

#include "doorkit/opendoor.h"
#include "game/identity.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "league/broadcast.h"
#include "league/netmail.h"
#include "league/outbound.h"
#include "platform/platform.h"

namespace {

std::string UnsentFolder() { return game_folder + "OUTBOUND\\UNSENT"; }

// The file name without its folder, in either kind of path.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The league number an archive name gives, or -1: "BJ" and at least five
// digits before the dot, the last four being the moment it was made.
int MemberOf(const std::string& name) {
  const size_t dot = name.find('.');
  if (name.size() < 2 || dot == std::string::npos || dot < 7) return -1;
  int number = 0;
  for (size_t at = 2; at < dot; ++at) {
    if (!std::isdigit(static_cast<unsigned char>(name[at]))) return -1;
    if (at < dot - 4) number = number * 10 + (name[at] - '0');
  }
  return number;
}

const LinkEntry* LinkOf(int number) {
  for (const LinkEntry& link : league_config.links)
    if (link.bbs_number == number) return &link;
  return nullptr;
}

}  // namespace

void KeepUnsent(const std::string& archive) {
  if (!platform::IsFolder(UnsentFolder())) platform::MakeFolder(UnsentFolder());
  const std::string kept = UnsentFolder() + "\\" + BaseName(archive);
  if (platform::RenameFile(archive, kept)) {
    od_log_write("Keeping " + archive + " until its netmail can be written");
  } else {
    od_log_write("ERROR: Cannot keep " + archive + " for sending again; it stays in OUTBOUND");
  }
}

int ResendUnsent() {
  bool failed = false;
  const std::string pattern = std::string(kShortName) + "*." + game_settings.league_id.substr(0, 3);
  for (const std::string& name : platform::FindFiles(UnsentFolder(), pattern)) {
    const std::string waiting = UnsentFolder() + "\\" + name;
    const LinkEntry* link = LinkOf(MemberOf(name));
    if (link == nullptr) {
      od_log_write("ERROR: " + waiting + " is for no member of the league; left where it is");
      failed = true;
      continue;
    }
    od_printf("`cyan`     - Sending waiting information to `bright cyan`%s\r\n", link->name.c_str());
    const std::string archive = FreeOutboundArchiveName(link->bbs_number, CentisecondsIntoMinute());
    // The waiting copy goes only once its netmail is written: a run killed
    // in between sends it again (the member takes the same archive once),
    // rather than leaving it in OUTBOUND\ with no netmail to send it.
    const bool linked = platform::LinkNewName(waiting, archive);
    if (!linked && !platform::RenameFile(waiting, archive)) {
      failed = true;
      continue;
    }
    const int result = AttachArchive(*link, archive);
    if (result != kNetmailDone) {
      ShowNetmailResult(result);
      if (linked) {
        platform::RemoveFile(archive);
      } else {
        platform::RenameFile(archive, waiting);
      }
      failed = true;
    } else if (linked) {
      platform::RemoveFile(waiting);
    }
  }
  return failed ? -1 : 0;
}
