// Drawing the table. Cards appear as three-column colour-coded names inside
// text lines and, for ANSI callers, as 11x7 pictures above the message area:
// a double-line frame around five rows of seven characters on white. Under
// the pictures the message area (rows scroll_top..23, columns 1..75) scrolls
// two lines at a time so that the pictures stay put. The places of it all
// are named in render.h.
#include "table/render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "doorkit/attributes.h"
#include "doorkit/opendoor.h"
#include "game/identity.h"

int8_t scroll_top = kScreenTop;
int8_t current_row = kScreenTop;
// On until the table's entry check finds a terminal that cannot show them.
bool card_symbols = true;

namespace {

// The results area while it stands (StartResultsArea to EndResultsArea).
struct ResultsArea {
  bool open = false;
  int top = 0;        // its first row, the dealer's line
  int own_row = 0;    // where the caller's next own line goes
  bool held = false;  // an item received did not fit under the own lines
  std::vector<std::string> received;
};
ResultsArea results;

// The last row a line of the results area may end on: the row above the
// terminal's last, where a line end would scroll the whole screen.
int ResultsLastLineRow() { return std::min(kLastRow, CallerScreenRows() - 1); }

constexpr char kSuitSymbols[] = {3, 4, 5, 6};
constexpr char kSuitLetters[] = {'H', 'D', 'C', 'S'};

// The frame of every card picture, in the kit's order: upper-left, top,
// upper-right, left, lower-left, lower-right, bottom, right.
constexpr unsigned char kDoubleBox[8] = {201, 205, 187, 186, 200, 188, 205, 186};

constexpr char kBar = '\xB3';  // the inner bar of a picture

// The frame's titles on its top edge: the caller's at the left, the
// program's name about the middle, the dealer's over the dealer's cards.
constexpr int kYourCardsTitleColumn = 3;
constexpr int kDealerTitleColumn = 57;
constexpr int ProgramTitleColumn(int length) { return (kFrameRight + 2 - length) / 2; }

// Rows of a card face, seven characters each. '#' is the rank character,
// 's' the pip, '|' the bar, '.' a blank; the court cards' strokes and the
// ten's digits are written as they stand. Index 0 is rank 2, index 12 the
// ace.
constexpr std::array<std::array<const char*, 5>, 13> kFaceRows = {{
    {"#|.s.|.", "s|...|.", ".|...|.", ".|...|s", ".|.s.|#"},                          // 2
    {"#|.s.|.", "s|...|.", ".|.s.|.", ".|...|s", ".|.s.|#"},                          // 3
    {"#|s.s|.", "s|...|.", ".|...|.", ".|...|s", ".|s.s|#"},                          // 4
    {"#|s.s|.", "s|...|.", ".|.s.|.", ".|...|s", ".|s.s|#"},                          // 5
    {"#|s.s|.", "s|...|.", ".|s.s|.", ".|...|s", ".|s.s|#"},                          // 6
    {"#|s.s|.", "s|.s.|.", ".|s.s|.", ".|...|s", ".|s.s|#"},                          // 7
    {"#|s.s|.", "s|.s.|.", ".|s.s|.", ".|.s.|s", ".|s.s|#"},                          // 8
    {"#|s.s|.", "s|s.s|.", ".|.s.|.", ".|s.s|s", ".|s.s|#"},                          // 9
    {"1|s.s|.", "0|s.s|.", "s|s.s|s", ".|s.s|1", ".|s.s|0"},                          // 10
    {"#|...|.", "s|..\xD1|.", ".|..\xB3|.", ".|\xD4\xCD\xBE|s", ".|...|#"},           // jack
    {"#|...|.", "s|\xD5\xCD\xB8|.", ".|\xB3.\xB3|.", ".|\xD4\xCD\xB5|s", ".|...|#"},  // queen
    {"#|...|.", "s|\xB3\xD5\xBE|.", ".|\xC6\xB5.|.", ".|\xB3\xD4\xB8|s", ".|...|#"},  // king
    {"#|...|.", "s|...|.", ".|.s.|.", ".|...|s", ".|...|#"},                          // ace
}};

constexpr std::array<const char*, 5> kBackRows = {"<|...|>", "<|.V.|>", "<|VRX|>", "<|.X.|>", "<|...|>"};

// Hearts and diamonds.
bool RedSuit(int suit) { return suit == 0 || suit == 1; }

// Cards come from a file other nodes write: a suit or rank outside the
// deck's shows as '?' instead of indexing past the tables.
char SuitSymbol(int suit) { return suit >= 0 && suit <= 3 ? kSuitSymbols[suit] : '?'; }
char SuitLetter(int suit) { return suit >= 0 && suit <= 3 ? kSuitLetters[suit] : '?'; }

// The rank as a card shows it: 2..10, J, Q, K, A, or '?' outside the deck.
std::string RankText(int rank) {
  if (rank >= 2 && rank <= 10) return std::to_string(rank);
  switch (rank) {
    case 11:
      return "J";
    case 12:
      return "Q";
    case 13:
      return "K";
    case 14:
      return "A";
  }
  return "?";
}

// One row of a picture as colour-coded text: each character of the pattern
// in its colour, the bar as bar_colour followed by character 179.
std::string PictureRow(const char* pattern, const std::string& colour, const std::string& bar_colour, char rank,
                       char pip) {
  std::string row;
  const std::string* pen = nullptr;  // only colour changes are written
  for (size_t i = 0; pattern[i] != '\0'; ++i) {
    const char c = pattern[i];
    const std::string& wanted = c == '|' ? bar_colour : colour;
    if (pen != &wanted) row += wanted;
    pen = &wanted;
    if (c == '|')
      row += kBar;
    else if (c == '.')
      row += ' ';
    else if (c == '#')
      row += rank;
    else if (c == 's')
      row += pip;
    else
      row += c;
  }
  return row;
}

// Shows a colour-coded text from (row, column), placing the cursor again
// after each suit symbol: they are control characters (3 to 6), which some
// terminals show with no width at all, and the rest of the row must still
// land on its own columns.
void DisplayPlaced(int row, int column, const std::string& text) {
  od_set_cursor(row, column);
  size_t start = 0;
  int cells = 0;
  bool in_name = false;  // inside a colour name
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == od_control.od_colour_delimiter) {
      in_name = !in_name;
      continue;
    }
    if (in_name) continue;
    ++cells;
    if (c >= 3 && c <= 6) {
      od_disp_str(text.substr(start, i + 1 - start));
      od_set_cursor(row, column + cells);
      start = i + 1;
    }
  }
  if (start < text.size()) od_disp_str(text.substr(start));
}

// The double-line frame at (column, row) in the colour given, then the
// five rows inside it from column + 2. The kit's box characters are put
// back afterwards: other boxes on the screen use the single-line set. Where
// the kit cannot draw the frame (a terminal that cannot place the cursor,
// or a place off the screen) the rows would land in the running text, so
// nothing is drawn.
void DrawPicture(int column, int row, int frame_fore, const std::array<std::string, 5>& rows) {
  unsigned char saved[8];
  std::memcpy(saved, od_control.od_box_chars, sizeof saved);
  std::memcpy(od_control.od_box_chars, kDoubleBox, sizeof kDoubleBox);
  od_set_color(frame_fore, 0);
  if (od_draw_box(column, row, column + kCardWidth - 1, row + kCardHeight - 1)) {
    // The blank columns inside the frame are written too: a picture laid
    // over another (a later card, a split hand) hides all of it.
    for (size_t i = 0; i < rows.size(); ++i) {
      const int at = row + 1 + static_cast<int>(i);
      od_set_cursor(at, column + 1);
      od_set_color(frame_fore, 0);
      od_putch(' ');
      DisplayPlaced(at, column + 2, rows[i]);
      od_set_color(frame_fore, 0);
      od_putch(' ');
    }
  }
  std::memcpy(od_control.od_box_chars, saved, sizeof saved);
}

}  // namespace

void SetMessageArea(int top) {
  scroll_top = static_cast<int8_t>(top);
  current_row = scroll_top;
}

void CursorToMessages() { od_set_cursor(current_row, kAreaLeft); }

// The caller's screen length as the kit knows it (the drop file's, or the
// terminal's).
int CallerScreenRows() { return od_control.user_screen_length; }

size_t VisibleWidth(const std::string& text) {
  size_t width = 0;
  bool in_name = false;
  for (char c : text) {
    if (c == od_control.od_colour_delimiter)
      in_name = !in_name;
    else if (!in_name && c != '\r' && c != '\n')
      ++width;
  }
  return width;
}

std::string CardName(Card card) {
  const int rank = CardRank(card);
  const int suit = CardSuit(card);
  std::string name = rank == 10 ? "" : " ";
  name += RedSuit(suit) ? "`red on white`" : "`black on white`";
  name += RankText(rank);
  name += SuitSymbol(suit);
  name += "``";
  return name;
}

void SymbolsToLetters(std::string& text) {
  for (char& c : text) {
    if (c >= 3 && c <= 6) c = kSuitLetters[c - 3];
  }
}

std::string Fixed(std::string text) {
  if (!card_symbols) SymbolsToLetters(text);
  return text;
}

void AdvanceLine() {
  int row = 0;
  int column = 0;
  if (!od_get_cursor(&row, &column)) {
    // A plain terminal scrolls by itself; the row is only counted.
    ++current_row;
    if (current_row >= kScrollRow) current_row = static_cast<int8_t>(current_row - kScrollRows);
    return;
  }
  FollowCursor();
}

void FollowCursor() {
  int row = 0;
  int column = 0;
  if (!od_get_cursor(&row, &column)) return;
  // The row the next line starts on: text printed without a line end
  // (a prompt, "You have $") keeps its row.
  int next = column > kAreaLeft ? row + 1 : row;
  if (results.open) {
    // The results area scrolls only under the caller's own lines, by the
    // rows the cursor stands below its last line's row (the caller's own
    // input there: a chat line, the command menu).
    const int last = ResultsLastLineRow();
    if (next > last && row >= scroll_top && scroll_top <= last) {
      const int distance = next - last;
      if (od_scroll(kAreaLeft, scroll_top, OD_SCREEN_WIDTH, std::max(last, row), distance, SCROLL_NORMAL)) {
        row -= distance;
        next -= distance;
        od_set_cursor(row, column);
      }
    }
    current_row = static_cast<int8_t>(next);
    return;
  }
  if (next >= kScrollRow && row >= scroll_top) {
    // Two lines, or as many more as the cursor stands below the area. Text
    // past column 75 and a row below the area move with the rest, so that
    // nothing is left behind.
    const int distance = std::max(kScrollRows, next - (kScrollRow - 1));
    if (od_scroll(kAreaLeft, scroll_top, OD_SCREEN_WIDTH, std::max(kLastRow, row), distance, SCROLL_NORMAL)) {
      row -= distance;
      next -= distance;
      od_set_cursor(row, column);
    }
  }
  current_row = static_cast<int8_t>(next);
}

void PrintInArea(const std::string& text, bool advance) {
  int row = 0;
  int column = 0;
  if (!od_get_cursor(&row, &column)) {
    // A plain terminal scrolls by itself: the text goes as it is.
    od_disp_str(text);
    if (advance) AdvanceLine();
    return;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    if (end == std::string::npos) {
      od_disp_str(text.substr(pos));
      break;
    }
    od_disp_str(text.substr(pos, end + 1 - pos));
    AdvanceLine();
    pos = end + 1;
  }
  if (advance) AdvanceLine();
}

void StartLine() {
  int row = 0;
  int column = 0;
  // A plain terminal's text runs on as the program sends it.
  if (!od_get_cursor(&row, &column)) return;
  if (column > kAreaLeft) PrintInArea("\r\n");
  // A prompt of the caller's own in the results area (chat while he waits)
  // must not stand on the terminal's last row: the line end of his answer
  // would scroll the whole screen. The rows under his own lines give one.
  od_get_cursor(&row, &column);
  if (results.open && row > ResultsLastLineRow() && scroll_top <= ResultsLastLineRow() &&
      od_scroll(kAreaLeft, scroll_top, OD_SCREEN_WIDTH, row, 1, SCROLL_NORMAL)) {
    current_row = static_cast<int8_t>(row - 1);
    CursorToMessages();
  }
}

void StartResultsArea(int hands) {
  results = ResultsArea{};
  int row = 0;
  int column = 0;
  if (!od_get_cursor(&row, &column)) return;  // a plain terminal's lines simply follow each other
  results.open = true;
  results.top = ResultsAreaTop(hands);
  results.own_row = results.top;
  SetMessageArea(results.top + 1 + hands);  // under the dealer's line and one line per hand
  CursorToMessages();
}

void PrintOwnResult(const std::string& text) {
  if (!results.open || results.own_row > ResultsLastLineRow()) {
    PrintInArea(text);
    return;
  }
  od_set_cursor(results.own_row++, kAreaLeft);
  od_disp_str(text);
  CursorToMessages();
}

void PrintReceived(const std::string& text) {
  if (!results.open) {
    StartLine();
    PrintInArea(text);
    return;
  }
  results.received.push_back(text);
  if (results.held) return;  // the rest waits too, in its order
  int row = 0;
  int column = 0;
  od_get_cursor(&row, &column);
  // The rows it takes from the cursor's: one per line end, and its last
  // row when text follows the last line end; one more when the cursor's
  // row holds text not ended yet.
  const size_t last_end = text.rfind('\n');
  const std::string tail = last_end == std::string::npos ? text : text.substr(last_end + 1);
  const int rows = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + (VisibleWidth(tail) > 0 ? 1 : 0) +
                   (column > kAreaLeft ? 1 : 0);
  if (row + rows - 1 > ResultsLastLineRow()) {
    results.held = true;
    return;
  }
  if (column > kAreaLeft) od_disp_str("\r\n");
  od_disp_str(text);
  od_get_cursor(&row, &column);
  current_row = static_cast<int8_t>(column > kAreaLeft ? row + 1 : row);
}

bool NoRowForInput() { return results.open && scroll_top > ResultsLastLineRow(); }

std::vector<std::string> EndResultsArea() {
  std::vector<std::string> rest;
  if (!results.open) return rest;
  if (results.held) rest = std::move(results.received);
  // The area under the pictures runs on from where the cursor stands.
  scroll_top = static_cast<int8_t>(results.top);
  results = ResultsArea{};
  return rest;
}

void DrawCardFace(int column, int row, Card card) {
  const int rank = CardRank(card);
  const int suit = CardSuit(card);
  const std::string colour = RedSuit(suit) ? "`red on white`" : "`black on white`";
  const char pip = card_symbols ? SuitSymbol(suit) : SuitLetter(suit);
  // An unknown rank is drawn with the ace's plain layout and a '?'.
  const bool known = rank >= 2 && rank <= 14;
  const auto& pattern = kFaceRows[static_cast<size_t>(known ? rank - 2 : 12)];
  const char rank_char = known ? RankText(rank)[0] : '?';
  std::array<std::string, 5> rows;
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i] = PictureRow(pattern[i], colour, "`bright black on white`", rank_char, pip);
  DrawPicture(column, row, 3, rows);
}

void DrawCoveredIndex(int column, int row, Card card) {
  const int rank = CardRank(card);
  const int suit = CardSuit(card);
  const std::string colour = RedSuit(suit) ? "`red on white`" : "`black on white`";
  const char pip = card_symbols ? SuitSymbol(suit) : SuitLetter(suit);
  // The rank's own cell is column + 2; its suit takes the bar's cell.
  const std::string rank_text = rank >= 2 && rank <= 14 ? RankText(rank) : "?";
  const int first = column + 3 - static_cast<int>(rank_text.size());
  DisplayPlaced(row + 1, first, colour + rank_text + pip);
}

void DrawHandPictures(const Card* cards, int count, int row, bool covered) {
  for (int k = 0; k < count; ++k) DrawCardFace(HandCardColumn(k), row, cards[k]);
  if (covered)
    for (int k = 0; k < count; ++k) DrawCoveredIndex(HandCardColumn(k), row, cards[k]);
}

void DrawCardBack(int column, int row) {
  std::array<std::string, 5> rows;
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = PictureRow(kBackRows[i], "`cyan`", "`bright green`", 0, 0);
  DrawPicture(column, row, 2, rows);
}

void DrawTableFrame() {
  od_printf("`cyan`");
  // Titles only on a frame: without one they would land in the text.
  if (!od_draw_box(kFrameLeft, kFrameTop, kFrameRight, scroll_top - 1)) return;
  od_set_cursor(kFrameTop, kYourCardsTitleColumn);
  od_printf("`bright cyan` Your Cards ");
  od_set_cursor(kFrameTop, ProgramTitleColumn(static_cast<int>(std::strlen(kProgramName))));
  od_printf("`bright white` %s ", kProgramName);
  od_set_cursor(kFrameTop, kDealerTitleColumn);
  od_printf("`bright cyan` Dealer Card ");
}

void EnlargeTableFrame() {
  // Nothing inside the old frame is written again: the box draws only its
  // edges, and the titles go back on its top edge as the first drawing put
  // them, each at its own place (a repaint of whole rows would shift every
  // picture right of a suit on a terminal that shows the suits with no
  // width).
  const int width = kFrameRight - kFrameLeft + 1;
  scroll_top = static_cast<int8_t>(scroll_top + kHandRowStep);
  DrawTableFrame();
  // The box leaves its inside as it was: the old bottom edge and a message
  // line would stay across the new rows. They start out blank, from the
  // frame's left edge to its right one.
  const int inside = width - 2;
  std::vector<uint8_t> blanks(static_cast<size_t>(inside * kHandRowStep * 2));
  for (size_t i = 0; i < blanks.size(); i += 2) {
    blanks[i] = ' ';
    blanks[i + 1] = doorkit::kDefaultAttribute;
  }
  od_puttext(kFrameLeft + 1, scroll_top - 1 - kHandRowStep, kFrameRight - 1, scroll_top - 2, blanks.data());
  // Lines printed above the new top would stand inside the frame, over the
  // cards, and never scroll away: the area starts at its top at the latest.
  if (current_row < scroll_top) current_row = scroll_top;
  CursorToMessages();
}

void DrawResultsLetters() {
  static constexpr char kYou[] = "YOU";
  static constexpr char kDealer[] = "DEALER";
  for (int i = 0; kYou[i] != '\0'; ++i) {
    od_set_cursor(kResultsTopRow + i, kYouLettersColumn);
    od_printf("`bright cyan`%c", kYou[i]);
  }
  for (int i = 0; kDealer[i] != '\0'; ++i) {
    od_set_cursor(kResultsTopRow + i, kDealerLettersColumn);
    od_printf("`bright cyan`%c", kDealer[i]);
  }
}
