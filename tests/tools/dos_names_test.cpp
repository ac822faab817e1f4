// DOS wildcards as the league's command lines use them, and folders written
// in another letter case.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/dos_names.h"

namespace {

TEST(DosWildcard, MatchesAsTheLeaguesCommandLinesNeed) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // The cases pin down the edges. A ? has to take exactly one character, so A?C.* turns down
  // AC.TXT, while a pattern ending in .* still accepts ABC, which has no dot. The whole name must
  // match, so neither DAT2 nor .30 passes.
  const Case cases[] = {
      {"*.*", "ZEP_BJ01.DAT", true},
      {"*.*", "FROMBBS", true},  // *.* takes names without an extension
      {"*.*", "INTERBBS.CFG", true},
      {"ZEP_BJ*.DAT", "ZEP_BJ01.DAT", true},
      {"ZEP_BJ*.DAT", "ZEP_BJ_N.DAT", true},
      {"ZEP_BJ*.DAT", "zep_bj01.dat", true},  // letter case is ignored
      {"ZEP_BJ*.DAT", "ZEP_BJ01.DA", false},
      {"ZEP_BJ*.DAT", "XZEP_BJ01.DAT", false},
      {"ZEP_BJ*.3", "ZEP_BJ07.3", true},
      {"ZEP_BJ*.3", "ZEP_BJ07.30", false},
      {"ZEP_BJ*.3", "ZEP_BJ07.4", false},
      {"ZEP_BJ.3", "ZEP_BJ.3", true},
      {"ZEP_BJ.3", "ZEP_BJ07.3", false},
      {"*.exe", "SETUP.EXE", true},
      {"*.exe", "SETUP.EXE.BAK", false},
      {"FROMBBS.DAT", "frombbs.dat", true},
      {"FROMBBS.DAT", "FROMBBS.DAT2", false},
      {"A?C.*", "ABC.TXT", true},
      {"A?C.*", "AC.TXT", false},
      {"A?C.*", "ABC", true},
      {"*", "ANY.THING", true},
      {"*A*A*", "BANANA", true},
      {"*A*A*", "BANNER", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archive::DosWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(DosWildcard, SpecsSplitIntoFolderAndPattern) {
  EXPECT_EQ(archive::SplitFileSpec("OUT\\*.*").pattern, "*.*");
  // A spec without a folder part yields "." rather than an empty string. In the next one the
  // backslashes come back as slashes and the leading dot stays.
  EXPECT_EQ(archive::SplitFileSpec("FROMBBS.DAT").folder, ".");
  EXPECT_EQ(archive::SplitFileSpec(".\\OUTBOUND\\A.ZIP").folder, "./OUTBOUND");
  EXPECT_EQ(archive::BaseName("a/b\\C.DAT"), "C.DAT");
}

TEST(DosWildcard, FolderFoundInAnyLetterCase) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() /
                  ("tablewin-names-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears what an interrupted run may have left under the same name, since a stray folder would
  // change what the lookups find.
  fs::remove_all(root);
  fs::create_directories(root / "GAME" / "IN");
  // Both folder names differ in case from those on disk; the result carries the disk's spelling,
  // without the slash that ended the request.
  EXPECT_EQ(archive::FindFolder((root / "game" / "in/").string()), (root / "GAME" / "IN").string());
  EXPECT_EQ(archive::FindFolder((root / "GAME" / "IN").string()), (root / "GAME" / "IN").string());
  EXPECT_EQ(archive::FindFolder((root / "GAME" / "OUT").string()), (root / "GAME" / "OUT").string());  // none there
  fs::remove_all(root);
}

}  // namespace
