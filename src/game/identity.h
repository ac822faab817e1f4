// Who the program is, the game folder, and the names of its files.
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

// ZEP_BJ.CFG: the program file name with CFG for its last three letters.
std::string SettingsFileName();
// ZEP<node>.LOG.
std::string LogFileName(int node);
// CHATLINE.<node>.
std::string ChatFileName(int node);
// The league marker that must not survive a run.
std::string FromBbsFileName();
