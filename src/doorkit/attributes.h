// The PC text attribute: the byte beside every character of the screen that
// says how it is drawn. Bits 0-2 are the foreground colour, bit 3 makes it
// bright, bits 4-6 are the background colour (which has no bright bit) and
// bit 7 makes the character flash.
#pragma once

#include <cstdint>

namespace doorkit {

// The eight colours in the PC's order (ANSI numbers them differently: red
// is 1 there, blue 4). With the bright bit they give the other eight:
// brown becomes yellow, white (a light grey) becomes bright white.
inline constexpr uint8_t kBlack = 0;
inline constexpr uint8_t kBlue = 1;
inline constexpr uint8_t kGreen = 2;
inline constexpr uint8_t kCyan = 3;
inline constexpr uint8_t kRed = 4;
inline constexpr uint8_t kMagenta = 5;
inline constexpr uint8_t kBrown = 6;
inline constexpr uint8_t kWhite = 7;

inline constexpr uint8_t kForegroundBits = 0x07;
inline constexpr uint8_t kBrightBit = 0x08;
inline constexpr uint8_t kBackgroundBits = 0x70;
inline constexpr int kBackgroundShift = 4;
inline constexpr uint8_t kFlashingBit = 0x80;
// A colour number 0-15: a colour and the bright bit, which becomes the
// flashing bit when the number is shifted to the background.
inline constexpr uint8_t kColourNumberBits = 0x0f;

// The attribute of a foreground (with or without kBrightBit) on a background colour.
constexpr uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<uint8_t>((foreground & (kForegroundBits | kBrightBit)) |
                              ((background << kBackgroundShift) & kBackgroundBits));
}
constexpr int ForegroundOf(uint8_t attribute) { return attribute & kForegroundBits; }
constexpr int BackgroundOf(uint8_t attribute) { return (attribute & kBackgroundBits) >> kBackgroundShift; }

inline constexpr uint8_t kDefaultAttribute = MakeAttribute(kWhite, kBlack);  // grey on black

}  // namespace doorkit
