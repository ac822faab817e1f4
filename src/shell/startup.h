// The process entry of the door: start-up, the choice of the run mode, and
// the caller's visit.
#pragma once

#include <string>

// Runs the door with the process's command line; never returns normally
// (every path ends in od_exit).
int RunDoor(int argc, char** argv);

// The run mode a command line selects: the first sysop keyword found in the
// upper-cased text, in the fixed order, or "" for a caller's visit.
std::string SelectRunMode(const std::string& command_rest);
// True when the command line asks MAINTAIN to run whatever the daily marker
// says: the word FORCE (any letter case) among the words of the text.
bool AsksToForce(const std::string& command_rest);

// Kit set-up and initialisation for every mode but CONFIG: the kit, the
// settings and the league file; a run whose settings are missing, out of
// range or unplayable at the table ends here with exit code 1.
void DoorStart();

// The kit's before-exit clean-up.
void BeforeExit();
