// The art screens under art/ against the places the game prints over them:
// each ANSI screen is fed to a cleared virtual screen and its height, its
// blank areas, its colours and its line ends are checked; each plain screen
// is checked for its line count and characters; and both sets must pack
// into their libraries.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doorkit/vscreen.h"
#include "game/art_library.h"

namespace {

struct ScreenLimits {
  const char* name;
  int ansi_rows;    // most rows the ANSI screen may use
  int plain_lines;  // the last line of the plain screen that may hold text
};

const ScreenLimits kScreens[] = {
    // The plain ZEP_1 stops at row 7: AVATAR callers get the sign-on dialogue
    // box from row 8.
    {"ZEP_1", 24, 7}, {"ZEP_2", 5, 3},   {"ZEP_3", 8, 8},   {"ZEP_4", 5, 4},    {"ZEP_5", 10, 10},  {"ZEP_6", 10, 9},
    {"ZEP_7", 11, 9}, {"ZEP_8", 24, 20}, {"ZEP_9", 13, 12}, {"ZEP_10", 5, 4},   {"ZEP_11", 5, 4},   {"ZEP_12", 5, 4},
    {"ZEP_13", 5, 4}, {"ZEP_14", 5, 4},  {"ZEP_15", 5, 4},  {"ZEP_KEYS", 2, 2}, {"ZEP_BJ", 23, 23},
};

// Areas (1-based, inclusive) that must stay spaces on black: the game
// prints its menu, dialogue box or prompt there.
struct BlankArea {
  const char* name;
  int top, left, bottom, right;
};

const BlankArea kBlankAreas[] = {
    {"ZEP_1", 1, 1, 14, 44},   // the main menu
    {"ZEP_1", 8, 5, 13, 75},   // the new caller's dialogue box
    {"ZEP_8", 10, 1, 10, 60},  // "< Press any key to continue >"
};

std::string ReadArt(const std::string& file) {
  std::ifstream in(std::string(TABLEWIN_SOURCE_DIR) + "/art/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks one SGR or cursor-forward sequence (the parameters and the final
// byte); false for anything else the screens should not need.
bool AllowedSequence(const std::string& params, char final_byte) {
  if (final_byte == 'C') return !params.empty() && params.find_first_not_of("0123456789") == std::string::npos;
  if (final_byte != 'm') return false;
  size_t at = 0;
  while (at <= params.size()) {
    size_t end = params.find(';', at);
    if (end == std::string::npos) end = params.size();
    const std::string part = params.substr(at, end - at);
    if (part.empty() || part.size() > 2 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    const int code = std::stoi(part);
    if (!(code == 0 || code == 1 || code == 5 || (code >= 30 && code <= 37) || (code >= 40 && code <= 47))) {
      return false;
    }
    at = end + 1;
  }
  return true;
}

TEST(ArtScreensTest, AnsiScreensKeepToTheirRowsAndLeaveTheGameItsPlaces) {
  for (const ScreenLimits& limits : kScreens) {
    SCOPED_TRACE(limits.name);
    const std::string art = ReadArt(std::string(limits.name) + ".ANS");
    ASSERT_FALSE(art.empty());
    EXPECT_EQ(art.compare(0, 4, "\x1B[0m"), 0) << "starts without a reset";
    EXPECT_TRUE(art.size() >= 4 && art.compare(art.size() - 4, 4, "\x1B[0m") == 0) << "ends without a reset";

    doorkit::VirtualScreen screen;
    screen.Clear();
    int line_feeds = 0;
    for (size_t at = 0; at < art.size();) {
      const auto byte = static_cast<unsigned char>(art[at]);
      if (byte == 0x1B) {
        ASSERT_LT(at + 1, art.size());
        ASSERT_EQ(art[at + 1], '[') << "escape at byte " << at;
        size_t end = at + 2;
        while (end < art.size() && (art[end] < 0x40 || art[end] > 0x7E)) ++end;
        ASSERT_LT(end, art.size()) << "sequence cut off at byte " << at;
        EXPECT_TRUE(AllowedSequence(art.substr(at + 2, end - at - 2), art[end]))
            << "sequence " << art.substr(at + 1, end - at) << " at byte " << at;
        screen.Feed(std::string_view(art).substr(at, end + 1 - at), false);
        at = end + 1;
        continue;
      }
      if (byte == '\n') {
        ++line_feeds;
        EXPECT_EQ(at > 0 ? art[at - 1] : 0, '\r') << "bare line feed at byte " << at;
      } else if (byte != '\r') {
        // A character in column 80 makes terminals wrap before the line end.
        EXPECT_LE(screen.Column(), 79) << "column 80 written on row " << screen.Row();
        EXPECT_NE(byte, 0x1A) << "end-of-file mark inside the art";
      }
      screen.Feed(std::string_view(art).substr(at, 1), false);
      ++at;
    }

    // Art that fills a 24-row terminal ends on its last row: a line end
    // there would scroll the whole screen up one row, under the text the
    // game then prints at fixed places. Other art ends with its line end,
    // the cursor resting on the line after it.
    const bool fills_screen = line_feeds == 23 && screen.Column() > 1;
    const int rows = fills_screen ? 24 : line_feeds;
    if (std::string(limits.name) == "ZEP_2") {
      EXPECT_EQ(rows, limits.ansi_rows) << "the game draws the hands from row 6";
    } else {
      EXPECT_LE(rows, limits.ansi_rows);
    }
    if (!fills_screen) {
      EXPECT_EQ(screen.Row(), rows + 1) << "the cursor must rest on the line after the art";
      EXPECT_EQ(screen.Column(), 1);
    }
    EXPECT_EQ(screen.Attribute(), 0x07) << "colours not reset";

    for (const BlankArea& area : kBlankAreas) {
      if (std::string(area.name) != limits.name) continue;
      for (int row = area.top; row <= area.bottom; ++row) {
        for (int column = area.left; column <= area.right; ++column) {
          const doorkit::VirtualScreen::Cell cell = screen.At(row, column);
          EXPECT_TRUE(cell.ch == ' ' && (cell.attribute & 0x70) == 0)
              << "art at row " << row << " column " << column << " where the game prints";
        }
      }
    }
  }
}

TEST(ArtScreensTest, PlainScreensArePrintableAsciiWithinTheirLines) {
  for (const ScreenLimits& limits : kScreens) {
    SCOPED_TRACE(limits.name);
    const std::string text = ReadArt(std::string(limits.name) + ".ASC");
    ASSERT_FALSE(text.empty());
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      at = end + 1;
    }
    int last_text = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find_first_not_of(' ') != std::string::npos) last_text = static_cast<int>(i) + 1;
    EXPECT_LE(last_text, limits.plain_lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 79u) << "line " << i + 1;
      for (char ch : lines[i]) {
        EXPECT_TRUE(ch >= 32 && ch <= 126) << "line " << i + 1 << " has byte " << int(static_cast<unsigned char>(ch));
      }
    }
  }
}

TEST(ArtScreensTest, EveryScreenPacksIntoItsLibrary) {
  for (const char* extension : {".ANS", ".ASC"}) {
    std::vector<ArtSource> sources;
    for (const ScreenLimits& limits : kScreens) {
      const std::string file = std::string(limits.name) + extension;
      sources.push_back({file, ReadArt(file)});
    }
    std::string library, why;
    EXPECT_TRUE(PackArtLibrary(sources, &library, &why)) << why;
  }
}

}  // namespace
