// The virtual screen's operations: saving and restoring the screen, reading
// and writing rectangles, scrolling, boxes and pop-up windows. They redraw
// the caller's screen from the virtual copy, so they need a terminal that can
// place the cursor (ANSI or AVATAR); on a plain terminal only the whole-screen
// save works, and a restore sends nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "doorkit/opendoor.h"

namespace doorkit {

// Draws a block of character/attribute pairs, placing the cursor anew for each row, so a row
// ending in the last column needs no line end. It checks neither the rectangle nor the terminal
// and leaves cursor and colour where drawing ended: callers test first and call ReturnTo
// afterwards.
void Repaint(int left, int top, int right, int bottom, const uint8_t* block) {
  Kit& k = kit();
  const uint8_t* cell = block;
  for (int row = top; row <= bottom; ++row) {
    Send(CursorCodes(k.emulation, row, left));
    std::string run;
    for (int column = left; column <= right; ++column, cell += 2) {
      // Characters gather in a run until the attribute changes. For attributes 07 07 1F, the first
      // two go out together before SetAttribute(0x1F), as sending them later would show them in
      // the new colour. While the caller's attribute is unknown, the virtual one is not relied on
      // and a colour is set first.
      if (!k.attribute_known || cell[1] != k.screen.Attribute()) {
        Send(run);
        run.clear();
        SetAttribute(cell[1]);
      }
      run += static_cast<char>(cell[0]);
    }
    Send(run);
  }
}

namespace {

bool CanPlaceCursor() { return kit().emulation != Emulation::kPlain; }

bool OnScreen(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= OD_SCREEN_WIDTH && bottom <= ScreenLength() && left <= right &&
         top <= bottom;
}

// Puts the cursor and colour back where a saved state had them.
void ReturnTo(int row, int column, uint8_t attribute) {
  od_set_cursor(row, column);
  SetAttribute(attribute);
}

}  // namespace
}  // namespace doorkit

using doorkit::kit;

bool od_save_screen(void* buffer) {
  doorkit::TakeDownWarning();
  doorkit::Kit& k = kit();
  k.saved_row = k.screen.Row();
  k.saved_column = k.screen.Column();
  k.saved_attribute = k.screen.Attribute();
  return k.screen.GetText(1, 1, OD_SCREEN_WIDTH, OD_SCREEN_HEIGHT, static_cast<uint8_t*>(buffer));
}

bool od_restore_screen(const void* buffer) {
  const auto* cells = static_cast<const uint8_t*>(buffer);
  // A plain terminal has scrolled on since: sending the old screen again
  // would only add a copy of it below the rest.
  if (!doorkit::CanPlaceCursor()) return false;
  doorkit::Kit& k = kit();
  // Rows below the caller's last are kept but not drawn: the terminal would
  // draw them over its last row.
  k.screen.PutText(1, 1, OD_SCREEN_WIDTH, OD_SCREEN_HEIGHT, cells);
  doorkit::Repaint(1, 1, OD_SCREEN_WIDTH, doorkit::ScreenLength(), cells);
  doorkit::ReturnTo(k.saved_row, k.saved_column, k.saved_attribute);
  return true;
}

bool od_gettext(int left, int top, int right, int bottom, void* block) {
  doorkit::TakeDownWarning();
  return kit().screen.GetText(left, top, right, bottom, static_cast<uint8_t*>(block));
}

bool od_puttext(int left, int top, int right, int bottom, const void* block) {
  if (!doorkit::CanPlaceCursor() || !doorkit::OnScreen(left, top, right, bottom)) return false;
  doorkit::Kit& k = kit();
  // Read before Repaint, whose output moves the virtual cursor and changes the attribute.
  int row = k.screen.Row(), column = k.screen.Column();
  uint8_t attribute = k.screen.Attribute();
  doorkit::Repaint(left, top, right, bottom, static_cast<const uint8_t*>(block));
  doorkit::ReturnTo(row, column, attribute);
  return true;
}

bool od_scroll(int left, int top, int right, int bottom, int distance, unsigned flags) {
  if (!doorkit::CanPlaceCursor() || !doorkit::OnScreen(left, top, right, bottom)) return false;
  // A held screen is drawn at its release.
  if (kit().screen_held) return kit().screen.Scroll(left, top, right, bottom, distance, (flags & SCROLL_NO_CLEAR) == 0);
  // Work out the result on a copy of the screen, then draw it.
  doorkit::VirtualScreen after = kit().screen;
  after.Scroll(left, top, right, bottom, distance, (flags & SCROLL_NO_CLEAR) == 0);
  std::vector<uint8_t> block(static_cast<size_t>((right - left + 1) * (bottom - top + 1) * 2));
  after.GetText(left, top, right, bottom, block.data());
  return od_puttext(left, top, right, bottom, block.data());
}

namespace {

// The columns of a row of cells up to its last that is not a blank in the
// default colours.
int RowExtent(const uint8_t* row) {
  int columns = OD_SCREEN_WIDTH;
  while (columns > 0 && row[2 * (columns - 1)] == ' ' && row[2 * (columns - 1) + 1] == doorkit::kDefaultAttribute)
    --columns;
  return columns;
}

}  // namespace

void od_hold_screen() {
  doorkit::Kit& k = kit();
  if (k.screen_held || !doorkit::CanPlaceCursor()) return;
  k.held_cells.resize(OD_SCREEN_BYTES);
  k.screen.GetText(1, 1, OD_SCREEN_WIDTH, OD_SCREEN_HEIGHT, k.held_cells.data());
  k.screen_held = true;
}

void od_release_screen() {
  doorkit::Kit& k = kit();
  if (!k.screen_held) return;
  k.screen_held = false;
  const int row = k.screen.Row(), column = k.screen.Column();
  const uint8_t attribute = k.screen.Attribute();
  std::vector<uint8_t> now(OD_SCREEN_BYTES);
  k.screen.GetText(1, 1, OD_SCREEN_WIDTH, OD_SCREEN_HEIGHT, now.data());
  // The terminal's colour is still the one it had at the hold.
  k.attribute_known = false;
  constexpr size_t kRowBytes = 2 * OD_SCREEN_WIDTH;
  for (int r = 1; r <= doorkit::ScreenLength(); ++r) {
    const uint8_t* was = k.held_cells.data() + static_cast<size_t>(r - 1) * kRowBytes;
    const uint8_t* is = now.data() + static_cast<size_t>(r - 1) * kRowBytes;
    if (std::memcmp(was, is, kRowBytes) == 0) continue;
    // A changed row is drawn from its start, as far as it holds anything
    // now or held anything before: each line goes out whole, and blanks
    // only where they cover something.
    const int columns = std::max(RowExtent(was), RowExtent(is));
    doorkit::Repaint(1, r, columns, r, is);
  }
  doorkit::Send(doorkit::CursorCodes(k.emulation, row, column));
  doorkit::SetAttribute(attribute);
}

bool od_draw_box(int left, int top, int right, int bottom) {
  if (!doorkit::CanPlaceCursor() || !doorkit::OnScreen(left, top, right, bottom) || right - left < 1 ||
      bottom - top < 1)
    return false;
  // The order is not a plain walk round the box: 0, 2, 4 and 5 are the corners top left, top
  // right, bottom left and bottom right; 1 and 6 the top and bottom edges, 3 and 7 the left and
  // right ones.
  const unsigned char* box = od_control.od_box_chars;
  int width = right - left - 1;
  od_set_cursor(top, left);
  od_putch(box[0]);
  od_repeat(box[1], width);
  od_putch(box[2]);
  for (int row = top + 1; row < bottom; ++row) {
    od_set_cursor(row, left);
    od_putch(box[3]);
    od_set_cursor(row, right);
    od_putch(box[7]);
  }
  od_set_cursor(bottom, left);
  od_putch(box[4]);
  od_repeat(box[6], width);
  od_putch(box[5]);
  return true;
}

struct ODWindow {
  int left, top, right, bottom;
  int row, column;
  uint8_t attribute;
  std::vector<uint8_t> under;  // what the window covers
};

// Returns a window the caller owns and must hand to od_window_remove, or nullptr with nothing
// drawn. The rectangle includes the border and must be at least 3 by 3, which leaves one cell
// inside. The last argument is ignored.
ODWindow* od_window_create(int left, int top, int right, int bottom, const char* title, int border_colour,
                           int title_colour, int inside_colour, int) {
  if (!doorkit::CanPlaceCursor() || !doorkit::OnScreen(left, top, right, bottom) || right - left < 2 ||
      bottom - top < 2)
    return nullptr;
  doorkit::Kit& k = kit();
  // Position, colour and covered cells are all taken before the first drawing call, which would
  // overwrite them.
  auto* window = new ODWindow{left, top, right, bottom, k.screen.Row(), k.screen.Column(), k.screen.Attribute(), {}};
  window->under.resize(static_cast<size_t>((right - left + 1) * (bottom - top + 1) * 2));
  k.screen.GetText(left, top, right, bottom, window->under.data());

  od_set_attrib(border_colour);
  od_draw_box(left, top, right, bottom);
  od_set_attrib(inside_colour);
  for (int row = top + 1; row < bottom; ++row) {
    od_set_cursor(row, left + 1);
    od_repeat(' ', right - left - 1);
  }
  if (title && *title) {
    std::string text = std::string(" ") + title + " ";
    // The title may use the top edge between the corners and is cut to fit. With left 10 and right
    // 30, room is 19; "Menu" with its blanks takes 6, so it starts at column 11 + 13 / 2 = 17.
    int room = right - left - 1;
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(room));
    od_set_cursor(top, left + 1 + (room - static_cast<int>(text.size())) / 2);
    od_set_attrib(title_colour);
    doorkit::Send(text);
  }
  // The title changed the colour and moved the cursor; the program's next output should start in
  // the window's top left inside cell.
  od_set_attrib(inside_colour);
  od_set_cursor(top + 1, left + 1);
  return window;
}

// Puts back the cells, cursor and colour as they were at creation, so overlapping windows must be
// removed newest first, or an older one's cells cover what is still open. The pointer is invalid
// afterwards; a null one just gives false.
bool od_window_remove(ODWindow* window) {
  if (!window) return false;
  doorkit::Repaint(window->left, window->top, window->right, window->bottom, window->under.data());
  doorkit::ReturnTo(window->row, window->column, window->attribute);
  delete window;
  return true;
}
