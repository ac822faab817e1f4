// How a node waiting at the table sleeps between looks: until the table
// file or its chat inbox changes, another node's door ends (its files are
// closed), or the caller types; a second at most, as a safety net against a
// change that was missed. The other files of the game folder (the other
// nodes' inboxes, the logs) never wake it. Where the game folder reports no
// changes (a network share, or no inotify), or TABLEWIN_POLL_ONLY is set in
// the environment, it sleeps 100 ms and looks again.
#pragma once

#include <cstdint>

// Made with the table file's open for the visit, ended with it.
void WatchTable();
void StopWatchingTable();
// True while the table's changes wake this node (false where it polls).
bool TableIsWatched();

// Sleeps as above, at most most_ms when that is not negative. True when
// another node's door may have ended meanwhile (it closed the node lock
// file it had open for writing, or changes were lost). With a pace, the
// files' changes are not looked at until pace_ms after the last sleep
// ended (the caller's keys still end it at once): a node the table does not
// wait on soon takes several changes at one look.
bool SleepUntilTableChanges(int64_t most_ms = -1, int64_t pace_ms = 0);
// The pace of a node whose turn comes after seats_before_turn more seats'
// steps (1: next): none for the next two, 1.5 ms more for each seat beyond,
// at most 50 ms.
int64_t PaceMs(int seats_before_turn);

// Whether this node's inbox may hold lines it has not shown: its watch
// reported a change, or a sleep ended without any, or the table is not
// watched. Taking the answer clears it until the next such sleep.
bool TakeInboxMayHaveChanged();
// The same for the table record: whether it may have changed since the
// last sleep that took the answer.
bool TakeTableMayHaveChanged();
// Told by the inbox's reader once it has emptied the inbox: that change of
// its own does not wake this node (items that came since still do).
void InboxEmptied();
