// The reader of what the kit sends to a caller's terminal: bytes in, events
// out. Plain CP437 text comes out in runs, the terminal controls one by one,
// and escape sequences (ANSI CSI, ESC and one byte, the AVATAR/0 ^V commands
// and ^Y repeat) once they are complete. The virtual screen, the UTF-8
// translation and the art library's line cutter all read through it, so
// that they agree on where a sequence ends.
//
// Sequences may arrive split over any number of Feed calls. Nothing the
// parser keeps grows with its input: a CSI sequence longer than
// kMaxSequenceBytes is followed to its final byte and reported as overlong,
// and parameters past kMaxParams are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace doorkit {

// The parts of an ANSI CSI sequence: ESC [ [marker] parameters
// [intermediates] final.
struct CsiSequence {
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxIntermediates = 2;
  // Parameters saturate here, so "ESC[99999999999H" clamps instead of overflowing.
  static constexpr int kMaxParamValue = 9999;

  char private_marker = 0;  // '<', '=', '>' or '?' right after ESC [; 0 when none
  int params[kMaxParams] = {};
  int param_count = 0;  // at least 1: "ESC[m" has one empty parameter
  char intermediates[kMaxIntermediates] = {};
  int intermediate_count = 0;
  char final_byte = 0;
  // A byte out of its place (a ':' sub-parameter, a marker after the first
  // position, a parameter after an intermediate, a third intermediate): the
  // fields above do not say what the sequence meant.
  bool malformed = false;
  // Longer than kMaxSequenceBytes: only final_byte is known.
  bool overlong = false;

  // A plain sequence: no marker or intermediate, nothing out of place.
  bool Plain() const { return private_marker == 0 && intermediate_count == 0 && !malformed && !overlong; }
  // The parameter at index, def when it is missing or empty (-1 in params).
  int Param(int index, int def) const { return index < param_count && params[index] >= 0 ? params[index] : def; }
};

// An AVATAR/0 command: ^V, the command byte and its arguments (one for ^A,
// the attribute; two for ^H, row and column; none for the rest).
struct AvatarCommand {
  uint8_t command = 0;
  uint8_t args[2] = {};
};

// What the parser reports. Every method has an empty default, so a reader
// takes only the events it needs.
class AnsiEvents {
 public:
  // Bytes drawn as glyphs, in order. The view lies inside the bytes given to
  // that Feed call, so a reader can tell the bytes between two runs apart.
  virtual void Text(std::string_view) {}
  // NUL, BEL, BS, TAB, LF, FF or CR.
  virtual void Control(uint8_t) {}
  virtual void Csi(const CsiSequence&) {}
  // ESC and one printable byte other than '[' ("ESC 7", "ESC c").
  virtual void Escape(uint8_t) {}
  // Only when the stream is read as AVATAR.
  virtual void Avatar(const AvatarCommand&) {}
  virtual void Repeat(uint8_t /*glyph*/, int /*count*/) {}

 protected:
  ~AnsiEvents() = default;
};

class AnsiParser {
 public:
  // The most bytes between ESC [ and the final byte that are looked at.
  static constexpr int kMaxSequenceBytes = 32;

  // Reads bytes on from where the last call stopped. With avatar set, ^V and
  // ^Y start AVATAR codes; without it they are glyphs.
  void Feed(std::string_view bytes, bool avatar, AnsiEvents& events);

  // Bytes of the sequence under way so far (0 between sequences).
  size_t SequenceBytes() const { return sequence_bytes_; }

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kAvatarCommand, kAvatarArgs, kRepeatGlyph, kRepeatCount };

  // A byte outside any sequence that is no glyph: a control, or a sequence's start.
  void GroundByte(uint8_t byte, bool avatar, AnsiEvents& events);
  // Reads one byte of the sequence under way; false when the byte breaks
  // the sequence off and is to be read again outside it.
  bool SequenceByte(uint8_t byte, AnsiEvents& events);
  bool CsiByte(uint8_t byte, AnsiEvents& events);
  void StartCsi();
  void AddParam();
  void End();

  State state_ = State::kGround;
  size_t sequence_bytes_ = 0;
  CsiSequence csi_;
  int value_ = -1;  // the CSI parameter being read; -1 while it is empty
  AvatarCommand avatar_;
  int avatar_args_ = 0;  // arguments read so far
  uint8_t repeat_glyph_ = 0;
};

// True for the bytes that act as terminal controls rather than glyphs:
// NUL, BEL, BS, TAB, LF, FF, CR and ESC. Every other byte is drawn.
constexpr bool IsTerminalControl(uint8_t byte) {
  return byte == 0 || byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 12 || byte == 13 || byte == 27;
}

// Bytes of a CSI sequence between ESC [ and the end: parameters and
// intermediates, then the final byte. All are ASCII, the same in CP437 and UTF-8.
constexpr bool IsCsiMiddle(uint8_t byte) { return byte >= 0x20 && byte <= 0x3f; }
constexpr bool IsCsiFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }

// The length of the escape sequence text starts with (text[0] is ESC), as
// the parser reads it: up to its final byte; up to the byte that breaks it
// off, not counting that byte; or the whole text when it ends first.
size_t EscapeSequenceLength(std::string_view text);

}  // namespace doorkit
