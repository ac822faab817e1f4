// The routing side of a league archive: the routing record IN\ZEP_BJ_R.DAT
// stored into ROUTEINF.DAT (which may itself be damaged), the routing
// report written from ROUTEINF.DAT, and the forced reset notice, which
// counts only when it is exactly the notice.
#include "league_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t switches = input.Byte();
  fuzz::EnterLeague(switches & 1);
  // Set the wall clock at any moment a 32-bit time can hold.
  static int64_t now;
  now = static_cast<int32_t>(static_cast<uint32_t>(input.Word()) << 16 | input.Word());
  platform::SetWallClockForTests([] { return now; });
  const std::string routing = input.Piece();
  const std::string notice = input.Piece();
  const std::string route_info = input.Rest();
  fuzz::WriteFile("IN/ZEP_BJ_R.DAT", routing);
  if (switches & 2) fuzz::WriteFile("ROUTEINF.DAT", route_info);
  doorkit::UseMemoryLink(doorkit::Emulation::kAnsi);

  const int16_t origin = ReadRoutingRecord("IN\\ZEP_BJ_R.DAT");
  FUZZ_CHECK(origin == 0 || (IsLeagueMember(origin) && origin != this_bbs_number));
  FUZZ_CHECK(!fuzz::Exists("IN/ZEP_BJ_R.DAT"));
  WriteRoutingReport();
  FUZZ_CHECK(fuzz::Exists("BBSTIMES.ASC") && fuzz::Exists("BBSTIMES.ANS"));

  // The notice counts when it holds the three guard numbers and nothing else.
  bool guard = notice.size() == kResetNoticeSize;
  for (size_t i = 0; guard && i < kResetNoticeGuard.size(); ++i)
    guard = static_cast<int16_t>(static_cast<uint8_t>(notice[2 * i]) | static_cast<uint8_t>(notice[2 * i + 1]) << 8) ==
            kResetNoticeGuard[i];
  FUZZ_CHECK(IsResetNotice(notice) == guard);
  doorkit::TakeOutput();
  return 0;
}
