// Our art libraries, ZEP_RIP.ART, ZEP_ANS.ART and ZEP_ASC.ART: text files
// of stored lines in which "@#name" starts an entry and the lines up to the
// next "@#" line are its screen. A library keeps each line reversed, with its
// first two byte pairs swapped and every byte's top bit inverted;
// ScrambleArtLine and UnscrambleArtLine are each other's inverse. Here are
// the stored form, the packing of screens into a library (tools/artpack)
// and the reading of an entry back (the game's screens).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class ArtLibrary { kRip, kAnsi, kAscii };

// Its file: ArtLibraryPath in game/game_files.h.

// The lines of a library's entry, by screen name (its first 15 characters,
// in any letter case), as text; false when the library or the entry is not
// there. Other nodes may read the library at the same time.
bool ReadArtEntry(ArtLibrary library, const std::string& name, std::vector<std::string>* lines);

// Stored form to text, in place; trailing spaces are removed.
void UnscrambleArtLine(std::string& text);

// Text to stored form. False, with the reason, when the stored form could not
// be read back as the same line: it would be empty (the reader skips empty
// lines), contain a line feed or a NUL, begin with white space or with the
// entry marker "@#", or be longer than a library line may be (263 characters).
// Spaces at the end are stored, but the reader drops them.
bool ScrambleArtLine(const std::string& text, std::string* stored, std::string* why);

// The longest line a library may hold, line feed not counted.
inline constexpr size_t kArtLineMax = 263;

// The entry name a screen file gives: its base name without the extension,
// upper-cased ("art/zep_1.ans" gives "ZEP_1").
std::string ArtEntryName(const std::string& path);

// One screen to pack: the file it came from (which names the entry and says
// by its extension whether it is an ANSI or a plain ASCII screen) and its bytes.
struct ArtSource {
  std::string path;
  std::string bytes;
};

// Builds a library from screens, in order. An .ANS screen is cut after each
// line feed, keeping the line ends, and stops at a SUB byte; a line too long
// for the library is cut into pieces outside escape sequences. An .ASC
// screen is stored line by line without line ends, a blank line as one
// space. False, with the file, line and reason, when anything cannot be
// stored; *library is then left as it was.
bool PackArtLibrary(const std::vector<ArtSource>& sources, std::string* library, std::string* why);
