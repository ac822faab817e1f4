// Failures told twice: on the screen, to the caller or to the sysop who runs
// a job, and in the log, where the sysop finds them afterwards. The screen's
// text carries colours and line ends and the log's line often more detail (a
// path, the system's reason), so each place that reports one gives both.
#pragma once

#include <string>

// Shows the screen text (an od_printf format: its colour names and line ends
// count, the values it puts in are shown as they stand) and then writes
// log_line to the log.
void ReportFailure(const std::string& log_line, const char* screen_format, ...) __attribute__((format(printf, 2, 3)));
