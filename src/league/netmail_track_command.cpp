// The netmail tracker's command line: its words, the usage text and the
// exit codes of the program nettrack.
#include <cstdlib>
#include <string>

#include "league/netmail_track.h"

namespace {

// Goes to the normal output when asked for and to the error stream after a refusal. The limits and
// exit codes it states are set separately in the code below, so a change to one needs the other.
constexpr const char* kUsage =
    "Usage: nettrack [options] NETMAIL OUTBOUND\n"
    "\n"
    "Queues the file attaches of a FidoNet netmail folder for binkd.\n"
    "\n"
    "  NETMAIL   the netmail folder the door writes into (NetMailDir)\n"
    "  OUTBOUND  binkd's outbound: the folder of the \"domain\" line of\n"
    "            binkd.cfg (BinkleyTerm style; other zones in OUTBOUND.zzz)\n"
    "\n"
    "Each stored message (*.msg) that attaches files, was written on this\n"
    "system and is not sent yet becomes a line in the destination's flow\n"
    "file, written under the destination's .bsy flag: hold .hlo, FLAGS IMM\n"
    ".ilo, crash .clo, FLAGS DIR .dlo, else .flo; ^ before the path when the\n"
    "file is to be deleted once sent. The message is then removed (kill/sent)\n"
    "or marked sent. Plain netmail is left for a tosser.\n"
    "\n"
    "Options:\n"
    "  -b, --base FOLDER   where relative paths in subjects start (the door's\n"
    "                      game folder); without it they are refused\n"
    "  -z, --zone N        binkd's own zone, whose outbound is OUTBOUND itself\n"
    "                      (default: each message's origin zone)\n"
    "  -w, --wait SECONDS  how long a .bsy flag binkd holds is waited for (30)\n"
    "  -h, --help          this text\n"
    "\n"
    "Run it after every door job that writes netmail (OUTBOUND, MAINTAIN,\n"
    "RESET, SENDALL, and INBOUND on a hub, which passes archives on), or\n"
    "every few minutes from cron.\n"
    "\n"
    "Exit codes: 0 everything waiting was queued; 1 a message was left\n"
    "waiting (the lines printed say why; the next run tries it again);\n"
    "2 a bad command line.\n";

// True only when the whole text is a decimal number from low to high. *value is written even on
// failure, so callers use it only after true.
bool Number(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it can't use: "12x" leaves end at the x and is refused.
  // Empty text would pass that test with the value 0, hence the check for it. A number too big for
  // long comes back as the nearest limit of long, which the range then refuses.
  return !text.empty() && *end == '\0' && *value >= low && *value <= high;
}

int Refuse(std::ostream& err, const std::string& why) {
  err << "nettrack: " << why << "\n\n" << kUsage;
  return 2;
}

}  // namespace

// Words are taken from left to right, options and folders in any order; a repeated option
// overwrites the earlier value. Nothing is tracked until the whole line has been accepted.
int RunNetmailTracker(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  TrackerSettings settings;
  std::vector<std::string> folders;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // Help ends the run at once, so later words are not checked, but a bad word before it is
    // refused first.
    if (word == "-h" || word == "--help") {
      out << kUsage;
      return 0;
    }
    const bool base = word == "-b" || word == "--base";
    const bool zone = word == "-z" || word == "--zone";
    const bool wait = word == "-w" || word == "--wait";
    if (base || zone || wait) {
      if (i + 1 == arguments.size()) return Refuse(err, word + " needs a value");
      // The step past the value keeps the loop from reading it as a folder or option: in "-w -5"
      // the -5 reaches the range check, not the unknown option test.
      const std::string& value = arguments[++i];
      long number = 0;
      if (base) {
        settings.base = value;
      } else if (zone) {
        if (!Number(value, 1, 32767, &number)) return Refuse(err, "the zone is a number from 1 to 32767: " + value);
        settings.zone = static_cast<uint16_t>(number);
      } else {
        if (!Number(value, 0, 3600, &number)) return Refuse(err, "the wait is 0 to 3600 seconds: " + value);
        // At most 3600 * 1000 = 3,600,000, which fits a 32-bit int.
        settings.busy_wait_ms = static_cast<int>(number * 1000);
      }
    } else if (!word.empty() && word[0] == '-') {
      return Refuse(err, "unknown option " + word);
    } else {
      folders.push_back(word);
    }
  }
  // The order decides the roles: netmail folder first, outbound second.
  if (folders.size() != 2) return Refuse(err, "give the netmail folder and binkd's outbound");
  settings.netmail = folders[0];
  settings.outbound = folders[1];
  // Every nonzero result becomes 1, so 2 stays reserved for a bad command line.
  return TrackNetmail(settings, out) == 0 ? 0 : 1;
}
