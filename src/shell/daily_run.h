// The daily run, the one place where the tournament and the league meet:
// the daily marker ZEP_BJ_D.DAT, the check for a new day, and maintenance
// with its league steps (the inbound run, the tournament's day and end, the
// outbound run).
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
// INBOUND, and the first step of maintenance: the league's inbound run, and
// the local game reset at once when the coordinator's notice asks for it.
// False when an archive was not merged and passed on whole (shown and
// logged by the inbound run).
bool ReceiveInbound();
// The whole daily run: the league's inbound archives, the day counter one
// further, this BBS's outbound packets (in a league), the tournament's end,
// the marker set to today. False when a step's work was not done (an
// inbound archive not merged and passed on whole, the outbound send
// failed, or the marker could not be written); each failure is shown and
// logged where it happens. The day counter advances once for a date, also
// when a run killed half-way is run again, unless `again` (MAINTAIN FORCE).
bool RunMaintenance(bool again = false);

// The daily-maintenance check of a caller's visit (announce: tells the
// caller it is running) and of the sysop jobs: under the maintenance lock,
// runs maintenance when IsNewDay() says it is due. True when it ran here.
bool RunDailyMaintenanceIfDue(bool announce);
// How MAINTAIN was asked to run.
enum class MaintainAsk {
  kWhenDue,  // once a calendar day: on a day whose maintenance has run, nothing
  kForced,   // whatever the marker says (MAINTAIN FORCE)
};
// MAINTAIN, under the same lock: the day's maintenance when the marker says
// it is due (a missing marker too) or when forced; otherwise says that it
// has run today and does nothing more. False when a step's work was not
// done (RunMaintenance's result).
bool RunMaintainJob(MaintainAsk ask);
