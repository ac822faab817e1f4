// Output to the caller: od_printf with colour names, the simple output
// operations, art files shown through the terminal emulation.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "doorkit/attributes.h"
#include "doorkit/colour.h"
#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "platform/platform.h"

namespace doorkit {

Kit& kit() {
  static Kit k;
  return k;
}

// Writes to a pseudo-terminal or socket cost far more than the bytes they
// carry: one per colour change made a node spend most of its time in the
// system. A screen goes out in one write once the door waits.
constexpr size_t kFlushAt = 4096;

int ScreenLength() {
  return std::clamp(od_control.user_screen_length, OD_SCREEN_MIN_LENGTH, static_cast<int>(OD_SCREEN_HEIGHT));
}

void Send(std::string_view bytes) {
  Kit& k = kit();
  if (bytes.empty() || k.hung_up || !k.link) return;
  if (k.warning_shown && !k.drawing_warning) TakeDownWarning();
  if (k.screen.Height() != ScreenLength()) k.screen.SetHeight(ScreenLength());
  k.screen.Feed(bytes, k.emulation == Emulation::kAvatar);
  if (k.screen_held) return;
  if (k.utf8)
    k.pending_output += k.utf8->Translate(bytes);
  else
    k.pending_output.append(bytes);
  if (k.pending_output.size() >= kFlushAt) FlushOutput();
}

void FlushOutput() {
  Kit& k = kit();
  if (k.pending_output.empty()) return;
  std::string bytes;
  bytes.swap(k.pending_output);
  if (k.hung_up || !k.link || k.link->Write(bytes)) return;
  // During the exit clean-up the output is simply dropped: the clean-up
  // must run to its end.
  if (k.exiting)
    k.hung_up = true;
  else
    EndForHangUp("Caller hung up");
}

void SetAttribute(uint8_t attribute) {
  Kit& k = kit();
  if (k.warning_shown && !k.drawing_warning) TakeDownWarning();
  if (k.attribute_known && k.screen.Attribute() == attribute) return;
  Send(AttributeCodes(k.emulation, k.attribute_known ? k.screen.Attribute() : -1, attribute));
  // A plain terminal gets no codes; the virtual screen still keeps the pen.
  k.screen.SetAttribute(attribute);
  k.attribute_known = true;
}

}  // namespace doorkit

using doorkit::kit;
using doorkit::Send;

void od_disp_str(const std::string& text) {
  for (const doorkit::ColourSegment& segment : doorkit::SplitColourCodes(text, od_control.od_colour_delimiter)) {
    if (segment.is_colour)
      doorkit::SetAttribute(segment.attribute);
    else
      Send(segment.text);
  }
}

namespace {

std::string FormatArguments(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

// One conversion formatted with its value.
template <typename T>
std::string FormatOne(const std::string& directive, T value) {
  const int length = snprintf(nullptr, 0, directive.c_str(), value);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  snprintf(text.data(), text.size(), directive.c_str(), value);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The conversion that starts at *at (just after its "%"), formatted with the
// next argument, which is taken as the type the conversion names; *at moves
// past it. A "*" width or precision takes its int first, as printf does.
// "%n" writes nothing back; an unknown conversion is printed as written.
std::string FormatConversion(const char** at, va_list* args) {
  const char* p = *at;
  std::string directive = "%";
  while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) directive += *p++;
  if (*p == '*') {
    directive += std::to_string(va_arg(*args, int));  // a negative width is the "-" flag
    ++p;
  } else {
    while (IsDigit(*p)) directive += *p++;
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      const int precision = va_arg(*args, int);
      if (precision >= 0) directive += "." + std::to_string(precision);  // negative: as if none
      ++p;
    } else {
      directive += '.';
      while (IsDigit(*p)) directive += *p++;
    }
  }
  std::string size;
  while (*p != '\0' && std::strchr("hljztLq", *p) != nullptr) size += *p++;
  const char conversion = *p;
  if (conversion == '\0') {  // a "%" that ends the format
    *at = p;
    return directive + size;
  }
  *at = p + 1;
  directive += size;
  directive += conversion;
  const bool is_long = size == "l";
  const bool is_long_long = size == "ll" || size == "q";
  switch (conversion) {
    case 'd':
    case 'i':
      if (is_long) return FormatOne(directive, va_arg(*args, long));
      if (is_long_long) return FormatOne(directive, va_arg(*args, long long));
      if (size == "j") return FormatOne(directive, va_arg(*args, intmax_t));
      if (size == "z" || size == "t") return FormatOne(directive, va_arg(*args, ptrdiff_t));
      return FormatOne(directive, va_arg(*args, int));  // also hh and h: promoted to int
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (is_long) return FormatOne(directive, va_arg(*args, unsigned long));
      if (is_long_long) return FormatOne(directive, va_arg(*args, unsigned long long));
      if (size == "j") return FormatOne(directive, va_arg(*args, uintmax_t));
      if (size == "z" || size == "t") return FormatOne(directive, va_arg(*args, size_t));
      return FormatOne(directive, va_arg(*args, unsigned));
    case 'c':
      return FormatOne(directive, va_arg(*args, int));
    case 's':
      if (is_long) return FormatOne(directive, va_arg(*args, const wchar_t*));
      return FormatOne(directive, va_arg(*args, const char*));
    case 'p':
      return FormatOne(directive, va_arg(*args, void*));
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (size == "L") return FormatOne(directive, va_arg(*args, long double));
      return FormatOne(directive, va_arg(*args, double));
    case 'n':
      (void)va_arg(*args, void*);
      return std::string();
    default:
      return directive;
  }
}

}  // namespace

std::string od_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatArguments(format, args);
  va_end(args);
  return text;
}

std::string od_vformat(const char* format, va_list args) { return FormatArguments(format, args); }

// Colour names count in the format only. Each conversion is formatted on
// its own and sent as text: a name or a line typed by somebody, put in with
// "%s", is shown as it stands, back-quotes and all.
void od_vprintf(const char* format, va_list values) {
  va_list args;
  va_copy(args, values);
  std::string literal;  // format text since the last conversion
  for (const char* at = format; *at != '\0';) {
    if (*at != '%') {
      literal += *at++;
    } else if (at[1] == '%') {
      literal += '%';
      at += 2;
    } else {
      ++at;
      const std::string value = FormatConversion(&at, &args);
      od_disp_str(literal);
      literal.clear();
      Send(value);
    }
  }
  va_end(args);
  od_disp_str(literal);
}

void od_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  od_vprintf(format, args);
  va_end(args);
}

void od_clr_scr() { Send(doorkit::ClearScreenCodes(kit().emulation)); }

void od_clr_line() { Send(doorkit::ClearLineCodes(kit().emulation, kit().screen.Column())); }

void od_putch(int ch) {
  char c = static_cast<char>(ch);
  Send(std::string_view(&c, 1));
}

void od_repeat(int ch, int count) {
  if (count > 0) Send(doorkit::RepeatCodes(kit().emulation, static_cast<uint8_t>(ch), count));
}

void od_set_cursor(int row, int column) { Send(doorkit::CursorCodes(kit().emulation, row, column)); }

bool od_get_cursor(int* row, int* column) {
  doorkit::TakeDownWarning();
  const doorkit::Kit& k = kit();
  *row = k.screen.Row();
  *column = k.screen.Column();
  return k.emulation != doorkit::Emulation::kPlain;
}

void od_set_attrib(int attribute) {
  if (attribute >= 0) doorkit::SetAttribute(static_cast<uint8_t>(attribute));
}

void od_set_color(int foreground, int background) {
  doorkit::SetAttribute(static_cast<uint8_t>((foreground & doorkit::kColourNumberBits) |
                                             ((background & doorkit::kColourNumberBits) << doorkit::kBackgroundShift)));
}

void od_disp_emu(const std::string& text, bool) {
  // The caller's terminal interprets the codes; the virtual screen follows
  // them, and so knows the colour the text leaves behind.
  Send(text);
  kit().attribute_known = true;
}

bool od_send_file(const std::string& path) {
  std::string content;
  if (!platform::ReadWholeFile(path, &content)) return false;
  // Text after the end-of-file mark is a record for editors, not art.
  if (size_t eof = content.find('\x1a'); eof != std::string::npos) content.resize(eof);
  // A line end written as a bare LF still returns the cursor to column 1.
  std::string text;
  text.reserve(content.size() + content.size() / 40);
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r')) text += '\r';
    text += content[i];
  }
  od_disp_emu(text, true);
  return true;
}

void od_set_statusline(int) {
  // A door on Linux owns the sysop's whole terminal: there is no separate
  // local status line to switch.
}
