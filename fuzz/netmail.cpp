// Stored netmail: the 190-byte header of a *.msg file decoded and encoded
// back byte for byte; FidoNet addresses as FROMBBS.DAT and INTERBBS.CFG give
// them; and the numbering of a new message in a netmail folder whose file
// names the input gives, where the new message lands after every other
// (and never at 1.msg).
#include <strings.h>

#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "fuzz_support.h"
#include "game/coding.h"
#include "league/netmail.h"

namespace {

uint32_t LeadingDigits(const std::string& name) {
  uint64_t number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(number);
}

bool IsMsgName(const std::string& name) {
  return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".msg") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  const std::string head = input.Bytes(kStoredMessageHeaderSize);
  const std::string address = input.Piece();
  const std::string names = input.Rest();

  if (head.size() == kStoredMessageHeaderSize) {
    StoredMessageHeader header;
    DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(head.data()), &header);
    uint8_t again[kStoredMessageHeaderSize];
    EncodeStoredMessageHeader(header, again);
    FUZZ_CHECK(std::memcmp(again, head.data(), sizeof again) == 0);
  }

  NetAddress parsed;
  if (ParseNetAddress(address, &parsed)) {
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u/%u.%u", parsed.zone, parsed.net, parsed.node, parsed.point);
    NetAddress again;
    FUZZ_CHECK(ParseNetAddress(text, &again));
    FUZZ_CHECK(again.zone == parsed.zone && again.net == parsed.net && again.node == parsed.node &&
               again.point == parsed.point);
  } else {
    FUZZ_CHECK(parsed.zone == 0 && parsed.net == 0 && parsed.node == 0 && parsed.point == 0);
  }

  // The netmail folder with the input's file names, one a line.
  fuzz::ClearGameFolder();
  std::filesystem::create_directory("NETMAIL");
  uint32_t highest = 0;
  size_t start = 0;
  for (int made = 0; start < names.size() && made < 16; ++made) {
    size_t end = names.find('\n', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(start, std::min<size_t>(end - start, 200));
    start = end + 1;
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\0", 2)) != std::string::npos)
      continue;
    fuzz::WriteFile("NETMAIL/" + name, "");
    if (IsMsgName(name)) highest = std::max(highest, LeadingDigits(name));
  }
  // Never below 2: 1.msg is a tosser's high-water mark.
  FUZZ_CHECK(NextMessageNumber(".\\NETMAIL") == std::max(static_cast<int64_t>(highest) + 1, kFirstMessageNumber));

  StoredMessageHeader header;
  SetFieldText(&header.subject, address);
  int64_t number = 0;
  if (WriteStoredMessage(".\\NETMAIL", header, "text", &number)) {
    FUZZ_CHECK(number > static_cast<int64_t>(highest));
    char path[64];
    std::snprintf(path, sizeof path, "NETMAIL/%" PRId64 ".msg", number);
    FUZZ_CHECK(fuzz::Exists(path));
  }
  return 0;
}
