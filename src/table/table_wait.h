// How a node waiting at the table sleeps between looks: until the table
// file or its chat inbox changes, another node's door ends (its files are
// closed), or the caller types; a second at most, as a safety net against a
// change that was missed. Where the game folder reports no changes (a
// network share, or no inotify), or TABLEWIN_POLL_ONLY is set in the
// environment, it sleeps 100 ms and looks again.
#pragma once

// Made with the table file's open for the visit, ended with it.
void WatchTable();
void StopWatchingTable();

void SleepUntilTableChanges();
