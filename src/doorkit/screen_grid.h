// The cells of the virtual screen: an 80x25 grid of CP437 characters and
// PC text attributes, with the operations that work on whole areas of it
// (fill, scroll, and the copies out and in that od_gettext, od_puttext and
// the saved screens use). It knows nothing of a cursor or of control codes.
#pragma once

#include <cstdint>
#include <string>

#include "doorkit/attributes.h"

namespace doorkit {

class ScreenGrid {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 25;

  struct Cell {
    uint8_t ch = ' ';
    uint8_t attribute = kDefaultAttribute;
  };

  // 1-based cell access; coordinates outside the grid give a blank cell
  // and writes there are ignored.
  Cell At(int row, int column) const;
  void Put(int row, int column, Cell cell);
  // The same for coordinates known to lie on the grid.
  void Set(int row, int column, Cell cell) { cells_[row - 1][column - 1] = cell; }

  // Blanks columns first..last of a row with the attribute.
  void Fill(int row, int first_column, int last_column, uint8_t attribute);

  // Copies a rectangle (1-based, inclusive) out of or into a block of
  // character/attribute byte pairs, row by row. False when the rectangle
  // does not lie on the grid.
  bool GetText(int left, int top, int right, int bottom, uint8_t* block) const;
  bool PutText(int left, int top, int right, int bottom, const uint8_t* block);

  // Moves the lines of a rectangle up (distance > 0) or down (< 0); the
  // uncovered lines are blanked with the attribute when clear is true.
  bool Scroll(int left, int top, int right, int bottom, int distance, bool clear, uint8_t attribute);

  // One row as text, trailing blanks removed.
  std::string RowText(int row) const;

 private:
  Cell cells_[kHeight][kWidth];
};

}  // namespace doorkit
