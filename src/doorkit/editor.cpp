// The full-screen editor, od_multiline_edit: an EditText shown in an area
// of the caller's screen, edited with the caller's keys.
//
// Drawing compares each row of the area with what the virtual screen says
// the caller sees and sends only the columns that differ: a letter typed at
// the end of a line costs that letter alone, a re-flowed paragraph or a
// scroll redraws what moved. After the menu callback the whole area is drawn again,
// whatever the callback did to the screen. Nothing is ever written outside
// the area.
#include <algorithm>
#include <cstring>
#include <string>

#include "doorkit/control_keys.h"
#include "doorkit/edit_text.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"

namespace doorkit {
namespace {

// The cursor moves, by the keys that make them.
struct KeyMove {
  int key;
  void (*move)(EditText& text);
};

constexpr KeyMove kMoves[] = {
    {OD_KEY_LEFT, [](EditText& t) { t.Left(); }},
    {OD_KEY_RIGHT, [](EditText& t) { t.Right(); }},
    {OD_KEY_UP, [](EditText& t) { t.Up(); }},
    {OD_KEY_DOWN, [](EditText& t) { t.Down(); }},
    {OD_KEY_HOME, [](EditText& t) { t.Home(); }},
    {OD_KEY_END, [](EditText& t) { t.End(); }},
    {OD_KEY_INSERT, [](EditText& t) { t.ToggleOverwrite(); }},
};

class Editor {
 public:
  Editor(const ODEditOptions& options, size_t capacity)
      : area_(options), text_(options.right - options.left + 1, capacity), colour_(kit().screen.Attribute()) {}

  EditText& Text() { return text_; }
  int Height() const { return area_.bottom - area_.top + 1; }
  int Width() const { return area_.right - area_.left + 1; }

  // Scrolls the view as far as the cursor needs, draws what changed (or the
  // whole area) and puts the cursor in place.
  void Show(bool whole) {
    const int row = text_.CursorRow();
    if (row < view_) view_ = row;
    if (row >= view_ + Height()) view_ = row - Height() + 1;
    for (int i = 0; i < Height(); ++i) DrawRow(i, whole);
    MoveTo(area_.top + row - view_, area_.left + text_.CursorColumn());
  }

  // A page up or down moves the view and the cursor by the area's height.
  void Page(int direction) {
    const int last_view = std::max(0, text_.RowCount() - Height());
    view_ = std::clamp(view_ + direction * Height(), 0, std::max(view_, last_view));
    text_.ToRow(text_.CursorRow() + direction * Height());
  }

  // Where the caller's text ends up, for the program's next lines.
  void Leave() {
    od_set_cursor(area_.bottom, area_.left);
    SetAttribute(colour_);
  }

 private:
  // Sends the cursor where it is not already. In the last column the
  // terminal may be about to wrap: there it is always sent.
  static void MoveTo(int row, int column) {
    const VirtualScreen& screen = kit().screen;
    if (screen.Row() != row || screen.Column() != column || column == OD_SCREEN_WIDTH) od_set_cursor(row, column);
  }

  // Draws the columns of one row of the area that differ from the screen.
  void DrawRow(int i, bool whole) {
    Kit& k = kit();
    const int index = view_ + i;
    const std::string_view shown = index < text_.RowCount() ? text_.RowText(index) : std::string_view();
    std::string row(shown);
    row.resize(static_cast<size_t>(Width()), ' ');
    const int screen_row = area_.top + i;
    int first = -1, last = -1;
    for (int c = 0; c < Width(); ++c) {
      const VirtualScreen::Cell cell = k.screen.At(screen_row, area_.left + c);
      if (whole || cell.ch != static_cast<uint8_t>(row[static_cast<size_t>(c)]) || cell.attribute != colour_) {
        if (first < 0) first = c;
        last = c;
      }
    }
    if (first < 0) return;
    MoveTo(screen_row, area_.left + first);
    SetAttribute(colour_);
    Send(std::string_view(row).substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)));
  }

  ODEditOptions area_;
  EditText text_;
  uint8_t colour_;  // the colour the program set before calling
  int view_ = 0;    // the text row shown on the area's first row
};

bool AreaOnScreen(const ODEditOptions& o) {
  return o.left >= 1 && o.top >= 1 && o.right <= OD_SCREEN_WIDTH && o.bottom <= ScreenLength() && o.left <= o.right &&
         o.top <= o.bottom;
}

// Writes the text into the program's buffer, which has room for it.
void WriteBack(const std::string& text, char* buffer, size_t buffer_size) {
  const size_t length = std::min(text.size(), buffer_size - 1);
  memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace
}  // namespace doorkit

int od_multiline_edit(char* buffer, size_t buffer_size, const ODEditOptions& options) {
  using namespace doorkit;
  Kit& k = kit();
  // The editor places the cursor: a plain terminal cannot have it.
  if (buffer == nullptr || buffer_size == 0 || !AreaOnScreen(options) || k.emulation == Emulation::kPlain ||
      options.text_format != OD_EDIT_LINE_BREAKS)
    return -1;

  Editor editor(options, buffer_size - 1);
  EditText& text = editor.Text();
  text.Load(std::string_view(buffer, strnlen(buffer, buffer_size - 1)));
  bool whole = true;
  for (;;) {
    editor.Show(whole);
    whole = false;
    const int key = od_get_key(true);
    bool done = true;
    if (key == kCtrlZ || key == kEscape) {
      if (options.menu_callback == nullptr) break;
      // The callback sees the text as it stands, and may change it (an
      // abort empties it): when it leaves, its buffer is what is kept.
      const std::string written = text.Export();
      WriteBack(written, buffer, buffer_size);
      const int chosen = options.menu_callback();
      if (chosen == OD_EDIT_MENU_DROP) std::memset(buffer, 0, buffer_size);
      if (chosen == OD_EDIT_MENU_LEAVE || chosen == OD_EDIT_MENU_DROP) {
        editor.Leave();
        return OD_EDIT_DONE;
      }
      if (strnlen(buffer, buffer_size - 1) != written.size() || memcmp(buffer, written.data(), written.size()) != 0)
        text.Load(std::string_view(buffer, strnlen(buffer, buffer_size - 1)));
      whole = true;
    } else if (key == kEnter) {
      done = text.Enter();
    } else if (od_key_is_backspace(key)) {
      done = text.Backspace();
    } else if (od_key_is_delete(key)) {
      done = text.Delete();
    } else if (key == OD_KEY_PGUP || key == OD_KEY_PGDN) {
      editor.Page(key == OD_KEY_PGUP ? -1 : 1);
    } else if (key >= ' ' && key <= 255 && key != kDelete) {
      done = text.Type(static_cast<unsigned char>(key));
    } else {
      for (const KeyMove& m : kMoves)
        if (m.key == key) m.move(text);
    }
    if (!done) Send("\a");  // no room for it in the buffer, or nothing to delete
  }
  WriteBack(text.Export(), buffer, buffer_size);
  editor.Leave();
  return OD_EDIT_DONE;
}
