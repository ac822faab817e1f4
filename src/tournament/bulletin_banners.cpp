// The banners the ANSI bulletins start with. Each is a box five rows high
// in cyan and bright cyan on blue, framed with the double lines of code
// page 437: the top border, a shaded band, the title with its letters
// spaced by dots, a second band, the bottom border. A banner is drawn from
// a small description (the box's width, how often the bands change colour,
// the title's words) into ANSI text; the result is fixed, byte for byte,
// and its size is part of the bulletin files' format.
#include <string>
#include <vector>

#include "tournament/bulletins.h"

namespace {

// Code page 437.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';
constexpr char kMidShade = '\xB1';
constexpr char kLetterDot = '\xFA';
constexpr char kWordSquare = '\xFE';
// The bands' shading, light to full and back.
constexpr char kShades[] = {'\xB0', '\xB1', '\xB2', '\xDB', '\xB2', '\xB1'};

constexpr char kClearScreen[] = "\x1b[40m\x1b[2J";
constexpr char kCyan[] = "\x1b[0;36;44m";
constexpr char kBrightCyan[] = "\x1b[1;36;44m";
// Breaks the file's line without moving the drawing: save the cursor, new
// line, restore the cursor. Files of short lines travel better.
constexpr char kLineBreak[] = "\x1b[s\r\n\x1b[u";
constexpr size_t kBytesPerLine = 250;
constexpr char kEnd[] = "\x1b[0m\r\n";
constexpr int kScreenWidth = 80;

struct Cell {
  char glyph;
  bool bright;
};
using Row = std::vector<Cell>;

struct BannerDesign {
  int width;                       // of the box, frame included; at most 79, so no row wraps
  int band_period;                 // cells of one colour in the shaded bands
  std::vector<const char*> title;  // its words
};

Row Border(int width, char left, char right) {
  Row row{{left, true}};
  row.insert(row.end(), width - 2, Cell{kHorizontal, false});
  row.push_back({right, true});
  return row;
}

// The shading runs light to full and back, shifted by phase; its colour
// changes every period cells.
Row Band(int width, int phase, int period) {
  Row row{{kVertical, false}};
  for (int i = 0; i < width - 2; ++i) row.push_back({kShades[(i + phase) % 6], (i / period) % 2 == 1});
  row.push_back({kVertical, false});
  return row;
}

// Bright letters with dots between them, squares between the words,
// centred on a shaded ground.
Row Title(int width, const std::vector<const char*>& words) {
  Row text{{' ', false}};
  for (size_t w = 0; w < words.size(); ++w) {
    if (w > 0) text.insert(text.end(), {{' ', false}, {kWordSquare, false}, {' ', false}});
    for (const char* letter = words[w]; *letter != '\0'; ++letter) {
      if (letter != words[w]) text.push_back({kLetterDot, false});
      text.push_back({*letter, true});
    }
  }
  text.push_back({' ', false});
  const int ground = width - 2 - static_cast<int>(text.size());
  Row row{{kVertical, false}};
  row.insert(row.end(), ground / 2, Cell{kMidShade, false});
  row.insert(row.end(), text.begin(), text.end());
  row.insert(row.end(), ground - ground / 2, Cell{kMidShade, false});
  row.push_back({kVertical, false});
  return row;
}

// The rows as ANSI text: each row placed by the cursor, a colour sent only
// when it changes, and a line break about every kBytesPerLine bytes.
std::string Draw(const BannerDesign& design) {
  const std::vector<Row> rows = {Border(design.width, kTopLeft, kTopRight), Band(design.width, 0, design.band_period),
                                 Title(design.width, design.title), Band(design.width, 3, design.band_period),
                                 Border(design.width, kBottomLeft, kBottomRight)};
  const int column = (kScreenWidth - design.width) / 2 + 1;
  std::string out = kClearScreen;
  size_t line_start = 0;
  int bright = -1;  // none sent yet
  for (size_t r = 0; r < rows.size(); ++r) {
    out += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(column) + "H";
    for (const Cell& cell : rows[r]) {
      if (out.size() - line_start >= kBytesPerLine) {
        out += kLineBreak;
        line_start = out.size();
      }
      if (static_cast<int>(cell.bright) != bright) {
        out += cell.bright ? kBrightCyan : kCyan;
        bright = cell.bright;
      }
      out += cell.glyph;
    }
  }
  return out + kEnd;
}

}  // namespace

const std::string& PlayersBanner() {
  static const std::string banner = Draw({77, 4, {"TABLEWIN", "TOP", "15", "PLAYERS"}});
  return banner;
}

const std::string& BbssBanner() {
  static const std::string banner = Draw({78, 6, {"TABLEWIN", "TOP", "15", "BBSs"}});
  return banner;
}
