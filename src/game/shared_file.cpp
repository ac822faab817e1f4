// Opening the game's shared files with a sharing mode chosen from what the
// caller means to do, retrying while another node holds the file. A writer
// holds its file exclusively for as long as it is open, plain readers keep
// writers out, and deny-none readers share with everybody.
#include "game/shared_file.h"

#include <algorithm>
#include <cctype>

#include "doorkit/opendoor.h"
#include "platform/platform.h"

namespace {

// Tries of the last open, kept for diagnostics and tests.
int last_open_tries = 0;

constexpr int kMaxFailures = 51;    // tries before an open gives up
constexpr int kQuickFailures = 10;  // failures retried soon, before pausing
constexpr int kPauseMs = 50;
// The quick retries come after naps of 25 microseconds, doubling up to
// 800: another node holds a file it reads or adds to for less than that,
// and a try at once, without even an open to make, would only find it
// held again.
constexpr int kFirstNapUs = 25;
constexpr int kLongestNapUs = 800;
constexpr int kNoticeFrom = 26;  // failures that earn a collision notice

using platform::Open;

// Open bits other than the access field; binary means nothing here.
Open ExtraOpenFlags(uint16_t flags) {
  Open open = Open::kRead;
  if (flags & O_CREATE) open = open | Open::kCreate;
  if (flags & O_TRUNCATE) open = open | Open::kTruncate;
  if (flags & O_APPEND_TO) open = open | Open::kAppend;
  return open;
}

// The access field (bits 0-1); 3 is no access mode at all.
bool AccessFlags(uint16_t flags, Open* open) {
  switch (flags & 3) {
    case 0:
      *open = Open::kRead;
      return true;
    case 1:
      *open = Open::kWrite;
      return true;
    case 2:
      *open = Open::kReadWrite;
      return true;
  }
  return false;
}

struct RetryResult {
  int fd = -1;
  int failures = 0;     // access-denied failures counted by the loop
  bool denied = false;  // gave up because the file stayed held
};

// Up to 51 tries: the first 11 at once, each later one after a 50 ms pause.
// Any failure other than "held by another open" ends the loop at once.
// attempt gives a descriptor, or -1 and why.
template <typename Attempt>
RetryResult Retry(Attempt attempt) {
  RetryResult result;
  last_open_tries = 0;
  for (;;) {
    ++last_open_tries;
    platform::OpenError error = platform::OpenError::kNone;
    result.fd = attempt(&error);
    if (result.fd >= 0 || error != platform::OpenError::kAccessDenied) return result;
    ++result.failures;
    if (result.failures == kMaxFailures) {
      result.denied = true;
      return result;
    }
    if (result.failures > kQuickFailures) {
      od_sleep(kPauseMs);
    } else {
      platform::NapMicroseconds(std::min(kFirstNapUs << (result.failures - 1), kLongestNapUs));
    }
  }
}

RetryResult RetryOpen(const std::string& path, Open open, platform::Share share) {
  return Retry([&](platform::OpenError* error) { return platform::ShareOpen(path, open, share, error); });
}

bool Collided(const RetryResult& result) { return result.failures >= kNoticeFrom && result.failures < kMaxFailures; }

// Tells the caller of a collision or a file that stayed held, as NOpen
// does; the result's descriptor.
int Told(const std::string& path, const RetryResult& result) {
  if (Collided(result)) {
    od_printf("`bright red`\r\nNOPEN COLLISION - File: %s Count: %d\r\n", path.c_str(), result.failures);
  }
  if (result.denied) od_printf("`Bright Red`\r\nNOPEN: ACCESS DENIED\r\n");
  return result.fd;
}

// A stream mode text ("r", "r+b", "wt", "a+", ...) as open flags and the
// mode fdopen wants; false for a text that is no stream mode.
bool StreamModeFlags(const std::string& mode, Open* open, const char** fdopen_mode) {
  if (mode.empty()) return false;
  const bool update = mode.find('+') != std::string::npos;
  switch (std::tolower(static_cast<unsigned char>(mode[0]))) {
    case 'r':
      *open = update ? Open::kReadWrite : Open::kRead;
      *fdopen_mode = update ? "r+" : "r";
      return true;
    case 'w':
      *open = (update ? Open::kReadWrite : Open::kWrite) | Open::kCreate | Open::kTruncate;
      *fdopen_mode = update ? "w+" : "w";
      return true;
    case 'a':
      *open = (update ? Open::kReadWrite : Open::kWrite) | Open::kCreate | Open::kAppend;
      *fdopen_mode = update ? "a+" : "a";
      return true;
  }
  return false;
}

}  // namespace

int NOpen(const std::string& path, uint16_t flags) {
  Open open = Open::kRead;
  if (!AccessFlags(flags, &open)) {
    last_open_tries = 1;
    return -1;
  }
  open = open | ExtraOpenFlags(flags);
  // The binary bit is added to every open, so it plays no part in telling a
  // plain read from the rest.
  const uint16_t meaningful = flags & ~O_BINARY_MODE;
  platform::Share share = platform::Share::kExclusive;
  if (flags & O_DENY_NONE) {
    share = platform::Share::kDenyNone;
  } else if (meaningful == O_READ_ONLY) {
    share = platform::Share::kDenyWrite;
  }

  return Told(path, RetryOpen(path, open, share));
}

bool NHoldAlone(int fd, const std::string& path) {
  const RetryResult result = Retry([fd](platform::OpenError* error) {
    *error = platform::HoldAlone(fd);
    return *error == platform::OpenError::kNone ? fd : -1;
  });
  return Told(path, result) >= 0;
}

int NOpenToTakeItems(const std::string& path) {
  return Told(path, RetryOpen(path, Open::kReadWrite | Open::kKeepOpened, platform::Share::kExclusive));
}

FILE* NOpenStream(const std::string& path, uint16_t flags, int intent) {
  Open open = Open::kReadWrite | Open::kCreate;
  platform::Share share = platform::Share::kExclusive;
  const char* stream_mode = "r+b";
  if (intent == INTENT_READ_SHARED || intent == INTENT_READ) {
    open = Open::kRead | Open::kCreate;
    share = intent == INTENT_READ ? platform::Share::kDenyWrite : platform::Share::kDenyNone;
    stream_mode = "rb";
  }
  open = open | ExtraOpenFlags(flags);

  RetryResult result = RetryOpen(path, open, share);
  if (Collided(result)) {
    od_printf("\n\r`BRIGHT RED`OPEN COLLISION - File: %s Count: %d\n\r", path.c_str(), result.failures);
  }
  if (result.denied) od_printf("\n\r`BRIGHT RED`NOPEN: ACCESS DENIED\n\r");
  if (result.fd < 0) return nullptr;
  FILE* stream = fdopen(result.fd, stream_mode);
  // Without a stream the descriptor would stay open, and with it our lock.
  if (stream == nullptr) platform::CloseShared(result.fd);
  return stream;
}

FILE* FOpenRetry(const std::string& path, const std::string& mode, platform::Share sharing) {
  // A missing file opened for update is created instead. Every "r+" mode
  // gets this, whatever the letter case and whether 'b' or 't' follows.
  std::string actual = mode;
  if (actual.size() >= 2 && std::tolower(static_cast<unsigned char>(actual[0])) == 'r' && actual[1] == '+' &&
      !platform::FileExists(path)) {
    actual[0] = 'w';
  }

  Open open = Open::kRead;
  const char* fdopen_mode = nullptr;
  const bool valid = StreamModeFlags(actual, &open, &fdopen_mode);
  // Every failure is tried again at once, up to 51 tries.
  last_open_tries = 0;
  while (valid && last_open_tries < kMaxFailures) {
    ++last_open_tries;
    platform::OpenError error;
    int fd = platform::ShareOpen(path, open, sharing, &error);
    if (fd < 0) continue;
    if (FILE* stream = fdopen(fd, fdopen_mode)) return stream;
    platform::CloseShared(fd);
  }
  od_printf("\n\r`BRIGHT RED`FILE OPEN: ACCESS DENIED\n\r");
  return nullptr;
}

int LastOpenTries() { return last_open_tries; }
