// The control codes for each caller terminal: ANSI-BBS (SGR colours, CSI
// cursor moves), AVATAR/0 (^V commands, ^Y run-length repeat) and plain text,
// which gets no attribute or cursor codes at all.
#include "doorkit/emulation.h"

#include <algorithm>

#include "doorkit/attributes.h"

namespace doorkit {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kAvatarCommand = '\x16';  // ^V
constexpr char kAvatarRepeat = '\x19';   // ^Y
constexpr char kFormFeed = '\x0c';
constexpr int kPlainLineWidth = 80;
constexpr int kAvatarMaxRun = 255;

// PC colour numbers (blue is 1, red is 4) in ANSI's order (red is 1, blue is 4).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Appends one SGR parameter, with the separator when one came before.
void AddParameter(std::string* codes, int value) {
  if (codes->size() > 2) codes->push_back(';');
  codes->append(std::to_string(value));
}

// Every part of the attribute, starting from a reset.
std::string FullAnsiAttribute(uint8_t to) {
  std::string codes = {kEsc, '['};
  AddParameter(&codes, 0);
  if (to & kBrightBit) AddParameter(&codes, 1);
  if (to & kFlashingBit) AddParameter(&codes, 5);
  AddParameter(&codes, 30 + kPcToAnsi[ForegroundOf(to)]);
  AddParameter(&codes, 40 + kPcToAnsi[BackgroundOf(to)]);
  codes.push_back('m');
  return codes;
}

std::string AnsiAttribute(int from, uint8_t to) {
  if (from < 0 || from > 0xff) return FullAnsiAttribute(to);
  const auto old = static_cast<uint8_t>(from);
  if (old == to) return {};
  // SGR can switch bright and blink off only by a reset of everything.
  if (((old & kBrightBit) && !(to & kBrightBit)) || ((old & kFlashingBit) && !(to & kFlashingBit))) {
    return FullAnsiAttribute(to);
  }
  std::string codes = {kEsc, '['};
  if ((to & kBrightBit) && !(old & kBrightBit)) AddParameter(&codes, 1);
  if ((to & kFlashingBit) && !(old & kFlashingBit)) AddParameter(&codes, 5);
  if (ForegroundOf(to) != ForegroundOf(old)) AddParameter(&codes, 30 + kPcToAnsi[ForegroundOf(to)]);
  if (BackgroundOf(to) != BackgroundOf(old)) AddParameter(&codes, 40 + kPcToAnsi[BackgroundOf(to)]);
  codes.push_back('m');
  return codes;
}

std::string AvatarAttribute(int from, uint8_t to) {
  const bool known = from >= 0 && from <= 0xff;
  if (known && static_cast<uint8_t>(from) == to) return {};
  // Only flashing switched on: ^V^B alone keeps the rest.
  if (known && !(from & kFlashingBit) && (from | kFlashingBit) == to) return {kAvatarCommand, '\x02'};
  std::string codes = {kAvatarCommand, '\x01', static_cast<char>(to & ~kFlashingBit)};
  if (to & kFlashingBit) codes.append({kAvatarCommand, '\x02'});
  return codes;
}

// Rows and columns go out as one byte in AVATAR; keep both forms in 1..255.
int ClampPosition(int value) { return std::clamp(value, 1, 255); }

}  // namespace

std::string AttributeCodes(Emulation emulation, int from, uint8_t to) {
  switch (emulation) {
    case Emulation::kAnsi:
      return AnsiAttribute(from, to);
    case Emulation::kAvatar:
      return AvatarAttribute(from, to);
    case Emulation::kPlain:
      break;
  }
  return {};
}

std::string CursorCodes(Emulation emulation, int row, int column) {
  row = ClampPosition(row);
  column = ClampPosition(column);
  switch (emulation) {
    case Emulation::kAnsi:
      return std::string{kEsc, '['} + std::to_string(row) + ';' + std::to_string(column) + 'H';
    case Emulation::kAvatar:
      return {kAvatarCommand, '\x08', static_cast<char>(row), static_cast<char>(column)};
    case Emulation::kPlain:
      break;
  }
  return {};
}

// ANSI.SYS homes the cursor on ESC[2J but xterm-like terminals do not, so
// the home is sent as well.
std::string ClearScreenCodes(Emulation emulation) {
  if (emulation == Emulation::kAnsi) return {kEsc, '[', '2', 'J', kEsc, '[', 'H'};
  return {kFormFeed};
}

// Plain terminals are blanked by spaces. They stop short of column 80: a
// character there wraps many terminals to the next line, and the backspaces
// that follow could not bring the cursor back up.
std::string ClearLineCodes(Emulation emulation, int column) {
  switch (emulation) {
    case Emulation::kAnsi:
      return {kEsc, '[', 'K'};
    case Emulation::kAvatar:
      return {kAvatarCommand, '\x07'};
    case Emulation::kPlain:
      break;
  }
  const int count = kPlainLineWidth - std::clamp(column, 1, kPlainLineWidth);
  return std::string(count, ' ') + std::string(count, '\b');
}

std::string RepeatCodes(Emulation emulation, uint8_t ch, int count) {
  if (count <= 0) return {};
  if (emulation != Emulation::kAvatar) return std::string(count, static_cast<char>(ch));
  std::string codes;
  while (count > 0) {
    const int run = std::min(count, kAvatarMaxRun);
    codes.append({kAvatarRepeat, static_cast<char>(ch), static_cast<char>(run)});
    count -= run;
  }
  return codes;
}

}  // namespace doorkit
