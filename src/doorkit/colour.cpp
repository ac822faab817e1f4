// Colour names ("bright white on flashing red") turned into PC attributes,
// and text split at the colour names written between two delimiters.
//
// A name is a list of words, any letter case, separated by blanks:
//   [modifiers] colour [modifiers] [on [modifiers] [colour] [modifiers]]
// Colours: black, blue, green, cyan, red, magenta, brown, yellow (bright
// brown), white and grey/gray (both 7). Modifiers: bright; dim/dark (not
// bright; "dark yellow" is brown); flashing/blinking/blink, which sets the
// flashing bit wherever it stands. Rules that make a name not a colour:
//   - a word that is none of the above, a second "on", or two colours on one
//     side of "on";
//   - no foreground colour, or "bright" together with "dim"/"dark";
//   - "on" with nothing after it ("red on");
//   - a bright background ("on bright blue", "on yellow"): the background
//     has no bright bit, and showing a different colour from the one named
//     would be worse than showing the name as text.
// "on" followed only by modifiers keeps a black background ("green on
// flashing" is flashing green on black), as colour help screens write it.
// An empty name, or one of blanks only, is the default attribute.
//
// Splitting: a delimited text that is not a colour name stays as text with
// its delimiters, and its closing delimiter may open the next name. A NUL
// delimiter means colour names are switched off.
#include "doorkit/colour.h"

#include <array>

namespace doorkit {
namespace {

enum class WordKind { kColour, kBright, kDark, kFlashing, kOn, kUnknown };

struct Word {
  WordKind kind = WordKind::kUnknown;
  int colour = 0;              // PC colour number 0..7 for kColour
  bool bright_colour = false;  // yellow is brown with the bright bit
};

struct WordEntry {
  std::string_view text;
  Word word;
};

constexpr std::array<WordEntry, 17> kWords = {{
    {"black", {WordKind::kColour, kBlack, false}},
    {"blue", {WordKind::kColour, kBlue, false}},
    {"green", {WordKind::kColour, kGreen, false}},
    {"cyan", {WordKind::kColour, kCyan, false}},
    {"red", {WordKind::kColour, kRed, false}},
    {"magenta", {WordKind::kColour, kMagenta, false}},
    {"brown", {WordKind::kColour, kBrown, false}},
    {"yellow", {WordKind::kColour, kBrown, true}},
    {"white", {WordKind::kColour, kWhite, false}},
    {"grey", {WordKind::kColour, kWhite, false}},
    {"gray", {WordKind::kColour, kWhite, false}},
    {"bright", {WordKind::kBright, 0, false}},
    {"dim", {WordKind::kDark, 0, false}},
    {"dark", {WordKind::kDark, 0, false}},
    {"flashing", {WordKind::kFlashing, 0, false}},
    {"blinking", {WordKind::kFlashing, 0, false}},
    {"blink", {WordKind::kFlashing, 0, false}},
}};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Looks a word up, ignoring letter case.
Word ClassifyWord(std::string_view text) {
  if (text.size() == 2 && LowerAscii(text[0]) == 'o' && LowerAscii(text[1]) == 'n') {
    return {WordKind::kOn, 0, false};
  }
  for (const WordEntry& entry : kWords) {
    if (entry.text.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i) same = LowerAscii(text[i]) == entry.text[i];
    if (same) return entry.word;
  }
  return {};
}

// What one side of "on" says.
struct Side {
  int words = 0;
  int colour = -1;
  bool bright_colour = false;  // the colour itself is bright (yellow)
  bool bright = false;         // the word "bright"
  bool dark = false;
  bool flashing = false;
};

// Adds a word to a side; false when the side can no longer be a colour.
bool AddWord(Side* side, const Word& word) {
  ++side->words;
  switch (word.kind) {
    case WordKind::kColour:
      if (side->colour >= 0) return false;
      side->colour = word.colour;
      side->bright_colour = word.bright_colour;
      return true;
    case WordKind::kBright:
      side->bright = true;
      return true;
    case WordKind::kDark:
      side->dark = true;
      return true;
    case WordKind::kFlashing:
      side->flashing = true;
      return true;
    default:
      return false;
  }
}

// Adds a piece of text to the segment list, merged with a text piece before it.
void AppendText(std::vector<ColourSegment>* segments, std::string_view text) {
  if (text.empty()) return;
  if (segments->empty() || segments->back().is_colour) {
    segments->push_back(ColourSegment{false, 0, std::string()});
  }
  segments->back().text.append(text);
}

}  // namespace

int ParseColourName(std::string_view name) {
  Side fore;
  Side back;
  bool seen_on = false;
  size_t pos = 0;
  while (pos < name.size()) {
    if (IsBlank(name[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < name.size() && !IsBlank(name[end])) ++end;
    Word word = ClassifyWord(name.substr(pos, end - pos));
    pos = end;
    if (word.kind == WordKind::kOn) {
      if (seen_on) return -1;
      seen_on = true;
      continue;
    }
    if (!AddWord(seen_on ? &back : &fore, word)) return -1;
  }

  if (fore.words == 0 && !seen_on) return kDefaultAttribute;  // "``" or blanks only
  if (fore.colour < 0 || (fore.bright && fore.dark)) return -1;
  int attribute = fore.colour;
  if (fore.bright || (fore.bright_colour && !fore.dark)) attribute |= kBrightBit;
  if (seen_on) {
    if (back.words == 0 || back.bright || back.bright_colour) return -1;
    if (back.colour >= 0) attribute |= back.colour << kBackgroundShift;
  }
  if (fore.flashing || back.flashing) attribute |= kFlashingBit;
  return attribute;
}

std::vector<ColourSegment> SplitColourCodes(std::string_view text, char delimiter) {
  std::vector<ColourSegment> segments;
  if (delimiter == '\0') {  // no delimiter: nothing is a colour name
    AppendText(&segments, text);
    return segments;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find(delimiter, pos);
    if (open == std::string_view::npos) {
      AppendText(&segments, text.substr(pos));
      break;
    }
    AppendText(&segments, text.substr(pos, open - pos));
    size_t close = text.find(delimiter, open + 1);
    if (close == std::string_view::npos) {  // unpaired: ordinary text
      AppendText(&segments, text.substr(open));
      break;
    }
    int attribute = ParseColourName(text.substr(open + 1, close - open - 1));
    if (attribute >= 0) {
      segments.push_back(ColourSegment{true, static_cast<uint8_t>(attribute), std::string()});
      pos = close + 1;
    } else {
      // Not a colour: keep the text, and let the closing delimiter open the
      // next name, so a stray delimiter does not swallow a colour after it.
      AppendText(&segments, text.substr(open, close - open));
      pos = close;
    }
  }
  return segments;
}

}  // namespace doorkit
