// The caller's keys: the decoder fed the input in pieces whose sizes the
// input gives, as reads split it, must find the same keys as when it gets
// it all at once; and the kit's line input edits a line from those keys.
#include <vector>

#include "doorkit/keys.h"
#include "fuzz_support.h"

namespace {

std::vector<int> DecodeAll(const std::string& bytes, const std::string& cuts) {
  doorkit::KeyDecoder decoder;
  std::vector<int> keys;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t piece = i < cuts.size() ? 1 + static_cast<uint8_t>(cuts[i]) % 8 : bytes.size() - at;
    const size_t n = std::min(piece, bytes.size() - at);
    decoder.Feed(bytes.data() + at, n);
    at += n;
    for (int key; decoder.Next(&key);) keys.push_back(key);
  }
  decoder.Flush();
  for (int key; decoder.Next(&key);) keys.push_back(key);
  FUZZ_CHECK(!decoder.Pending());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t max_length = input.Byte();
  const std::string cuts = input.Bytes(input.Byte() % 16);
  const std::string typed = input.Rest();

  const std::vector<int> whole = DecodeAll(typed, "");
  for (int key : whole) FUZZ_CHECK((key >= 0 && key <= 255) || (key >= OD_KEY_UP && key <= OD_KEY_F12));
  FUZZ_CHECK(DecodeAll(typed, cuts) == whole);

  // Enter ends the line once the typed keys are used up.
  fuzz::UsePressingCaller(fuzz::EmulationOf(max_length), typed, '\r');
  const std::string line = od_input_str(max_length, 32, 255);
  FUZZ_CHECK(line.size() <= max_length);
  for (char c : line) FUZZ_CHECK(static_cast<uint8_t>(c) >= 32);
  return 0;
}
