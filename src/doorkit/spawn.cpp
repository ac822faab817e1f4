// Running outside programs from DOS-style command lines, never through a
// shell: the words are split as DOS did, the program name is looked up in
// the door's own mappings (so "PKZIP.EXE" can be our archiver and "copy" a
// few lines of code), and ">NUL" sends the output away.
#include <strings.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "doorkit/cmdline.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace doorkit {
namespace {

struct Mapping {
  std::string program;
  ODBuiltin builtin = nullptr;
};

std::map<std::string, Mapping>& mappings() {
  static std::map<std::string, Mapping> table;
  return table;
}

int last_errorlevel = 0;

// "C:\UTIL\PKZIP.EXE" and "pkzip" are both the program PKZIP.
std::string ProgramKey(std::string_view word) {
  size_t slash = word.find_last_of("\\/:");
  if (slash != std::string_view::npos) word.remove_prefix(slash + 1);
  std::string key = platform::UpperCase(word);
  for (const char* suffix : {".EXE", ".COM", ".BAT"}) {
    if (key.size() > 4 && key.compare(key.size() - 4, 4, suffix) == 0) {
      key.resize(key.size() - 4);
      break;
    }
  }
  return key;
}

}  // namespace
}  // namespace doorkit

void od_spawn_map_program(const std::string& dos_name, const std::string& program_path) {
  doorkit::mappings()[doorkit::ProgramKey(dos_name)] = {program_path, nullptr};
}

void od_spawn_map_builtin(const std::string& dos_name, ODBuiltin builtin) {
  doorkit::mappings()[doorkit::ProgramKey(dos_name)] = {"", builtin};
}

int od_spawn_errorlevel() { return doorkit::last_errorlevel; }

bool od_spawn(const std::string& command_line) {
  std::vector<std::string> words = doorkit::SplitDosCommandLine(command_line);
  bool discard = false;
  for (size_t i = 0; i < words.size();) {
    if (strcasecmp(words[i].c_str(), ">NUL") == 0) {
      discard = true;
      words.erase(words.begin() + static_cast<long>(i));
    } else if (words[i] == ">" && i + 1 < words.size() && strcasecmp(words[i + 1].c_str(), "NUL") == 0) {
      discard = true;
      words.erase(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(i) + 2);
    } else {
      ++i;
    }
  }
  if (words.empty()) return false;

  auto found = doorkit::mappings().find(doorkit::ProgramKey(words[0]));
  if (found != doorkit::mappings().end() && found->second.builtin) {
    doorkit::last_errorlevel = found->second.builtin(std::vector<std::string>(words.begin() + 1, words.end()));
    return true;
  }
  // An unmapped program is named as the command line gives it; RunProgram
  // translates the path.
  if (found != doorkit::mappings().end()) words[0] = found->second.program;
  doorkit::FlushOutput();  // what we showed comes before the program's own output
  int signal_number = 0;
  int status = platform::RunProgram(words, discard, &signal_number);
  if (status == -2) {
    // It ran, but did not finish its work: no error level speaks for it.
    doorkit::WriteLog(words[0] + " was ended by signal " + std::to_string(signal_number));
    return false;
  }
  if (status < 0) {
    doorkit::WriteLog("Could not run " + words[0]);
    return false;
  }
  doorkit::last_errorlevel = status;
  return true;
}
