// The player record's bytes: every field at its offset, a record that
// survives decoding and encoding byte for byte, the text fields, and the
// mark of a deleted player.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tournament/players.h"

namespace {

std::vector<uint8_t> Encoded(const PlayerRecord& record) {
  uint8_t bytes[kPlayerRecordSize];
  EncodePlayerRecord(record, bytes);
  return std::vector<uint8_t>(bytes, bytes + kPlayerRecordSize);
}

TEST(PlayerRecordTest, EncodesEveryFieldLittleEndianAtItsOffset) {
  PlayerRecord record;
  record.SetHandle("Ann");
  record.handle[10] = 'x';  // after the NUL: kept all the same
  record.SetRealName("Ann Lee");
  record.real_name[50] = 'y';
  record.home_bbs = -2;
  record.day_last_played = 0x0102;
  record.wealth = 0x89ABCDEF;
  record.reserved_80 = 0x11223344;
  record.reserved_84 = 0x5566;
  record.account = 0x0A0B;
  record.reserved_88[0] = 0x77;
  record.reserved_88[97] = 0x88;

  std::vector<uint8_t> expected(kPlayerRecordSize, 0);
  std::memcpy(&expected[0], "Ann", 3);
  expected[10] = 'x';
  std::memcpy(&expected[21], "Ann Lee", 7);
  expected[71] = 'y';
  const std::vector<std::pair<int, std::vector<uint8_t>>> numbers = {
      {72, {0xFE, 0xFF}},
      {74, {0x02, 0x01}},
      {76, {0xEF, 0xCD, 0xAB, 0x89}},
      {80, {0x44, 0x33, 0x22, 0x11}},
      {84, {0x66, 0x55}},
      {86, {0x0B, 0x0A}},
      {88, {0x77}},
      {185, {0x88}},
  };
  for (const auto& [offset, bytes] : numbers) std::copy(bytes.begin(), bytes.end(), expected.begin() + offset);

  EXPECT_EQ(Encoded(record), expected);
}

TEST(PlayerRecordTest, DecodeThenEncodeGivesBackEveryByte) {
  uint8_t bytes[kPlayerRecordSize];
  unsigned seed = 12345;
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245 + 12345;
    b = static_cast<uint8_t>(seed >> 16);
  }
  bytes[5] = 0;  // a handle with bytes after its NUL
  PlayerRecord record;
  DecodePlayerRecord(bytes, &record);
  EXPECT_EQ(Encoded(record), std::vector<uint8_t>(bytes, bytes + kPlayerRecordSize));
  EXPECT_EQ(record.Handle().size(), 5u);
}

TEST(PlayerRecordTest, TextFieldsAreCutAndBounded) {
  PlayerRecord record;
  record.SetHandle("Johnathan Smithers");
  record.SetHandle("Deleted");
  // A deletion copies the word in and leaves the rest of the field alone.
  EXPECT_EQ(std::string(record.handle.data(), 19), std::string("Deleted\0n Smithers\0", 19));
  EXPECT_EQ(record.Handle(), "Deleted");

  record.SetHandle(std::string(30, 'h'));
  EXPECT_EQ(record.Handle(), std::string(20, 'h'));
  record.SetRealName(std::string(60, 'r'));
  EXPECT_EQ(record.RealName(), std::string(50, 'r'));

  // A damaged field without a NUL ends at the field's end.
  record.handle.fill('A');
  EXPECT_EQ(record.Handle(), std::string(21, 'A'));
}

TEST(PlayerRecordTest, DeletedInAnyLetterCaseMarksADeletedPlayer) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Deleted", true},   {"DELETED", true}, {"deleted", true},   {"dElEtEd", true},
      {"Deleted2", false}, {"Delete", false}, {" Deleted", false}, {"", false},
  };
  for (const auto& [handle, deleted] : cases) {
    PlayerRecord record;
    record.SetHandle(handle);
    EXPECT_EQ(record.IsDeleted(), deleted) << handle;
  }
}

}  // namespace
