// The door's command line: the kit's switches and the rest, and the DOS-style
// splitting of command lines into arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

struct CommandLine {
  int node = -1;         // -N n / -NODE n; -1 when not given
  bool local = false;    // -L / -LOCAL
  std::string dropfile;  // -D path / -DROPFILE path
  int handle = -1;       // -H n / -HANDLE n
  bool utf8 = false;     // -U / -UTF8
  bool help = false;     // -?, /? or --help
  bool version = false;  // -V or --version
  std::string rest;      // every other word, in order, joined by single spaces
};

// Splits a command line into words the way DOS programs did: blanks separate
// words; double quotes group blanks into a word and are removed.
std::vector<std::string> SplitDosCommandLine(std::string_view text);

// Joins arguments back into one command line, quoting words with blanks.
std::string JoinCommandLine(const std::vector<std::string>& words);

// Takes the kit's switches out of a command line. Switches are matched
// without regard to letter case; a switch's value may follow it as the next
// word or be attached to it ("-N2"). The values of the switches are not part
// of `rest`.
CommandLine ParseCommandLine(std::string_view text);

}  // namespace doorkit
