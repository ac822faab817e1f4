// League packet files: the bytes of the routing record, the reset notice,
// the player packet and the message packet; the inbound merge of each, with
// the records other BBSs may send that must not be merged; and the merge of
// players against the plain algorithm on random files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "game/game_files.h"
#include "league_fixture.h"
#include "literal_merge.h"
#include "mail/message_record.h"
#include "tournament/deletion.h"

namespace {

// The tests below expect date and time texts that match this UTC moment, so they hold only while
// the local time zone of the test run is UTC.
constexpr int64_t kOctober3At10 = 1791021600;  // 10/03/26 10:00:00 UTC

// Goes through the encoder itself, so a test that compares with this shows only that two records
// agree; RoutingRecordBytes is the one that pins the layout to literal bytes.
std::string RoutingBytes(const RoutingRecord& record) {
  uint8_t bytes[kRoutingRecordSize];
  EncodeRoutingRecord(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The texts and `seconds` are taken as given and never checked against each other, which lets a
// case pair an extreme creation time with an ordinary date. The fields for receipt and routing
// time are left as the record's constructor sets them.
RoutingRecord MadeAt(int16_t origin, int64_t seconds, const std::string& date, const std::string& time) {
  RoutingRecord record;
  SetFieldText(&record.date, date);
  SetFieldText(&record.time, time);
  record.created = static_cast<int32_t>(seconds);
  SetFieldText(&record.version, "2.30");
  record.origin = origin;
  record.reserved = 1;
  return record;
}

// A whole message packet record: recipient, sender, text.
std::string LeagueMessage(const std::string& to_handle, const std::string& to_name, const std::string& text,
                          int16_t from_bbs = 2) {
  // The recipient stands only in the 72-byte head and the sender only in the message record after
  // it. Together they take 148 bytes before the text, so a message with a four-letter text is 152
  // bytes long; the offsets in the damage test rest on this.
  MessageRecord message;
  SetFieldText(&message.handle, "Zed");
  SetFieldText(&message.real_name, "Zed Far");
  message.home_bbs = from_bbs;
  message.text = text;
  return EncodeLeagueMessageHead(to_handle, to_name) + EncodeMessageRecord(message);
}

// A record whose length field says `length` whatever text follows.
std::string WithLength(std::string record, int16_t length) {
  // The length is stored low byte first: 3750 is 0x0EA6 and becomes A6 0E, and -1 becomes FF FF.
  // The record is passed by value, so the caller's intact message can be used again beside the
  // altered one.
  record[kLeagueMessageHeadSize + kMessageLengthAt] = static_cast<char>(length & 0xFF);
  record[kLeagueMessageHeadSize + kMessageLengthAt + 1] = static_cast<char>((length >> 8) & 0xFF);
  return record;
}

using PacketTest = LeagueFolderTest;

TEST_F(PacketTest, RoutingRecordBytes) {
  // A creation time of four different bytes shows the byte order: 0x01020304 must come out as 04
  // 03 02 01.
  RoutingRecord record = MadeAt(3, 0x01020304, "10/03/26", "10:00:00");
  record.received = 5;
  record.routing_time = -1;
  // The fields add up to 9 + 9 + 12 + 6 + 4 = 40 bytes. Each piece is given its length because a
  // string made from a plain literal would end at the first zero byte.
  const std::string expected = std::string("10/03/26\0", 9) + std::string("10:00:00\0", 9) +
                               std::string("\x04\x03\x02\x01\x05\0\0\0\xFF\xFF\xFF\xFF", 12) +
                               std::string("2.30\0\0", 6) + std::string("\x03\0\x01\0", 4);
  EXPECT_EQ(RoutingBytes(record), expected);
  RoutingRecord decoded;
  uint8_t bytes[kRoutingRecordSize];
  std::copy(expected.begin(), expected.end(), bytes);
  DecodeRoutingRecord(bytes, &decoded);
  EXPECT_EQ(RoutingBytes(decoded), expected);
  // The bytes alone would also match an unsigned field; this shows that FF FF FF FF is read back
  // as a negative time.
  EXPECT_EQ(decoded.routing_time, -1);
}

TEST_F(PacketTest, WriteRoutingRecordStampsTheLocalClock) {
  // 187 seconds after ten o'clock, so minutes and seconds differ from each other and from zero,
  // and a swapped or unpadded field would show.
  league_test_now = kOctober3At10 + 3 * 60 + 7;
  this_bbs_number = 2;
  WriteRoutingRecord();
  RoutingRecord expected = MadeAt(2, league_test_now, "10/03/26", "10:03:07");
  EXPECT_EQ(ReadFile("OUT/ZEP_BJ_R.DAT"), RoutingBytes(expected));
  EXPECT_EQ(doorkit::TakeOutput(),
            "     - Creating routing time information...\n\r"
            "       Current Date: 10/03/26  Time: 10:03:07\n\r");
}

TEST_F(PacketTest, ResetNoticeIsExactlyTheGuard) {
  const std::string notice = EncodeResetNotice();
  ASSERT_EQ(notice.size(), static_cast<size_t>(kResetNoticeSize));
  EXPECT_EQ(notice, std::string("\x3A\x1C\xC5\xF3\xCF\x07", 6));
  EXPECT_TRUE(IsResetNotice(notice));
  for (const std::string& other :
       {notice.substr(0, 5), notice + '\0', std::string("\x3A\x1C\xC5\xF3\xCF\x08", 6), std::string()})
    EXPECT_FALSE(IsResetNotice(other)) << testing::PrintToString(other);
}

TEST_F(PacketTest, StoringTheFirstRecordMakesRouteInfo) {
  // Two hours, 34 minutes and 56 seconds after the packet was made, 9296 seconds in all. The
  // screen shows 02:34 with the seconds cut off, while the stored record keeps the full count.
  league_test_now = kOctober3At10 + 2 * 3600 + 34 * 60 + 56;
  const RoutingRecord sent = MadeAt(3, kOctober3At10, "10/03/26", "10:00:00");
  WriteFile("IN/ZEP_BJ_R.DAT", RoutingBytes(sent));

  EXPECT_EQ(ReadRoutingRecord("IN\\ZEP_BJ_R.DAT"), 3);

  EXPECT_EQ(doorkit::TakeOutput(),
            "\n\r     - Origin Third Board      Routing time 02:34 (hours:min)\n\r"
            "       Packet created on 10/03/26 at 10:00:00\n\r"
            "       Remote Version 2.30\n\r");
  // What is stored is the sender's record with two fields filled in on arrival: the receiver's
  // clock and the difference from the creation time.
  RoutingRecord stored = sent;
  stored.received = static_cast<int32_t>(league_test_now);
  stored.routing_time = 2 * 3600 + 34 * 60 + 56;
  // A new file has 257 places of 40 bytes, filled with the character '0' and not with zero bytes.
  // A record's place is its origin times 40, so BBS 3 is at byte 120 and BBS 2 at byte 80.
  std::string expected(10280, '0');
  expected.replace(120, 40, RoutingBytes(stored));
  EXPECT_EQ(ReadFile("ROUTEINF.DAT"), expected);
  EXPECT_FALSE(platform::FileExists("IN/ZEP_BJ_R.DAT"));

  // A later record of another origin overwrites only its own place.
  const RoutingRecord second = MadeAt(2, league_test_now, "10/03/26", "12:34:56");
  // This packet was made at the very second it is received, so its routing time is zero and only
  // the receipt time has to be set in the expected record. `expected` still holds BBS 3's record,
  // which must survive.
  WriteFile("IN/ZEP_BJ_R.DAT", RoutingBytes(second));
  EXPECT_EQ(ReadRoutingRecord("IN\\ZEP_BJ_R.DAT"), 2);
  RoutingRecord second_stored = second;
  second_stored.received = static_cast<int32_t>(league_test_now);
  expected.replace(80, 40, RoutingBytes(second_stored));
  EXPECT_EQ(ReadFile("ROUTEINF.DAT"), expected);
}

// A creation time so far from the receiver's clock that the difference
// passes the 32-bit field (found by the routing fuzz harness: the
// subtraction overflowed) is held at the field's end.
TEST_F(PacketTest, ARoutingTimeBeyondThe32BitFieldIsHeldAtItsEnd) {
  struct Case {
    int64_t created;
    int64_t now;
    int32_t routing_time;
    std::string shown;
  };
  // The first difference is 1791021600 + 2147483648 = 3938505248, above the largest 32-bit value,
  // 2147483647; that limit is 596523 hours and 14 minutes. The second is -4294967295 and stops at
  // the lower limit, where hours and minutes are each negative and so each show a minus sign.
  const Case cases[] = {
      {INT32_MIN, kOctober3At10, INT32_MAX, "Routing time 596523:14 (hours:min)"},
      {INT32_MAX, INT32_MIN, INT32_MIN, "Routing time -596523:-14 (hours:min)"},
  };
  for (const Case& c : cases) {
    league_test_now = c.now;
    WriteFile("IN/ZEP_BJ_R.DAT", RoutingBytes(MadeAt(3, c.created, "10/03/26", "10:00:00")));
    // Without this the second case could find the first one's record still in place 3.
    platform::RemoveFile("ROUTEINF.DAT");
    doorkit::TakeOutput();

    EXPECT_EQ(ReadRoutingRecord("IN\\ZEP_BJ_R.DAT"), 3);

    EXPECT_NE(doorkit::TakeOutput().find(c.shown), std::string::npos) << c.shown;
    RoutingRecord stored;
    uint8_t bytes[kRoutingRecordSize];
    const std::string file = ReadFile("ROUTEINF.DAT");
    // Place 3 belongs to the origin given to MadeAt above.
    std::copy_n(file.begin() + 3 * kRoutingRecordSize, kRoutingRecordSize, bytes);
    DecodeRoutingRecord(bytes, &stored);
    EXPECT_EQ(stored.routing_time, c.routing_time);
  }
}

TEST_F(PacketTest, RoutingRecordsFromNoOtherMemberAreSkipped) {
  struct Case {
    std::string bytes;
    std::string logged;
  };
  const Case cases[] = {
      {RoutingBytes(MadeAt(9, 0, "", "")),
       "archive.001 (IN\\ZEP_BJ_R.DAT): routing record skipped: origin 9 is no other member of the league"},
      {RoutingBytes(MadeAt(-5, 0, "", "")), "routing record skipped: origin -5 is no other member"},
      {RoutingBytes(MadeAt(1, 0, "", "")), "routing record skipped: origin 1 is no other member"},
      {std::string(40, '0'), "routing record skipped: origin 12336 is no other member"},
      {RoutingBytes(MadeAt(3, 0, "", "")).substr(0, 39), "routing record skipped: 39 bytes, not 40"},
  };
  for (const Case& c : cases) {
    WriteFile("IN/ZEP_BJ_R.DAT", c.bytes);
    MergeInboundPackets(2, "archive.001");
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.logged << "\n" << Log();
    EXPECT_FALSE(platform::FileExists("ROUTEINF.DAT"));
    EXPECT_FALSE(platform::FileExists("IN/ZEP_BJ_R.DAT"));
  }
}

TEST_F(PacketTest, PlayerPacketHoldsThisBbsPlayersRichestFirst) {
  this_bbs_number = 4;
  league_config.links.push_back({"1:1/4", 4, "Fourth", 1});
  // Only Rich (70), Unsent (50) and Poor (10) may go out. Other and Deleted are richer than all
  // three, so a missing filter would put them at the front. Home BBS 0 marks a player not yet
  // assigned to a board, who counts as one of ours.
  WritePlayers({Remote("Poor", "Poor Here", 4, 1, 10), Remote("Unsent", "New Here", 0, 1, 50),
                Remote("Other", "Other There", 2, 1, 999), Remote("Deleted", "Gone Here", 4, 1, 500),
                Remote("Rich", "Rich Here", 4, 1, 70)});
  const std::string before = ReadFile("PLAYER.DAT");

  WritePlayerPacket();

  // The records are read back after the call, because the packet must carry what PLAYER.DAT now
  // holds, including the home BBS just given to Unsent.
  PlayerRecord unsent = RecordAt("PLAYER.DAT", 1);
  EXPECT_EQ(unsent.home_bbs, 4);  // stored with its home BBS now
  PlayerRecord poor = RecordAt("PLAYER.DAT", 0);
  PlayerRecord rich = RecordAt("PLAYER.DAT", 4);
  EXPECT_EQ(ReadFile("OUT/ZEP_BJ_P.DAT"), Packet({rich, unsent, poor}));
  // From the third record on the player file must be unchanged, byte for byte: another BBS's
  // player and a deleted one are not touched.
  EXPECT_EQ(ReadFile("PLAYER.DAT").substr(2 * kPlayerRecordSize), before.substr(2 * kPlayerRecordSize));
  EXPECT_EQ(doorkit::TakeOutput(),
            "Making Outbound Inter-BBS Packages\n\r\n\rReading list of players\n\r"
            "Writing Rich's Information to OUT\\ZEP_BJ_P.DAT file\n\r"
            "Writing Unsent's Information to OUT\\ZEP_BJ_P.DAT file\n\r"
            "Writing Poor's Information to OUT\\ZEP_BJ_P.DAT file\n\r");
}

// The local file of the merge cases: a player of this BBS and two of BBS 2.
std::vector<PlayerRecord> LocalPlayers() {
  return {LeagueFolderTest::Remote("Ann", "Ann Local", 1, 5, 300),
          LeagueFolderTest::Remote("Bob", "Bob Remote", 2, 5, 500),
          LeagueFolderTest::Remote("Cat", "Cat Remote", 2, 5, 200)};
}

TEST_F(PacketTest, MergeReplacesEqualOrNewerKeepsOlderAddsNew) {
  struct Case {
    int16_t incoming_day;
    bool replaces;
  };
  for (const Case c : {Case{5, true}, Case{6, true}, Case{4, false}}) {
    WritePlayers(LocalPlayers());
    const std::string before = ReadFile("PLAYER.DAT");
    PlayerRecord incoming = Remote("Bobby", "bob REMOTE", 2, c.incoming_day, 900);
    incoming.account = 77;  // the sender's number, replaced here
    WriteFile("IN/ZEP_BJ_P.DAT", Packet({incoming}));
    doorkit::TakeOutput();

    MergeInboundPackets(2);

    if (c.replaces) {
      incoming.account = 1;
      EXPECT_EQ(ReadFile("PLAYER.DAT"),
                before.substr(0, kPlayerRecordSize) + Bytes(incoming) + before.substr(2 * kPlayerRecordSize));
      EXPECT_EQ(doorkit::TakeOutput(), "Success updating Bobby's information\n\r");
    } else {
      EXPECT_EQ(ReadFile("PLAYER.DAT"), before);
      EXPECT_EQ(doorkit::TakeOutput(), "Old information for Bobby ignored\n\r");
    }
    EXPECT_FALSE(platform::FileExists("IN/ZEP_BJ_P.DAT"));
  }
}

TEST_F(PacketTest, UnknownPlayersGetTheNextAccountNumbers) {
  std::vector<PlayerRecord> local = LocalPlayers();
  local.push_back(Remote("Deleted", "Gone", 2, 1));  // a deleted record at the end is reused
  WritePlayers(local);
  const std::string before = ReadFile("PLAYER.DAT");
  // Ann's real name, but a player of BBS 2: another person, never Ann.
  PlayerRecord dan = Remote("Dan", "Dan New", 2, 1);
  PlayerRecord other_ann = Remote("Annie", "Ann Local", 2, 1);
  // 400 bytes: two whole records and part of a third.
  WriteFile("IN/ZEP_BJ_P.DAT", (Packet({dan, other_ann}) + Bytes(dan)).substr(0, 400));

  MergeInboundPackets(2);

  // Accounts 0 to 2 are in use. Dan takes 3 from the deleted record and Annie takes 4 at the end
  // of the file. The cut-off third record is dropped without a message on the screen.
  dan.account = 3;
  other_ann.account = 4;
  EXPECT_EQ(ReadFile("PLAYER.DAT"), before.substr(0, 3 * kPlayerRecordSize) + Bytes(dan) + Bytes(other_ann));
  EXPECT_EQ(doorkit::TakeOutput(), "Success updating Dan's information\n\rSuccess updating Annie's information\n\r");
}

TEST_F(PacketTest, ANewPlayerTakesOnlyAFreeAccountNumber) {
  WritePlayers({Remote("Ann", "Ann Local", 1, 1), Remote("Deleted", "Gone", 2, 1)});
  const std::string before = ReadFile("PLAYER.DAT");
  PlayerRecord dan = Remote("Dan", "Dan New", 2, 1);

  EXPECT_EQ(WriteNewPlayerRecord(dan, 0), kAccountTaken);
  EXPECT_EQ(ReadFile("PLAYER.DAT"), before);
  EXPECT_EQ(WriteNewPlayerRecord(dan, -1), -1);
  EXPECT_EQ(WriteNewPlayerRecord(dan, kMaxAccountNumber + 1), -1);
  EXPECT_EQ(ReadFile("PLAYER.DAT"), before);

  PlayerRecord at_1 = dan;
  at_1.account = 1;
  EXPECT_EQ(WriteNewPlayerRecord(at_1, 1), 0);  // over a deleted record
  PlayerRecord at_3 = dan;
  at_3.account = 3;
  EXPECT_EQ(WriteNewPlayerRecord(at_3, 3), 0);  // past the end
  EXPECT_EQ(ReadFile("PLAYER.DAT"),
            before.substr(0, kPlayerRecordSize) + Bytes(at_1) + std::string(kPlayerRecordSize, '\0') + Bytes(at_3));
}

TEST_F(PacketTest, PlayerRecordsAMemberMayNotSendAreSkipped) {
  struct Case {
    PlayerRecord record;
    const char* reason;
  };
  // Each record is of day 9, newer than the local day 5, so it would overwrite a player if its
  // check were missing. The deleted mark is recognised in lower case too.
  const Case cases[] = {
      {Remote("", "Bob Remote", 2, 9), "empty handle"},
      {Remote("Bob", "", 2, 9), "empty real name"},
      {Remote("deleted", "Bob Remote", 2, 9), "a deleted record"},
      {Remote("Ann", "Ann Local", 1, 9), "a player of this BBS"},
      {Remote("Bob", "Bob Remote", 9, 9), "home BBS is no member of the league"},
      {Remote("Bob", "Bob Remote", 0, 9), "home BBS is no member of the league"},
      {Remote("Cat", "Cat Remote", 3, 9), "home BBS is not the BBS that sent the packet"},
  };
  std::vector<PlayerRecord> local = LocalPlayers();
  // BBS 3 is a member and this Cat exists locally, so in the last case nothing but the mismatch
  // with the sending BBS, 2, can stop the update.
  local.push_back(Remote("Cat", "Cat Remote", 3, 5));
  WritePlayers(local);
  const std::string before = ReadFile("PLAYER.DAT");
  for (const Case& c : cases) {
    // The bad record first: the good one after it is still merged.
    WriteFile("IN/ZEP_BJ_P.DAT", Packet({c.record, Remote("Eve", "Eve New", 2, 1)}));
    doorkit::TakeOutput();

    MergeInboundPackets(2, "BJ000001.001");

    const std::string line = std::string("BJ000001.001 (IN\\ZEP_BJ_P.DAT): player record 0 skipped: ") + c.reason;
    EXPECT_NE(Log().find(line), std::string::npos) << line;
    EXPECT_EQ(doorkit::TakeOutput(), line + "\n\rSuccess updating Eve's information\n\r");
    // Only the original records are compared, since Eve is added behind them. The player file is
    // not reset between cases: the first case adds her, and the later ones update her with a
    // record of the same day, which prints the same line.
    EXPECT_EQ(ReadFile("PLAYER.DAT").substr(0, before.size()), before) << c.reason;
  }
}

TEST_F(PacketTest, TheOwnerOfAPacketIsTheSenderOrTheOriginItPassesOn) {
  struct Case {
    int16_t this_bbs;
    bool wagon_wheel;
    int16_t sender;
    int16_t origin;
    int16_t owner;
  };
  const Case cases[] = {
      {1, true, 2, 3, 2},                       // a spoke sends only its own players
      {1, true, 2, 0, 2},  {1, true, 1, 3, 3},  // no link named: the sender is taken as this BBS
      {1, true, 9, 0, 0},                       // a sender outside the league, no routing record
      {1, true, 0, 0, 0},  {2, true, 1, 3, 3},  // the hub passes on BBS 3's archive
      {2, true, 1, 0, 1},  {2, true, 1, 2, 1},  // our own number is no origin of a received archive
      {2, false, 3, 1, 1},                      // without a wheel every member passes archives on
      {2, false, 3, 0, 3},
  };
  for (const Case& c : cases) {
    this_bbs_number = c.this_bbs;
    Use_Wagon_Wheel = c.wagon_wheel;
    EXPECT_EQ(PacketOwner(c.sender, c.origin), c.owner)
        << c.this_bbs << " " << c.wagon_wheel << " " << c.sender << " " << c.origin;
  }
}

TEST_F(PacketTest, ARelayedArchiveMergesTheOriginsPlayersOnly) {
  this_bbs_number = 2;  // a spoke; hub 1 passes on an archive of BBS 3
  // The routing record has to be read before the player packet. Without its origin the owner would
  // be the sender, hub 1, and the merge would take Hal and refuse Cat, the reverse of what is
  // expected here.
  WriteFile("IN/ZEP_BJ_R.DAT", RoutingBytes(MadeAt(3, 0, "01/01/70", "00:00:00")));
  const PlayerRecord from_origin = Remote("Cat", "Cat There", 3, 1);
  const PlayerRecord from_hub = Remote("Hal", "Hal Hub", 1, 1);
  WriteFile("IN/ZEP_BJ_P.DAT", Packet({from_hub, from_origin}));

  MergeInboundPackets(1, "BJ000002.001");

  PlayerRecord stored = from_origin;
  // No players are stored yet, so the first one merged gets account 0, and the refused record
  // before it uses up no number.
  stored.account = 0;
  EXPECT_EQ(ReadFile("PLAYER.DAT"), Bytes(stored));
  EXPECT_NE(Log().find("player record 0 skipped: home BBS is not the BBS that sent the packet"), std::string::npos);
}

// 4 bytes, little-endian: a moment as ZEP_BJ.BEG and ZEP_BJ.MAD keep it.
std::string Moment(int32_t seconds) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((static_cast<uint32_t>(seconds) >> (8 * i)) & 0xFF);
  return bytes;
}

// When a packet was made decides, against when this tournament began and
// when the record on file was made, whatever the days say; a packet
// without a date is judged by its day only while no beginning is known.
TEST_F(PacketTest, WhenAPacketWasMadeDecidesItsMerge) {
  constexpr int32_t kBegan = kOctober3At10;
  constexpr int32_t kNoFile = -1;
  constexpr int32_t kUndated = 0;
  struct Case {
    const char* what;
    int32_t began;        // ZEP_BJ.BEG, or kNoFile
    int32_t bob_made;     // Bob's time in ZEP_BJ.MAD, or kNoFile
    int32_t packet_made;  // the routing record's, or kUndated: none
    int16_t day;          // of the incoming Bob
    const char* outcome;  // "replaced", "ignored" or "refused"
  };
  const Case cases[] = {
      {"made before the reset", kBegan, kNoFile, kBegan - 3600, 9, "refused"},
      {"made in the reset's second", kBegan, kNoFile, kBegan, 9, "refused"},
      {"made after a reset, lower day", kBegan, kNoFile, kBegan + 1, 1, "replaced"},
      {"made after the record on file, lower day", kBegan, kBegan + 100, kBegan + 200, 1, "replaced"},
      {"made before the record on file, higher day", kNoFile, kBegan + 200, kBegan + 100, 9, "ignored"},
      {"the same packet again", kNoFile, kBegan + 200, kBegan + 200, 5, "replaced"},
      {"undated after a reset", kBegan, kNoFile, kUndated, 9, "refused"},
      {"undated, no reset known, lower day", kNoFile, kBegan + 200, kUndated, 4, "ignored"},
      {"undated, no reset known, same day", kNoFile, kBegan + 200, kUndated, 5, "replaced"},
  };
  league_test_now = kBegan + 3600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePlayers(LocalPlayers());
    for (const char* file : {"ZEP_BJ.BEG", "ZEP_BJ.MAD"}) std::remove(file);
    if (c.began != kNoFile) WriteFile("ZEP_BJ.BEG", Moment(c.began));
    if (c.bob_made != kNoFile) WriteFile("ZEP_BJ.MAD", Moment(0) + Moment(c.bob_made) + Moment(0));
    const std::string before = ReadFile("PLAYER.DAT");
    if (c.packet_made != kUndated)
      WriteFile("IN/ZEP_BJ_R.DAT", RoutingBytes(MadeAt(2, c.packet_made, "10/03/26", "10:00:00")));
    PlayerRecord bob = Remote("Bob", "Bob Remote", 2, c.day, 777);
    // A player new here comes in by the same rule.
    PlayerRecord dan = Remote("Dan", "Dan New", 2, c.day, 50);
    WriteFile("IN/ZEP_BJ_P.DAT", Packet({bob, dan}));
    doorkit::TakeOutput();

    MergeInboundPackets(2, "BJ000009.001");

    const std::string output = doorkit::TakeOutput();
    const std::string outcome = c.outcome;
    bob.account = 1;
    dan.account = 3;
    if (outcome == "refused") {
      EXPECT_EQ(ReadFile("PLAYER.DAT"), before) << output;
      EXPECT_NE(Log().find("BJ000009.001 (IN\\ZEP_BJ_P.DAT): player packet "), std::string::npos) << Log();
      EXPECT_NE(output.find(", before this tournament began (10/03/26 10:00:00); its 2 player records are not merged"),
                std::string::npos)
          << output;
    } else if (outcome == "ignored") {
      EXPECT_EQ(ReadFile("PLAYER.DAT"), before + Bytes(dan)) << output;
      EXPECT_NE(output.find("Old information for Bob ignored"), std::string::npos) << output;
    } else {
      EXPECT_EQ(ReadFile("PLAYER.DAT"),
                before.substr(0, kPlayerRecordSize) + Bytes(bob) + before.substr(2 * kPlayerRecordSize) + Bytes(dan))
          << output;
      // The next packet is held to the time of this one.
      if (c.packet_made != kUndated) {
        const std::string made = ReadFile("ZEP_BJ.MAD");
        EXPECT_EQ(made.size() >= 16 ? made.substr(4, 4) + made.substr(12, 4) : made,
                  Moment(c.packet_made) + Moment(c.packet_made));
      }
    }
    EXPECT_FALSE(platform::FileExists("IN/ZEP_BJ_P.DAT"));
  }
}

// A member whose clock ran a year ahead, and is then set right: its
// players' records are held back a day at most, not a year.
TEST_F(PacketTest, AMakingTimeFarAheadCountsAsADayAhead) {
  league_test_now = kOctober3At10;
  WritePlayers(LocalPlayers());
  const int64_t year = 365 * 86400;
  struct Step {
    int64_t advance;  // of this BBS's clock first
    int64_t made;     // by the member's clock, from ours
    uint32_t wealth;  // Bob's on file after
  };
  const Step steps[] = {{0, year, 1}, {3600, -60, 1}, {86400, -60, 3}};
  uint32_t wealth = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.advance);
    league_test_now += step.advance;
    const int64_t made = league_test_now + step.made;
    WriteFile("IN/ZEP_BJ_R.DAT", RoutingBytes(MadeAt(2, made, "10/03/26", "10:00:00")));
    WriteFile("IN/ZEP_BJ_P.DAT", Packet({Remote("Bob", "Bob Remote", 2, 5, ++wealth)}));
    MergeInboundPackets(2, "BJ000013.001");
    EXPECT_EQ(RecordAt("PLAYER.DAT", 1).wealth, step.wealth);
  }
}

// Only the packet's owner's routing record dates it: a hub's record, or one
// of another member, tells another clock.
TEST_F(PacketTest, APacketIsDatedOnlyByItsOwnersRoutingRecord) {
  WritePlayers(LocalPlayers());
  WriteFile("ZEP_BJ.BEG", Moment(kOctober3At10));
  const std::string before = ReadFile("PLAYER.DAT");
  this_bbs_number = 3;  // a spoke; BBS 2 is a spoke too and sends its own only
  WriteFile("IN/ZEP_BJ_R.DAT", RoutingBytes(MadeAt(1, kOctober3At10 + 60, "10/03/26", "10:01:00")));
  WriteFile("IN/ZEP_BJ_P.DAT", Packet({Remote("Bob", "Bob Remote", 2, 9, 777)}));

  MergeInboundPackets(2, "BJ000010.001");

  EXPECT_EQ(ReadFile("PLAYER.DAT"), before);
  EXPECT_NE(Log().find("BJ000010.001 (IN\\ZEP_BJ_P.DAT): player packet not dated by its BBS's routing record"),
            std::string::npos)
      << Log();
}

// One member's packet of 40,000 players: new players fill the tournament up
// to the accounts kept for this BBS's callers, players already here are
// still updated, the log says how many were left out, and a caller joins.
// A packet that fits is merged whole.
TEST_F(PacketTest, AMembersPacketLeavesTheLastAccountsToThisBbsCallers) {
  std::vector<PlayerRecord> local = LocalPlayers();
  WritePlayers(local);
  std::string packet;
  for (int i = 0; i < 40000; ++i)
    packet += Bytes(Remote("P" + std::to_string(i), "Player " + std::to_string(i), 2, 1, 10));
  // Bob, already here, comes last of the records read.
  PlayerRecord bob = Remote("Bob", "Bob Remote", 2, 6, 4242);
  packet.replace(static_cast<size_t>(kMaxPacketPlayers - 1) * kPlayerRecordSize, kPlayerRecordSize, Bytes(bob));
  WriteFile("IN/ZEP_BJ_P.DAT", packet);

  MergeInboundPackets(2, "BJ000011.001");

  EXPECT_EQ(ReadFile("PLAYER.DAT").size(), static_cast<size_t>(kLeagueAccountLimit) * kPlayerRecordSize);
  EXPECT_EQ(kLeagueAccountLimit, 28672);
  EXPECT_EQ(RecordAt("PLAYER.DAT", 1).wealth, 4242u) << "an update is never held back";
  // 32,768 records are read: Bob updated, 28,669 added to the 3 here, 4,098 left.
  EXPECT_NE(Log().find("BJ000011.001 (IN\\ZEP_BJ_P.DAT): 4098 new players not added: account numbers from 28672 "
                       "on are kept for this BBS's own callers"),
            std::string::npos)
      << Log().substr(0, 2000);
  PlayerRecord lou = Remote("Lou", "Lou Local", 1, 1);
  EXPECT_EQ(CreatePlayerRecord(&lou), kLeagueAccountLimit);

  // A packet that fits exactly is merged whole.
  WritePlayers(local);
  packet.resize(static_cast<size_t>(kLeagueAccountLimit - 3) * kPlayerRecordSize);
  WriteFile("IN/ZEP_BJ_P.DAT", packet);
  const size_t logged = Log().size();
  MergeInboundPackets(2, "BJ000012.001");
  EXPECT_EQ(ReadFile("PLAYER.DAT").size(), static_cast<size_t>(kLeagueAccountLimit) * kPlayerRecordSize);
  EXPECT_EQ(Log().find("not added", logged), std::string::npos) << Log().substr(logged);
}

TEST_F(PacketTest, MessageRecordBytes) {
  const std::string record = LeagueMessage("Ann", "Ann Local", "Hi\r\n", 2);
  ASSERT_EQ(record.size(), 148u + 4);
  EXPECT_EQ(record.substr(0, 21), std::string("Ann") + std::string(18, '\0'));
  EXPECT_EQ(record.substr(21, 51), std::string("Ann Local") + std::string(42, '\0'));
  EXPECT_EQ(record.substr(72, 21), std::string("Zed") + std::string(18, '\0'));
  EXPECT_EQ(record.substr(93, 51), std::string("Zed Far") + std::string(44, '\0'));
  // After the four name fields come the home BBS and the text length, two bytes each with the low
  // byte first, then the text with no zero byte to end it.
  EXPECT_EQ(record.substr(144), std::string("\x02\0\x04\0Hi\r\n", 8));
}

TEST_F(PacketTest, MessagesReachTheirRecipientsByHandleAndRealName) {
  WritePlayers(LocalPlayers());
  // The handle fits Ann but the real name does not, so the message is dropped without a word on
  // the screen; both names must match, ignoring case.
  const std::string to_unknown = LeagueMessage("Ann", "Ann Elsewhere", "lost");
  const std::string to_ann = LeagueMessage("ANN", "ann local", "Hello\r\nAnn");
  // An empty text is still a message and must be delivered.
  const std::string to_bob = LeagueMessage("Bob", "Bob Remote", "");
  WriteFile("IN/ZEP_BJ_M.1", to_unknown + to_ann + to_bob);
  WriteFile("IN/ZEP_BJ_M.2", to_ann);  // another BBS's messages are no concern of ours

  MergeInboundPackets(2);

  // Messages are stored under the recipient's account number, without the 72-byte head that served
  // only to find the recipient.
  EXPECT_EQ(ReadFile("0.MSG"), to_ann.substr(kLeagueMessageHeadSize));
  EXPECT_EQ(ReadFile("1.MSG"), to_bob.substr(kLeagueMessageHeadSize));
  EXPECT_FALSE(platform::FileExists("2.MSG"));
  EXPECT_EQ(doorkit::TakeOutput(), "Message for ANN received.\n\rMessage for Bob received.\n\r");
  EXPECT_FALSE(platform::FileExists("IN/ZEP_BJ_M.1"));
  EXPECT_TRUE(platform::FileExists("IN/ZEP_BJ_M.2"));
}

// The sysop's DELETE on another node while a long message packet is merged:
// what the merge delivers after the deletion must not wait in the mailbox
// for whoever is given the number next.
TEST_F(PacketTest, MessagesForAPlayerDeletedDuringTheMergeAreNotStored) {
  WritePlayers(LocalPlayers());
  std::string packet;
  for (int i = 0; i < 10000; ++i) packet += LeagueMessage("Ann", "Ann Local", "note " + std::to_string(i));
  WriteFile("IN/ZEP_BJ_M.1", packet);

  const pid_t deleter = fork();
  if (deleter == 0) {
    // Once the first messages are in, as the DELETE job does it.
    for (int tries = 0; tries < 20000 && ReadFile("0.MSG").empty(); ++tries) usleep(500);
    const int deleted = DeletePlayer(0);
    platform::RemoveFile(MailboxFileName(0));
    _exit(deleted == 0 ? 0 : 1);
  }
  MergeInboundPackets(2);
  int status = -1;
  waitpid(deleter, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  PlayerRecord ann;
  ASSERT_EQ(ReadPlayerRecord(&ann, 0, RecordFile::kPlayerFile), 0);
  EXPECT_TRUE(ann.IsDeleted());
  EXPECT_EQ(ReadFile("0.MSG"), "") << "messages delivered after the deletion";
  EXPECT_NE(Log().find("Ann (account 0) is no longer in the tournament"), std::string::npos) << Log();
}

TEST_F(PacketTest, DamagedMessagePacketsAreReadOnlyAsFarAsTheyCanBeTrusted) {
  const std::string good = LeagueMessage("Ann", "Ann Local", "good");
  // 3749 characters is the longest text accepted.
  const std::string longest = LeagueMessage("Ann", "Ann Local", std::string(3749, 'x'));
  struct Case {
    std::string packet;
    std::string delivered;  // what 0.MSG holds after
    std::string logged;
  };
  // A bad length stops the reading, since the start of the next message can no longer be found.
  // The 3750 case has enough bytes after it, so the limit refuses it and not the end of the file.
  // A length of 10 is allowed, but only 4 bytes follow. A foreign sender leaves the length usable,
  // so only that message is skipped and the next one is delivered.
  const Case cases[] = {
      {WithLength(good, -1) + good, "", "message at byte 0 skipped: text length -1; the rest of the file is not read"},
      {WithLength(longest, 3750) + good, "",
       "message at byte 0 skipped: text length 3750; the rest of the file is not read"},
      {good + longest, good.substr(72) + longest.substr(72), ""},
      {good + WithLength(good, 10), good.substr(72), "message at byte 152 skipped: the file ends inside it"},
      {good + good.substr(0, 100), good.substr(72), "message at byte 152 skipped: the file ends inside it"},
      {LeagueMessage("Ann", "Ann Local", "forged", 9) + good, good.substr(72),
       "message at byte 0 skipped: sender's home BBS 9 is no member of the league"},
  };
  WritePlayers(LocalPlayers());
  for (const Case& c : cases) {
    // Delivery appends to an existing file, as the case with two messages shows, so the previous
    // case's messages have to go first.
    std::remove("0.MSG");
    WriteFile("IN/ZEP_BJ_M.1", c.packet);

    MergeInboundPackets(2, "BJ000003.001");

    EXPECT_EQ(ReadFile("0.MSG"), c.delivered);
    if (!c.logged.empty()) {
      EXPECT_NE(Log().find("BJ000003.001 (IN\\ZEP_BJ_M.1): " + c.logged), std::string::npos) << c.logged;
    }
    EXPECT_FALSE(platform::FileExists("IN/ZEP_BJ_M.1"));
  }
}

// Random local files and packets, many of one real name on several BBSs,
// equal wealths, deleted records and records a member may not send.
void MakeRandomFiles(std::mt19937* random, std::string* player_file, std::string* packet) {
  const char* names[] = {"Ann Lee", "ANN LEE", "Bob Ray", "Cy Dee", "Di Eve", "Ed Fox", "Flo Gay", ""};
  auto pick = [&](int n) { return static_cast<int>((*random)() % n); };
  player_file->clear();
  const int local = pick(40);
  for (int i = 0; i < local; ++i) {
    PlayerRecord record = LeagueFolderTest::Remote(pick(12) == 0 ? "Deleted" : "L" + std::to_string(i), names[pick(7)],
                                                   static_cast<int16_t>(pick(4)), static_cast<int16_t>(pick(5)),
                                                   100u * pick(4));
    record.account = static_cast<int16_t>(i);
    *player_file += LeagueFolderTest::Bytes(record);
  }
  packet->clear();
  const int incoming = pick(60);
  for (int i = 0; i < incoming; ++i) {
    const int16_t home = pick(6) == 0 ? static_cast<int16_t>(pick(5)) : 2;
    PlayerRecord record = LeagueFolderTest::Remote(pick(15) == 0 ? "" : "P" + std::to_string(i), names[pick(8)], home,
                                                   static_cast<int16_t>(pick(5)), 100u * pick(4));
    record.account = static_cast<int16_t>(pick(100));
    *packet += LeagueFolderTest::Bytes(record);
  }
  *packet += std::string(static_cast<size_t>(pick(3)) * 50, 'z');
}

TEST_F(PacketTest, TheIndexedMergeGivesThePlainMergesFile) {
  // The seed is fixed so that a failing trial can be run again. Some calls above make several
  // picks among their arguments, in an order the language leaves open, so another compiler may
  // build different files from the same seed.
  std::mt19937 random(20261215);
  for (int trial = 0; trial < 200; ++trial) {
    std::string player_file;
    std::string packet;
    MakeRandomFiles(&random, &player_file, &packet);

    WriteFile("PLAYER.DAT", player_file);
    WriteFile("IN/ZEP_BJ_P.DAT", packet);
    ASSERT_EQ(LiteralMergePlayerPacket(2, "packet"), 0);
    const std::string literal_file = ReadFile("PLAYER.DAT");
    const std::string literal_output = doorkit::TakeOutput();

    // The plain merge has changed the player file, so both files are written anew; each merge must
    // start from the same bytes.
    WriteFile("PLAYER.DAT", player_file);
    WriteFile("IN/ZEP_BJ_P.DAT", packet);
    ASSERT_EQ(MergePlayerPacket(2, "packet"), 0);
    ASSERT_EQ(ReadFile("PLAYER.DAT"), literal_file) << "trial " << trial;
    // The screen output is compared as well, which catches a merge that reaches the same file but
    // reports the players differently or in another order.
    ASSERT_EQ(doorkit::TakeOutput(), literal_output) << "trial " << trial;
  }
}

}  // namespace
