// The stored form of art library lines, and the packing of screen sources
// into a library. A stored line is the text reversed, with its first two byte
// pairs swapped and every top bit inverted; the library reader takes a line
// up to its newline and then passes over white space before the next one, so
// a stored line must not hold a line feed, begin with white space or look
// like an entry marker.
#include "game/art_library.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <set>
#include <utility>

#include "doorkit/ansi_parser.h"
#include "game/game_files.h"
#include "game/shared_file.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

constexpr char kEntryMarker[] = "@#";
constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kEndOfFile = 0x1a;  // SUB: the end of the art (a SAUCE record may follow)

// The white space the library reader passes over between lines.
bool IsReaderSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool StartsEntry(const std::string& line) { return line.compare(0, 2, kEntryMarker) == 0; }

// Screen names are compared in a field of this many characters.
constexpr size_t kMaxScreenName = 15;

// The next library line, at most kArtLineMax bytes (a longer one comes in
// pieces). The white space before a line is passed over, so empty lines
// never count and a stored line loses its leading blanks. "\r\n" ends a
// line as "\n" does (a library written on DOS), and the text ends at a NUL
// as a stored text always did.
bool ReadArtLine(FILE* file, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && IsReaderSpace(static_cast<unsigned char>(c))) {
  }
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
    if (c == '\r') {
      const int next = std::fgetc(file);
      if (next == '\n') break;
      if (next != EOF) std::ungetc(next, file);
    }
    line->push_back(static_cast<char>(c));
    if (line->size() == kArtLineMax) break;
  }
  if (size_t nul = line->find('\0'); nul != std::string::npos) line->resize(nul);
  return true;
}

// Swaps bytes 0/1 and 2/3, each pair only when it lies inside the text.
void SwapLeadingPairs(std::string& text) {
  if (text.size() >= 2) std::swap(text[0], text[1]);
  if (text.size() >= 4) std::swap(text[2], text[3]);
}

void InvertTopBits(std::string& text) {
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x80);
}

bool Fail(std::string* why, const std::string& reason) {
  if (why != nullptr) *why = reason;
  return false;
}

// Length of the escape sequence starting at text[at] (an ESC byte), as the
// terminal's parser reads it: a line is never cut where a key pressed
// between two pieces would stop the screen inside a sequence. A sequence
// cut off by the end of the text runs to the end.
size_t EscapeLength(const std::string& text, size_t at) {
  return doorkit::EscapeSequenceLength(std::string_view(text).substr(at));
}

// The places where an ANSI line may be cut: not inside an escape sequence
// and not between the CR and LF of its line end. Offset 0 and the end are
// not listed.
std::vector<size_t> CutPoints(const std::string& line) {
  std::vector<size_t> cuts;
  size_t i = 0;
  while (i < line.size()) {
    size_t step = 1;
    if (static_cast<unsigned char>(line[i]) == kEscape) {
      step = EscapeLength(line, i);
    } else if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
      step = 2;
    }
    i += step;
    if (i < line.size()) cuts.push_back(i);
  }
  return cuts;
}

// Stores one ANSI line (with its line end, if it has one), cut into pieces
// that each fit a library line. The reader joins the pieces back without
// adding anything, so a piece may not end in spaces (they would be lost) and
// must have a storable form; the longest such piece is taken each time.
bool StoreAnsiLine(const std::string& line, std::string* out, std::string* why) {
  const std::vector<size_t> cuts = CutPoints(line);
  size_t start = 0;
  while (start < line.size()) {
    std::string stored;
    std::string reason;
    const size_t rest = line.size() - start;
    if (rest <= kArtLineMax) {
      const std::string piece = line.substr(start);
      if (piece.back() == ' ') {
        return Fail(why, "ends in spaces without a line end (the library cannot keep them)");
      }
      if (!ScrambleArtLine(piece, &stored, &reason)) return Fail(why, reason);
      *out += stored;
      *out += '\n';
      return true;
    }
    // Try the cut points from the farthest that fits back towards the start.
    bool stored_one = false;
    auto it = std::upper_bound(cuts.begin(), cuts.end(), start + kArtLineMax);
    while (it != cuts.begin()) {
      --it;
      if (*it <= start) break;
      const std::string piece = line.substr(start, *it - start);
      if (piece.back() == ' ') continue;
      if (!ScrambleArtLine(piece, &stored, &reason)) continue;
      *out += stored;
      *out += '\n';
      start = *it;
      stored_one = true;
      break;
    }
    if (!stored_one) {
      return Fail(why, "is too long and has no place where it can be cut into library lines");
    }
  }
  return true;
}

// The file name's extension, upper-cased, without its dot ("" when none).
std::string UpperExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < base) return "";
  return platform::UpperCase(path.substr(dot + 1));
}

// Appends one entry's content lines. Lines are counted from 1 for messages.
bool PackContent(const std::string& bytes, bool ansi, std::string* out, std::string* why) {
  const size_t end = ansi ? std::min(bytes.find(static_cast<char>(kEndOfFile)), bytes.size()) : bytes.size();
  size_t start = 0;
  int line_number = 0;
  while (start < end) {
    ++line_number;
    size_t newline = bytes.find('\n', start);
    const size_t next = (newline == std::string::npos || newline >= end) ? end : newline + 1;
    std::string line = bytes.substr(start, next - start);
    start = next;
    std::string reason;
    bool ok;
    if (ansi) {
      ok = StoreAnsiLine(line, out, &reason);
    } else {
      // The reader prints its own line end after each line; a blank line is
      // kept as one space, which reads back as "".
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) line = " ";
      std::string stored;
      ok = ScrambleArtLine(line, &stored, &reason);
      if (ok) *out += stored + "\n";
    }
    if (!ok) return Fail(why, "line " + std::to_string(line_number) + ": " + reason);
  }
  return true;
}

}  // namespace

void UnscrambleArtLine(std::string& text) {
  InvertTopBits(text);
  SwapLeadingPairs(text);
  std::reverse(text.begin(), text.end());
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

bool ScrambleArtLine(const std::string& text, std::string* stored, std::string* why) {
  if (text.empty()) return Fail(why, "an empty line would be skipped by the reader");
  if (text.size() > kArtLineMax) {
    return Fail(why, "longer than " + std::to_string(kArtLineMax) + " characters");
  }
  std::string out(text.rbegin(), text.rend());
  SwapLeadingPairs(out);
  InvertTopBits(out);
  // Name the character the artist has to change: 0x8A and 0x80 in the text.
  if (out.find('\n') != std::string::npos) return Fail(why, "byte 0x8A would be stored as a line feed");
  if (out.find('\0') != std::string::npos) return Fail(why, "byte 0x80 would be stored as a NUL");
  if (IsReaderSpace(static_cast<unsigned char>(out[0]))) {
    return Fail(why, "its stored form would begin with white space");
  }
  if (out.compare(0, 2, kEntryMarker) == 0) return Fail(why, "its stored form would begin with \"@#\"");
  // The reader takes a carriage return before the line feed as part of the
  // line end (a library written on DOS).
  if (out.back() == '\r') return Fail(why, "byte 0x8D would be stored as a carriage return at the line end");
  *stored = std::move(out);
  return true;
}

std::string ArtEntryName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  return platform::UpperCase(base);
}

bool PackArtLibrary(const std::vector<ArtSource>& sources, std::string* library, std::string* why) {
  std::string out;
  std::set<std::string> names;
  for (const ArtSource& source : sources) {
    const std::string extension = UpperExtension(source.path);
    if (extension != "ANS" && extension != "ASC") {
      return Fail(why, source.path + ": not an .ANS or .ASC screen");
    }
    const std::string name = ArtEntryName(source.path);
    std::string stored_name;
    std::string reason;
    // The marker and the name share one library line, and the reader drops
    // the spaces at the end of a name.
    if (name.empty() || name.back() == ' ') {
      reason = "it is empty or ends in a space";
    } else if (name.size() + 2 > kArtLineMax) {
      reason = "it is too long";
    } else {
      ScrambleArtLine(name, &stored_name, &reason);
    }
    if (!reason.empty()) {
      return Fail(why, source.path + ": entry name \"" + name + "\" cannot be stored: " + reason);
    }
    if (!names.insert(name).second) {
      return Fail(why, source.path + ": a second screen named " + name);
    }
    out += kEntryMarker + stored_name + "\n";
    if (!PackContent(source.bytes, extension == "ANS", &out, &reason)) {
      return Fail(why, source.path + " " + reason);
    }
  }
  *library = std::move(out);
  return true;
}

bool ReadArtEntry(ArtLibrary library, const std::string& name, std::vector<std::string>* lines) {
  lines->clear();
  const std::string path = ArtLibraryPath(library);
  if (!platform::FileExists(path)) return false;
  // Deny-write: other nodes may show the library with us, nobody rewrites it.
  FILE* file = FOpenRetry(path, "rt", platform::Share::kDenyWrite);
  if (file == nullptr) return false;

  const std::string wanted = name.substr(0, kMaxScreenName);
  std::string line;
  bool found = false;
  while (!found && ReadArtLine(file, &line)) {
    if (!StartsEntry(line)) continue;
    std::string entry = line.substr(2);
    UnscrambleArtLine(entry);
    // An entry without a name is no entry of any screen.
    found = !entry.empty() && strcasecmp(entry.c_str(), wanted.c_str()) == 0;
  }
  while (found && ReadArtLine(file, &line) && !StartsEntry(line)) {
    UnscrambleArtLine(line);
    lines->push_back(line);
  }
  std::fclose(file);
  return found;
}
