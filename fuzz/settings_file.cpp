// ZEP_BJ.CFG: the kit's keyword reader handing lines to the game's settings
// callback, as at start-up, and the configuration editor's reading by
// keyword. What the editor reads and writes back reads again the same, and
// writing that again changes no byte.
#include <cstring>

#include "doorkit/settings_reader.h"
#include "fuzz_support.h"
#include "game/settings.h"
#include "game/settings_file.h"

namespace {

bool operator==(const SettingsFileValues& a, const SettingsFileValues& b) {
  return a.sysop_name == b.sysop_name && a.system_name == b.system_name && a.bbs_dir == b.bbs_dir &&
         a.total_nodes == b.total_nodes && a.total_decks == b.total_decks && a.min_bet == b.min_bet &&
         a.max_bet == b.max_bet && a.default_bet == b.default_bet && a.start_money == b.start_money &&
         a.daily_money == b.daily_money && a.length == b.length && a.league == b.league &&
         a.this_bbs_address == b.this_bbs_address && a.netmail_dir == b.netmail_dir && a.inbound_dir == b.inbound_dir &&
         a.inactivity_timeout == b.inactivity_timeout && a.logging == b.logging && a.crash == b.crash &&
         a.hold == b.hold && a.erase_on_send == b.erase_on_send;
}

// The longest value the editor's file keeps whole: a line is cut at 1024
// bytes, and the longest keyword ("ThisBBSAddress ") takes 15 of them.
bool FitsOneLine(const SettingsFileValues& v) {
  for (const std::string* text : {&v.sysop_name, &v.system_name, &v.bbs_dir, &v.total_nodes, &v.total_decks, &v.min_bet,
                                  &v.max_bet, &v.default_bet, &v.start_money, &v.daily_money, &v.length, &v.league,
                                  &v.this_bbs_address, &v.netmail_dir, &v.inbound_dir})
    if (text->size() > 1024 - 15) return false;
  return true;
}

// The file's bytes as written.
std::string ReadBack(const char* path) {
  std::string bytes;
  if (FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::WriteFile("ZEP_BJ.CFG", std::string_view(reinterpret_cast<const char*>(data), size));

  game_settings = GameSettings{};
  const bool read = doorkit::ReadSettingsFile("ZEP_BJ.CFG", [](std::string_view keyword, std::string_view value) {
    FUZZ_CHECK(!keyword.empty() && keyword.size() <= 1024 && value.size() <= 1024);
    const std::string key(keyword), text(value);
    ConfigKeyword(key.c_str(), text.c_str());
  });
  FUZZ_CHECK(read);
  FUZZ_CHECK(game_settings.league_id.size() <= 3 && game_settings.this_bbs_address.size() <= 23);
  FUZZ_CHECK(game_settings.netmail_dir.size() <= 128 && game_settings.inbound_dir.size() <= 128);

  const SettingsFileValues values = ReadSettingsByKeyword(".\\ZEP_BJ.CFG");
  if (WriteSettingsFile(".\\ZEP_BJ.CFG", values) && FitsOneLine(values)) {
    const SettingsFileValues again = ReadSettingsByKeyword(".\\ZEP_BJ.CFG");
    FUZZ_CHECK(again == values);
    const std::string written = ReadBack("ZEP_BJ.CFG");
    FUZZ_CHECK(WriteSettingsFile(".\\ZEP_BJ.CFG", again));
    FUZZ_CHECK(ReadBack("ZEP_BJ.CFG") == written);
  }
  return 0;
}
