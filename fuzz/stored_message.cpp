// The netmail tracker's reading of a stored message (any program's, or a
// damaged one) and its whole pass over a netmail folder holding it: the
// message is read only when its texts end within their fields, its flow
// file lies below the outbound, and the pass either leaves the message as
// it was, marks it sent (its attribute alone changes) or removes it, when
// it asked to be killed once sent.
#include <filesystem>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "league/netmail_track.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t kSent = 0x0008;

bool HasNul(const std::string& bytes, size_t at, size_t width) {
  return bytes.size() >= at + width && bytes.substr(at, width).find('\0') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  StoredMessage message;
  std::string why;
  const bool read = ReadStoredMessage(bytes, &message, &why);
  const bool well_formed = bytes.size() > kStoredMessageHeaderSize && HasNul(bytes, 0, 36) && HasNul(bytes, 36, 36) &&
                           HasNul(bytes, 72, 72) && HasNul(bytes, 144, 20) &&
                           bytes.find('\0', kStoredMessageHeaderSize) != std::string::npos;
  FUZZ_CHECK(read == well_formed);
  if (read) {
    FUZZ_CHECK(message.text.find('\0') == std::string::npos);
    FUZZ_CHECK(bytes.compare(kStoredMessageHeaderSize, message.text.size() + 1, message.text + '\0') == 0);
    FUZZ_CHECK(std::string("hicdf").find(FlowFlavour(message)) != std::string::npos);
    const std::string base = FlowFileBase("/outbound", 1, message.destination);
    FUZZ_CHECK(base.rfind("/outbound", 0) == 0);
    FUZZ_CHECK(base.find("..") == std::string::npos);
  }

  // The tracker's pass over a folder holding the message and a file it may
  // attach.
  fuzz::ClearGameFolder();
  std::filesystem::create_directory("NETMAIL");
  fuzz::WriteFile("NETMAIL/2.msg", bytes);
  fuzz::WriteFile("A", "attached");
  TrackerSettings settings;
  settings.netmail = "NETMAIL";
  settings.outbound = "OUTB";
  settings.base = ".";
  settings.busy_wait_ms = 0;
  std::ostringstream report;
  TrackNetmail(settings, report);
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("OUTB", error))
    FUZZ_CHECK(entry.path().extension() != ".bsy");
  if (!fuzz::Exists("NETMAIL/2.msg")) {
    FUZZ_CHECK(read && (message.header.attribute & kAttrKillSent) != 0);
  } else {
    std::string after;
    FUZZ_CHECK(platform::ReadWholeFile("NETMAIL/2.msg", &after));
    FUZZ_CHECK(after.size() == bytes.size());
    if (after != bytes) {
      FUZZ_CHECK(read && after.compare(0, 186, bytes, 0, 186) == 0 &&
                 after.compare(188, std::string::npos, bytes, 188) == 0);
      StoredMessage marked;
      FUZZ_CHECK(ReadStoredMessage(after, &marked, &why));
      FUZZ_CHECK(marked.header.attribute == (message.header.attribute | kSent));
    }
  }
  return 0;
}
