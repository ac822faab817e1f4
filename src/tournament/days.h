// The tournament's days as the daily run moves them: the day counter one
// further, and the end of the tournament once the counter has passed the
// tournament's length.
#pragma once

// CURRENT.DAY and current_day one day further (day 1 when the file is
// missing or short); a file that cannot be opened is shown and logged. The
// largest day, 32767, stays: shown and logged.
//
// Once for a maintenance date: the advance is written down (ZEP_BJ.ADV)
// before the counter, under the counter's exclusive open, so a run killed
// after the advance and run again (its marker not written) finds the
// counter already where that date's advance left it and leaves it there;
// one killed before the counter was written advances it. `again` (MAINTAIN
// FORCE) advances whatever the date's record says.
void AdvanceDay(const std::string& date, bool again = false);

// When the tournament's end check resets the tournament.
enum class TournamentEnd {
  kByLength,  // when it has a length (not 0) and the day counter has passed it
  kForced,    // now, whatever the day: the league's reset
};
// Ends and resets the tournament when `end` says so; does nothing otherwise.
void CheckTournamentEnd(TournamentEnd end);
