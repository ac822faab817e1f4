// The sysop's configuration editor (the CONFIG job): every value of
// ZEP_BJ.CFG on a full-screen menu at the sysop's console, written back
// among the sysop's own lines when the sysop saves.
#pragma once

// Starts the kit for the sysop's console, edits the settings until the
// sysop quits, and saves them when asked. 0 when the editor ended as the
// sysop chose (saved or not; a file the door would not start with is never
// saved); -1 when ZEP_BJ.CFG could not be written, which the sysop and the
// log have been told (the file is then left as it was).
// An editor ended before the sysop quit it (input gone, a signal) ends the
// process with exit code 1 and the file as it was.
int ConfigEditor();
