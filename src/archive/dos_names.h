// DOS file names for the archivers and the copy command: wildcard matching
// without regard to letter case, and splitting a DOS file pattern into
// its folder and its name pattern.
#pragma once

#include <string>
#include <string_view>

namespace archive {

// "*" matches any run of characters, "?" exactly one; letter case is
// ignored. A pattern ending in ".*" also matches a name without an
// extension, so "*.*" matches every name. (The platform's folder search
// matches the same way.)
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

// The part of a stored or DOS name after its last "\" or "/".
std::string_view BaseName(std::string_view name);

// "OUT\*.*" -> folder "OUT" and pattern "*.*"; "FROMBBS.DAT" -> folder "."
// and pattern "FROMBBS.DAT". The folder is a native path.
struct FileSpec {
  std::string folder;
  std::string pattern;
};
FileSpec SplitFileSpec(std::string_view dos_spec);

// A native folder path whose parts DOS wrote in another letter case ("in/"
// for the folder IN): each part that does not exist as written is taken
// from the folder entry of the same name in any case. The path as given
// when no such folder is found.
std::string FindFolder(const std::string& native);

}  // namespace archive
