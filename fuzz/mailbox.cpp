// A player's mailbox, <account>.MSG, as writers on other nodes and the
// league's merge left it (or a damaged disk): every message shown to a plain
// or an ANSI caller who pages on and declines each reply. The mailbox and
// its reading copy are gone afterwards.
#include "fuzz_support.h"
#include "game/game_files.h"
#include "game/league_config.h"
#include "mail/mail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  const doorkit::Emulation emulation = input.Byte() & 1 ? doorkit::Emulation::kAnsi : doorkit::Emulation::kPlain;
  const std::string bytes = input.Rest();
  fuzz::ClearGameFolder();
  current_player = PlayerRecord{};
  current_player.account = 3;
  this_bbs_number = 0;
  fuzz::WriteFile("3.MSG", bytes);

  // 'N' turns each page and declines each reply.
  fuzz::UsePressingCaller(emulation, "", 'N');
  ReadPlayerMessages();
  FUZZ_CHECK(!fuzz::Exists("3.MSG") && !fuzz::Exists("3.TMP"));

  if (bytes.size() >= kMessageHeadSize) {
    uint8_t head[kMessageHeadSize];
    std::copy_n(bytes.data(), kMessageHeadSize, head);
    MessageRecord record;
    DecodeMessageHead(head, &record);
    record.text = bytes.substr(kMessageHeadSize, static_cast<uint16_t>(record.length));
    if (record.text.size() == static_cast<uint16_t>(record.length) && record.length >= 0) {
      FUZZ_CHECK(EncodeMessageRecord(record) == bytes.substr(0, kMessageHeadSize + record.text.size()));
    }
  }
  return 0;
}
