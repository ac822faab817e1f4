// What the harnesses share: a game folder of their own to work in, the fuzz
// input taken apart piece by piece, files written, and callers that type
// without end, so that no wait for a key ever becomes a hang-up (which ends
// the process, and libFuzzer takes that for a finding).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "doorkit/kit.h"
#include "doorkit/link.h"
#include "doorkit/opendoor.h"
#include "doorkit/testing.h"
#include "game/identity.h"

namespace fuzz {

// Stops the run with a message: an oracle of a harness found the code wrong.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz oracle failed: %s\n", what);
  std::abort();
}
#define FUZZ_CHECK(condition)                   \
  do {                                          \
    if (!(condition)) ::fuzz::Fail(#condition); \
  } while (0)

// Enters a fresh empty folder once per process (in memory when /dev/shm is
// there); it is the game folder ".\" from then on and is removed at exit.
inline void EnterGameFolder() {
  static std::string folder;
  if (!folder.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string pattern = std::string(base) + "/tablewin-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) Fail("cannot make a game folder");
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  game_folder = ".\\";
  // The table's watch of the folder wakes waits no harness makes, and
  // closing an inotify descriptor takes the kernel milliseconds: the
  // harnesses that open the table would spend most of their time there.
  setenv("TABLEWIN_POLL_ONLY", "1", 1);
}

// Removes everything in the game folder.
inline void ClearGameFolder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".", ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

// Writes a file of the game folder (a native path) whole.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot write a fuzz file");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

inline bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// The fuzz input taken from the front; past its end every read gives zeros
// or nothing.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  std::string Bytes(size_t count) {
    count = std::min(count, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return bytes;
  }
  // A piece whose length the next two bytes give (little-endian).
  std::string Piece() { return Bytes(Word()); }
  std::string Rest() { return Bytes(size_ - at_); }
  bool Empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A caller who types the given bytes and then keeps pressing one key; what
// the door sends is dropped.
class PressingCaller : public doorkit::CallerLink {
 public:
  PressingCaller(std::string typed, char key) : typed_(std::move(typed)), key_(key) {}
  int Read(char* buffer, size_t max, int, int) override {
    if (max == 0) return 0;
    if (typed_.empty()) {
      buffer[0] = key_;
      return 1;
    }
    const size_t n = std::min(max, typed_.size());
    std::memcpy(buffer, typed_.data(), n);
    typed_.erase(0, n);
    return static_cast<int>(n);
  }
  bool Write(std::string_view) override { return true; }

 private:
  std::string typed_;
  char key_;
};

// The kit talks to a PressingCaller with this terminal.
inline void UsePressingCaller(doorkit::Emulation emulation, std::string typed, char key) {
  doorkit::UseMemoryLink(emulation);
  doorkit::kit().link = std::make_unique<PressingCaller>(std::move(typed), key);
  od_control.user_ansi = emulation == doorkit::Emulation::kAnsi;
  od_control.user_avatar = emulation == doorkit::Emulation::kAvatar;
}

inline doorkit::Emulation EmulationOf(uint8_t byte) {
  switch (byte % 3) {
    case 0:
      return doorkit::Emulation::kPlain;
    case 1:
      return doorkit::Emulation::kAnsi;
  }
  return doorkit::Emulation::kAvatar;
}

}  // namespace fuzz
