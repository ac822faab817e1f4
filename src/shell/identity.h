// Who the program is, the names of its files, and the run flags that every
// part of the game may read.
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
// 1 when the command line holds BINKLEY (outbound for a BinkleyTerm-style mailer).
extern uint8_t binkley_mode;
// A player record is current: the exit clean-up saves it and leaves the table.
extern bool signed_on;
// Card suits shown as the symbols 3 to 6 (true) or as the letters H, D, C, S.
extern bool card_symbols;

// ZEP_BJ.CFG: the program file name with CFG for its last three letters.
std::string SettingsFileName();
// ZEP<node>.LOG.
std::string LogFileName(int node);
// ONLINE.<node> and CHATLINE.<node>.
std::string PresenceFileName(int node);
std::string ChatFileName(int node);
// The league marker that must not survive a run.
std::string FromBbsFileName();
