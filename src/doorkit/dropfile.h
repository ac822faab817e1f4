// Drop files: what the BBS tells the door about its caller. DOOR32.SYS,
// DOOR.SYS (52 or old 31 lines) and DORINFOx.DEF, under their upper- or
// lower-case names.
#pragma once

#include <string>

namespace doorkit {

struct DropFileInfo {
  std::string user_name;    // the real name; the alias when the file gives no real name
  std::string user_handle;  // the alias (DOOR32.SYS, 52-line DOOR.SYS); empty when none
  std::string system_name;  // BBS name (DOOR.SYS holds none)
  std::string sysop_name;
  int node = 0;  // 0 when the file does not say
  bool ansi = false;
  bool avatar = false;
  bool rip = false;
  int minutes_left = 0;
  int screen_length = 0;  // rows of the caller's screen (DOOR.SYS); 0 when the file does not say
  int comm_type = 0;      // 0 local, 1 serial, 2 telnet socket
  int handle = -1;        // socket handle for comm type 2
};

// Reads one drop file, recognised by its name. False with a reason in *error
// when it cannot be opened or does not have the lines its kind needs.
bool ReadDropFile(const std::string& path, DropFileInfo* info, std::string* error);

// Finds the drop file given with -D or BBSDir: a file names itself; in a
// folder the first of DOOR32.SYS, DOOR.SYS, DORINFO<n>.DEF (for the node),
// DORINFO1.DEF is taken, in either letter case. "" when there is none.
std::string FindDropFile(const std::string& file_or_folder, int node);

// The DORINFOx.DEF letter of a node: 1-9 digits, 10 is 0, 11 on are A, B, ...
char DorinfoLetter(int node);

}  // namespace doorkit
