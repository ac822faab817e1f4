// PKUNZIP: extracts files from a ZIP archive, flat by base name, into the
// working folder or a target folder given as an argument ending in "\".
// Options: -o overwrite existing files (without it they are kept, never
// asked about: there is no one to ask), -x<files> exclude, -t test: every
// selected entry is read whole and its checksum checked, nothing written.
// Entries whose stored names are absolute, carry a drive letter or a ".."
// component, and symbolic links are refused (error level kUnzipRefused).
// Every file is first written whole to a temporary name in the target
// folder; only when all of them are complete are they renamed into place,
// so a damaged archive, or one that does not fit, leaves nothing behind.
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archivers.h"
#include "archive/dos_names.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace archive {
namespace {

struct UnzipOptions {
  bool overwrite = false;
  bool test = false;
  std::string archive;
  std::string target = ".";
  std::vector<std::string> specs;
  std::vector<std::string> excludes;
};

struct Extraction {
  zip_uint64_t index = 0;
  std::string name;
  fs::path temporary;
  fs::path final_path;
  time_t mtime = 0;
  zip_uint64_t size = 0;
};

bool ParseUnzipOptions(const std::vector<std::string>& args, UnzipOptions* options, std::ostream& out) {
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      std::string option = platform::UpperCase(arg.substr(1));
      if (option[0] == 'X') {
        if (option.size() == 1) return false;
        options->excludes.push_back(arg.substr(2));
        continue;
      }
      for (char c : option) {
        if (c == 'O') {
          options->overwrite = true;
        } else if (c == 'T') {
          options->test = true;
        } else {
          out << "PKUNZIP: unknown option " << arg << "\n";
          return false;
        }
      }
    } else if (options->archive.empty()) {
      options->archive = platform::NativePath(arg);
    } else if (arg.back() == '\\' || arg.back() == '/') {
      options->target = FindFolder(platform::NativePath(arg));
    } else {
      options->specs.push_back(arg);
    }
  }
  if (options->archive.empty()) return false;
  if (options->specs.empty()) options->specs.push_back("*.*");
  return true;
}

// A stored name that could reach outside the target folder.
bool UnsafeName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  std::string_view base = BaseName(name);
  return base == "." || base.empty();
}

bool IsSymbolicLink(zip_t* zip, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
  constexpr zip_uint32_t kTypeMask = 0170000, kLink = 0120000;  // the Unix file type bits
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kTypeMask) == kLink;
}

bool Selected(const UnzipOptions& options, std::string_view base) {
  bool wanted = false;
  for (const std::string& file_spec : options.specs) wanted = wanted || DosWildcardMatch(BaseName(file_spec), base);
  for (const std::string& exclude : options.excludes) {
    if (DosWildcardMatch(BaseName(exclude), base)) return false;
  }
  return wanted;
}

// Writes one entry whole to its temporary file: damaged when the entry
// cannot be read to its stored length with a good checksum.
enum class WriteResult { kOk, kDamaged, kWriteFailed };
WriteResult WriteEntry(zip_t* zip, Extraction* extraction) {
  zip_file_t* entry = zip_fopen_index(zip, extraction->index, 0);
  if (!entry) return WriteResult::kDamaged;
  // A fresh name of our own: the create fails when the name is taken.
  int file = -1;
  fs::path temporary;
  for (int attempt = 0; file < 0 && attempt < 1000; ++attempt) {
    temporary = extraction->final_path.parent_path() / (".PKUNZIP." + std::to_string(attempt) + ".TMP");
    file = platform::CreateNewFile(temporary.native());
  }
  if (file < 0) {
    zip_fclose(entry);
    return WriteResult::kWriteFailed;
  }
  extraction->temporary = temporary;
  WriteResult result = WriteResult::kOk;
  zip_uint64_t total = 0;
  char buffer[16384];
  for (;;) {
    zip_int64_t got = zip_fread(entry, buffer, sizeof buffer);
    if (got < 0) {
      result = WriteResult::kDamaged;
      break;
    }
    if (got == 0) break;
    total += static_cast<zip_uint64_t>(got);
    if (!platform::WriteFully(file, buffer, static_cast<size_t>(got))) {
      result = WriteResult::kWriteFailed;
      break;
    }
  }
  if (zip_fclose(entry) != 0 && result == WriteResult::kOk) result = WriteResult::kDamaged;
  if (total != extraction->size && result == WriteResult::kOk) result = WriteResult::kDamaged;
  if (!platform::CloseFile(file) && result == WriteResult::kOk) result = WriteResult::kWriteFailed;
  if (result == WriteResult::kOk) {
    std::error_code ignored;
    auto when = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(extraction->mtime));
    fs::last_write_time(extraction->temporary, when, ignored);
  }
  return result;
}

// Reads one entry to its end: false when it cannot be read to its stored
// length with a good checksum.
bool EntryIsSound(zip_t* zip, zip_uint64_t index, zip_uint64_t size) {
  zip_file_t* entry = zip_fopen_index(zip, index, 0);
  if (!entry) return false;
  zip_uint64_t total = 0;
  char buffer[16384];
  zip_int64_t got;
  while ((got = zip_fread(entry, buffer, sizeof buffer)) > 0) total += static_cast<zip_uint64_t>(got);
  const bool closed = zip_fclose(entry) == 0;
  return got == 0 && closed && total == size;
}

// The test: every selected entry read, none written. Damage outweighs a
// refused name.
int TestEntries(zip_t* zip, const UnzipOptions& options, std::ostream& out) {
  int result = kUnzipOk;
  bool matched = false;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(zip, index, 0, &stat) != 0 || !stat.name) {
      out << "  Damaged: entry " << i << "\n";
      result = kUnzipDamaged;
      continue;
    }
    const std::string name = stat.name;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // a folder
    if (!Selected(options, BaseName(name))) continue;
    matched = true;
    if (UnsafeName(name) || IsSymbolicLink(zip, index)) {
      out << "  Refused: " << name << " (unsafe name or link)\n";
      if (result == kUnzipOk) result = kUnzipRefused;
    } else if (!EntryIsSound(zip, index, stat.size)) {
      out << "  Damaged: " << name << "\n";
      result = kUnzipDamaged;
    } else {
      out << "  Testing: " << name << " OK\n";
    }
  }
  if (!matched) out << "PKUNZIP: no file matched\n";
  return matched || result != kUnzipOk ? result : kUnzipNoMatch;
}

}  // namespace

int RunPkunzip(const std::vector<std::string>& args, std::ostream& out) {
  UnzipOptions options;
  if (!ParseUnzipOptions(args, &options, out)) {
    out << "PKUNZIP: usage: PKUNZIP [-o] [-t] [-x<files>] archive[.ZIP] [files...] [target\\]\n";
    return kUnzipBadParameters;
  }
  std::error_code error;
  if (!fs::is_regular_file(options.archive, error) && BaseName(options.archive).find('.') == std::string_view::npos) {
    options.archive += ".ZIP";
  }
  if (!fs::is_regular_file(options.archive, error)) {
    out << "PKUNZIP: archive not found: " << options.archive << "\n";
    return kUnzipNoArchive;
  }
  if (!fs::is_directory(options.target, error)) {
    out << "PKUNZIP: target folder not found: " << options.target << "\n";
    return kUnzipBadParameters;
  }

  int zip_error = 0;
  zip_t* zip = zip_open(options.archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zip_error);
  if (!zip) {
    out << "PKUNZIP: " << options.archive << " is damaged or not a ZIP file\n";
    return kUnzipDamaged;
  }
  out << "Searching ZIP: " << options.archive << "\n";
  if (options.test) {
    const int tested = TestEntries(zip, options, out);
    zip_discard(zip);
    return tested;
  }

  int result = kUnzipOk;
  bool matched = false;
  std::vector<Extraction> extractions;
  zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(zip, index, 0, &stat) != 0 || !stat.name) continue;
    std::string name = stat.name;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // a folder
    std::string base(BaseName(name));
    if (!Selected(options, base)) continue;
    matched = true;
    if (UnsafeName(name) || IsSymbolicLink(zip, index)) {
      out << "  Refused: " << name << " (unsafe name or link)\n";
      result = kUnzipRefused;
      continue;
    }
    Extraction extraction{index, base, {}, fs::path(options.target) / base, stat.mtime, stat.size};
    if (!options.overwrite && fs::exists(fs::symlink_status(extraction.final_path, error))) {
      out << "  Skipped: " << base << " (exists; -o overwrites)\n";
      if (result == kUnzipOk) result = kUnzipWarning;
      continue;
    }
    // A later entry of the same base name replaces an earlier one.
    std::erase_if(extractions, [&](const Extraction& e) { return e.final_path == extraction.final_path; });
    extractions.push_back(extraction);
  }
  if (!matched) {
    zip_discard(zip);
    out << "PKUNZIP: no file matched\n";
    return kUnzipNoMatch;
  }

  // All files whole first; then into place.
  int failure = kUnzipOk;
  for (size_t i = 0; i < extractions.size() && failure == kUnzipOk; ++i) {
    WriteResult written = WriteEntry(zip, &extractions[i]);
    if (written == WriteResult::kDamaged) {
      out << "PKUNZIP: " << extractions[i].name << " is damaged; nothing extracted\n";
      failure = kUnzipDamaged;
    } else if (written == WriteResult::kWriteFailed) {
      out << "PKUNZIP: cannot write " << extractions[i].name << "; nothing extracted\n";
      failure = kUnzipDiskFull;
    }
  }
  zip_discard(zip);
  if (failure != kUnzipOk) {
    for (const Extraction& e : extractions) {
      if (!e.temporary.empty()) fs::remove(e.temporary, error);
    }
    return failure;
  }
  for (const Extraction& e : extractions) {
    fs::rename(e.temporary, e.final_path, error);
    if (error) {
      out << "PKUNZIP: cannot write " << e.name << "\n";
      fs::remove(e.temporary, error);
      failure = kUnzipDiskFull;
      continue;
    }
    out << "  Inflating: " << e.name << "\n";
  }
  return failure != kUnzipOk ? failure : result;
}

}  // namespace archive
