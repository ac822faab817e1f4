// The pop-up menu: a framed list of items over the caller's screen. The
// caller moves the highlight with the arrows, Home and End (or the numeric
// keypad's 8, 2, 7 and 1, which is what the keypad sends with Num Lock on)
// and picks with Enter, or at once with an item's hot key. What the menu
// covered, the cursor and the colour are put back before it returns, so the
// caller's screen is exactly as it was.
//
// A plain terminal cannot place the cursor: there the menu is a numbered
// list followed by the answer, taken as a hot key or an item number 1 to 9.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "doorkit/attributes.h"
#include "doorkit/control_keys.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"

namespace doorkit {
namespace {

// The menu's colours: frame, title, items and their hot keys, and the same
// on the highlighted item.
constexpr uint8_t kFrameColour = MakeAttribute(kCyan | kBrightBit, kBlack);
constexpr uint8_t kTitleColour = MakeAttribute(kWhite | kBrightBit, kBlack);
constexpr uint8_t kItemColour = MakeAttribute(kCyan, kBlack);
constexpr uint8_t kHotColour = MakeAttribute(kBrown | kBrightBit, kBlack);  // yellow
constexpr uint8_t kSelectedColour = MakeAttribute(kWhite | kBrightBit, kCyan);
constexpr uint8_t kSelectedHotColour = MakeAttribute(kBrown | kBrightBit, kCyan);  // yellow on cyan

struct MenuItem {
  std::string text;  // as shown, without the "^"
  int hot_at = -1;   // index of the hot key in text; -1 when it has none
  int hot = 0;       // the hot key in upper case
};

// "a|^b" -> items; "^" marks the next character as the hot key.
std::vector<MenuItem> ParseItems(const char* items) {
  std::vector<MenuItem> parsed(1);
  for (const char* p = items; *p != '\0'; ++p) {
    if (*p == '|') {
      parsed.emplace_back();
    } else if (*p == '^' && p[1] != '\0' && p[1] != '|') {
      MenuItem& item = parsed.back();
      item.hot_at = static_cast<int>(item.text.size());
      item.hot = toupper(static_cast<unsigned char>(p[1]));
      item.text += *++p;
    } else if (*p != '^') {
      parsed.back().text += *p;
    }
  }
  return parsed;
}

// The item whose hot key this is, from 0; -1 when none.
int ItemOfHotKey(const std::vector<MenuItem>& items, int key) {
  if (key <= 0 || key > 255) return -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].hot_at >= 0 && items[i].hot == toupper(key)) return static_cast<int>(i);
  return -1;
}

// Moves of the highlight, by the keys that make them.
enum class Move { kNone, kUp, kDown, kFirst, kLast };

struct KeyMove {
  int key;
  Move move;
};

constexpr KeyMove kMoves[] = {
    {OD_KEY_UP, Move::kUp},      {'8', Move::kUp},    {OD_KEY_DOWN, Move::kDown}, {'2', Move::kDown},
    {OD_KEY_HOME, Move::kFirst}, {'7', Move::kFirst}, {OD_KEY_END, Move::kLast},  {'1', Move::kLast},
};

Move MoveOfKey(int key) {
  for (const KeyMove& m : kMoves)
    if (m.key == key) return m.move;
  return Move::kNone;
}

struct MenuBox {
  int left, top, right, bottom;
};

void DrawItem(const MenuBox& box, const MenuItem& item, int index, bool selected) {
  const int width = box.right - box.left - 1;
  od_set_cursor(box.top + 1 + index, box.left + 1);
  std::string run;
  uint8_t run_colour = selected ? kSelectedColour : kItemColour;
  for (int column = 0; column < width; ++column) {
    const bool hot = column == item.hot_at;
    const uint8_t colour = selected ? (hot ? kSelectedHotColour : kSelectedColour) : (hot ? kHotColour : kItemColour);
    if (colour != run_colour) {
      SetAttribute(run_colour);
      Send(run);
      run.clear();
      run_colour = colour;
    }
    run += column < static_cast<int>(item.text.size()) ? item.text[static_cast<size_t>(column)] : ' ';
  }
  SetAttribute(run_colour);
  Send(run);
  // The cursor waits at the start of the highlighted item.
  if (selected) od_set_cursor(box.top + 1 + index, box.left + 1);
}

void DrawMenu(const MenuBox& box, const std::string& title, const std::vector<MenuItem>& items, int selected) {
  SetAttribute(kFrameColour);
  od_draw_box(box.left, box.top, box.right, box.bottom);
  if (!title.empty()) {
    const std::string text = " " + title + " ";
    od_set_cursor(box.top, box.left + 1 + (box.right - box.left - 1 - static_cast<int>(text.size())) / 2);
    SetAttribute(kTitleColour);
    Send(text);
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (static_cast<int>(i) != selected) DrawItem(box, items[i], static_cast<int>(i), false);
  DrawItem(box, items[static_cast<size_t>(selected)], selected, true);
}

// The plain terminal's menu: a numbered list and one key.
int PlainMenu(const std::string& title, const std::vector<MenuItem>& items, unsigned flags) {
  std::string text = "\r\n" + title + "\r\n";
  for (size_t i = 0; i < items.size(); ++i) text += "  " + std::to_string(i + 1) + ") " + items[i].text + "\r\n";
  Send(text);
  for (;;) {
    const int key = od_get_key(true);
    int chosen = ItemOfHotKey(items, key);
    if (chosen < 0 && key >= '1' && key <= '9' && key - '1' < static_cast<int>(items.size())) chosen = key - '1';
    if (chosen >= 0) {
      Send("\r\n");
      return chosen + 1;
    }
    if (key == kEscape && (flags & OD_MENU_ESC_LEAVES) != 0) {
      Send("\r\n");
      return 0;
    }
  }
}

}  // namespace
}  // namespace doorkit

// The level of a menu (for menus opened from menus) changes nothing here:
// every menu stands on its own.
int od_popup_menu(const char* title, const char* items, int left, int top, int, unsigned flags) {
  using namespace doorkit;
  if (items == nullptr) return -1;
  const std::vector<MenuItem> menu = ParseItems(items);
  const std::string heading = title ? title : "";
  Kit& k = kit();
  if (k.emulation == Emulation::kPlain) return PlainMenu(heading, menu, flags);

  // Wide enough for the widest item and for the title in the top border;
  // moved up and left as far as needed to stay on the screen.
  int inner = heading.empty() ? 0 : static_cast<int>(heading.size()) + 2;
  for (const MenuItem& item : menu) inner = std::max(inner, static_cast<int>(item.text.size()));
  const int width = inner + 2;
  const int height = static_cast<int>(menu.size()) + 2;
  if (width > OD_SCREEN_WIDTH || height > ScreenLength()) return -1;
  MenuBox box;
  box.left = std::clamp(left, 1, OD_SCREEN_WIDTH - width + 1);
  box.top = std::clamp(top, 1, ScreenLength() - height + 1);
  box.right = box.left + width - 1;
  box.bottom = box.top + height - 1;

  const int row = k.screen.Row(), column = k.screen.Column();
  const uint8_t attribute = k.screen.Attribute();
  std::vector<uint8_t> under(static_cast<size_t>(width * height * 2));
  k.screen.GetText(box.left, box.top, box.right, box.bottom, under.data());

  const int count = static_cast<int>(menu.size());
  int selected = 0;
  int chosen = -1;
  DrawMenu(box, heading, menu, selected);
  while (chosen < 0) {
    const int key = od_get_key(true);
    if (const int hot = ItemOfHotKey(menu, key); hot >= 0) {
      chosen = hot + 1;
      break;
    }
    if (key == kEnter) {
      chosen = selected + 1;
      break;
    }
    if (key == kEscape && (flags & OD_MENU_ESC_LEAVES) != 0) {
      chosen = 0;
      break;
    }
    int next = selected;
    switch (MoveOfKey(key)) {
      case Move::kUp:
        next = (selected + count - 1) % count;
        break;
      case Move::kDown:
        next = (selected + 1) % count;
        break;
      case Move::kFirst:
        next = 0;
        break;
      case Move::kLast:
        next = count - 1;
        break;
      case Move::kNone:
        break;
    }
    if (next != selected) {
      DrawItem(box, menu[static_cast<size_t>(selected)], selected, false);
      selected = next;
      DrawItem(box, menu[static_cast<size_t>(selected)], selected, true);
    }
  }

  Repaint(box.left, box.top, box.right, box.bottom, under.data());
  od_set_cursor(row, column);
  SetAttribute(attribute);
  return chosen;
}
