// The virtual screen's cursor and pen: what each control, CSI sequence and
// AVATAR code the parser reports does to the cursor, the current attribute
// and the cells, as an ANSI-BBS terminal would do it.
#include "doorkit/vscreen.h"

#include <algorithm>
#include <cstddef>

namespace doorkit {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;

// ANSI colour numbers (black red green yellow blue magenta cyan white) as
// the PC colours the attribute byte uses.
constexpr uint8_t kAnsiToPc[8] = {kBlack, kRed, kGreen, kBrown, kBlue, kMagenta, kCyan, kWhite};

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// Cursor moves and positions treat 0 as 1, as ANSI terminals do.
int CountParam(const CsiSequence& csi, int index) { return std::max(1, csi.Param(index, 1)); }

}  // namespace

VirtualScreen::VirtualScreen() { Clear(); }

void VirtualScreen::Clear() {
  for (int row = 1; row <= kHeight; ++row) grid_.Fill(row, 1, kWidth, attribute_);
  SetCursor(1, 1);
}

void VirtualScreen::MoveTo(int row, int column) { SetCursor(row, column); }

void VirtualScreen::SetHeight(int rows) {
  height_ = Clamp(rows, 1, kHeight);
  if (row_ > height_) SetCursor(height_, column_);
  if (saved_row_ > height_) saved_row_ = height_;
}

// Every cursor move goes through here: it clamps and cancels a pending wrap.
void VirtualScreen::SetCursor(int row, int column) {
  row_ = Clamp(row, 1, height_);
  column_ = Clamp(column, 1, kWidth);
  pending_wrap_ = false;
}

// Stores a glyph at the cursor. Column 80 keeps the cursor there with a
// pending wrap, so art exactly 80 columns wide followed by CR LF does not
// leave blank lines between its rows.
void VirtualScreen::PutChar(uint8_t ch) {
  if (pending_wrap_) {
    column_ = 1;
    LineFeed();
  }
  grid_.Set(row_, column_, Cell{ch, attribute_});
  if (column_ == kWidth) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

// Down a row, scrolling the terminal's rows on the last one.
void VirtualScreen::LineFeed() {
  pending_wrap_ = false;
  if (row_ < height_) {
    ++row_;
    return;
  }
  Scroll(1, 1, kWidth, height_, 1, true);
}

// PutChar for a run, a row's stretch at a time: art is mostly text.
void VirtualScreen::Text(std::string_view glyphs) {
  const auto* glyph = reinterpret_cast<const uint8_t*>(glyphs.data());
  const uint8_t* const end = glyph + glyphs.size();
  while (glyph < end) {
    if (pending_wrap_) {
      column_ = 1;
      LineFeed();
    }
    const int count = static_cast<int>(std::min<ptrdiff_t>(kWidth - column_ + 1, end - glyph));
    for (int i = 0; i < count; ++i) grid_.Set(row_, column_ + i, Cell{*glyph++, attribute_});
    column_ += count;
    if (column_ > kWidth) {
      column_ = kWidth;
      pending_wrap_ = true;
    }
  }
}

// NUL and BEL draw nothing.
void VirtualScreen::Control(uint8_t byte) {
  switch (byte) {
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
    default:
      break;
  }
}

// Private, intermediate and damaged forms are skipped, and so is a sequence
// we do not follow: nothing is drawn.
void VirtualScreen::Csi(const CsiSequence& csi) {
  if (!csi.Plain()) return;
  switch (csi.final_byte) {
    case 'H':
    case 'f':
      SetCursor(CountParam(csi, 0), CountParam(csi, 1));
      break;
    case 'A':
      SetCursor(row_ - CountParam(csi, 0), column_);
      break;
    case 'B':
      SetCursor(row_ + CountParam(csi, 0), column_);
      break;
    case 'C':
      SetCursor(row_, column_ + CountParam(csi, 0));
      break;
    case 'D':
      SetCursor(row_, column_ - CountParam(csi, 0));
      break;
    case 'J':
      EraseInDisplay(csi.Param(0, 0));
      break;
    case 'K':
      EraseInLine(csi.Param(0, 0));
      break;
    case 'm':
      SelectGraphicRendition(csi);
      break;
    case 's':
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case 'u':
      SetCursor(saved_row_, saved_column_);
      break;
    default:
      break;
  }
}

void VirtualScreen::SelectGraphicRendition(const CsiSequence& csi) {
  const int* params = csi.params;
  const int count = csi.param_count;
  for (int i = 0; i < count; ++i) {
    const int code = params[i] < 0 ? 0 : params[i];
    if (code == 0) {
      attribute_ = kDefaultAttribute;
    } else if (code == 1) {
      attribute_ |= kBrightBit;
    } else if (code == 2 || code == 22) {
      attribute_ &= ~kBrightBit;
    } else if (code == 5 || code == 6) {
      attribute_ |= kFlashingBit;
    } else if (code == 25) {
      attribute_ &= ~kFlashingBit;
    } else if (code == 7) {
      attribute_ = static_cast<uint8_t>((attribute_ & (kBrightBit | kFlashingBit)) |
                                        (ForegroundOf(attribute_) << kBackgroundShift) | BackgroundOf(attribute_));
    } else if (code >= 30 && code <= 37) {
      attribute_ = static_cast<uint8_t>((attribute_ & ~kForegroundBits) | kAnsiToPc[code - 30]);
    } else if (code == 39) {
      attribute_ = static_cast<uint8_t>((attribute_ & ~kForegroundBits) | ForegroundOf(kDefaultAttribute));
    } else if (code >= 40 && code <= 47) {
      attribute_ = static_cast<uint8_t>((attribute_ & ~kBackgroundBits) | (kAnsiToPc[code - 40] << kBackgroundShift));
    } else if (code == 49) {
      attribute_ &= ~kBackgroundBits;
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
    grid_.Fill(row_, column_, kWidth, attribute_);
    for (int row = row_ + 1; row <= kHeight; ++row) grid_.Fill(row, 1, kWidth, attribute_);
  } else if (mode == 1) {
    for (int row = 1; row < row_; ++row) grid_.Fill(row, 1, kWidth, attribute_);
    grid_.Fill(row_, 1, column_, attribute_);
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
    grid_.Fill(row_, column_, kWidth, attribute_);
  } else if (mode == 1) {
    grid_.Fill(row_, 1, column_, attribute_);
  } else if (mode == 2) {
    grid_.Fill(row_, 1, kWidth, attribute_);
  } else {
    return;
  }
  pending_wrap_ = false;
}

void VirtualScreen::Avatar(const AvatarCommand& command) {
  switch (command.command) {
    case 1:  // ^V^A attr
      attribute_ = command.args[0];
      break;
    case 2:  // ^V^B: flashing on
      attribute_ |= kFlashingBit;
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
      SetCursor(command.args[0], command.args[1]);
      break;
    default:
      break;  // commands beyond AVATAR/0 are dropped with their command byte
  }
}

void VirtualScreen::Repeat(uint8_t glyph, int count) {
  for (int i = 0; i < count; ++i) PutChar(glyph);
}

}  // namespace doorkit
