// The table's two records on literal bytes: ZEP_BJ.DAT and ZEP_BJ.CRD
// encoded field by field, little-endian, and decoded back; a record whose
// count byte is altered no longer matches its length and is refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/cards.h"
#include "table/table_record.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A good record with one byte changed.
std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

TEST(TableRecordCoding, FieldsLieAtTheirOffsets) {
  TableRecord record;
  record.flags = kHandInProgress;
  record.turn_node = 2;
  record.node_count = 3;
  record.seats = {0, 0x1234, 7};
  record.states = {kStateBetting, kStatePlaying, kStateSynchronizingDealer};
  // clang-format off
  const std::vector<uint8_t> bytes = Bytes(std::string("\x01\x02\003\x00\000\x34\022\x07\000\x00\x02\x04", 12));
  // clang-format on
  EXPECT_EQ(EncodeTable(record), bytes);

  TableRecord back;
  ASSERT_TRUE(DecodeTable(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(EncodeTable(back), bytes);
  EXPECT_EQ(back.seats, record.seats);
  EXPECT_EQ(back.states, record.states);
}

TEST(TableRecordCoding, ACountThatDisagreesWithTheLengthIsRefused) {
  TableRecord record;
  record.node_count = 2;
  record.seats = {5, 0};
  record.states = {1, 0};
  const std::vector<uint8_t> good = EncodeTable(record);
  for (uint8_t count : {0, 1, 3, 255}) {
    const std::vector<uint8_t> bad = WithByte(good, 2, count);
    TableRecord untouched = record;
    EXPECT_FALSE(DecodeTable(bad.data(), bad.size(), &untouched)) << int(count);
    EXPECT_EQ(untouched.seats, record.seats);
  }
  TableRecord back;
  EXPECT_FALSE(DecodeTable(good.data(), 2, &back));  // too short for its header
}

TEST(ShoeCoding, FieldsLieAtTheirOffsets) {
  ShoeRecord record;
  record.dealer_card_count = 2;
  record.dealer_cards[0] = MakeCard(14, 3);  // ace of spades: 0x030E
  record.dealer_cards[1] = MakeCard(10, 0);
  record.decks = 1;
  record.position = 0x0102;
  for (int i = 0; i < 52; ++i) record.cards[i] = MakeCard(2 + i % 13, i / 13);

  const std::vector<uint8_t> bytes = EncodeShoe(record, 1);
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), Bytes(std::string("\x02\x0E\x03\x0A\x00\x00", 6)));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 21, bytes.begin() + 26),
            Bytes(std::string("\x01\x02\x01\x02\x00", 5)));
  EXPECT_EQ(bytes[126], 14);  // the last card: ace of spades
  EXPECT_EQ(bytes[127], 3);

  ShoeRecord back;
  ASSERT_TRUE(DecodeShoe(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(EncodeShoe(back, 1), bytes);
}

TEST(ShoeCoding, ADeckCountThatDisagreesWithTheLengthIsRefused) {
  ShoeRecord record;
  record.decks = 1;
  const std::vector<uint8_t> good = EncodeShoe(record, 1);
  for (uint8_t decks : {0, 2, 101, 255}) {
    const std::vector<uint8_t> bad = WithByte(good, 21, decks);
    ShoeRecord untouched;
    untouched.position = 7;
    EXPECT_FALSE(DecodeShoe(bad.data(), bad.size(), &untouched)) << int(decks);
    EXPECT_EQ(untouched.position, 7);
  }
}

}  // namespace
