// The codes each terminal kind gets for colours, cursor moves, clearing and
// repeated characters.
#include "doorkit/emulation.h"

#include <gtest/gtest.h>

namespace doorkit {
namespace {

using namespace std::string_literals;

struct AttributeCase {
  int from;
  uint8_t to;
  std::string ansi;
  std::string avatar;
};

TEST(AttributeCodes, SendsOnlyWhatChanged) {
  const AttributeCase cases[] = {
      // Unknown start: the whole attribute.
      {-1, 0x07, "\x1b[0;37;40m", "\x16\x01\x07"},
      {-1, 0xCF, "\x1b[0;1;5;37;41m", "\x16\x01\x4f\x16\x02"},
      {300, 0x07, "\x1b[0;37;40m", "\x16\x01\x07"},
      // Nothing changed.
      {0x07, 0x07, "", ""},
      {0xCF, 0xCF, "", ""},
      // Bright or flashing switched on: only that.
      {0x07, 0x0F, "\x1b[1m", "\x16\x01\x0f"},
      {0x0C, 0x8C, "\x1b[5m", "\x16\x02"},
      // Bright or flashing switched off needs a reset in ANSI.
      {0x0F, 0x07, "\x1b[0;37;40m", "\x16\x01\x07"},
      {0x8F, 0x0F, "\x1b[0;1;37;40m", "\x16\x01\x0f"},
      {0x8C, 0x0C, "\x1b[0;1;31;40m", "\x16\x01\x0c"},
      // Several parts at once, in a fixed order.
      {0x07, 0x1E, "\x1b[1;33;44m", "\x16\x01\x1e"},
      {0x07, 0xF4, "\x1b[5;31;47m", "\x16\x01\x74\x16\x02"},
      {0x07, 0x74, "\x1b[31;47m", "\x16\x01\x74"},
      // Each PC colour number as its ANSI colour.
      {0x07, 0x00, "\x1b[30m", "\x16\x01\x00"s},
      {0x07, 0x01, "\x1b[34m", "\x16\x01\x01"},
      {0x07, 0x02, "\x1b[32m", "\x16\x01\x02"},
      {0x07, 0x03, "\x1b[36m", "\x16\x01\x03"},
      {0x07, 0x04, "\x1b[31m", "\x16\x01\x04"},
      {0x07, 0x05, "\x1b[35m", "\x16\x01\x05"},
      {0x07, 0x06, "\x1b[33m", "\x16\x01\x06"},
      {0x00, 0x07, "\x1b[37m", "\x16\x01\x07"},
      {0x07, 0x17, "\x1b[44m", "\x16\x01\x17"},
      {0x07, 0x37, "\x1b[46m", "\x16\x01\x37"},
      {0x07, 0x67, "\x1b[43m", "\x16\x01\x67"},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << int(c.to));
    EXPECT_EQ(AttributeCodes(Emulation::kAnsi, c.from, c.to), c.ansi);
    EXPECT_EQ(AttributeCodes(Emulation::kAvatar, c.from, c.to), c.avatar);
    EXPECT_EQ(AttributeCodes(Emulation::kPlain, c.from, c.to), "");
  }
}

TEST(CursorCodes, PerEmulationAndKeptOnScreen) {
  EXPECT_EQ(CursorCodes(Emulation::kAnsi, 5, 10), "\x1b[5;10H");
  EXPECT_EQ(CursorCodes(Emulation::kAvatar, 5, 10), "\x16\x08\x05\x0a");
  EXPECT_EQ(CursorCodes(Emulation::kPlain, 5, 10), "");
  // AVATAR sends each as one byte: out-of-range values must not wrap.
  EXPECT_EQ(CursorCodes(Emulation::kAnsi, 0, 300), "\x1b[1;255H");
  EXPECT_EQ(CursorCodes(Emulation::kAvatar, -3, 256), "\x16\x08\x01\xff");
}

TEST(ClearCodes, ScreenAndLine) {
  EXPECT_EQ(ClearScreenCodes(Emulation::kAnsi), "\x1b[2J\x1b[H");
  EXPECT_EQ(ClearScreenCodes(Emulation::kAvatar), "\x0c");
  EXPECT_EQ(ClearScreenCodes(Emulation::kPlain), "\x0c");

  EXPECT_EQ(ClearLineCodes(Emulation::kAnsi, 10), "\x1b[K");
  EXPECT_EQ(ClearLineCodes(Emulation::kAvatar, 10), "\x16\x07");
  // Plain: blanks to column 79 and back, never into column 80 where the
  // terminal would wrap.
  struct Case {
    int column;
    int blanks;
  };
  const Case cases[] = {{1, 79}, {75, 5}, {79, 1}, {80, 0}, {0, 79}, {200, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClearLineCodes(Emulation::kPlain, c.column), std::string(c.blanks, ' ') + std::string(c.blanks, '\b'))
        << "column " << c.column;
  }
}

TEST(RepeatCodes, AvatarCompressesInRunsOf255) {
  EXPECT_EQ(RepeatCodes(Emulation::kAnsi, 'x', 3), "xxx");
  EXPECT_EQ(RepeatCodes(Emulation::kPlain, 0xc4, 2), "\xc4\xc4");
  EXPECT_EQ(RepeatCodes(Emulation::kAvatar, 0xc4, 79), "\x19\xc4\x4f");
  EXPECT_EQ(RepeatCodes(Emulation::kAvatar, 'x', 255), "\x19x\xff");
  EXPECT_EQ(RepeatCodes(Emulation::kAvatar, 'x', 600), "\x19x\xff\x19x\xff\x19x\x5a");
  for (Emulation e : {Emulation::kAnsi, Emulation::kAvatar, Emulation::kPlain}) {
    EXPECT_EQ(RepeatCodes(e, 'x', 0), "");
    EXPECT_EQ(RepeatCodes(e, 'x', -4), "");
  }
}

}  // namespace
}  // namespace doorkit
