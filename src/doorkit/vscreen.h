// The virtual screen: an 80x25 grid of CP437 characters and attributes that
// follows every byte the kit sends to the caller, ANSI-BBS and AVATAR/0
// control codes included, so that the kit can save, restore and read back
// what the caller sees. A caller's terminal may have fewer rows: the cursor
// then stays within them and a line feed on the last scrolls them, as the
// terminal does; the rows below are never shown.
//
// It is built in three layers: the parser (doorkit/ansi_parser.h) turns the
// bytes into events, this class keeps the cursor and the current attribute
// and says what each event does to them, and the grid
// (doorkit/screen_grid.h) holds the cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/ansi_parser.h"
#include "doorkit/attributes.h"
#include "doorkit/screen_grid.h"

namespace doorkit {

class VirtualScreen : private AnsiEvents {
 public:
  static constexpr int kWidth = ScreenGrid::kWidth;
  static constexpr int kHeight = ScreenGrid::kHeight;

  using Cell = ScreenGrid::Cell;

  VirtualScreen();

  // Follows bytes as a terminal would: printable CP437 characters (1 to 31
  // other than the controls are glyphs), CR, LF, BS, TAB, FF (clear), BEL
  // (ignored), ANSI CSI sequences (cursor moves, erase, SGR, save/restore
  // cursor; unknown ones skipped) and, when avatar is true, AVATAR/0 codes
  // (^V commands and the ^Y repeat). A sequence may be split across calls.
  // Writing past column 80 wraps; a line feed on the last row scrolls.
  void Feed(std::string_view bytes, bool avatar) { parser_.Feed(bytes, avatar, *this); }

  // Clears the screen with the current attribute and homes the cursor.
  void Clear();

  // The rows of the caller's terminal, 1 to kHeight (kHeight at first).
  int Height() const { return height_; }
  void SetHeight(int rows);

  // 1-based cursor position.
  int Row() const { return row_; }
  int Column() const { return column_; }
  void MoveTo(int row, int column);  // clamped to the screen

  uint8_t Attribute() const { return attribute_; }
  void SetAttribute(uint8_t attribute) { attribute_ = attribute; }

  // 1-based cell access; coordinates outside the screen give a blank cell
  // and writes there are ignored.
  Cell At(int row, int column) const { return grid_.At(row, column); }
  void Put(int row, int column, Cell cell) { grid_.Put(row, column, cell); }

  // Copies a rectangle (1-based, inclusive) out of or into a block of
  // character/attribute byte pairs, row by row. False when the rectangle
  // does not lie on the screen.
  bool GetText(int left, int top, int right, int bottom, uint8_t* block) const {
    return grid_.GetText(left, top, right, bottom, block);
  }
  bool PutText(int left, int top, int right, int bottom, const uint8_t* block) {
    return grid_.PutText(left, top, right, bottom, block);
  }

  // Moves the lines of a rectangle up (distance > 0) or down (< 0); the
  // uncovered lines are blanked with the current attribute when clear is true.
  bool Scroll(int left, int top, int right, int bottom, int distance, bool clear) {
    return grid_.Scroll(left, top, right, bottom, distance, clear, attribute_);
  }

  // One row as text, trailing blanks removed (for tests and diagnostics).
  std::string RowText(int row) const { return grid_.RowText(row); }

 private:
  // What the parser's events do.
  void Text(std::string_view glyphs) override;
  void Control(uint8_t byte) override;
  void Csi(const CsiSequence& csi) override;
  void Avatar(const AvatarCommand& command) override;
  void Repeat(uint8_t glyph, int count) override;

  void PutChar(uint8_t ch);
  void LineFeed();
  void SelectGraphicRendition(const CsiSequence& csi);
  void EraseInDisplay(int mode);
  void EraseInLine(int mode);
  void SetCursor(int row, int column);

  ScreenGrid grid_;
  AnsiParser parser_;
  int row_ = 1;
  int column_ = 1;
  int saved_row_ = 1;
  int saved_column_ = 1;
  uint8_t attribute_ = kDefaultAttribute;
  int height_ = kHeight;
  // A character went into column 80: the next printable one starts the next
  // line first. Anything that moves the cursor cancels it.
  bool pending_wrap_ = false;
};

}  // namespace doorkit
