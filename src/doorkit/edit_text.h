// The text of the full-screen editor, apart from any drawing: paragraphs
// (the text between two line ends the caller typed or the text came with),
// the rows they wrap into at the area's width, the cursor, and a limit on
// the size of the text handed back.
//
// A paragraph wraps greedily at spaces: a row takes as many words as fit in
// `width` columns, a blank just past the last column stays on the row
// (hanging, not shown), and a word longer than a whole row is cut. Rows are
// only a view: every edit re-flows the paragraph, so a word moves down when
// its row overflows and comes back up when room is made.
//
// The cursor is a paragraph and an offset in it. An offset where one row ends
// and the next begins belongs to the next row; at the end of a paragraph it
// belongs to the last row, and when that row is full the cursor is shown on
// its last column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

class EditText {
 public:
  // capacity: the most bytes the exported text may take (its NUL not counted).
  EditText(int width, size_t capacity);

  // Replaces the text. Lines end with CR LF, LF or CR; other control bytes
  // become blanks (they must never reach the terminal as codes). A text too
  // large for the capacity is cut at its end. The cursor goes to the start.
  void Load(std::string_view text);

  // The text as handed back: every row, also a wrapped one, ends with CR LF;
  // a wrapped row loses the blanks it wrapped at; blank rows after the last
  // one with text are left out. A text of blanks only gives "".
  std::string Export() const;

  // Edits at the cursor. False, with nothing changed, when the result would
  // not fit the capacity (or there is nothing to join or delete).
  bool Type(unsigned char ch);  // inserts, or replaces in overwrite mode
  bool Enter();                 // splits the paragraph
  bool Backspace();             // the character before, or joins with the paragraph above
  bool Delete();                // the character under, or joins with the paragraph below
  void ToggleOverwrite() { overwrite_ = !overwrite_; }
  bool Overwrite() const { return overwrite_; }

  // Cursor moves.
  void Left();
  void Right();
  void Up() { ToRow(CursorRow() - 1); }
  void Down() { ToRow(CursorRow() + 1); }
  void Home();
  void End();
  // Moves to another row (clamped to the text), to the column the cursor
  // was last put in by a sideways move or an edit, or that row's end.
  void ToRow(int row);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // A row's characters as shown: at most width of them.
  std::string_view RowText(int row) const;
  int CursorRow() const;
  int CursorColumn() const;  // 0-based, at most width - 1

 private:
  struct Row {
    size_t paragraph;
    size_t start, end;  // [start, end) of the paragraph
    bool wrapped;       // the paragraph goes on in the next row
  };
  struct State {
    std::vector<std::string> paragraphs;
    size_t paragraph = 0, offset = 0;
  };

  void Reflow();
  bool Fits() const;
  // Keeps an edit when the text still fits, otherwise puts `before` back.
  bool Keep(State before);
  void RememberColumn() { goal_column_ = CursorColumn(); }

  int width_;
  size_t capacity_;
  State text_;
  std::vector<Row> rows_;
  bool overwrite_ = false;
  int goal_column_ = 0;
};

}  // namespace doorkit
