// artpack OUTPUT.ART file...: packs screen sources (.ANS and .ASC) into an
// art library. The library is written to a temporary file beside OUTPUT and
// renamed into place only when every screen could be stored, so a failed run
// leaves no half-written library behind.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "game/art_library.h"
#include "platform/platform.h"

namespace {

// A screen is a few kilobytes; anything far larger is not a screen.
constexpr std::uintmax_t kMaxSourceBytes = 1 << 20;

// Reads a whole source file, refusing one too large to be a screen.
bool ReadSource(const std::string& path, std::string* bytes, std::string* why) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    *why = path + ": cannot read it (" + error.message() + ")";
    return false;
  }
  if (size > kMaxSourceBytes) {
    *why = path + ": too large for a screen (" + std::to_string(size) + " bytes)";
    return false;
  }
  if (!platform::ReadWholeFile(path, bytes) || bytes->size() > kMaxSourceBytes) {
    *why = path + ": cannot read it";
    return false;
  }
  return true;
}

// Writes the library beside its final place and renames it there.
bool WriteLibrary(const std::string& path, const std::string& library, std::string* why) {
  const std::string temporary = path + ".tmp";
  if (!platform::RewriteFile(temporary, library)) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    *why = temporary + ": cannot write it";
    return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    *why = path + ": cannot put the library in place";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: artpack OUTPUT.ART file.ANS|file.ASC...\n");
    return 1;
  }
  std::vector<ArtSource> sources;
  std::string why;
  for (int i = 2; i < argc; ++i) {
    ArtSource source{argv[i], ""};
    if (!ReadSource(source.path, &source.bytes, &why)) {
      std::fprintf(stderr, "artpack: %s\n", why.c_str());
      return 1;
    }
    sources.push_back(std::move(source));
  }
  std::string library;
  if (!PackArtLibrary(sources, &library, &why) || !WriteLibrary(argv[1], library, &why)) {
    std::fprintf(stderr, "artpack: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
