// The door log: one time-stamped line per event, appended to the file named
// in od_control. Each line is opened, appended and closed, so the nodes'
// processes can share a log without mixing lines. A log that has reached
// kLogLimit bytes is moved aside to the same name with ".OLD" for its
// extension (ZEP1.LOG to ZEP1.OLD, the one before it replaced), so the logs
// of a game folder never hold more than about twice that per name.
#include <ctime>
#include <string>

#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "platform/platform.h"

namespace doorkit {

namespace {

constexpr int64_t kLogLimit = 1024 * 1024;

std::string OlderLogName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t folder = name.find_last_of("\\/");
  const bool has_extension = dot != std::string::npos && (folder == std::string::npos || dot > folder);
  return (has_extension ? name.substr(0, dot) : name) + ".OLD";
}

}  // namespace

void WriteLog(std::string_view text) {
  if (!od_control.od_logfile || od_control.od_logging_disabled || od_control.od_logfile_name.empty()) return;
  const time_t now = static_cast<time_t>(platform::WallSeconds());
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(stamp) + "  ";
  // One event, one line: line ends inside the text become blanks.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += '\n';
  platform::MoveAsideWhenLarge(od_control.od_logfile_name, kLogLimit, OlderLogName(od_control.od_logfile_name));
  // A line that cannot be logged has nowhere else to go.
  platform::AppendToFile(od_control.od_logfile_name, line);
}

}  // namespace doorkit

void od_show_failure(const std::string& line) {
  if (doorkit::kit().link) doorkit::kit().link->ShowFailure(line);
}

bool od_log_write(const std::string& text) {
  if (!od_control.od_logfile || od_control.od_logging_disabled) return false;
  doorkit::WriteLog(text);
  return true;
}
