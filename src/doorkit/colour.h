// Colour names in the caller's text ("bright white on flashing red") and the
// PC text attribute (doorkit/attributes.h) they stand for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/attributes.h"

namespace doorkit {

// The attribute a colour name stands for, or -1 when the text is not a colour
// name. Letter case does not matter; an empty name is the default attribute.
int ParseColourName(std::string_view name);

// One piece of text to print, or a colour to switch to before the next piece.
struct ColourSegment {
  bool is_colour = false;
  uint8_t attribute = 0;
  std::string text;
};

// Splits text at colour names written between two delimiter characters.
// "``" is the default colour. A delimited text that is not a colour name, and
// a delimiter without a partner, are ordinary text and kept as they stand.
std::vector<ColourSegment> SplitColourCodes(std::string_view text, char delimiter);

}  // namespace doorkit
