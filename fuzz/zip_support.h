// The archive harnesses' folders: the archive A.ZIP in the game folder and
// the target folder OUTER\TARGET\ below it, and the check that an
// extraction wrote nothing anywhere but plain files in the target folder.
#pragma once

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <zip.h>

#include "archive/archivers.h"
#include "fuzz_support.h"

namespace fuzz {

namespace fs = std::filesystem;

inline std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

inline void PrepareExtraction(const std::string& archive) {
  EnterGameFolder();
  ClearGameFolder();
  fs::create_directories("OUTER/TARGET");
  WriteFile("A.ZIP", archive);
}

// The base names of the archive's entries, as far as libzip can list them.
inline std::set<std::string> EntryBaseNames(const std::string& path) {
  std::set<std::string> names;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (zip == nullptr) return names;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) continue;
    const std::string text = name;
    const size_t slash = text.find_last_of("/\\");
    names.insert(slash == std::string::npos ? text : text.substr(slash + 1));
  }
  zip_discard(zip);
  return names;
}

// PKUNZIP as the league runs it, with the options the input picks, into
// OUTER\TARGET\; then the folders are checked.
inline int ExtractAndCheck(uint8_t options, const std::string& pattern) {
  std::vector<std::string> args;
  if (options & 1) args.push_back("-o");
  if (options & 2) args.push_back("-x*.EXE");
  args.push_back("A.ZIP");
  if (options & 4) args.push_back(pattern.empty() ? "*.DAT" : pattern);
  args.push_back("OUTER\\TARGET\\");
  if (options & 8) WriteFile("OUTER/TARGET/KEEP.DAT", "kept");
  std::ostringstream messages;
  const int result = archive::RunPkunzip(args, messages);

  FUZZ_CHECK(Names(".") == (std::set<std::string>{"A.ZIP", "OUTER"}));
  FUZZ_CHECK(Names("OUTER") == std::set<std::string>{"TARGET"});
  // Plain files named as entries of the archive: no folder, no link, no
  // temporary file left behind.
  const std::set<std::string> entries = EntryBaseNames("A.ZIP");
  for (const auto& entry : fs::directory_iterator("OUTER/TARGET")) {
    FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink());
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(entries.count(name) == 1 || name == "KEEP.DAT");
  }
  if (result == archive::kUnzipDamaged) {
    const std::set<std::string> left = Names("OUTER/TARGET");
    FUZZ_CHECK(left.empty() || left == std::set<std::string>{"KEEP.DAT"});
  }
  return result;
}

}  // namespace fuzz
