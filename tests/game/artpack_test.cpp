// Packing screens into an art library, checked by reading the library back
// the way the game's reader does: a line up to its newline, then any white
// space skipped, "@#" lines naming entries.
#include "game/art_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ReadBack {
  std::map<std::string, std::vector<std::string>> entries;  // name to unscrambled lines
  std::vector<std::string> order;
  size_t longest_line = 0;
};

ReadBack ReadLibrary(const std::string& library) {
  ReadBack out;
  std::vector<std::string>* current = nullptr;
  size_t at = 0;
  while (at < library.size()) {
    size_t end = library.find('\n', at);
    if (end == std::string::npos) end = library.size();
    std::string line = library.substr(at, end - at);
    out.longest_line = std::max(out.longest_line, line.size());
    at = end + 1;
    while (at < library.size() && std::string_view(" \t\r\n\v\f").find(library[at]) != std::string_view::npos) {
      ++at;
    }
    if (line.compare(0, 2, "@#") == 0) {
      std::string name = line.substr(2);
      UnscrambleArtLine(name);
      out.order.push_back(name);
      current = &out.entries[name];
    } else if (current != nullptr) {
      UnscrambleArtLine(line);
      current->push_back(line);
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

TEST(ArtPackTest, AnsiScreensReadBackByteForByteUpToTheEndOfFileMark) {
  const std::string title = "\x1B[0m\x1B[1;32m\xDB\xDB\xDF\x1B[0m\r\n  \x03 \x04\r\n\x1B[0m";
  const std::string felt = "\x1B[0;42m      \x1B[0m\r\n\r\n\x1B[0m\r\n";
  std::string library, why;
  ASSERT_TRUE(PackArtLibrary({{"art/zep_1.ans", title + "\032SAUCE00 junk\r\n"}, {"ZEP_BJ.ANS", felt}}, &library, &why))
      << why;
  const ReadBack back = ReadLibrary(library);
  EXPECT_EQ(back.order, (std::vector<std::string>{"ZEP_1", "ZEP_BJ"}));
  EXPECT_EQ(Joined(back.entries.at("ZEP_1")), title);
  EXPECT_EQ(Joined(back.entries.at("ZEP_BJ")), felt);
  // One stored line per source line: each carries its own line end.
  EXPECT_EQ(back.entries.at("ZEP_1"),
            (std::vector<std::string>{"\x1B[0m\x1B[1;32m\xDB\xDB\xDF\x1B[0m\r\n", "  \x03 \x04\r\n", "\x1B[0m"}));
}

// A line over the library's line length is cut where the reader can join it
// back: never inside an escape sequence, never between CR and LF, never
// after a space (the reader would drop it).
TEST(ArtPackTest, LongAnsiLinesAreCutOutsideEscapeSequences) {
  std::string shaded;  // 90 coloured cells: 810 bytes on one line
  for (int i = 0; i < 90; ++i) shaded += "\x1B[1;3" + std::to_string(i % 8) + "m\xB2";
  shaded += "\r\n";
  std::string spaced = "\x1B[42m";  // spaces across every natural cut point
  for (int i = 0; i < 40; ++i) spaced += "ab         ";
  spaced += "\r\n";
  std::string tail_at_limit = std::string(kArtLineMax - 1, 'x') + "\r\n";  // CR LF straddles the limit
  for (const std::string& line : {shaded, spaced, tail_at_limit}) {
    std::string library, why;
    ASSERT_TRUE(PackArtLibrary({{"X.ANS", line}}, &library, &why)) << why;
    const ReadBack back = ReadLibrary(library);
    const std::vector<std::string>& pieces = back.entries.at("X");
    EXPECT_LE(back.longest_line, kArtLineMax);
    ASSERT_GT(pieces.size(), 1u);
    EXPECT_EQ(Joined(pieces), line);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      const std::string& piece = pieces[i];
      EXPECT_EQ(piece.find('\n'), std::string::npos) << "line end in a middle piece";
      EXPECT_NE(piece.back(), '\r');
      // Every escape sequence that starts in the piece ends in it.
      for (size_t at = piece.find('\x1B'); at != std::string::npos; at = piece.find('\x1B', at + 1)) {
        EXPECT_NE(piece.find('m', at), std::string::npos) << "piece " << i << " cuts a sequence";
      }
    }
  }
}

TEST(ArtPackTest, PlainScreensKeepBlankLinesAndDropLineEnds) {
  const std::string text = "TABLEWIN\r\n\r\n  Blackjack  \r\n\nlast";
  std::string library, why;
  ASSERT_TRUE(PackArtLibrary({{"ZEP_3.ASC", text}}, &library, &why)) << why;
  EXPECT_EQ(ReadLibrary(library).entries.at("ZEP_3"),
            (std::vector<std::string>{"TABLEWIN", "", "  Blackjack", "", "last"}));
}

// Nothing is packed when one line cannot be stored, and the reason names
// the file and the line.
TEST(ArtPackTest, RefusesWhatTheLibraryCannotHold) {
  struct Case {
    std::vector<ArtSource> sources;
    std::string message_part;
  };
  const Case cases[] = {
      {{{"ok.ANS", "fine\r\n"}, {"art/bad.ANS", "one\r\ntwo\r\nth\x8Aree\r\n"}}, "art/bad.ANS line 3: "},
      {{{"bad.ASC", "one\n" + std::string(kArtLineMax + 1, 'x') + "\n"}}, "bad.ASC line 2: "},
      {{{"bad.ANS", "\x1B[" + std::string(300, '1') + "m\r\n"}}, "bad.ANS line 1: "},  // no place to cut
      {{{"bad.ANS", "art\r\n\x1B[42m   "}}, "bad.ANS line 2: "},  // spaces at the very end would be lost
      {{{"a/ZEP_1.ANS", "x"}, {"b/zep_1.ans", "y"}}, "second screen named ZEP_1"},
      {{{"ZEP_1.TXT", "x"}}, "not an .ANS or .ASC"},
      {{{"dir/.ANS", "x"}}, "entry name"},
  };
  for (const Case& c : cases) {
    std::string library = "before", why;
    EXPECT_FALSE(PackArtLibrary(c.sources, &library, &why)) << c.message_part;
    EXPECT_NE(why.find(c.message_part), std::string::npos) << why;
    EXPECT_EQ(library, "before");
  }
}

TEST(ArtPackTest, EntryNamesComeFromTheBaseName) {
  EXPECT_EQ(ArtEntryName("art/zep_bj.ans"), "ZEP_BJ");
  EXPECT_EQ(ArtEntryName("ZEP_KEYS.ASC"), "ZEP_KEYS");
  EXPECT_EQ(ArtEntryName("my.art.v2/zep.1.ans"), "ZEP.1");
}

}  // namespace
