// An art library as the game finds it in its folder (ZEP_ANS.ART or
// ZEP_ASC.ART, perhaps damaged or not ours): an entry looked up by a name
// the input gives, and shown to an ANSI or a plain caller.
#include <vector>

#include "fuzz_support.h"
#include "game/art_library.h"
#include "game/screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  const bool ansi = input.Byte() & 1;
  const std::string name = input.Bytes(input.Byte() % 20);
  const ArtLibrary library = ansi ? ArtLibrary::kAnsi : ArtLibrary::kAscii;
  fuzz::ClearGameFolder();
  fuzz::WriteFile(ansi ? "ZEP_ANS.ART" : "ZEP_ASC.ART", input.Rest());

  std::vector<std::string> lines;
  if (ReadArtEntry(library, name, &lines)) {
    for (const std::string& line : lines) FUZZ_CHECK(line.size() <= kArtLineMax);
  } else {
    FUZZ_CHECK(lines.empty());
  }
  doorkit::UseMemoryLink(ansi ? doorkit::Emulation::kAnsi : doorkit::Emulation::kPlain);
  ShowArtEntry(name, library);
  doorkit::TakeOutput();
  return 0;
}
