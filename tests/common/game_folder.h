// A game folder of a test's own: an empty temporary folder that the test
// works in (the game folder ".\" is the working folder), with the kit's and
// the game's settings put back as they were when the test is done.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "doorkit/opendoor.h"
#include "game/settings.h"
#include "scratch_folder.h"

// Made: od_control and game_settings are saved, a ScratchFolder
// /tmp/tablewin-<tag>-XXXXXX is made and entered. Gone: the two are put back, the folder left for the
// one that was current and removed with all in it.
//
// A folder that cannot be made or entered throws, which fails the test; a
// folder that cannot be left or removed fails it too.
class ScratchGameFolder {
 public:
  explicit ScratchGameFolder(const std::string& tag)
      : scratch_(tag), saved_control_(od_control), saved_settings_(game_settings) {
    dir_ = scratch_.path();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }

  ~ScratchGameFolder() {
    od_control = saved_control_;
    game_settings = saved_settings_;
    std::error_code error;
    std::filesystem::current_path(old_cwd_, error);
    if (error) ADD_FAILURE() << "cannot go back to " << old_cwd_ << ": " << error.message();
    std::filesystem::remove_all(dir_, error);
    if (error) ADD_FAILURE() << "cannot remove " << dir_ << ": " << error.message();
  }

  ScratchGameFolder(const ScratchGameFolder&) = delete;
  ScratchGameFolder& operator=(const ScratchGameFolder&) = delete;

  // The kit logs into test.log in this folder.
  void LogToTestFile() const {
    od_control.od_logfile = true;
    od_control.od_logging_disabled = false;
    od_control.od_logfile_name = dir_ + "/test.log";
  }

  // What was logged into test.log.
  std::string Log() const { return ReadFile(dir_ + "/test.log"); }

  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  }

  // The whole file; empty when there is none.
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 protected:
  std::string dir_;  // the folder's full path

 private:
  ScratchFolder scratch_;  // made first, removed last (if the above did not)
  std::filesystem::path old_cwd_;
  ODControl saved_control_;
  GameSettings saved_settings_;
};

// A fixture whose tests work in a game folder of their own: the folder is
// made before the fixture's SetUp and removed after its TearDown, so both
// run inside it and before od_control and game_settings are put back.
class GameFolderFixture : public testing::Test, public ScratchGameFolder {
 protected:
  explicit GameFolderFixture(const std::string& tag) : ScratchGameFolder(tag) {}
};
