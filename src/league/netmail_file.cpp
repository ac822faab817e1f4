// The netmail folder and its message files: testing the folder, joining
// The netmail folder and its message files: testing the folder, joining
// paths, numbering the next message (from 2 up: 1.msg is a tosser's
// high-water mark) and writing a message file so that two processes writing
// netmail at the same moment never share a number, and no message file is
// ever seen cut short.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "league/netmail.h"
#include "platform/platform.h"

namespace {

// A broken precondition is a fault in the program itself: report it the way
// the runtime reports an assertion, naming this module, and stop.
[[noreturn]] void AssertionFailed(const char* condition, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file gamesdk\\NETMAIL, line %d\n", condition, line);
  std::abort();
}

#define NETMAIL_ASSERT(condition) ((condition) ? (void)0 : AssertionFailed(#condition, __LINE__))

// A message file name's number: its leading digits (0 when there are none),
// as an unsigned 32-bit number, saturating rather than wrapping.
uint32_t LeadingNumber(const std::string& name) {
  uint64_t number = 0;
  for (char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    number = number * 10 + static_cast<uint64_t>(c - '0');
    if (number > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(number);
}

// Message numbers taken by other writers between our look at the folder and
// our create are skipped; this many in a row means something else is wrong.
constexpr int kMaxNumberClashes = 1000;

// Room for the folder, a backslash and "<number>.msg".
constexpr size_t kMessagePathSize = PATH_CHARS + 1 + 24 + 1;

}  // namespace

bool DirectoryExists(const char* pszDirName) {
  NETMAIL_ASSERT(pszDirName != NULL);
  // The folder setting is limited to PATH_CHARS; a longer path is not taken
  // for the folder at all rather than being cut to some other folder.
  const size_t length = std::strlen(pszDirName);
  if (length > PATH_CHARS) return false;
  std::string path(pszDirName, length);
  if (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.empty()) return false;
  return platform::IsFolder(path);
}

bool JoinPath(const char* pszPath, const char* pszFilename, char* pszOut, size_t out_size) {
  NETMAIL_ASSERT(pszPath != NULL);
  NETMAIL_ASSERT(pszFilename != NULL);
  NETMAIL_ASSERT(pszOut != NULL);
  NETMAIL_ASSERT(pszPath != pszOut);
  NETMAIL_ASSERT(pszFilename != pszOut);
  const size_t path_length = std::strlen(pszPath);
  const bool add_backslash = path_length == 0 || pszPath[path_length - 1] != '\\';
  const size_t needed = path_length + (add_backslash ? 1 : 0) + std::strlen(pszFilename) + 1;
  if (needed > out_size) {
    if (out_size > 0) pszOut[0] = '\0';
    return false;
  }
  std::snprintf(pszOut, out_size, "%s%s%s", pszPath, add_backslash ? "\\" : "", pszFilename);
  return true;
}

int64_t NextMessageNumber(const std::string& folder) {
  uint32_t highest = 0;
  for (const std::string& name : platform::FindFiles(folder, "*.msg")) {
    const uint32_t number = LeadingNumber(name);
    if (number > highest) highest = number;
  }
  return std::max(static_cast<int64_t>(highest) + 1, kFirstMessageNumber);
}

namespace {

// The message's bytes into a file of the next free number, claimed by its
// create and written after: for folders whose file system has no second
// names (links).
bool WriteClaimed(const std::string& folder, const std::string& bytes, int64_t next, int64_t* number) {
  char path[kMessagePathSize];
  int fd = -1;
  // kCreateNew makes the create itself the claim on the number: another process
  // that counted the same folder finds the file there and moves on to the
  // next number instead of writing over our message.
  for (int clashes = 0; fd < 0; ++clashes, ++next) {
    if (clashes == kMaxNumberClashes) return false;
    char name[32];
    std::snprintf(name, sizeof name, "%" PRId64 ".msg", next);
    if (!JoinPath(folder.c_str(), name, path, sizeof path)) return false;
    platform::OpenError error;
    fd = platform::ShareOpen(path, platform::Open::kWrite | platform::Open::kCreateNew, platform::Share::kExclusive,
                             &error);
    if (fd < 0 && !platform::FileExists(path) && !platform::IsFolder(path)) return false;
    if (fd >= 0 && number != nullptr) *number = next;
  }
  const bool written = platform::WriteAt(fd, 0, bytes.data(), bytes.size());
  platform::CloseShared(fd);
  if (!written) platform::RemoveFile(path);
  return written;
}

}  // namespace

bool WriteStoredMessage(const std::string& folder, const StoredMessageHeader& header, const std::string& text,
                        int64_t* number) {
  uint8_t head[kStoredMessageHeaderSize];
  EncodeStoredMessageHeader(header, head);
  // The text goes out with its terminating NUL.
  const std::string bytes = std::string(reinterpret_cast<const char*>(head), sizeof head) + text + '\0';
  int64_t next = NextMessageNumber(folder);

  // Written whole under a name of our own, then given its number as a
  // second name that must be new: the mailer never finds a message cut
  // short, not even one of a run killed half way, and two writers that
  // counted the same folder never share a number.
  char own[32];
  std::snprintf(own, sizeof own, "tablewin-%08" PRIx32 ".tmp", static_cast<uint32_t>(platform::EntropySeed()));
  char temporary[kMessagePathSize];
  if (!JoinPath(folder.c_str(), own, temporary, sizeof temporary)) return false;
  if (!platform::RewriteFile(temporary, bytes)) {
    platform::RemoveFile(temporary);
    return false;
  }
  for (int clashes = 0; clashes < kMaxNumberClashes; ++clashes, ++next) {
    char name[32];
    std::snprintf(name, sizeof name, "%" PRId64 ".msg", next);
    char path[kMessagePathSize];
    if (!JoinPath(folder.c_str(), name, path, sizeof path)) break;
    if (platform::LinkNewName(temporary, path)) {
      platform::RemoveFile(temporary);
      if (number != nullptr) *number = next;
      return true;
    }
    if (errno == EEXIST) continue;
    // No second names here: the message is written in place.
    platform::RemoveFile(temporary);
    return WriteClaimed(folder, bytes, next, number);
  }
  platform::RemoveFile(temporary);
  return false;
}
