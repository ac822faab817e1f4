// Tests of the ANSI/AVATAR parser: literal bytes in, the events it reports
// written out as text, fed whole and split at every byte.
#include "doorkit/ansi_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace doorkit {
namespace {

using namespace std::string_literals;

// Bytes outside printable ASCII as \xNN.
std::string Shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // The cast comes first because char may be signed: \xdb would then be negative and print as
    // ffffffdb.
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

// Writes every event as one entry. Text runs that only a Feed boundary
// split are joined, so that split and whole feeds compare equal.
class Recorder : public AnsiEvents {
 public:
  // The view has to be stored before the parser runs, because Text is called from inside
  // parser.Feed and checks each run against it. It describes the bytes of the current call only.
  void Feed(AnsiParser& parser, std::string_view bytes, bool avatar) {
    fed_ = bytes;
    parser.Feed(bytes, avatar, *this);
  }

  std::string Events() const {
    std::string all;
    // The accumulated string is empty only before the first entry, so separators fall between
    // entries and a feed without events gives an empty string.
    for (const std::string& event : events_) all += (all.empty() ? "" : " | ") + event;
    return all;
  }

  void Text(std::string_view glyphs) override {
    // The UTF-8 translation relies on runs lying inside the bytes fed.
    EXPECT_TRUE(glyphs.data() >= fed_.data() && glyphs.data() + glyphs.size() <= fed_.data() + fed_.size());
    EXPECT_FALSE(glyphs.empty());
    // True only when the last entry is text, so events_.back() exists here. Fed as H and then i,
    // the entry "text H" grows to "text Hi", just as the whole feed writes it.
    if (joinable_) {
      events_.back() += Shown(glyphs);
    } else {
      events_.push_back("text " + Shown(glyphs));
    }
    joinable_ = true;
  }
  // A string of length 1 keeps a NUL byte, which then shows as \x00; a C string would end before
  // it.
  void Control(uint8_t byte) override { Add("control " + Shown(std::string(1, static_cast<char>(byte)))); }
  // A damaged sequence shows its final byte only: its fields mean nothing.
  void Csi(const CsiSequence& csi) override {
    if (csi.malformed || csi.overlong) {
      Add("csi " + std::string(1, csi.final_byte) + (csi.overlong ? " overlong" : " malformed"));
      return;
    }
    std::string event = "csi ";
    if (csi.private_marker != 0) event.push_back(csi.private_marker);
    for (int i = 0; i < csi.param_count; ++i) {
      if (i > 0) event += ",";
      // An omitted parameter is -1 and writes nothing beside its comma, so ESC [ ; 5 H reads "csi
      // ,5 H". With no value at all the two blanks meet, as in "csi  m".
      if (csi.params[i] >= 0) event += std::to_string(csi.params[i]);
    }
    // The copy is bounded by the count, not by a NUL, and the quotes make a blank visible: "csi 0
    // ' ' q".
    if (csi.intermediate_count > 0) event += " '" + std::string(csi.intermediates, csi.intermediate_count) + "'";
    event += " ";
    event.push_back(csi.final_byte);
    Add(event);
  }
  void Escape(uint8_t byte) override { Add("escape " + Shown(std::string(1, static_cast<char>(byte)))); }
  // Both arguments are written whatever the command takes, so those it lacks must arrive as 0: ^V
  // with command 7 gives "avatar 7 0 0".
  void Avatar(const AvatarCommand& command) override {
    Add("avatar " + std::to_string(command.command) + " " + std::to_string(command.args[0]) + " " +
        std::to_string(command.args[1]));
  }
  void Repeat(uint8_t glyph, int count) override {
    Add("repeat " + Shown(std::string(1, static_cast<char>(glyph))) + " x" + std::to_string(count));
  }

 private:
  // Clearing the flag makes text after another event start its own entry. Text therefore pushes
  // its entries directly instead of calling this.
  void Add(std::string event) {
    events_.push_back(std::move(event));
    joinable_ = false;
  }

  std::vector<std::string> events_;
  std::string_view fed_;
  bool joinable_ = false;  // the last event was text
};

// Parser and recorder are new on each call, so a sequence one input leaves open cannot run into
// the next. Such a sequence adds no entry.
std::string EventsOf(std::string_view bytes, bool avatar) {
  AnsiParser parser;
  Recorder recorder;
  recorder.Feed(parser, bytes, avatar);
  return recorder.Events();
}

struct Case {
  const char* name;
  // A std::string because some inputs hold NUL bytes; their literals need the s suffix, or the
  // conversion would stop at the first NUL.
  std::string bytes;
  bool avatar;
  const char* events;
};

// Octal escapes stand where a hex digit follows, since \x takes every hex digit after it: "\036a"
// is byte 30 and an a, while "\x1ea" would be one escape. The 32 and 33 bytes are those between
// the bracket and the final letter, here 31 or 32 zeros and the 5. In the row past sixteen, 8
// values and 8 empty fields fill the sixteen, so the 9 is the seventeenth and is lost.
const Case kCases[] = {
    {"text and controls", "Hi\x03\r\nx\x07\x00\t"s, false,
     "text Hi\\x03 | control \\x0d | control \\x0a | text x | control \\x07 | control \\x00 | control \\x09"},
    {"high bytes and DEL are glyphs", "\xdb\x7f\x1a", false, "text \\xdb\\x7f\\x1a"},
    {"parameters", "\x1b[1;31mA", false, "csi 1,31 m | text A"},
    {"empty parameters are -1", "\x1b[;5H\x1b[m", false, "csi ,5 H | csi  m"},
    {"private marker", "\x1b[?25l\x1b[=255h", false, "csi ?25 l | csi =255 h"},
    {"marker after the start", "\x1b[1?2h", false, "csi h malformed"},
    {"colon sub-parameters", "\x1b[38:5:1m", false, "csi m malformed"},
    {"intermediate", "\x1b[0 q", false, "csi 0 ' ' q"},
    {"parameter after an intermediate", "\x1b[ 1q", false, "csi q malformed"},
    {"third intermediate", "\x1b[!!!p", false, "csi p malformed"},
    {"value saturates", "\x1b[99999999999;7H", false, "csi 9999,7 H"},
    {"parameters past sixteen are dropped", "\x1b[1;2;3;4;5;6;7;8;;;;;;;;;9m", false, "csi 1,2,3,4,5,6,7,8,,,,,,,, m"},
    {"32 bytes are read", "\x1b[" + std::string(31, '0') + "5C", false, "csi 5 C"},
    {"33 bytes are overlong", "\x1b[" + std::string(32, '0') + "5Cx", false, "csi C overlong | text x"},
    {"overlong runs to its final byte", "\x1b[" + std::string(300, '1') + "mx", false, "csi m overlong | text x"},
    {"unterminated", "ab\x1b[12", false, "text ab"},
    {"broken off by a control", "\x1b[12\rX", false, "control \\x0d | text X"},
    {"broken off by a high byte", "\x1b[1\xc4", false, "text \\xc4"},
    {"broken off by ESC", "\x1b[1\x1b[2J", false, "csi 2 J"},
    {"ESC and one byte", "\0337\033c", false, "escape 7 | escape c"},
    {"ESC ( takes one byte only", "\x1b(B", false, "escape ( | text B"},
    {"ESC ESC starts over", "\x1b\x1b[C", false, "csi  C"},
    {"ESC then a control", "\x1b\rx", false, "control \\x0d | text x"},
    {"ESC then a high byte", "\x1b\xdb", false, "text \\xdb"},
    {"avatar attribute", "\x16\x01\036a", true, "avatar 1 30 0 | text a"},
    {"avatar position", "\x16\x08\x05\x0a", true, "avatar 8 5 10"},
    {"avatar without arguments", "\x16\x07\x16\x02", true, "avatar 7 0 0 | avatar 2 0 0"},
    {"avatar arguments are binary", "\x16\x01\x1b\x16\x08\x0d\x16", true, "avatar 1 27 0 | avatar 8 13 22"},
    {"avatar repeat", "\x19\xc4\005b", true, "repeat \\xc4 x5 | text b"},
    {"avatar repeat of zero", "\x19*\x00"s, true, "repeat * x0"},
    {"avatar repeat of ESC", "\x19\x1b\x03", true, "repeat \\x1b x3"},
    {"avatar breaks a CSI off", "\x1b[1\x16\x07", true, "avatar 7 0 0"},
    {"ANSI inside an avatar stream", "\x16\x02\x1b[0m", true, "avatar 2 0 0 | csi 0 m"},
    {"no avatar: ^V and ^Y are glyphs", "\x16\x01\x19x", false, "text \\x16\\x01\\x19x"},
};

TEST(AnsiParserTest, EventsOfLiteralBytes) {
  for (const Case& c : kCases) EXPECT_EQ(EventsOf(c.bytes, c.avatar), c.events) << c.name;
}

// Output reaches the screen in pieces: wherever a piece ends, the events are
// the same as for the whole.
TEST(AnsiParserTest, SplitFeedsGiveTheSameEvents) {
  for (const Case& c : kCases) {
    const std::string whole = EventsOf(c.bytes, c.avatar);
    // Starting at 1 and stopping before the size keeps both pieces non-empty. One parser takes
    // both, so whatever it holds at the cut must carry over.
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      AnsiParser parser;
      Recorder recorder;
      recorder.Feed(parser, std::string_view(c.bytes).substr(0, split), c.avatar);
      recorder.Feed(parser, std::string_view(c.bytes).substr(split), c.avatar);
      EXPECT_EQ(recorder.Events(), whole) << c.name << ", split at " << split;
    }
    AnsiParser parser;
    Recorder recorder;
    // The view covers the loop's own copy of the byte, which lives through the Feed call. Here
    // every boundary is a cut at once, not just one.
    for (char byte : c.bytes) recorder.Feed(parser, std::string_view(&byte, 1), c.avatar);
    EXPECT_EQ(recorder.Events(), whole) << c.name << ", a byte at a time";
  }
}

TEST(AnsiParserTest, SequenceBytesCountsTheSequenceUnderWay) {
  AnsiParser parser;
  Recorder recorder;
  // ESC, [, 1 and ; make the 4; the text before them is not counted.
  recorder.Feed(parser, "ab\x1b[1;", false);
  EXPECT_EQ(parser.SequenceBytes(), 4u);
  recorder.Feed(parser, std::string(100, '2'), false);
  EXPECT_EQ(parser.SequenceBytes(), 104u);  // counted on past the bound, nothing kept
  recorder.Feed(parser, "m", false);
  EXPECT_EQ(parser.SequenceBytes(), 0u);
  // Command 8 takes two arguments and has one so far, so ^V, the command and that argument are
  // pending: 3 bytes.
  recorder.Feed(parser, "\x16\x08\x01", true);
  EXPECT_EQ(parser.SequenceBytes(), 3u);
}

TEST(EscapeSequenceLengthTest, WhereTheSequenceEnds) {
  struct LengthCase {
    std::string text;
    size_t length;
  };
  // Each text starts at its ESC, and what follows the sequence must stay out of the length. The
  // last row counts 2 bytes of introducer, 300 digits and the final m, which makes 303: no length
  // bound cuts it short.
  const LengthCase cases[] = {
      {"\x1b[1;31mX", 7},   {"\x1b[?25lX", 6},
      {"\0337X", 2},        {"\x1b[12", 4},    // cut off: to the end
      {"\x1b", 1},          {"\x1b[1\rX", 3},  // the CR is not part of it
      {"\x1b[1\xc4X", 3},   {"\x1b\rX", 1},
      {"\x1b[1\x1b[2J", 3},  // the second ESC begins the next one
      {"\x1b\x1b[C", 1},    {"\x1b[" + std::string(300, '1') + "m\r\n", 303},
  };
  for (const LengthCase& c : cases) EXPECT_EQ(EscapeSequenceLength(c.text), c.length) << Shown(c.text);
}

}  // namespace
}  // namespace doorkit
