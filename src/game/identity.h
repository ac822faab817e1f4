// Who the program is, and the game folder its files live in (their names
// are in game/game_files.h).
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kProgramName[] = "Tablewin v2.30";
inline constexpr char kVersionText[] = "Version 2.30";
inline constexpr char kProgramNotice[] = "Tablewin (c) 2026 the Tablewin developers";
inline constexpr char kVersion[] = "2.30";
inline constexpr char kBaseName[] = "ZEP_BJ";
inline constexpr char kShortName[] = "BJ";
// The name every file name is derived from; renaming the executable changes
// none of them.
inline constexpr char kProgramFile[] = "ZEP_BJ.EXE";

// The prefix of every game file name: the door's working folder.
extern std::string game_folder;
