// Entry names in a league archive: a well-formed ZIP made from the entries
// the input gives (names with "..", drive letters, backslashes, absolute
// paths, symbolic links, folders), extracted by our PKUNZIP. Nothing may be
// written outside the target folder, and what is written is plain files.
#include <zip.h>

#include "zip_support.h"

namespace {

// The archive as bytes, made by libzip in memory; "" when libzip refuses.
std::string MakeArchive(fuzz::Input& input) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  if (zip == nullptr) {
    if (buffer) zip_source_free(buffer);
    zip_error_fini(&error);
    return "";
  }
  zip_source_keep(buffer);
  const int entries = input.Byte() % 6;
  for (int i = 0; i < entries; ++i) {
    const uint8_t kind = input.Byte();
    std::string name = input.Bytes(input.Byte() % 48);
    name = name.substr(0, name.find('\0'));
    static std::string contents[6];
    contents[i] = input.Bytes(input.Byte() % 32);
    if (name.empty()) continue;
    zip_source_t* content = zip_source_buffer(zip, contents[i].data(), contents[i].size(), 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), content, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(content);
      continue;
    }
    if (kind & 1) {  // a symbolic link, as Info-ZIP stores one
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    } else if (kind & 2) {
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_DOS, 0x10);
    }
    if (kind & 4) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  std::string bytes;
  if (zip_close(zip) != 0) {
    zip_discard(zip);
  } else if (zip_source_open(buffer) == 0) {
    char chunk[4096];
    for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
      bytes.append(chunk, static_cast<size_t>(n));
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t options = input.Byte();
  const std::string archive = MakeArchive(input);
  if (archive.empty()) return 0;
  fuzz::PrepareExtraction(archive);
  fuzz::ExtractAndCheck(options, "*.*");
  return 0;
}
