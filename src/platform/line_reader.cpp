// Text files read line by line: the reader keeps its own buffer over a
// plain descriptor and counts what it may still read, so a line and the
// whole reading both stay within their bounds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"

namespace platform {

namespace {
constexpr size_t kBufferBytes = 4096;
}  // namespace

LineReader::LineReader(std::string_view path, size_t max_bytes) : left_(max_bytes) {
  do {
    fd_ = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) error_ = errno;
}

LineReader::~LineReader() {
  if (fd_ >= 0) close(fd_);
}

int LineReader::Get() {
  if (at_ == buffer_.size()) {
    if (fd_ < 0 || failed_ || left_ == 0) return -1;
    buffer_.resize(std::min(kBufferBytes, left_));
    ssize_t got;
    do {
      got = read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      failed_ = true;
      error_ = errno;
    }
    buffer_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    at_ = 0;
    if (buffer_.empty()) {
      left_ = 0;
      return -1;
    }
    left_ -= buffer_.size();
  }
  return static_cast<unsigned char>(buffer_[at_++]);
}

bool LineReader::Next(std::string* line, size_t limit, bool split_long_lines) {
  line->clear();
  int c = Get();
  if (c < 0) return false;
  for (; c >= 0 && c != '\n'; c = Get()) {
    if (line->size() < limit) {
      line->push_back(static_cast<char>(c));
      if (split_long_lines && line->size() == limit) return true;
    }
  }
  return !failed_;
}

}  // namespace platform
