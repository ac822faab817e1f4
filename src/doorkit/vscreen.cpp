// The virtual screen: a byte-at-a-time reader of what the kit sends (plain
// CP437 text, ANSI-BBS CSI sequences and AVATAR/0 codes) that keeps an 80x25
// grid of characters and PC text attributes as an ANSI-BBS terminal would.
//
// The parser is a small state machine so that a sequence may arrive split
// over any number of Feed calls. Everything it keeps between calls is
// bounded: CSI parameters to kMaxSequence bytes, AVATAR arguments to two.
#include "doorkit/vscreen.h"

#include <algorithm>
#include <cstring>

namespace doorkit {

namespace {

constexpr uint8_t kBel = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kAvatarCommand = 22;  // ^V
constexpr uint8_t kAvatarRepeat = 25;   // ^Y
constexpr uint8_t kEscape = 27;

// The most CSI parameters we look at; the byte bound keeps us far below it.
constexpr int kMaxParams = 16;
// Parameters saturate here, so "ESC[99999999999H" clamps instead of overflowing.
constexpr int kMaxParamValue = 9999;

// ANSI colour numbers (black red green yellow blue magenta cyan white) in
// the PC order the attribute byte uses (black blue green cyan red magenta
// brown white).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

bool RectangleOnScreen(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= VirtualScreen::kWidth &&
         bottom <= VirtualScreen::kHeight && left <= right && top <= bottom;
}

// Splits "1;;31" into numbers, an empty field being -1 (the default).
// False when the text holds anything but digits and ';' (private markers,
// intermediates, colon sub-parameters): such sequences are skipped.
bool ParseParams(const std::string& text, int* params, int* count) {
  *count = 0;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), kMaxParamValue);
    } else if (c == ';') {
      if (*count < kMaxParams) params[(*count)++] = value;
      value = -1;
    } else {
      return false;
    }
  }
  if (*count < kMaxParams) params[(*count)++] = value;
  return true;
}

// The parameter at index, with def for a missing or empty one.
int Param(const int* params, int count, int index, int def) {
  return index < count && params[index] >= 0 ? params[index] : def;
}

// Cursor moves and positions treat 0 as 1, as ANSI terminals do.
int CountParam(const int* params, int count, int index) {
  return std::max(1, Param(params, count, index, 1));
}

}  // namespace

VirtualScreen::VirtualScreen() { Clear(); }

void VirtualScreen::Feed(std::string_view bytes, bool avatar) {
  for (char c : bytes) FeedByte(static_cast<uint8_t>(c), avatar);
}

void VirtualScreen::Clear() {
  for (int row = 1; row <= kHeight; ++row) Fill(row, 1, kWidth, attribute_);
  SetCursor(1, 1);
}

void VirtualScreen::MoveTo(int row, int column) { SetCursor(row, column); }

VirtualScreen::Cell VirtualScreen::At(int row, int column) const {
  if (row < 1 || row > kHeight || column < 1 || column > kWidth) return Cell{};
  return cells_[row - 1][column - 1];
}

void VirtualScreen::Put(int row, int column, Cell cell) {
  if (row < 1 || row > kHeight || column < 1 || column > kWidth) return;
  cells_[row - 1][column - 1] = cell;
}

bool VirtualScreen::GetText(int left, int top, int right, int bottom, uint8_t* block) const {
  if (block == nullptr || !RectangleOnScreen(left, top, right, bottom)) return false;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const Cell& cell = cells_[row - 1][column - 1];
      *block++ = cell.ch;
      *block++ = cell.attribute;
    }
  }
  return true;
}

bool VirtualScreen::PutText(int left, int top, int right, int bottom, const uint8_t* block) {
  if (block == nullptr || !RectangleOnScreen(left, top, right, bottom)) return false;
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
bool VirtualScreen::Scroll(int left, int top, int right, int bottom, int distance, bool clear) {
  if (!RectangleOnScreen(left, top, right, bottom)) return false;
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  const int shift = std::min(distance < 0 ? -distance : distance, height);
  if (shift == 0) return true;
  const size_t bytes = sizeof(Cell) * width;
  if (distance > 0) {
    for (int row = top; row + shift <= bottom; ++row)
      std::memcpy(&cells_[row - 1][left - 1], &cells_[row + shift - 1][left - 1], bytes);
    if (clear)
      for (int row = bottom - shift + 1; row <= bottom; ++row) Fill(row, left, right, attribute_);
  } else {
    for (int row = bottom; row - shift >= top; --row)
      std::memcpy(&cells_[row - 1][left - 1], &cells_[row - shift - 1][left - 1], bytes);
    if (clear)
      for (int row = top; row < top + shift; ++row) Fill(row, left, right, attribute_);
  }
  return true;
}

std::string VirtualScreen::RowText(int row) const {
  if (row < 1 || row > kHeight) return std::string();
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text.push_back(static_cast<char>(cell.ch));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Every cursor move goes through here: it clamps and cancels a pending wrap.
void VirtualScreen::SetCursor(int row, int column) {
  row_ = Clamp(row, 1, kHeight);
  column_ = Clamp(column, 1, kWidth);
  pending_wrap_ = false;
}

void VirtualScreen::Fill(int row, int first_column, int last_column, uint8_t attribute) {
  for (int column = first_column; column <= last_column; ++column)
    cells_[row - 1][column - 1] = Cell{' ', attribute};
}

// Stores a glyph at the cursor. Column 80 keeps the cursor there with a
// pending wrap, so art exactly 80 columns wide followed by CR LF does not
// leave blank lines between its rows.
void VirtualScreen::PutChar(uint8_t ch) {
  if (pending_wrap_) {
    column_ = 1;
    LineFeed();
  }
  cells_[row_ - 1][column_ - 1] = Cell{ch, attribute_};
  if (column_ == kWidth) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

// Down a row, scrolling the whole screen on the last one.
void VirtualScreen::LineFeed() {
  pending_wrap_ = false;
  if (row_ < kHeight) {
    ++row_;
    return;
  }
  Scroll(1, 1, kWidth, kHeight, 1, true);
}

void VirtualScreen::FeedByte(uint8_t byte, bool avatar) {
  switch (state_) {
    case ParseState::kText:
      TextByte(byte, avatar);
      break;
    case ParseState::kEscape:
      if (byte == '[') {
        params_.clear();
        sequence_too_long_ = false;
        state_ = ParseState::kCsi;
      } else if (byte != kEscape) {
        state_ = ParseState::kText;  // a two-byte escape we do not use
      }  // ESC ESC: the second one starts the sequence
      break;
    case ParseState::kCsi:
      CsiByte(byte, avatar);
      break;
    case ParseState::kAvatarCommand:
      avatar_command_ = byte;
      avatar_args_.clear();
      if (byte == 1 || byte == 8) {
        state_ = ParseState::kAvatarArgs;
      } else {
        state_ = ParseState::kText;
        AvatarDispatch();
      }
      break;
    case ParseState::kAvatarArgs:
      avatar_args_.push_back(static_cast<char>(byte));
      if (avatar_args_.size() == (avatar_command_ == 8 ? 2u : 1u)) {
        state_ = ParseState::kText;
        AvatarDispatch();
      }
      break;
    case ParseState::kRepeatChar:
      repeat_char_ = byte;
      state_ = ParseState::kRepeatCount;
      break;
    case ParseState::kRepeatCount:
      state_ = ParseState::kText;
      for (int i = 0; i < byte; ++i) PutChar(repeat_char_);
      break;
  }
}

void VirtualScreen::TextByte(uint8_t byte, bool avatar) {
  if (avatar && byte == kAvatarCommand) {
    state_ = ParseState::kAvatarCommand;
    return;
  }
  if (avatar && byte == kAvatarRepeat) {
    state_ = ParseState::kRepeatChar;
    return;
  }
  switch (byte) {
    case 0:
    case kBel:
      break;
    case kBackspace:
      SetCursor(row_, column_ - 1);
      break;
    case kTab:
      SetCursor(row_, (column_ - 1) / 8 * 8 + 9);
      break;
    case kLineFeed:
      LineFeed();
      break;
    case kFormFeed:
      Clear();
      break;
    case kCarriageReturn:
      SetCursor(row_, 1);
      break;
    case kEscape:
      state_ = ParseState::kEscape;
      break;
    default:
      PutChar(byte);
      break;
  }
}

// Parameter and intermediate bytes are gathered (up to the bound), a final
// byte ends the sequence, and anything else breaks it off and is taken as
// ordinary output, so a damaged file cannot swallow the text after it.
void VirtualScreen::CsiByte(uint8_t byte, bool avatar) {
  if (byte >= 0x20 && byte <= 0x3f) {
    if (params_.size() < kMaxSequence) {
      params_.push_back(static_cast<char>(byte));
    } else {
      sequence_too_long_ = true;
    }
    return;
  }
  state_ = ParseState::kText;
  if (byte >= 0x40 && byte <= 0x7e) {
    if (!sequence_too_long_) CsiDispatch(static_cast<char>(byte));
    return;
  }
  TextByte(byte, avatar);
}

void VirtualScreen::CsiDispatch(char final_byte) {
  int params[kMaxParams];
  int count = 0;
  if (!ParseParams(params_, params, &count)) return;  // private or unknown form
  switch (final_byte) {
    case 'H':
    case 'f':
      SetCursor(CountParam(params, count, 0), CountParam(params, count, 1));
      break;
    case 'A':
      SetCursor(row_ - CountParam(params, count, 0), column_);
      break;
    case 'B':
      SetCursor(row_ + CountParam(params, count, 0), column_);
      break;
    case 'C':
      SetCursor(row_, column_ + CountParam(params, count, 0));
      break;
    case 'D':
      SetCursor(row_, column_ - CountParam(params, count, 0));
      break;
    case 'J':
      EraseInDisplay(Param(params, count, 0, 0));
      break;
    case 'K':
      EraseInLine(Param(params, count, 0, 0));
      break;
    case 'm':
      SelectGraphicRendition(params, count);
      break;
    case 's':
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case 'u':
      SetCursor(saved_row_, saved_column_);
      break;
    default:
      break;  // a sequence we do not follow: nothing is drawn
  }
}

void VirtualScreen::SelectGraphicRendition(const int* params, int count) {
  for (int i = 0; i < count; ++i) {
    const int code = params[i] < 0 ? 0 : params[i];
    if (code == 0) {
      attribute_ = 0x07;
    } else if (code == 1) {
      attribute_ |= 0x08;
    } else if (code == 2 || code == 22) {
      attribute_ &= ~0x08;
    } else if (code == 5 || code == 6) {
      attribute_ |= 0x80;
    } else if (code == 25) {
      attribute_ &= ~0x80;
    } else if (code == 7) {
      attribute_ = static_cast<uint8_t>((attribute_ & 0x88) | ((attribute_ & 0x07) << 4) |
                                        ((attribute_ >> 4) & 0x07));
    } else if (code >= 30 && code <= 37) {
      attribute_ = static_cast<uint8_t>((attribute_ & ~0x07) | kAnsiToPc[code - 30]);
    } else if (code == 39) {
      attribute_ = static_cast<uint8_t>((attribute_ & ~0x07) | 0x07);
    } else if (code >= 40 && code <= 47) {
      attribute_ = static_cast<uint8_t>((attribute_ & ~0x70) | (kAnsiToPc[code - 40] << 4));
    } else if (code == 49) {
      attribute_ &= ~0x70;
    } else if (code == 38 || code == 48) {
      // Extended colours we cannot show: skip their arguments so that they
      // are not read as codes of their own ("38;5;1" is not bright).
      const int kind = i + 1 < count ? params[i + 1] : -1;
      i += kind == 5 ? 2 : kind == 2 ? 4 : 0;
    }
    // 8 (conceal) and anything else: ignored.
  }
}

void VirtualScreen::EraseInDisplay(int mode) {
  if (mode == 0) {
    Fill(row_, column_, kWidth, attribute_);
    for (int row = row_ + 1; row <= kHeight; ++row) Fill(row, 1, kWidth, attribute_);
  } else if (mode == 1) {
    for (int row = 1; row < row_; ++row) Fill(row, 1, kWidth, attribute_);
    Fill(row_, 1, column_, attribute_);
  } else if (mode == 2) {
    Clear();
    return;
  } else {
    return;
  }
  pending_wrap_ = false;
}

void VirtualScreen::EraseInLine(int mode) {
  if (mode == 0) {
    Fill(row_, column_, kWidth, attribute_);
  } else if (mode == 1) {
    Fill(row_, 1, column_, attribute_);
  } else if (mode == 2) {
    Fill(row_, 1, kWidth, attribute_);
  } else {
    return;
  }
  pending_wrap_ = false;
}

void VirtualScreen::AvatarDispatch() {
  switch (avatar_command_) {
    case 1:  // ^V^A attr
      attribute_ = static_cast<uint8_t>(avatar_args_[0]);
      break;
    case 2:  // ^V^B: flashing on
      attribute_ |= 0x80;
      break;
    case 3:
      SetCursor(row_ - 1, column_);
      break;
    case 4:
      SetCursor(row_ + 1, column_);
      break;
    case 5:
      SetCursor(row_, column_ - 1);
      break;
    case 6:
      SetCursor(row_, column_ + 1);
      break;
    case 7:  // ^V^G: clear to end of line
      EraseInLine(0);
      break;
    case 8:  // ^V^H row col
      SetCursor(static_cast<uint8_t>(avatar_args_[0]), static_cast<uint8_t>(avatar_args_[1]));
      break;
    default:
      break;  // commands beyond AVATAR/0 are dropped with their command byte
  }
}

}  // namespace doorkit
