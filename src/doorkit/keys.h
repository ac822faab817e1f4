// Keys the kit decodes from the caller's input, and the decoder that turns
// a byte stream (which may split a sequence over several reads) into keys.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

// Decoded keys lie above the byte range so that they never collide with text.
enum ODKey : int {
  OD_KEY_UP = 0x101,
  OD_KEY_DOWN,
  OD_KEY_LEFT,
  OD_KEY_RIGHT,
  OD_KEY_HOME,
  OD_KEY_END,
  OD_KEY_INSERT,
  OD_KEY_DELETE,
  OD_KEY_PGUP,
  OD_KEY_PGDN,
  OD_KEY_F1,
  OD_KEY_F2,
  OD_KEY_F3,
  OD_KEY_F4,
  OD_KEY_F5,
  OD_KEY_F6,
  OD_KEY_F7,
  OD_KEY_F8,
  OD_KEY_F9,
  OD_KEY_F10,
  OD_KEY_F11,
  OD_KEY_F12,
};

namespace doorkit {

class KeyDecoder {
 public:
  // Adds bytes as they were read from the caller.
  void Feed(const char* bytes, size_t count);
  // Takes the next complete key; false when none is ready.
  bool Next(int* key);
  // True while the bytes fed so far end in the start of an escape sequence
  // that more bytes may complete.
  bool Pending() const { return !partial_.empty(); }
  // True when a key or the start of one waits to be taken.
  bool Ready() const { return !keys_.empty() || !partial_.empty(); }
  // The caller sent nothing more for a while: what is pending is taken as
  // typed (a lone ESC becomes the Escape key).
  void Flush();
  // Forgets everything buffered.
  void Clear();
  // The caller's terminal speaks UTF-8: each character of it becomes its
  // CP437 byte, and one CP437 lacks (or a broken sequence) no key at all.
  void SetUtf8(bool on) {
    utf8_ = on;
    utf8_needed_ = 0;
  }
  // Puts decoded keys back in front of those waiting, in their order.
  void PutBack(const std::vector<int>& keys) { keys_.insert(keys_.begin(), keys.begin(), keys.end()); }

 private:
  bool TakeUtf8(unsigned char byte);

  std::string partial_;
  std::deque<int> keys_;
  bool after_cr_ = false;
  bool utf8_ = false;
  int utf8_needed_ = 0;     // continuation bytes the character still needs
  char32_t utf8_code_ = 0;  // its bits so far
};

}  // namespace doorkit
