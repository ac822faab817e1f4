// Drop files: the first byte picks the name the BBS wrote (DOOR32.SYS,
// DOOR.SYS or a DORINFOx.DEF, in either letter case), the rest is the file.
// Whatever it holds, what is taken from it stays inside its bounds.
#include "doorkit/dropfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  static const char* const kNames[] = {"DOOR32.SYS",   "door32.sys",   "DOOR.SYS",     "door.sys",
                                       "DORINFO1.DEF", "dorinfo2.def", "DORINFO0.DEF", "DORINFOZ.DEF"};
  // The node each name is found for: DORINFO0 is node 10, DORINFOZ node 36.
  static const int kNodes[] = {1, 1, 1, 1, 1, 2, 10, 36};
  const size_t pick = input.Byte() % std::size(kNames);
  const std::string name = kNames[pick];
  fuzz::ClearGameFolder();
  fuzz::WriteFile(name, input.Rest());

  FUZZ_CHECK(doorkit::FindDropFile(".", kNodes[pick]) == "./" + name);
  doorkit::DropFileInfo info;
  std::string error;
  if (doorkit::ReadDropFile(name, &info, &error)) {
    FUZZ_CHECK(info.node >= 0 && info.node <= 9999);
    FUZZ_CHECK(info.minutes_left >= 0 && info.minutes_left <= 32767);
    // A line is cut at 255 bytes; a DORINFO name joins two lines.
    FUZZ_CHECK(info.user_name.size() <= 511 && info.user_handle.size() <= 255);
    FUZZ_CHECK(info.system_name.size() <= 255 && info.sysop_name.size() <= 511);
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
