// The byte reader under the virtual screen, the UTF-8 translation and the
// art library: a small state machine, so that a sequence may arrive split
// over any number of Feed calls.
//
// Outside a sequence, runs of glyphs go out as one Text event each. A byte
// that cannot continue a sequence (a control, DEL, a byte above 127) breaks
// it off unreported and is then read as if no sequence had started, so that
// a damaged file cannot swallow the text after it; an ESC there starts the
// next sequence. ESC followed by a printable byte other than '[' is a
// sequence of two bytes. AVATAR codes take their bytes whatever they are:
// the attribute and the row and column are binary.
#include "doorkit/ansi_parser.h"

#include <algorithm>
#include <array>

namespace doorkit {
namespace {

constexpr uint8_t kEscape = 27;
constexpr uint8_t kAvatarCommandByte = 22;  // ^V
constexpr uint8_t kAvatarRepeatByte = 25;   // ^Y

// What a byte does outside a sequence.
enum class Role : uint8_t { kGlyph, kControl, kEscape, kAvatar };

constexpr std::array<Role, 256> MakeRoles() {
  std::array<Role, 256> roles{};
  for (int byte = 0; byte < 256; ++byte)
    if (IsTerminalControl(static_cast<uint8_t>(byte))) roles[byte] = Role::kControl;
  roles[kEscape] = Role::kEscape;
  roles[kAvatarCommandByte] = Role::kAvatar;
  roles[kAvatarRepeatByte] = Role::kAvatar;
  return roles;
}
constexpr std::array<Role, 256> kRoles = MakeRoles();

// Whether a byte outside a sequence is drawn, for plain streams [0] and
// AVATAR ones [1]: the test of every byte of text, so it is one look-up.
constexpr std::array<std::array<bool, 256>, 2> MakeGlyphs() {
  std::array<std::array<bool, 256>, 2> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    glyphs[0][byte] = kRoles[byte] == Role::kGlyph || kRoles[byte] == Role::kAvatar;
    glyphs[1][byte] = kRoles[byte] == Role::kGlyph;
  }
  return glyphs;
}
constexpr std::array<std::array<bool, 256>, 2> kGlyphs = MakeGlyphs();

// Arguments after an AVATAR/0 command byte: ^A attribute, ^H row column.
int AvatarArgs(uint8_t command) { return command == 1 ? 1 : command == 8 ? 2 : 0; }

// Reports an escape sequence's end for EscapeSequenceLength: whether the
// last byte read was text or a control, so outside the sequence.
struct OutsideWatch : AnsiEvents {
  bool outside = false;
  void Text(std::string_view) override { outside = true; }
  void Control(uint8_t) override { outside = true; }
};

}  // namespace

void AnsiParser::Feed(std::string_view bytes, bool avatar, AnsiEvents& events) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t at = 0;
  while (at < size) {
    if (state_ != State::kGround) {
      // A byte that breaks a sequence off is read again below.
      if (SequenceByte(data[at], events)) ++at;
      continue;
    }
    const std::array<bool, 256>& glyph = kGlyphs[avatar ? 1 : 0];
    size_t end = at;
    while (end < size && glyph[data[end]]) ++end;
    if (end > at) {
      events.Text(bytes.substr(at, end - at));
      at = end;
    } else {
      GroundByte(data[at++], avatar, events);
    }
  }
}

void AnsiParser::GroundByte(uint8_t byte, bool avatar, AnsiEvents& events) {
  switch (kRoles[byte]) {
    case Role::kControl:
      events.Control(byte);
      return;
    case Role::kEscape:
      state_ = State::kEscape;
      break;
    case Role::kAvatar:
      if (!avatar) return;  // a glyph, taken by Feed's runs
      state_ = byte == kAvatarCommandByte ? State::kAvatarCommand : State::kRepeatGlyph;
      break;
    case Role::kGlyph:
      return;
  }
  sequence_bytes_ = 1;
}

bool AnsiParser::SequenceByte(uint8_t byte, AnsiEvents& events) {
  switch (state_) {
    case State::kGround:
      break;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        ++sequence_bytes_;
        StartCsi();
        return true;
      }
      if (byte == kEscape) {  // ESC ESC: the second one starts the sequence
        sequence_bytes_ = 1;
        return true;
      }
      End();
      if (byte < 0x20 || byte > 0x7e) return false;
      events.Escape(byte);
      return true;
    case State::kCsi:
      return CsiByte(byte, events);
    case State::kAvatarCommand:
      avatar_ = AvatarCommand{byte, {0, 0}};
      avatar_args_ = 0;
      ++sequence_bytes_;
      if (AvatarArgs(byte) > 0) {
        state_ = State::kAvatarArgs;
      } else {
        End();
        events.Avatar(avatar_);
      }
      return true;
    case State::kAvatarArgs:
      avatar_.args[avatar_args_++] = byte;
      ++sequence_bytes_;
      if (avatar_args_ == AvatarArgs(avatar_.command)) {
        End();
        events.Avatar(avatar_);
      }
      return true;
    case State::kRepeatGlyph:
      repeat_glyph_ = byte;
      ++sequence_bytes_;
      state_ = State::kRepeatCount;
      return true;
    case State::kRepeatCount:
      End();
      events.Repeat(repeat_glyph_, byte);
      return true;
  }
  return false;
}

// Parameters are read as they come, so nothing of the sequence is kept but
// its parsed form.
bool AnsiParser::CsiByte(uint8_t byte, AnsiEvents& events) {
  if (IsCsiFinal(byte)) {
    AddParam();
    csi_.final_byte = static_cast<char>(byte);
    End();
    events.Csi(csi_);
    return true;
  }
  if (!IsCsiMiddle(byte)) {
    End();
    return false;
  }
  ++sequence_bytes_;
  if (sequence_bytes_ - 2 > static_cast<size_t>(kMaxSequenceBytes)) csi_.overlong = true;
  if (csi_.overlong) return true;
  const bool after_intermediate = csi_.intermediate_count > 0;
  if (byte >= '0' && byte <= '9') {
    csi_.malformed |= after_intermediate;
    value_ = std::min((value_ < 0 ? 0 : value_) * 10 + (byte - '0'), CsiSequence::kMaxParamValue);
  } else if (byte == ';') {
    csi_.malformed |= after_intermediate;
    AddParam();
  } else if (byte == ':') {
    csi_.malformed = true;
  } else if (byte >= '<') {  // '<' to '?'
    if (sequence_bytes_ == 3) {
      csi_.private_marker = static_cast<char>(byte);
    } else {
      csi_.malformed = true;
    }
  } else if (csi_.intermediate_count < CsiSequence::kMaxIntermediates) {
    csi_.intermediates[csi_.intermediate_count++] = static_cast<char>(byte);
  } else {
    csi_.malformed = true;
  }
  return true;
}

// Only the counts and flags: the arrays are read no further than the counts.
void AnsiParser::StartCsi() {
  csi_.private_marker = 0;
  csi_.param_count = 0;
  csi_.intermediate_count = 0;
  csi_.final_byte = 0;
  csi_.malformed = false;
  csi_.overlong = false;
  value_ = -1;
}

// Parameters past kMaxParams are dropped.
void AnsiParser::AddParam() {
  if (csi_.param_count < CsiSequence::kMaxParams) csi_.params[csi_.param_count++] = value_;
  value_ = -1;
}

void AnsiParser::End() {
  state_ = State::kGround;
  sequence_bytes_ = 0;
}

// Fed a byte at a time: a Text or Control event means the byte was outside
// the sequence; fewer sequence bytes than were fed mean an ESC broke it off
// and began another.
size_t EscapeSequenceLength(std::string_view text) {
  AnsiParser parser;
  OutsideWatch watch;
  for (size_t i = 0; i < text.size(); ++i) {
    parser.Feed(text.substr(i, 1), false, watch);
    if (watch.outside) return i;
    const size_t under_way = parser.SequenceBytes();
    if (under_way == 0) return i + 1;
    if (under_way <= i) return i + 1 - under_way;
  }
  return text.size();
}

}  // namespace doorkit
