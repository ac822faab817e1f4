// Colour names to attributes, and text split at delimited colour names.
#include "doorkit/colour.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace doorkit {
namespace {

TEST(ParseColourName, NamesTheGameWrites) {
  struct Case {
    const char* name;
    int attribute;
  };
  const Case cases[] = {
      {"", 0x07},
      {"bright white", 0x0F},
      {"cyan", 0x03},
      {"bright cyan", 0x0B},
      {"Bright Cyan", 0x0B},
      {"BRIGHT RED", 0x0C},
      {"bright blue", 0x09},
      {"green", 0x02},
      {"magenta", 0x05},
      {"brown", 0x06},
      {"black", 0x00},
      {"red on white", 0x74},
      {"black on white", 0x70},
      {"white on black", 0x07},
      {"blue on grey", 0x71},
      {"blue on gray", 0x71},
      {"bright black", 0x08},
      {"bright black on white", 0x78},
      {"bright red on blue", 0x1C},
      {"dark cyan", 0x03},
      {"dim red", 0x04},
      {"white", 0x07},
      {"grey", 0x07},
      {"bright grey", 0x0F},
      {"yellow", 0x0E},
      {"bright yellow", 0x0E},
      {"dark yellow", 0x06},
      // Flashing before the foreground, after it, before and after the background.
      {"Bright red flashing", 0x8C},
      {"Bright green flashing", 0x8A},
      {"flashing red", 0x84},
      {"bright white on flashing red", 0xCF},
      {"red on white flashing", 0xF4},
      {"blinking green", 0x82},
      {"blink blue", 0x81},
      {"Green on Flashing", 0x82},
      {"dark green on dark blue", 0x12},
      {"  bright\tred  ", 0x0C},
      {"   ", 0x07},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseColourName(c.name), c.attribute) << '"' << c.name << '"';
  }
}

TEST(ParseColourName, RejectsWhatIsNotAColour) {
  // clang-format off
  const char* const names[] = {
      "hello",        "red on",          "on red",          "bright",
      "flashing",     "red blue",        "red on blue on green",
      "bright dark red", "red on bright blue", "red on yellow", "reddish",
      "red-on-white", "red on blue green", "on",
  };
  // clang-format on
  for (const char* name : names) {
    EXPECT_EQ(ParseColourName(name), -1) << '"' << name << '"';
  }
}

// Segments as one string: a colour is {XX}, a text piece is [text].
std::string Render(const std::vector<ColourSegment>& segments) {
  std::string out;
  for (const ColourSegment& s : segments) {
    if (s.is_colour) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "{%02X}", s.attribute);
      out += hex;
      if (!s.text.empty()) out += "<text in colour segment>";
    } else {
      out += "[" + s.text + "]";
    }
  }
  return out;
}

TEST(SplitColourCodes, SplitsAndKeepsWhatIsNotAColour) {
  struct Case {
    const char* text;
    char delimiter;
    const char* segments;
  };
  const Case cases[] = {
      {"", '`', ""},
      {"plain text", '`', "[plain text]"},
      {"`bright white`Hi``", '`', "{0F}[Hi]{07}"},
      {"`Bright red flashing` Bust``\n\r", '`', "{8C}[ Bust]{07}[\n\r]"},
      {"`red``blue`x", '`', "{04}{01}[x]"},
      {"`red```blue`x", '`', "{04}{07}[blue`x]"},
      // Not a colour: kept whole with its delimiters, as one merged piece.
      {"a`hello`b", '`', "[a`hello`b]"},
      {"`red on`x", '`', "[`red on`x]"},
      // A stray delimiter does not swallow the colour after it.
      {"It`s a `red` day", '`', "[It`s a ]{04}[ day]"},
      // Unpaired delimiters are text.
      {"costs 5`", '`', "[costs 5`]"},
      {"`red`5` left", '`', "{04}[5` left]"},
      // Another delimiter leaves back-quotes alone.
      {"~bright green~(e.g. `red`)", '~', "{0A}[(e.g. `red`)]"},
      {"~~", '~', "{07}"},
      // A NUL delimiter switches colour names off.
      {"`red`", '\0', "[`red`]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(SplitColourCodes(c.text, c.delimiter)), c.segments) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace doorkit
