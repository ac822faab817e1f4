// The routing report: BBSTIMES.ASC and BBSTIMES.ANS byte for byte from
// ROUTEINF.DAT and the link table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "league_fixture.h"

namespace {

// Runs WriteRoutingReport in the league fixture's folder and compares the files, screen output and
// log it leaves with literal expected text. SetUp fixes this board's number and name, and
// ReceivedFromTheHub optionally plants a data file holding one known record. The head constants
// carry the part shared by both bulletins, so each test spells out just its own rows. Tests that
// skip the planted file exercise the path where the report has to make the data file itself.
class RoutingReportTest : public LeagueFolderTest {
 protected:
  void SetUp() override {
    LeagueFolderTest::SetUp();
    this_bbs_number = 2;
    // At 31 characters this overruns the 25-character name column, so the row for BBS 2 must show
    // it cut to "A Very Long Bulletin Boar".
    od_control.system_name = "A Very Long Bulletin Board Name";
  }

  // ROUTEINF.DAT as made, with BBS 1's record received after 25:01:01.
  static void ReceivedFromTheHub() {
    RoutingRecord record;
    SetFieldText(&record.date, "10/03/26");
    SetFieldText(&record.time, "10:00:00");
    record.created = 1000;
    // 25 * 3600 + 61 is 90061 seconds, or 25:01:01. The report must print 25:01: hours run past 24
    // without wrapping, and the seconds are dropped.
    record.received = 1000 + 25 * 3600 + 61;
    record.routing_time = 25 * 3600 + 61;
    SetFieldText(&record.version, "2.30");
    record.origin = 1;
    record.reserved = 1;
    uint8_t bytes[kRoutingRecordSize];
    EncodeRoutingRecord(record, bytes);
    // The filler is the character '0', not a zero byte. 10280 bytes make 257 slots of 40, numbered
    // 0 to 256.
    std::string file(10280, '0');
    // A record sits at its BBS number times 40, so BBS 1 starts at byte 40 and slot 0 stays
    // filler.
    file.replace(40, 40, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    WriteFile("ROUTEINF.DAT", file);
  }
};

const char kAscHead[] =
    "\r\n\r\n                *** Routing Times for Tablewin v2.30 ***\r\n\r\n"
    "  #  BBS Name                  Route Time (Packet Date)     Version\r\n"
    "-------------------------------------------------------------------------------\r\n";

std::string AnsHead() {
  return "\r\n\r\n                \033[0;1;37m*** \033[0;1;36mRouting Times for Tablewin v2.30 \033[0;1;37m***\r\n\r\n"
         "\r\n \033[0;1;37m #  BBS Name                  Route Time (Packet Date)     Version\r\n"
         "\033[0;36m" +
         std::string(79, '\xC4') + "\r\n";
}

TEST_F(RoutingReportTest, OneRowPerLinkInTableOrder) {
  ReceivedFromTheHub();
  // The old file is over 2000 bytes, longer than the new bulletin, so any tail left by overwriting
  // in place would break the exact comparison below.
  WriteFile("BBSTIMES.ASC",
            "old bulletin that is longer than the new one will be, by far, surely" + std::string(2000, '.'));

  EXPECT_EQ(WriteRoutingReport(), 0);

  EXPECT_EQ(ReadFile("BBSTIMES.ASC"), std::string(kAscHead) +
                                          "  1  Hub Station               25:01 (10/03/26 10:00:00)    2.30\r\n"
                                          "  2  A Very Long Bulletin Boar Created Report               2.30\r\n"
                                          "  3  Third Board               No data available\r\n");
  EXPECT_EQ(
      ReadFile("BBSTIMES.ANS"),
      AnsHead() +
          "\033[1;37m  1  \033[0;36mHub Station               \033[0;1;35m25:01 \033[0;1;37m(10/03/26 10:00:00)   "
          "\033[0;1;36m 2.30\r\n"
          "\033[1;37m  2  \033[0;36mA Very Long Bulletin Boar \033[0;37mCreated Report             "
          " \033[0;1;36m 2.30\r\n"
          "\033[1;37m  3  \033[0;36mThird Board               \033[0;37mNo data available\r\n");
  EXPECT_EQ(doorkit::TakeOutput(),
            "Creating Routing Bulletins.\n\r\n\rRemoving old files...\n\rOpening new bulletins ...\n\r"
            "Writing new bulletins .....\n\rClosing all files...\n\rAll finished creating score files\n\r");
}

TEST_F(RoutingReportTest, WithoutLinksOnlyTheHeadAndAFreshRouteInfo) {
  league_config.links.clear();

  WriteRoutingReport();

  EXPECT_EQ(ReadFile("BBSTIMES.ASC"), kAscHead);
  EXPECT_EQ(ReadFile("BBSTIMES.ANS"), AnsHead());
  // No data file was planted, so the run itself must create one, with every slot still filler.
  EXPECT_EQ(ReadFile("ROUTEINF.DAT"), std::string(10280, '0'));
}

TEST_F(RoutingReportTest, AMemberNumberedPastTheFileHasNoData) {
  // Slot 400 would start at byte 16000, beyond the 10280 in the file, so the row must fall back to
  // the no-data text.
  league_config.links.push_back({"1:1/400", 400, "Far Away", 0});

  WriteRoutingReport();

  const std::string asc = ReadFile("BBSTIMES.ASC");
  EXPECT_NE(asc.find("400  Far Away                  No data available\r\n"), std::string::npos) << asc;
}

// ROUTEINF.DAT that cannot be opened (a folder stands in its place), or a
// bulletin that cannot be written: said on the screen and in the log, no
// bulletin left, and -1 for the job's exit code.
TEST_F(RoutingReportTest, AReportThatCannotBeMadeIsAnError) {
  struct Case {
    const char* blocked;
    const char* told;
    const char* logged;
  };
  const Case cases[] = {
      {"ROUTEINF.DAT", "ERROR OPENING .\\ROUTEINF.DAT\n\r", "ERROR Opening: ROUTEINF.DAT file"},
      {"BBSTIMES.ASC", "ERROR OPENING .\\BBSTIMES.ASC\n\r", "ERROR Opening: .\\BBSTIMES.ASC"},
      {"BBSTIMES.ANS", "ERROR OPENING .\\BBSTIMES.ANS\n\r", "ERROR Opening: .\\BBSTIMES.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    for (const char* name : {"ROUTEINF.DAT", "BBSTIMES.ASC", "BBSTIMES.ANS"}) std::filesystem::remove(name);
    std::filesystem::create_directory(c.blocked);
    // Drops the output of the previous case, so the search below sees this run alone.
    doorkit::TakeOutput();
    EXPECT_EQ(WriteRoutingReport(), -1);
    EXPECT_NE(doorkit::TakeOutput().find(c.told), std::string::npos);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    for (const char* name : {"BBSTIMES.ASC", "BBSTIMES.ANS"}) {
      // The blocked name is still the folder made above, so it exists by design; just the other
      // bulletin must be absent.
      if (std::string(name) == c.blocked) continue;
      EXPECT_FALSE(std::filesystem::exists(name)) << name;
    }
    std::filesystem::remove(c.blocked);
  }
}

}  // namespace
