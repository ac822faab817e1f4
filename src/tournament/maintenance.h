// The tournament's days: the daily marker ZEP_BJ_D.DAT, the daily
// maintenance that advances the day counter, and the end of the tournament,
// which writes the last bulletins and wipes the tournament back to day 0.
//
// The first run of a new day may start on several nodes at once. The check
// for a new day, the maintenance and the marker update are one step across
// processes: they run under the maintenance lock (the whole of
// ZEP_BJ_D.LCK, an open-file-description lock that the system drops when
// its holder dies), taken with a blocking wait. A process that finds
// maintenance running sleeps until it is done, looks at the marker again,
// and goes on without running it a second time.
#pragma once

#include <string>

// Today's local date as the marker holds it, e.g. "07/04/99".
std::string MarkerDate();

// True when maintenance is due today: the marker holds another date (also
// an earlier one), or there is no marker, which is reported and then made
// with today's date.
bool IsNewDay();
// The whole daily run: the league's inbound archives, the day counter one
// further, this BBS's outbound packets (in a league), the tournament's end,
// the marker set to today. False when a step's work was not done (the
// outbound send failed, or the marker could not be written); each failure
// is shown and logged where it happens.
bool RunMaintenance();
// Ends and resets the tournament when it has a length (not 0) and the day
// counter has passed it; does nothing otherwise.
void CheckTournamentEnd();

// The daily-maintenance check of a caller's visit (announce: tells the
// caller it is running) and of the sysop jobs: under the maintenance lock,
// runs maintenance when IsNewDay() says it is due. True when it ran here.
bool RunDailyMaintenanceIfDue(bool announce);
// MAINTAIN: maintenance whatever the marker says, under the same lock;
// RunMaintenance's result.
bool RunMaintenanceNow();
