// The netmail folder and its message files: testing the folder, joining
// paths, numbering the next message (from 2 up: 1.msg is a tosser's
// high-water mark) and writing a message file so that two processes writing
// netmail at the same moment never share a number.
#include <algorithm>
#include <cctype>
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

bool WriteStoredMessage(const std::string& folder, const StoredMessageHeader& header, const std::string& text,
                        int64_t* number) {
  int64_t next = NextMessageNumber(folder);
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

  uint8_t head[kStoredMessageHeaderSize];
  EncodeStoredMessageHeader(header, head);
  // The text goes out with its terminating NUL.
  const bool written = platform::WriteAt(fd, 0, head, sizeof head) &&
                       platform::WriteAt(fd, sizeof head, text.c_str(), text.size() + 1);
  platform::CloseShared(fd);
  if (!written) platform::RemoveFile(path);
  return written;
}
