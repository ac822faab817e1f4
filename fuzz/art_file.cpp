// An art screen as an artist made it (.ANS or .ASC): packed into a library
// the way tools/artpack does, it must read back as the same screen, or be
// refused with a reason; and shown from its file it stays on the screen.
#include <vector>

#include "fuzz_support.h"
#include "game/art_library.h"

namespace {

// The lines of an .ASC screen as the library gives them back: the line
// ends and the spaces at each line's end are not kept.
std::vector<std::string> AsciiLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    std::string line = bytes.substr(start, (end == std::string::npos ? bytes.size() : end) - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  const bool ansi = input.Byte() & 1;
  const std::string bytes = input.Rest();
  fuzz::ClearGameFolder();

  std::string library, why;
  const ArtSource source{ansi ? "art/ZEP_7.ANS" : "art/ZEP_7.ASC", bytes};
  if (PackArtLibrary({source}, &library, &why)) {
    fuzz::WriteFile(ansi ? "ZEP_ANS.ART" : "ZEP_ASC.ART", library);
    std::vector<std::string> lines;
    FUZZ_CHECK(ReadArtEntry(ansi ? ArtLibrary::kAnsi : ArtLibrary::kAscii, "ZEP_7", &lines));
    if (ansi) {
      std::string joined;
      for (const std::string& line : lines) joined += line;
      FUZZ_CHECK(joined == bytes.substr(0, bytes.find('\x1a')));
    } else {
      FUZZ_CHECK(lines == AsciiLines(bytes));
    }
  } else {
    FUZZ_CHECK(!why.empty());
  }

  // The sysop's own screen file, shown as it stands.
  fuzz::WriteFile("ZEP_7.ANS", bytes);
  doorkit::UseMemoryLink(ansi ? doorkit::Emulation::kAnsi : doorkit::Emulation::kAvatar);
  FUZZ_CHECK(od_send_file(game_folder + "ZEP_7.ANS"));
  const doorkit::VirtualScreen& screen = doorkit::kit().screen;
  FUZZ_CHECK(screen.Row() >= 1 && screen.Row() <= 25 && screen.Column() >= 1 && screen.Column() <= 80);
  doorkit::TakeOutput();
  return 0;
}
