// Colour names in the text the door prints ("`bright white on red`"), sent
// as ANSI, AVATAR or nothing: the codes sent for a change of colour must
// bring a terminal (our virtual screen) to exactly that colour, whatever it
// showed before; and text without a delimiter is printed as it stands.
#include "doorkit/colour.h"
#include "doorkit/emulation.h"
#include "doorkit/vscreen.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const doorkit::Emulation emulation = fuzz::EmulationOf(input.Byte());
  const uint8_t from = input.Byte();
  const std::string text = input.Rest();

  int colour = doorkit::ParseColourName(text);
  FUZZ_CHECK(colour >= -1 && colour <= 0xff);

  const std::vector<doorkit::ColourSegment> segments = doorkit::SplitColourCodes(text, '`');
  size_t shown = 0;
  for (const doorkit::ColourSegment& segment : segments) shown += segment.is_colour ? 2 : segment.text.size();
  FUZZ_CHECK(shown <= text.size());
  if (text.find('`') == std::string::npos && !text.empty()) {
    FUZZ_CHECK(segments.size() == 1 && !segments[0].is_colour && segments[0].text == text);
  }

  if (emulation != doorkit::Emulation::kPlain) {
    for (const doorkit::ColourSegment& segment : segments) {
      if (!segment.is_colour) continue;
      for (int before : {-1, static_cast<int>(from)}) {
        doorkit::VirtualScreen screen;
        if (before >= 0) screen.SetAttribute(static_cast<uint8_t>(before));
        screen.Feed(doorkit::AttributeCodes(emulation, before, segment.attribute),
                    emulation == doorkit::Emulation::kAvatar);
        FUZZ_CHECK(screen.Attribute() == segment.attribute);
      }
    }
  }

  doorkit::UseMemoryLink(emulation);
  od_disp_str(text);
  const doorkit::VirtualScreen& screen = doorkit::kit().screen;
  FUZZ_CHECK(screen.Row() >= 1 && screen.Row() <= 25 && screen.Column() >= 1 && screen.Column() <= 80);
  doorkit::TakeOutput();
  return 0;
}
