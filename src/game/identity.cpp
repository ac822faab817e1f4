// The program's file names, derived from its identity constants.
#include "game/identity.h"

#include <string_view>

// Each function below joins this prefix directly to a file name, so a new value must end in a
// separator.
std::string game_folder = ".\\";

namespace {
constexpr std::string_view kFile = kProgramFile;
}

std::string SettingsFileName() { return game_folder + std::string(kFile.substr(0, kFile.size() - 3)) + "CFG"; }

std::string LogFileName(int node) {
  // Cutting seven of the ten characters leaves "ZEP", so node 2 gives ZEP2.LOG.
  return game_folder + std::string(kFile.substr(0, kFile.size() - 7)) + std::to_string(node) + ".LOG";
}

std::string ChatFileName(int node) { return game_folder + "CHATLINE." + std::to_string(node); }

std::string FromBbsFileName() { return game_folder + "FROMBBS.DAT"; }
