// The line editor for callers without ANSI graphics. Its buffer, of a
// message's size, is seen as rows of `width` bytes, row k starting at byte k * width, each row
// a NUL-terminated text. Keys are gathered into a word, which is committed
// to the row when a blank, comma or semicolon completes it, or wraps to the
// next row (with its number printed first) when it would fill the row.
// Enter ends a row with CR LF; at the end the rows are joined into one text,
// wrapped rows without a line break between them.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "doorkit/control_keys.h"
#include "doorkit/opendoor.h"
#include "mail/mail.h"

namespace {

using doorkit::kBackspace;
using doorkit::kCtrlC;
using doorkit::kCtrlK;
using doorkit::kCtrlZ;
using doorkit::kEnter;
using doorkit::kEscape;
using doorkit::kTab;

constexpr size_t kLongestWord = 161;
// Room a row keeps free: a row holds at most width - 6 characters of text
// besides its line break.
constexpr size_t kRowMargin = 5;

bool EndsWord(int key) { return key == kTab || key == ' ' || key == ',' || key == ';'; }

}  // namespace

int LineEditor(int width, int max_lines, std::string* text_out) {
  text_out->clear();
  if (width > 80 || width < 2) width = 80;
  const size_t row_width = static_cast<size_t>(width);
  // The row after the last may still take a wrapped word or the closing
  // CR LF, so that one must lie inside the buffer too.
  max_lines = std::min(max_lines, static_cast<int>(kMessageTextSize / row_width) - 1);
  std::array<char, kMessageTextSize> rows{};
  auto row_text = [&](int row) { return rows.data() + static_cast<size_t>(row) * row_width; };

  int row = 0;
  int displayed_row = -1;
  size_t committed = 0;  // length of the current row's text
  std::string word;
  int repeat_count = 0;
  int repeat_key = 0;
  int key = 0;
  bool finished = false;

  while (!finished && row < max_lines) {
    if (displayed_row != row) {
      od_printf("\r\n");
      od_printf("%2u: ", static_cast<unsigned>(row + 1));
      std::string carried;  // a word wrapped over from the row above
      for (const char* c = row_text(row); *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) >= 32) carried += *c;
      if (!carried.empty()) od_printf("%s", carried.c_str());
      displayed_row = row;
    }

    word.clear();
    while (committed + word.size() + kRowMargin < row_width) {
      if (repeat_count > 0) {
        key = repeat_key;
        --repeat_count;
      } else {
        key = od_get_key(true);
      }
      if (key == kCtrlZ || key == kCtrlK || key == kEscape) {
        finished = true;
        break;
      }
      if (key == kCtrlC) {
        od_clear_keybuffer();  // typed after the abort: not for the menu
        return 0;
      }
      if (key == kEnter) break;
      if (key == kTab) {
        // The passes that follow add the spaces to the next tab stop.
        repeat_count = 8 - static_cast<int>((committed + word.size()) % 8);
        repeat_key = ' ';
      } else if (od_key_is_delete(key)) {
        // The passes that follow erase the whole row. A terminal's 127 is
        // Delete only once it has shown that it sends 8 for Backspace.
        repeat_count = static_cast<int>(committed + word.size());
        repeat_key = kBackspace;
      } else if (od_key_is_backspace(key)) {
        bool taken = true;
        if (!word.empty())
          word.pop_back();
        else if (committed > 0)
          --committed;
        else
          taken = false;
        if (taken) od_printf("\b \b");
      } else if (key >= 32 && key <= 126) {
        od_putch(key);
        word += static_cast<char>(key);
        if (word.size() == kLongestWord || EndsWord(key)) break;
      }
    }

    char* text = row_text(row);
    text[committed] = '\0';
    if (committed + word.size() + kRowMargin < row_width) {
      std::memcpy(text + committed, word.data(), word.size());
      committed += word.size();
      text[committed] = '\0';
    } else if (row + 1 == max_lines) {
      // Off the last row the word would go nowhere: the row keeps it as
      // it stands on the screen (one character over a row's usual text;
      // it still fits the row's bytes), and the message ends there.
      std::memcpy(text + committed, word.data(), word.size());
      committed += word.size();
      text[committed] = '\0';
      ++row;
      committed = 0;
    } else {
      od_disp_str(std::string(word.size(), '\b') + std::string(word.size(), ' '));
      if (committed == 0) std::strcpy(text, " ");
      ++row;
      std::memcpy(row_text(row), word.data(), word.size());
      committed = word.size();
      row_text(row)[committed] = '\0';
    }
    if (key == kEnter) {
      std::strcpy(row_text(row) + committed, "\r\n");
      ++row;
      committed = 0;
    }
  }

  // A caller who filled the last row may still be typing: he is told, and
  // what he typed after the end is not taken for the menu's keys.
  if (!finished) od_printf("\r\n`bright cyan`The message is full (%d lines).``", max_lines);
  od_clear_keybuffer();

  if (row_text(row)[0] == '\0') std::strcpy(row_text(row), "\r\n");
  while (row_text(row)[0] != '\0' && row < max_lines) ++row;

  std::string joined;
  for (int r = 0; r < row; ++r) joined += std::string(row_text(r), strnlen(row_text(r), row_width));
  *text_out = FitMessageText(joined);
  return row;
}
