// The stored form of art library lines: exact bytes, round trips and the
// texts that cannot be stored.
#include "game/art_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArtScrambleTest, StoredFormIsReversedPairSwappedAndTopBitInverted) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const Case cases[] = {
      // "EDCBA" with pairs swapped is "DEBCA"; then every top bit flips.
      {"ABCDE", "\xC4\xC5\xC2\xC3\xC1"},
      {"ABCD", "\xC3\xC4\xC1\xC2"},
      {"ABC", "\xC2\xC3\xC1"},  // only the first pair lies inside the text
      {"AB", "\xC1\xC2"},
      {"A", "\xC1"},
  };
  for (const Case& c : cases) {
    std::string stored, why;
    ASSERT_TRUE(ScrambleArtLine(c.text, &stored, &why)) << c.text << ": " << why;
    EXPECT_EQ(stored, c.stored) << c.text;
  }
}

TEST(ArtScrambleTest, RoundTripsGiveTheTextBack) {
  const std::string texts[] = {
      "A",
      "Hi",
      "Bet",
      "Dealer stands on all 17s",
      "\x1B[0;1;32m\xDB\xDB\xDF\xDC\x1B[0m\r\n",         // ANSI line with its line end
      "first\r\nsecond\r\n",                             // line ends inside
      "\xB0\xB1\xB2\xDB \x03\x04\x05\x06 \xC9\xCD\xBB",  // CP437 blocks, suits, box
      "   leading spaces are kept",
      "\r\n",
      "\x1A\x7F\x01",
      std::string(kArtLineMax, 'x'),
      std::string("\0x", 2),  // a NUL in the text is stored as 0x80
  };
  for (const std::string& text : texts) {
    std::string stored, why;
    ASSERT_TRUE(ScrambleArtLine(text, &stored, &why)) << why;
    EXPECT_EQ(stored.size(), text.size());
    UnscrambleArtLine(stored);
    EXPECT_EQ(stored, text);
  }
}

TEST(ArtScrambleTest, ReadingBackDropsTrailingSpaces) {
  std::string stored, why;
  ASSERT_TRUE(ScrambleArtLine("chips  ", &stored, &why));
  UnscrambleArtLine(stored);
  EXPECT_EQ(stored, "chips");

  // A lone space is how a blank plain line is kept: it reads back as "".
  ASSERT_TRUE(ScrambleArtLine(" ", &stored, &why));
  EXPECT_EQ(stored, "\xA0");
  UnscrambleArtLine(stored);
  EXPECT_EQ(stored, "");
}

TEST(ArtScrambleTest, UnscramblesShortAndEmptyStoredLines) {
  struct Case {
    std::string stored;
    std::string text;
  };
  const Case cases[] = {{"", ""}, {"\xC1", "A"}, {"\xC1\xC2", "AB"}, {"\xC2\xC3\xC1", "ABC"}, {"\xA0\xA0", ""}};
  for (const Case& c : cases) {
    std::string line = c.stored;
    UnscrambleArtLine(line);
    EXPECT_EQ(line, c.text);
  }
}

// Each text below has a stored form the library reader would not give back.
TEST(ArtScrambleTest, RefusesTextsThatCannotBeStored) {
  struct Case {
    std::string text;
    std::string reason_part;
  };
  // clang-format off
  const Case cases[] = {
      {"", "empty"},
      {std::string(kArtLineMax + 1, 'x'), "longer than 263"},
      {"ab\212cd", "line feed"},    // 0x8A stores as LF
      {"ab\200cd", "NUL"},          // 0x80 stores as NUL
      {"\xA0", "white space"},         // one character: stored as a space
      {"abc\xA0x", "white space"},     // the second-last character leads the stored form
      {"abc\x89x", "white space"},     // tab
      {"abc\x8Dx", "white space"},     // CR
      {"abc\x8Bx", "white space"},     // VT
      {"abc\x8Cx", "white space"},     // FF
      {"x\xC0\xA3", "@#"},             // would read as an entry marker
      {"\215abcd", "carriage return"},  // the first character ends the stored form
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string stored = "untouched", why;
    EXPECT_FALSE(ScrambleArtLine(c.text, &stored, &why)) << c.reason_part;
    EXPECT_NE(why.find(c.reason_part), std::string::npos) << why;
    EXPECT_EQ(stored, "untouched");
  }
}

}  // namespace
