// A game folder for the mail tests: the caller is a signed-on player, the
// kit talks to memory, and mailbox records are built from their fields.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../tournament/game_folder_fixture.h"
#include "doorkit/testing.h"
#include "game/coding.h"
#include "game/league_config.h"
#include "game/settings.h"
#include "mail/mail.h"

class MailTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    current_player = Player("Reader", 1000);
    current_player.account = 3;
    this_bbs_number = 0;
    league_config = LeagueConfig{};
    od_control.system_name = "Home BBS";
    od_control.user_ansi = false;
    doorkit::TakeOutput();
  }

  // A player to write to, of the BBS given (0: outside a league), named as
  // Player() names him.
  static PlayerListEntry Recipient(int16_t account, int16_t home_bbs = 0, const std::string& handle = "") {
    PlayerListEntry recipient;
    recipient.account = account;
    recipient.home_bbs = home_bbs;
    recipient.handle = handle;
    if (!handle.empty()) recipient.real_name = handle + " Real";
    return recipient;
  }

  // The caller's terminal: ANSI or plain.
  static void UseAnsi(bool ansi) {
    doorkit::UseMemoryLink(ansi ? doorkit::Emulation::kAnsi : doorkit::Emulation::kPlain);
    od_control.user_ansi = ansi;
  }

  // This BBS is number 1 of a league whose number 2 is "Far BBS".
  static void JoinLeague() {
    game_settings.this_bbs_address = "1:1/1";
    WriteFile("INTERBBS.CFG",
              "LinkWith 1:1/1\nLinkName Home BBS\nLinkNumber 1\nLinkWith 1:2/2\nLinkName Far BBS\nLinkNumber 2\n");
    LoadLeagueConfig();
    doorkit::TakeOutput();
  }

  // A mailbox record as another node's composer writes it.
  static std::string Message(const std::string& handle, int16_t home_bbs, const std::string& text) {
    MessageRecord record;
    SetFieldText(&record.handle, handle);
    SetFieldText(&record.real_name, handle + " Real");
    record.home_bbs = home_bbs;
    record.text = text;
    return EncodeMessageRecord(record);
  }

  // The same with a length field of our choosing.
  static std::string MessageWithLength(const std::string& handle, int16_t length, const std::string& text) {
    std::string bytes = Message(handle, 0, text);
    bytes[kMessageLengthAt] = static_cast<char>(length & 0xff);
    bytes[kMessageLengthAt + 1] = static_cast<char>((length >> 8) & 0xff);
    return bytes;
  }

  // The 80 x 25 virtual screen as text rows, trailing blanks removed.
  static std::string ScreenRow(int row) {
    uint8_t cells[OD_SCREEN_WIDTH * 2];
    od_gettext(1, row, OD_SCREEN_WIDTH, row, cells);
    std::string text;
    for (int i = 0; i < OD_SCREEN_WIDTH; ++i) text += static_cast<char>(cells[2 * i]);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};
