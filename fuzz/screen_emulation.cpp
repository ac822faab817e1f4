// The virtual screen that follows every byte sent to the caller, ANSI art
// and AVATAR codes included: fed the input in pieces whose sizes the input
// gives (a sequence split over several sends), it must end exactly as when
// fed all at once, with the cursor on the screen.
#include <cstring>

#include "doorkit/vscreen.h"
#include "fuzz_support.h"

namespace {

bool SameScreen(const doorkit::VirtualScreen& a, const doorkit::VirtualScreen& b) {
  if (a.Row() != b.Row() || a.Column() != b.Column() || a.Attribute() != b.Attribute()) return false;
  uint8_t cells_a[80 * 25 * 2], cells_b[80 * 25 * 2];
  a.GetText(1, 1, 80, 25, cells_a);
  b.GetText(1, 1, 80, 25, cells_b);
  return std::memcmp(cells_a, cells_b, sizeof cells_a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool avatar = input.Byte() & 1;
  const std::string cuts = input.Bytes(input.Byte() % 16);
  const std::string bytes = input.Rest();

  doorkit::VirtualScreen whole;
  whole.Feed(bytes, avatar);
  FUZZ_CHECK(whole.Row() >= 1 && whole.Row() <= 25 && whole.Column() >= 1 && whole.Column() <= 80);

  doorkit::VirtualScreen pieces;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t piece = i < cuts.size() ? 1 + static_cast<uint8_t>(cuts[i]) % 8 : bytes.size() - at;
    const size_t n = std::min(piece, bytes.size() - at);
    pieces.Feed(std::string_view(bytes).substr(at, n), avatar);
    at += n;
  }
  FUZZ_CHECK(SameScreen(whole, pieces));

  // The kit's own output of art: od_disp_emu through the caller's terminal.
  doorkit::UseMemoryLink(avatar ? doorkit::Emulation::kAvatar : doorkit::Emulation::kAnsi);
  od_disp_emu(bytes, true);
  FUZZ_CHECK(SameScreen(doorkit::kit().screen, whole));
  doorkit::TakeOutput();
  return 0;
}
