// PKZIP: adds files to a ZIP archive. Options: -a add (the default), -u add
// new files and replace changed ones, -f replace changed ones only, -m move
// (delete each file that was stored, once the archive is safely written),
// -e[x|n|f|s|0] compression, -x<files> exclude. File patterns are DOS
// paths with * and ? that ignore letter case; names are stored bare and in
// upper case, as DOS holds them. Each file is read under the game's sharing
// lock: deny-write, and exclusive when it is to be moved, held until it is
// deleted, so a node appending to a packet in OUT\ meanwhile waits and
// writes a new file instead of losing its record; a file that a writer
// holds is left for the next run.
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

enum class Mode { kAdd, kUpdate, kFreshen };

struct ZipOptions {
  Mode mode = Mode::kAdd;
  bool move = false;
  int level = 0;  // 0: the library's default
  bool store = false;
  std::string archive;
  std::vector<std::string> specs;
  std::vector<std::string> excludes;
};

struct Candidate {
  fs::path path;
  std::string stored_name;
  std::time_t mtime = 0;
  std::uintmax_t size = 0;
  int fd = -1;  // the shared open, held from reading until the end
};

bool ParseZipOptions(const std::vector<std::string>& args, ZipOptions* options, std::ostream& out) {
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      std::string option = platform::UpperCase(arg.substr(1));
      if (option[0] == 'X') {
        if (option.size() == 1) return false;
        options->excludes.push_back(arg.substr(2));
      } else if (option[0] == 'E' && option.size() <= 2) {
        char how = option.size() == 2 ? option[1] : 'N';
        if (how == 'X')
          options->level = 9;
        else if (how == 'N')
          options->level = 6;
        else if (how == 'F')
          options->level = 3;
        else if (how == 'S')
          options->level = 1;
        else if (how == '0')
          options->store = true;
        else
          return false;
      } else {
        for (char c : option) {
          if (c == 'A')
            options->mode = Mode::kAdd;
          else if (c == 'U')
            options->mode = Mode::kUpdate;
          else if (c == 'F')
            options->mode = Mode::kFreshen;
          else if (c == 'M')
            options->move = true;
          else {
            out << "PKZIP: unknown option " << arg << "\n";
            return false;
          }
        }
      }
    } else if (options->archive.empty()) {
      options->archive = platform::NativePath(arg);
    } else {
      options->specs.push_back(arg);
    }
  }
  if (options->archive.empty()) return false;
  // An archive name without an extension gets .ZIP.
  if (BaseName(options->archive).find('.') == std::string_view::npos) options->archive += ".ZIP";
  if (options->specs.empty()) options->specs.push_back("*.*");
  return true;
}

std::time_t FileTime(const fs::path& path, std::error_code& error) {
  auto when = fs::last_write_time(path, error);
  if (error) return 0;
  auto system = std::chrono::file_clock::to_sys(when);
  return std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
}

bool Excluded(const ZipOptions& options, std::string_view name) {
  for (const std::string& exclude : options.excludes) {
    if (DosWildcardMatch(BaseName(exclude), name)) return true;
  }
  return false;
}

// The regular files that the patterns name, by stored name; the
// archive itself is never one of them.
std::map<std::string, Candidate> FindFiles(const ZipOptions& options) {
  std::map<std::string, Candidate> found;
  for (const std::string& file_spec : options.specs) {
    FileSpec split = SplitFileSpec(file_spec);
    for (const std::string& name : platform::FindFiles(split.folder, split.pattern)) {
      if (Excluded(options, name)) continue;
      std::error_code ignored;
      fs::path path = fs::path(split.folder) / name;
      if (fs::equivalent(path, options.archive, ignored)) continue;
      Candidate candidate{path, platform::UpperCase(name)};
      candidate.mtime = FileTime(path, ignored);
      found.emplace(candidate.stored_name, candidate);
    }
  }
  return found;
}

// DOS keeps times to two seconds.
bool SameTime(std::time_t a, std::time_t b) { return (a > b ? a - b : b - a) < 2; }

// Opens the file under its sharing lock and reads it whole; the open stays
// with the candidate. False when it cannot be opened (or a writer holds it).
bool ReadWhole(Candidate* file, bool move, std::string* bytes) {
  platform::OpenError error;
  file->fd = platform::ShareOpen(file->path.string(), platform::Open::kRead,
                                 move ? platform::Share::kExclusive : platform::Share::kDenyWrite, &error);
  if (file->fd < 0) return false;
  const int64_t length = platform::FileLength(file->fd);
  if (length < 0) return false;
  bytes->resize(static_cast<size_t>(length));
  if (platform::ReadAt(file->fd, 0, bytes->data(), bytes->size()) != length) return false;
  file->size = bytes->size();
  return true;
}

void CloseAll(std::map<std::string, Candidate>* files) {
  for (auto& [name, file] : *files) {
    if (file.fd >= 0) platform::CloseShared(file.fd);
    file.fd = -1;
  }
}

}  // namespace

int RunPkzip(const std::vector<std::string>& args, std::ostream& out) {
  ZipOptions options;
  if (!ParseZipOptions(args, &options, out)) {
    out << "PKZIP: usage: PKZIP [-a|-u|-f] [-m] [-ex] [-x<files>] archive[.ZIP] files...\n";
    return kZipBadParameters;
  }
  std::error_code error;
  bool existed = fs::exists(options.archive, error);
  std::map<std::string, Candidate> files = FindFiles(options);

  int zip_error = 0;
  zip_t* zip = zip_open(options.archive.c_str(), ZIP_CREATE, &zip_error);
  if (!zip) {
    out << "PKZIP: " << options.archive << " is not a readable ZIP file\n";
    return kZipDamaged;
  }
  out << (existed ? "Updating ZIP: " : "Creating ZIP: ") << options.archive << "\n";

  // The bytes stay alive until zip_close has written them.
  std::vector<std::string> contents;
  contents.reserve(files.size());
  std::vector<const Candidate*> stored;
  int result = kZipOk;
  for (auto& [name, file] : files) {
    zip_stat_t stat;
    zip_int64_t index = zip_name_locate(zip, name.c_str(), ZIP_FL_NOCASE);
    bool present = index >= 0 && zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0;
    if (options.mode == Mode::kFreshen && !present) continue;
    std::string bytes;
    if (!ReadWhole(&file, options.move, &bytes)) {
      out << "  Cannot open " << file.path.string() << " (in use?): left for the next run\n";
      result = kZipCannotOpenFile;
      continue;
    }
    if (options.mode != Mode::kAdd && present && SameTime(stat.mtime, file.mtime) && stat.size == file.size) continue;
    contents.push_back(std::move(bytes));
    zip_source_t* source = zip_source_buffer(zip, contents.back().data(), contents.back().size(), 0);
    if (!source) {
      zip_discard(zip);
      CloseAll(&files);
      return kZipWriteFailed;
    }
    if (present) {
      if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) != 0) {
        zip_source_free(source);
        zip_discard(zip);
        CloseAll(&files);
        return kZipWriteFailed;
      }
    } else {
      index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_CP437);
      if (index < 0) {
        zip_source_free(source);
        zip_discard(zip);
        CloseAll(&files);
        return kZipWriteFailed;
      }
    }
    auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(zip, at, options.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(options.level));
    zip_file_set_mtime(zip, at, file.mtime, 0);
    zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_DOS, 0x20);  // the DOS archive bit
    out << (present ? "  Updating: " : "  Adding: ") << name << "\n";
    stored.push_back(&file);
  }

  if (stored.empty()) {
    zip_discard(zip);
    CloseAll(&files);
    out << "Nothing to do!\n";
    return result == kZipOk ? kZipNothingToDo : result;
  }
  if (zip_close(zip) != 0) {
    out << "PKZIP: cannot write " << options.archive << ": " << zip_strerror(zip) << "\n";
    zip_discard(zip);
    CloseAll(&files);
    return kZipWriteFailed;
  }

  // Moving: only what was stored, still under the lock it was read with.
  if (options.move) {
    for (const Candidate* file : stored) platform::RemoveFile(file->path.string());
  }
  CloseAll(&files);
  return result;
}

}  // namespace archive
