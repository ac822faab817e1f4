// The virtual screen: an 80x25 grid of CP437 characters and attributes that
// follows every byte the kit sends to the caller, ANSI-BBS and AVATAR/0
// control codes included, so that the kit can save, restore and read back
// what the caller sees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

class VirtualScreen {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 25;

  struct Cell {
    uint8_t ch = ' ';
    uint8_t attribute = 0x07;
  };

  VirtualScreen();

  // Follows bytes as a terminal would: printable CP437 characters (1 to 31
  // other than the controls are glyphs), CR, LF, BS, TAB, FF (clear), BEL
  // (ignored), ANSI CSI sequences (cursor moves, erase, SGR, save/restore
  // cursor; unknown ones skipped) and, when avatar is true, AVATAR/0 codes
  // (^V commands and the ^Y repeat). A sequence may be split across calls.
  // Writing past column 80 wraps; a line feed on the last row scrolls.
  void Feed(std::string_view bytes, bool avatar);

  // Clears the screen with the current attribute and homes the cursor.
  void Clear();

  // 1-based cursor position.
  int Row() const { return row_; }
  int Column() const { return column_; }
  void MoveTo(int row, int column);  // clamped to the screen

  uint8_t Attribute() const { return attribute_; }
  void SetAttribute(uint8_t attribute) { attribute_ = attribute; }

  // 1-based cell access; coordinates outside the screen give a blank cell
  // and writes there are ignored.
  Cell At(int row, int column) const;
  void Put(int row, int column, Cell cell);

  // Copies a rectangle (1-based, inclusive) out of or into a block of
  // character/attribute byte pairs, row by row. False when the rectangle
  // does not lie on the screen.
  bool GetText(int left, int top, int right, int bottom, uint8_t* block) const;
  bool PutText(int left, int top, int right, int bottom, const uint8_t* block);

  // Moves the lines of a rectangle up (distance > 0) or down (< 0); the
  // uncovered lines are blanked with the current attribute when clear is true.
  bool Scroll(int left, int top, int right, int bottom, int distance, bool clear);

  // One row as text, trailing blanks removed (for tests and diagnostics).
  std::string RowText(int row) const;

 private:
  void PutChar(uint8_t ch);
  void LineFeed();
  void CsiDispatch(char final_byte);
  void AvatarDispatch();
  void FeedByte(uint8_t byte, bool avatar);
  void TextByte(uint8_t byte, bool avatar);
  void CsiByte(uint8_t byte, bool avatar);
  void SelectGraphicRendition(const int* params, int count);
  void EraseInDisplay(int mode);
  void EraseInLine(int mode);
  void Fill(int row, int first_column, int last_column, uint8_t attribute);
  void SetCursor(int row, int column);

  Cell cells_[kHeight][kWidth];
  int row_ = 1;
  int column_ = 1;
  int saved_row_ = 1;
  int saved_column_ = 1;
  uint8_t attribute_ = 0x07;
  // A character went into column 80: the next printable one starts the next
  // line first. Anything that moves the cursor cancels it.
  bool pending_wrap_ = false;

  // Parser state for sequences split across Feed calls.
  enum class ParseState { kText, kEscape, kCsi, kAvatarCommand, kAvatarArgs, kRepeatChar, kRepeatCount };
  ParseState state_ = ParseState::kText;
  std::string params_;        // at most kMaxSequence bytes
  bool sequence_too_long_ = false;  // skip to the final byte, then drop it
  static constexpr size_t kMaxSequence = 32;
  uint8_t avatar_command_ = 0;
  std::string avatar_args_;
  uint8_t repeat_char_ = 0;
};

}  // namespace doorkit
