// Failures told on the screen and in the log.
#include "game/failure.h"

#include <cstdarg>

#include "doorkit/opendoor.h"

void ReportFailure(const std::string& log_line, const char* screen_format, ...) {
  va_list values;
  va_start(values, screen_format);
  od_vprintf(screen_format, values);
  va_end(values);
  od_log_write(log_line);
  od_show_failure(log_line);
}
