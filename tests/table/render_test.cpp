// Card names, suit letters, the card pictures and the table screen as the
// caller's virtual screen shows them, and the scrolling message area.
#include "table/render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"
#include "table/round_hands.h"

namespace {

using doorkit::Emulation;

constexpr int kHearts = 0, kDiamonds = 1, kClubs = 2, kSpades = 3;

// Attributes: foreground | background << 4.
constexpr uint8_t kRedOnWhite = 0x74;
constexpr uint8_t kBlackOnWhite = 0x70;
constexpr uint8_t kBarOnWhite = 0x78;  // bright black on white
constexpr uint8_t kCyan = 0x03;
constexpr uint8_t kGreen = 0x02;
constexpr uint8_t kBrightGreen = 0x0A;
constexpr uint8_t kBrightCyan = 0x0B;
constexpr uint8_t kBrightWhite = 0x0F;

const doorkit::VirtualScreen& Screen() { return doorkit::kit().screen; }

// count characters of a screen row from a column.
std::string Cells(int row, int column, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) text += static_cast<char>(Screen().At(row, c).ch);
  return text;
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_control_ = od_control;
    doorkit::UseMemoryLink(Emulation::kAnsi);
    card_symbols = true;
    SetMessageArea(1);
  }
  void TearDown() override {
    od_control = saved_control_;
    card_symbols = true;
    SetMessageArea(1);
  }
  ODControl saved_control_;
};

// A hand's and the dealer's lines keep the total in column 27 while they
// fit in 79 columns (their bytes as they always were); longer ones give up
// blanks before the total and keep every field.
TEST(HandLine, TheTotalStaysInItsColumnUntilTheLineWouldPassColumn79) {
  std::vector<Card> ten;
  for (int rank : {14, 14, 14, 14, 2, 2, 2, 2, 3, 6}) ten.push_back(MakeCard(rank, kHearts));
  const std::string two = CardsText(ten.data(), 2) + "   ";
  const std::string ten_cards = CardsText(ten.data(), 10);
  const std::string won = "`Bright Magenta` Won! `bright yellow`$`Bright white`131070\r\n";
  struct Case {
    std::string name;
    std::string text;
    size_t width;  // on the screen, without the line end
  };
  const Case kCases[] = {
      {"Alpha", two + " `bright red`Lost\r\n", 26 + 5 + 11 + 5},
      {"ABCDEFGHIJKLMNOPQRST", two + " `bright red`Lost\r\n", 26 + 5 + 11 + 5},
      {"Alpha", ten_cards + won, 79},
      {"ABCDEFGHIJKLMNOPQRST", ten_cards + won, 79},  // the longest handle, ten cards, the largest payout
      {"Dave", ten_cards + "`bright blue` Twenty-one``\n\r", 79},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name + " with " + c.text);
    const std::string line = HandLine(c.name, 21, c.text);
    EXPECT_EQ(VisibleWidth(line), c.width);
    EXPECT_EQ(line.rfind("`Bright cyan`" + c.name + " ", 0), 0u) << line;
    EXPECT_NE(line.find(" `cyan`(21) " + c.text), std::string::npos) << line;
    if (c.width < 79) {
      EXPECT_EQ(line, od_format("`Bright cyan`%-25s `cyan`(%2d) %s", c.name.c_str(), 21, c.text.c_str()));
    }
  }
  EXPECT_EQ(DealerLine(17, two + "\r\n"),
            od_format("`Bright white`Dealer                    `Magenta`(%2d) ", 17) + two + "\r\n");
  const std::string dealer_ten = DealerLine(21, ten_cards + "`bright blue` Twenty-one``\n\r");
  EXPECT_EQ(VisibleWidth(dealer_ten), 79u) << dealer_ten;
  EXPECT_EQ(dealer_ten.rfind("`Bright white`Dealer ", 0), 0u) << dealer_ten;
}

TEST(CardName, ThreeColumnsInTheSuitColourWithTheSymbol) {
  struct Case {
    Card card;
    std::string name;
  } cases[] = {
      {MakeCard(10, kHearts), "`red on white`10\x03``"},
      {MakeCard(2, kSpades), " `black on white`2\x06``"},
      {MakeCard(12, kDiamonds), " `red on white`Q\x04``"},
      {MakeCard(14, kClubs), " `black on white`A\x05``"},
      {MakeCard(11, kHearts), " `red on white`J\x03``"},
      {MakeCard(13, kSpades), " `black on white`K\x06``"},
      // A damaged shoe: rank and suit outside the deck.
      {MakeCard(0, 9), " `black on white`??``"},
  };
  for (const Case& c : cases) EXPECT_EQ(CardName(c.card), c.name) << "card " << c.card;
}

TEST(SymbolsToLetters, OnlyTheFourSuitBytesChange) {
  std::string text = "\x02\x03\x04\x05\x06\x07 `red`10\x03 HDCS";
  SymbolsToLetters(text);
  EXPECT_EQ(text, "\x02HDCS\x07 `red`10H HDCS");
}

TEST(Fixed, LettersOnlyWhenSymbolsAreOff) {
  const std::string line = "dealt: " + CardName(MakeCard(14, kClubs));
  card_symbols = true;
  EXPECT_EQ(Fixed(line), line);
  card_symbols = false;
  EXPECT_EQ(Fixed(line), "dealt:  `black on white`AC``");
  card_symbols = true;
}

TEST_F(Render, CardFacesRowByRowInTheirColours) {
  struct Case {
    Card card;
    bool symbols;
    uint8_t face;
    const char* rows[5];
  } cases[] = {
      // clang-format off
      {MakeCard(12, kDiamonds), true, kRedOnWhite,
       {"Q\xB3   \xB3 ", "\x04\xB3\xD5\xCD\xB8\xB3 ", " \xB3\xB3 \xB3\xB3 ", " \xB3\xD4\xCD\xB5\xB3\x04",
        " \xB3   \xB3Q"}},
      {MakeCard(10, kSpades), false, kBlackOnWhite,
       {"1\xB3S S\xB3 ", "0\xB3S S\xB3 ", "S\xB3S S\xB3S", " \xB3S S\2631", " \xB3S S\2630"}},
      {MakeCard(11, kClubs), true, kBlackOnWhite,
       {"J\xB3   \xB3 ", "\x05\xB3  \xD1\xB3 ", " \xB3  \xB3\xB3 ", " \xB3\xD4\xCD\xBE\xB3\x05", " \xB3   \xB3J"}},
      {MakeCard(13, kHearts), true, kRedOnWhite,
       {"K\xB3   \xB3 ", "\x03\xB3\xB3\xD5\xBE\xB3 ", " \xB3\xC6\xB5 \xB3 ", " \xB3\xB3\xD4\xB8\xB3\x03",
        " \xB3   \xB3K"}},
      {MakeCard(9, kHearts), false, kRedOnWhite,
       {"9\xB3H H\xB3 ", "H\xB3H H\xB3 ", " \xB3 H \xB3 ", " \xB3H H\xB3H", " \xB3H H\2639"}},
      {MakeCard(2, kClubs), true, kBlackOnWhite,
       {"2\xB3 \x05 \xB3 ", "\x05\xB3   \xB3 ", " \xB3   \xB3 ", " \xB3   \xB3\x05", " \xB3 \x05 \2632"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    doorkit::UseMemoryLink(Emulation::kAnsi);
    card_symbols = c.symbols;
    DrawCardFace(5, 3, c.card);
    SCOPED_TRACE("card " + std::to_string(c.card));
    // The double-line frame in cyan, from (5, 3) to (15, 9).
    EXPECT_EQ(Cells(3, 5, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
    EXPECT_EQ(Cells(9, 5, 11), "\xC8" + std::string(9, '\xCD') + "\xBC");
    for (int row = 4; row <= 8; ++row) {
      EXPECT_EQ(Screen().At(row, 5).ch, 0xBA);
      EXPECT_EQ(Screen().At(row, 15).ch, 0xBA);
      EXPECT_EQ(Screen().At(row, 15).attribute, kCyan);
    }
    EXPECT_EQ(Screen().At(3, 5).attribute, kCyan);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Cells(4 + i, 7, 7), c.rows[i]) << "row " << i + 1;
      for (int column = 7; column <= 13; ++column) {
        const bool bar = column == 8 || column == 12;
        EXPECT_EQ(Screen().At(4 + i, column).attribute, bar ? kBarOnWhite : c.face)
            << "row " << i + 1 << " column " << column;
      }
    }
    // The frame's inner columns are blank on black.
    for (int row = 4; row <= 8; ++row) {
      for (int column : {6, 14}) {
        EXPECT_EQ(Screen().At(row, column).ch, ' ') << row << "/" << column;
        EXPECT_EQ(Screen().At(row, column).attribute & 0xF0, 0) << row << "/" << column;
      }
    }
  }
}

// A picture laid over another (the next card of a hand, a split hand two
// rows lower) hides everything of it inside its frame: no pip or frame piece
// of the card below shows through its blank inner columns.
TEST_F(Render, APictureHidesWhatLiesUnderIt) {
  DrawCardFace(2, 2, MakeCard(2, kHearts));   // its pip in column 7, row 3
  DrawCardFace(2, 4, MakeCard(3, kClubs));    // its frame's bottom along row 10
  DrawCardFace(6, 2, MakeCard(14, kSpades));  // frame in column 6, blank column 7
  DrawCardFace(2, 6, MakeCard(9, kSpades));   // blank column 3 over row 10
  EXPECT_EQ(Screen().At(3, 7).ch, ' ');
  EXPECT_EQ(Screen().At(10, 3).ch, ' ');
  EXPECT_EQ(Screen().At(3, 8).ch, 'A');
}

TEST_F(Render, CardBackWithItsMonogram) {
  DrawCardBack(55, 2);
  EXPECT_EQ(Cells(2, 55, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
  EXPECT_EQ(Screen().At(2, 55).attribute, kGreen);
  EXPECT_EQ(Screen().At(8, 65).ch, 0xBC);
  const char* rows[] = {"<\xB3   \xB3>", "<\xB3 V \xB3>", "<\xB3VRX\xB3>", "<\xB3 X \xB3>", "<\xB3   \xB3>"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Cells(3 + i, 57, 7), rows[i]) << "row " << i + 1;
    for (int column = 57; column <= 63; ++column) {
      const bool bar = column == 58 || column == 62;
      EXPECT_EQ(Screen().At(3 + i, column).attribute, bar ? kBrightGreen : kCyan);
    }
  }
}

TEST_F(Render, PicturesPutTheKitsBoxCharactersBack) {
  const unsigned char own[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  std::memcpy(od_control.od_box_chars, own, sizeof own);
  DrawCardFace(2, 2, MakeCard(7, kHearts));
  EXPECT_EQ(std::string(od_control.od_box_chars, od_control.od_box_chars + 8), "abcdefgh");
  DrawCardBack(55, 2);
  EXPECT_EQ(std::string(od_control.od_box_chars, od_control.od_box_chars + 8), "abcdefgh");
  // The pictures themselves were framed with the double-line set.
  EXPECT_EQ(Screen().At(2, 2).ch, 0xC9);
  EXPECT_EQ(Screen().At(2, 55).ch, 0xC9);
}

TEST_F(Render, TableFrameWithItsTitles) {
  SetMessageArea(10);
  DrawCardFace(2, 2, MakeCard(5, kClubs));  // the first card comes before the frame
  DrawTableFrame();
  // Single-line frame in cyan over rows 1..9.
  EXPECT_EQ(Screen().At(1, 1).ch, 0xDA);
  EXPECT_EQ(Screen().At(1, 75).ch, 0xBF);
  EXPECT_EQ(Screen().At(9, 1).ch, 0xC0);
  EXPECT_EQ(Screen().At(9, 75).ch, 0xD9);
  EXPECT_EQ(Cells(9, 2, 73), std::string(73, '\xC4'));
  EXPECT_EQ(Screen().At(5, 75).ch, 0xB3);
  EXPECT_EQ(Screen().At(9, 40).attribute, kCyan);
  EXPECT_EQ(Screen().At(10, 1).ch, ' ');

  EXPECT_EQ(Cells(1, 3, 12), " Your Cards ");
  EXPECT_EQ(Screen().At(1, 3).attribute, kBrightCyan);
  const int name_column = (77 - static_cast<int>(std::strlen(kProgramName))) / 2;
  EXPECT_EQ(name_column, 31);
  EXPECT_EQ(Cells(1, name_column, 16), std::string(" ") + kProgramName + " ");
  EXPECT_EQ(Screen().At(1, name_column + 1).attribute, kBrightWhite);
  EXPECT_EQ(Cells(1, 57, 13), " Dealer Card ");
  EXPECT_EQ(Screen().At(1, 60).attribute, kBrightCyan);
  EXPECT_EQ(Screen().At(1, 70).ch, 0xC4);
}

TEST_F(Render, SplitEnlargesTheFrameKeepingItsPictures) {
  SetMessageArea(10);
  DrawTableFrame();
  DrawCardFace(2, 2, MakeCard(8, kSpades));
  DrawCardBack(55, 2);
  od_set_cursor(10, 1);
  od_printf("a message line");
  od_set_cursor(11, 1);
  od_printf("another one");
  current_row = 12;

  EnlargeTableFrame();
  EXPECT_EQ(scroll_top, 12);
  EXPECT_EQ(current_row, 12);
  EXPECT_EQ(Screen().Row(), 12);
  EXPECT_EQ(Screen().Column(), 1);
  // The frame now ends at row 11; rows 9 and 10 are blank inside it.
  EXPECT_EQ(Screen().At(11, 1).ch, 0xC0);
  EXPECT_EQ(Cells(11, 2, 73), std::string(73, '\xC4'));
  for (int row : {9, 10}) {
    EXPECT_EQ(Screen().At(row, 1).ch, 0xB3);
    EXPECT_EQ(Cells(row, 2, 73), std::string(73, ' ')) << "row " << row;
    EXPECT_EQ(Screen().At(row, 75).ch, 0xB3);
  }
  // Titles and cards where they were.
  EXPECT_EQ(Cells(1, 3, 12), " Your Cards ");
  EXPECT_EQ(Cells(3, 4, 7), "8\xB3\x06 \x06\xB3 ");
  EXPECT_EQ(Screen().At(3, 4).attribute, kBlackOnWhite);
  EXPECT_EQ(Cells(5, 57, 7), "<\xB3VRX\xB3>");
  EXPECT_EQ(Screen().At(8, 12).ch, 0xBC);
}

TEST_F(Render, SplitKeepsTheCursorBelowTheNewTop) {
  SetMessageArea(10);
  DrawTableFrame();
  EnlargeTableFrame();
  EXPECT_EQ(scroll_top, 12);
  EXPECT_EQ(current_row, 12);
  EXPECT_EQ(Screen().Row(), 12);
}

TEST_F(Render, ResultsLetters) {
  DrawResultsLetters();
  const char you[] = "YOU";
  const char dealer[] = "DEALER";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Screen().At(6 + i, 1).ch, static_cast<uint8_t>(you[i]));
    EXPECT_EQ(Screen().At(6 + i, 1).attribute, kBrightCyan);
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Screen().At(6 + i, 44).ch, static_cast<uint8_t>(dealer[i]));
    EXPECT_EQ(Screen().At(6 + i, 44).attribute, kBrightCyan);
  }
  EXPECT_EQ(Screen().At(9, 1).ch, ' ');
  EXPECT_EQ(Screen().At(12, 44).ch, ' ');
}

// Lines printed the way the table prints them: text, "\r\n", AdvanceLine.
void PrintLines(int first, int count) {
  for (int i = first; i < first + count; ++i) {
    od_printf("line %d\r\n", i);
    AdvanceLine();
  }
}

TEST_F(Render, MessageAreaScrollsTwoLinesAtRow22) {
  od_set_cursor(9, 1);
  od_printf("frame");
  SetMessageArea(10);
  EXPECT_EQ(current_row, 10);
  od_set_cursor(10, 1);
  PrintLines(0, 11);  // rows 10..20
  EXPECT_EQ(current_row, 21);
  EXPECT_EQ(Screen().RowText(20), "line 10");

  PrintLines(11, 1);  // row 21, then the area moves up
  EXPECT_EQ(current_row, 20);
  EXPECT_EQ(Screen().Row(), 20);
  EXPECT_EQ(Screen().Column(), 1);
  EXPECT_EQ(Screen().RowText(9), "frame");
  EXPECT_EQ(Screen().RowText(10), "line 2");
  EXPECT_EQ(Screen().RowText(19), "line 11");
  for (int row = 20; row <= 23; ++row) EXPECT_EQ(Screen().RowText(row), "") << "row " << row;

  PrintLines(12, 2);  // rows 20 and 21, and up again
  EXPECT_EQ(current_row, 20);
  EXPECT_EQ(Screen().RowText(9), "frame");
  EXPECT_EQ(Screen().RowText(10), "line 4");
  EXPECT_EQ(Screen().RowText(19), "line 13");
}

// What the table prints in one go may hold several line ends (a shuffle
// line from another node, the shoe counter) or begin with one (the Hit/Stand
// prompt, printed without advancing, then its answer's line end). From
// every row of the area the lines stay readable, in order, one per row,
// under the frame, and nothing runs below row 23.
TEST_F(Render, TextsOfSeveralLineEndsStayInsideTheArea) {
  const std::vector<std::string> shown = {
      "",           "Shuffling 2 Deck Shoe...", "Alpha bet $200", "", "Hit, or [Stand]: ", "Stand.", "You  (17)", "",
      "Shoe: 9/104"};
  for (int start = 10; start <= 23; ++start) {
    SCOPED_TRACE("from row " + std::to_string(start));
    doorkit::UseMemoryLink(Emulation::kAnsi);
    od_set_cursor(9, 1);
    od_printf("frame");
    SetMessageArea(10);
    od_set_cursor(start, 1);
    AdvanceLine();
    PrintInArea("`Bright White`\r\nShuffling 2 Deck Shoe...\r\n");
    PrintInArea("Alpha bet $200\r\n");
    od_printf("\r\nHit, or [Stand]: ");
    PrintInArea("\r\n");
    PrintInArea("Stand.\r\n");
    PrintInArea("You  (17)\r\n");
    PrintInArea("\r\nShoe: 9/104\r\n");
    EXPECT_EQ(Screen().RowText(9), "frame");
    EXPECT_EQ(Screen().Column(), 1);
    EXPECT_LE(Screen().Row(), 21);
    EXPECT_EQ(current_row, Screen().Row());
    for (int row = 24; row <= 25; ++row) EXPECT_EQ(Screen().RowText(row), "") << "row " << row;
    const int first = Screen().Row() - static_cast<int>(shown.size());
    for (size_t i = 1; i < shown.size(); ++i) {
      std::string want = shown[i];
      while (!want.empty() && want.back() == ' ') want.pop_back();
      EXPECT_EQ(Screen().RowText(first + static_cast<int>(i)), want) << "line " << i;
    }
  }
}

// A chat line that arrives while "You have $" waits on the caller's row for
// its bet prompt starts a row of its own; on an empty row nothing is added.
TEST_F(Render, ALineArrivingAfterAnUnendedRowStartsItsOwnRow) {
  SetMessageArea(10);
  od_set_cursor(10, 1);
  od_printf("You have $100.");
  AdvanceLine();
  EXPECT_EQ(current_row, 11);
  StartLine();
  PrintInArea("Beta says \"hi\"\r\n");
  StartLine();
  EXPECT_EQ(Screen().RowText(10), "You have $100.");
  EXPECT_EQ(Screen().RowText(11), "Beta says \"hi\"");
  EXPECT_EQ(Screen().Row(), 12);
  EXPECT_EQ(Screen().Column(), 1);
  EXPECT_EQ(current_row, 12);
}

TEST_F(Render, PlainCallersGetNoPicturesAndNoCodes) {
  doorkit::UseMemoryLink(Emulation::kPlain);
  SetMessageArea(10);
  DrawTableFrame();
  DrawCardFace(2, 2, MakeCard(14, kSpades));
  DrawCardBack(55, 2);
  EXPECT_EQ(doorkit::TakeOutput(), "");

  SetMessageArea(1);
  PrintLines(0, 21);
  EXPECT_EQ(current_row, 20);
  PrintLines(21, 2);
  EXPECT_EQ(current_row, 20);
  const std::string output = doorkit::TakeOutput();
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
  EXPECT_NE(output.find("line 22\r\n"), std::string::npos);
}

}  // namespace
