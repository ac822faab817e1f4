// The virtual screen's grid of cells and the work on its rectangles.
#include "doorkit/screen_grid.h"

#include <algorithm>
#include <cstring>

namespace doorkit {
namespace {

// Stores cells in an array indexed from 0 while callers count rows and columns from 1, so each
// access subtracts one. Single-cell reads and writes tolerate coordinates off the grid, whereas
// the rectangle operations check the whole rectangle first and refuse it before touching a cell.
// Fill checks nothing; Scroll calls it only once its own rectangle has passed.
bool RectangleOnGrid(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= ScreenGrid::kWidth && bottom <= ScreenGrid::kHeight && left <= right &&
         top <= bottom;
}

bool OnGrid(int row, int column) {
  return row >= 1 && row <= ScreenGrid::kHeight && column >= 1 && column <= ScreenGrid::kWidth;
}

}  // namespace

ScreenGrid::Cell ScreenGrid::At(int row, int column) const {
  if (!OnGrid(row, column)) return Cell{};
  return cells_[row - 1][column - 1];
}

void ScreenGrid::Put(int row, int column, Cell cell) {
  if (OnGrid(row, column)) cells_[row - 1][column - 1] = cell;
}

// The row and columns must already lie on the grid. A first column past the last one fills
// nothing.
void ScreenGrid::Fill(int row, int first_column, int last_column, uint8_t attribute) {
  for (int column = first_column; column <= last_column; ++column) cells_[row - 1][column - 1] = Cell{' ', attribute};
}

// The block needs two bytes per cell, 4000 for the full grid; its size is not passed, so the
// caller must get it right.
bool ScreenGrid::GetText(int left, int top, int right, int bottom, uint8_t* block) const {
  if (block == nullptr || !RectangleOnGrid(left, top, right, bottom)) return false;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const Cell& cell = cells_[row - 1][column - 1];
      *block++ = cell.ch;
      *block++ = cell.attribute;
    }
  }
  return true;
}

bool ScreenGrid::PutText(int left, int top, int right, int bottom, const uint8_t* block) {
  if (block == nullptr || !RectangleOnGrid(left, top, right, bottom)) return false;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      Cell& cell = cells_[row - 1][column - 1];
      cell.ch = *block++;
      cell.attribute = *block++;
    }
  }
  return true;
}

// Moves whole lines of the rectangle; a distance of the height or more
// moves nothing and leaves every line uncovered.
bool ScreenGrid::Scroll(int left, int top, int right, int bottom, int distance, bool clear, uint8_t attribute) {
  if (!RectangleOnGrid(left, top, right, bottom)) return false;
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  // The cap keeps the blanking below inside the rectangle: on rows 5 to 8 a distance of 10 becomes
  // 4, so no line is copied and, with clear, all four are blanked.
  const int shift = std::min(distance < 0 ? -distance : distance, height);
  if (shift == 0) return true;
  const size_t bytes = sizeof(Cell) * width;
  if (distance > 0) {
    // Top row first, so each line is read before it is overwritten.
    for (int row = top; row + shift <= bottom; ++row)
      std::memcpy(&cells_[row - 1][left - 1], &cells_[row + shift - 1][left - 1], bytes);
    if (clear)
      for (int row = bottom - shift + 1; row <= bottom; ++row) Fill(row, left, right, attribute);
  } else {
    // Moving down needs the opposite order, for the same reason.
    for (int row = bottom; row - shift >= top; --row)
      std::memcpy(&cells_[row - 1][left - 1], &cells_[row - shift - 1][left - 1], bytes);
    if (clear)
      for (int row = top; row < top + shift; ++row) Fill(row, left, right, attribute);
  }
  return true;
}

std::string ScreenGrid::RowText(int row) const {
  if (row < 1 || row > kHeight) return std::string();
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text.push_back(static_cast<char>(cell.ch));
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace doorkit
