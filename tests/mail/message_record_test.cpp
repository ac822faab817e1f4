// Mailbox records on literal bytes: the head's fields little-endian at
// their offsets, the text without a NUL; the league head in front of it.
#include "mail/message_record.h"

#include <gtest/gtest.h>

#include <string>

#include "game/coding.h"

namespace {

// Lays text out as a fixed field filled up with NULs: "Ace" at width 21 is 3 letters and 18 NULs.
// The text must not be longer than the width, or the unsigned subtraction wraps round to a huge
// count.
std::string Field(const std::string& text, size_t width) { return text + std::string(width - text.size(), '\0'); }

TEST(MessageRecord, EncodesTheHeadAndTheTextBackToBack) {
  MessageRecord record;
  SetFieldText(&record.handle, "Ace");
  SetFieldText(&record.real_name, "Al Smith");
  record.home_bbs = -2;
  record.text = "hi\r\nthere";
  const std::string bytes = EncodeMessageRecord(record);
  // -2 is 0xfffe, so fe comes first; the length 9 counts "hi", CR LF and "there". The explicit
  // size 2 keeps the length's zero high byte, which would otherwise end the literal.
  const std::string expected = Field("Ace", 21) + Field("Al Smith", 51) + std::string("\xfe\xff", 2) +
                               std::string("\x09\x00", 2) + "hi\r\nthere";
  EXPECT_EQ(bytes, expected);

  MessageRecord decoded;
  uint8_t head[kMessageHeadSize];
  // The decoder gets the head alone, so decoded.length must come from the length field, not from
  // the text.
  std::copy_n(bytes.begin(), kMessageHeadSize, head);
  DecodeMessageHead(head, &decoded);
  EXPECT_EQ(FieldText(decoded.handle), "Ace");
  EXPECT_EQ(FieldText(decoded.real_name), "Al Smith");
  EXPECT_EQ(decoded.home_bbs, -2);
  EXPECT_EQ(decoded.length, 9);
}

TEST(MessageRecord, TheLeagueHeadNamesTheRecipientInFixedFields) {
  EXPECT_EQ(EncodeLeagueMessageHead("Duke", "Dan Jones"), Field("Duke", 21) + Field("Dan Jones", 51));
  // Cut to leave room for the NUL.
  EXPECT_EQ(EncodeLeagueMessageHead(std::string(30, 'h'), "x"), std::string(20, 'h') + '\0' + Field("x", 51));
}

TEST(MessageText, KeepsRoomForTheNul) {
  // Far over, one over and exactly at the longest text that is kept whole.
  EXPECT_EQ(FitMessageText(std::string(5000, 'a')), std::string(kMessageTextSize - 1, 'a'));
  EXPECT_EQ(FitMessageText(std::string(kMessageTextSize, 'a')).size(), kMessageTextSize - 1);
  EXPECT_EQ(FitMessageText(std::string(kMessageTextSize - 1, 'a')).size(), kMessageTextSize - 1);
  EXPECT_EQ(FitMessageText("short"), "short");
}

}  // namespace
