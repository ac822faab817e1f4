// A league archive as it arrives from another BBS, any bytes at all: our
// PKUNZIP extracts it into a target folder and writes nothing outside it,
// and a damaged archive leaves nothing behind.
#include "zip_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t options = input.Byte();
  const std::string pattern = input.Bytes(input.Byte() % 13);
  fuzz::PrepareExtraction(input.Rest());
  fuzz::ExtractAndCheck(options, pattern.find('\0') == std::string::npos ? pattern : "");
  return 0;
}
