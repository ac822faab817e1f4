// The editor's text model: paragraphs, their rows, the cursor and the size
// limit (see edit_text.h).
#include "doorkit/edit_text.h"

#include <algorithm>
#include <utility>

namespace doorkit {

// The width is at least 1 so that each pass of Reflow moves forward. One empty paragraph gives one
// row, so there is always a row for the cursor.
EditText::EditText(int width, size_t capacity) : width_(std::max(1, width)), capacity_(capacity) {
  text_.paragraphs.emplace_back();
  Reflow();
}

void EditText::Load(std::string_view text) {
  // A fresh State also puts the cursor back at paragraph 0, offset 0.
  State loaded;
  loaded.paragraphs.emplace_back();
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      loaded.paragraphs.emplace_back();
    } else {
      loaded.paragraphs.back() += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
    }
  }
  text_ = std::move(loaded);
  Reflow();
  // Too much for the buffer: cut from the end until it fits.
  while (!Fits()) {
    std::vector<std::string>& paragraphs = text_.paragraphs;
    if (paragraphs.back().empty() && paragraphs.size() > 1)
      paragraphs.pop_back();
    else
      paragraphs.back().pop_back();
    // Fits judges by rows_, so they are rebuilt after each cut. The loop ends at the latest with
    // one empty paragraph, which exports as "" and fits any capacity.
    Reflow();
  }
  goal_column_ = 0;
}

void EditText::Reflow() {
  rows_.clear();
  const auto width = static_cast<size_t>(width_);
  for (size_t p = 0; p < text_.paragraphs.size(); ++p) {
    const std::string& text = text_.paragraphs[p];
    size_t start = 0;
    // At width 10, "hello brave world" gives [0,6), [6,12) and [12,17): each blank stays at the
    // end of the row it closes.
    while (text.size() - start > width) {
      const size_t limit = start + width;
      size_t end = limit;  // a word longer than the row is cut
      if (text[limit] == ' ') {
        end = limit + 1;  // the row is full of words; the blank hangs
      } else {
        // A blank before start belongs to an earlier row; breaking there would not advance.
        const size_t blank = text.rfind(' ', limit - 1);
        if (blank != std::string::npos && blank >= start) end = blank + 1;
      }
      rows_.push_back({p, start, end, true});
      start = end;
    }
    // Each paragraph, even an empty one, ends in exactly one row that is not wrapped; CursorRow
    // relies on this.
    rows_.push_back({p, start, text.size(), false});
  }
}

std::string EditText::Export() const {
  std::string text;
  size_t kept = 0;  // length of text up to the last row that is not blank
  for (const Row& row : rows_) {
    std::string_view line(text_.paragraphs[row.paragraph]);
    line = line.substr(row.start, row.end - row.start);
    // For a row of blanks only, npos + 1 is 0 and the line becomes empty.
    if (row.wrapped) line = line.substr(0, line.find_last_not_of(' ') + 1);
    text.append(line);
    text += "\r\n";
    if (line.find_first_not_of(' ') != std::string_view::npos) kept = text.size();
  }
  text.resize(kept);
  return text;
}

bool EditText::Fits() const {
  // Blank rows at the end cost nothing yet, but each may still get text: a
  // text of more rows than the capacity has room for line ends is refused.
  return rows_.size() <= capacity_ / 2 + 1 && Export().size() <= capacity_;
}

// Expects text_ already edited and rows_ still old. The saved state holds the cursor too, so a
// refused edit leaves it where it was, and the goal column as well.
bool EditText::Keep(State before) {
  Reflow();
  if (Fits()) {
    RememberColumn();
    return true;
  }
  text_ = std::move(before);
  Reflow();
  return false;
}

bool EditText::Type(unsigned char ch) {
  State before = text_;
  std::string& paragraph = text_.paragraphs[text_.paragraph];
  // At the end of a paragraph there is nothing to replace, so overwrite mode inserts there.
  if (overwrite_ && text_.offset < paragraph.size())
    paragraph[text_.offset] = static_cast<char>(ch);
  else
    paragraph.insert(text_.offset, 1, static_cast<char>(ch));
  ++text_.offset;
  return Keep(std::move(before));
}

bool EditText::Enter() {
  State before = text_;
  std::vector<std::string>& paragraphs = text_.paragraphs;
  std::string rest = paragraphs[text_.paragraph].substr(text_.offset);
  paragraphs[text_.paragraph].resize(text_.offset);
  paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(text_.paragraph) + 1, std::move(rest));
  ++text_.paragraph;
  text_.offset = 0;
  return Keep(std::move(before));
}

bool EditText::Backspace() {
  if (text_.offset == 0 && text_.paragraph == 0) return false;
  State before = text_;
  std::vector<std::string>& paragraphs = text_.paragraphs;
  if (text_.offset > 0) {
    paragraphs[text_.paragraph].erase(--text_.offset, 1);
  } else {
    std::string joined = std::move(paragraphs[text_.paragraph]);
    paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(text_.paragraph));
    --text_.paragraph;
    // The join point must be read before the text is appended: "ab" and "cd" leave the cursor at
    // 2.
    text_.offset = paragraphs[text_.paragraph].size();
    paragraphs[text_.paragraph] += joined;
  }
  return Keep(std::move(before));
}

bool EditText::Delete() {
  std::vector<std::string>& paragraphs = text_.paragraphs;
  const bool at_end = text_.offset == paragraphs[text_.paragraph].size();
  if (at_end && text_.paragraph + 1 == paragraphs.size()) return false;
  State before = text_;
  if (!at_end) {
    paragraphs[text_.paragraph].erase(text_.offset, 1);
  } else {
    paragraphs[text_.paragraph] += paragraphs[text_.paragraph + 1];
    paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(text_.paragraph) + 1);
  }
  // Even a deletion can be refused. At width 5, "x aaa bbb" exports as 12 bytes, but without its
  // second blank it wraps into "x", "aaabb" and "b", 13 bytes.
  return Keep(std::move(before));
}

void EditText::Left() {
  if (text_.offset > 0) {
    --text_.offset;
  } else if (text_.paragraph > 0) {
    --text_.paragraph;
    text_.offset = text_.paragraphs[text_.paragraph].size();
  }
  RememberColumn();
}

void EditText::Right() {
  if (text_.offset < text_.paragraphs[text_.paragraph].size()) {
    ++text_.offset;
  } else if (text_.paragraph + 1 < text_.paragraphs.size()) {
    ++text_.paragraph;
    text_.offset = 0;
  }
  RememberColumn();
}

void EditText::Home() {
  text_.offset = rows_[static_cast<size_t>(CursorRow())].start;
  RememberColumn();
}

void EditText::End() {
  // At width 5 the first row of "hello brave" is [0,6), and the cursor stops at offset 4, not on
  // the hanging blank.
  const Row& row = rows_[static_cast<size_t>(CursorRow())];
  // A wrapped row's end is the next row's start: stop on its last column.
  text_.offset = row.wrapped ? std::min(row.end - 1, row.start + static_cast<size_t>(width_) - 1) : row.end;
  RememberColumn();
}

// Leaves goal_column_ alone, so passing through a short row does not lose the column for longer
// rows beyond it.
void EditText::ToRow(int row) {
  const Row& to = rows_[static_cast<size_t>(std::clamp(row, 0, RowCount() - 1))];
  const size_t last = to.wrapped ? std::min(to.end - 1 - to.start, static_cast<size_t>(width_) - 1) : to.end - to.start;
  text_.paragraph = to.paragraph;
  text_.offset = to.start + std::min(static_cast<size_t>(goal_column_), last);
}

// The row must exist; it is not clamped here. The view points into the paragraph, so it must not
// be kept across an edit.
std::string_view EditText::RowText(int row) const {
  const Row& r = rows_[static_cast<size_t>(row)];
  std::string_view text(text_.paragraphs[r.paragraph]);
  return text.substr(r.start, std::min(r.end - r.start, static_cast<size_t>(width_)));
}

int EditText::CursorRow() const {
  for (size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    // An offset equal to a wrapped row's end falls through to the next row; a paragraph's last row
    // also takes its own end.
    if (row.paragraph == text_.paragraph && (text_.offset < row.end || !row.wrapped)) return static_cast<int>(r);
  }
  return 0;
}

int EditText::CursorColumn() const {
  const Row& row = rows_[static_cast<size_t>(CursorRow())];
  // The offset can be a full width past the row's start, at the end of a full last row or on a
  // hanging blank.
  return static_cast<int>(std::min(text_.offset - row.start, static_cast<size_t>(width_) - 1));
}

}  // namespace doorkit
