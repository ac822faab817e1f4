// The league's broadcast jobs through the real program on a terminal, read
// through libvterm: the SENDALL screen as the sysop sees it (questions, help
// line, the editor's box) and the messages it leaves; RESET's exit codes.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using e2e::PtyProcess;
using e2e::TempFolder;

constexpr int kWaitMs = 15000;

std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A game folder of league member `address` in a league of 1:1/1 (the
// coordinator, and the hub of the wagon wheel), 1:1/2 and 1:1/3; without
// the wagon wheel nobody is linked to anybody, with its netmail and inbound folders in the
// game folder and today's maintenance done.
void MakeLeagueFolder(const TempFolder& folder, const std::string& address, bool wagon_wheel = true) {
  ASSERT_TRUE(e2e::WriteGameFolder(folder, 2, 10, "Test BBS"));
  std::string settings = folder.Read("ZEP_BJ.CFG");
  settings = Replaced(settings, "ThisBBSAddress 1:1/0", "ThisBBSAddress " + address);
  settings = Replaced(settings, "NetMailDir C:\\FD\\NETMAIL\\", "NetMailDir NETMAIL\\");
  settings = Replaced(settings, "InboundDir C:\\FD\\inbound\\", "InboundDir INBOUND\\");
  ASSERT_TRUE(folder.Write("ZEP_BJ.CFG", settings));
  ASSERT_TRUE(folder.Write("INTERBBS.CFG", std::string("Use_Wagon_Wheel ") + (wagon_wheel ? "TRUE" : "FALSE") +
                                               "\n"
                                               "LinkWith 1:1/1\nLinkName First Board\nLinkNumber 1\n"
                                               "LinkWith 1:1/2\nLinkName Second Board\nLinkNumber 2\n"
                                               "LinkWith 1:1/3\nLinkName Third Board\nLinkNumber 3\n"));
  ASSERT_TRUE(folder.Write("NETMAIL/.keep", ""));
  ASSERT_TRUE(folder.Write("INBOUND/.keep", ""));
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char today[16];
  strftime(today, sizeof today, "%m/%d/%y", &local);
  ASSERT_TRUE(folder.Write("ZEP_BJ_D.DAT", std::string(today) + "\n"));
}

// The stored messages (*.msg) of the netmail folder.
std::vector<std::string> StoredMessages(const TempFolder& folder) {
  std::vector<std::string> messages;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path("NETMAIL"))) {
    if (entry.path().extension() != ".msg") continue;
    messages.push_back(folder.Read("NETMAIL/" + entry.path().filename().string()));
  }
  return messages;
}

// The screen the sysop writes on: the questions at the top, the help line,
// the box from row 9 to 23 with the cursor at its first cell; nothing
// overlaps and nothing runs past the right edge. Then the text is saved and
// goes to the two other members.
TEST(Broadcast, SendAllScreenAndMessages) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeLeagueFolder(folder, "1:1/2"));
  PtyProcess door({TABLEWIN_BINARY, "SENDALL"}, folder.path());
  ASSERT_TRUE(door.started());
  ASSERT_TRUE(door.WaitForText("Do you wish to attach a file (y/N)?", kWaitMs)) << door.Screen();
  door.Type("n");
  ASSERT_TRUE(door.WaitForText("Enter Subject:", kWaitMs)) << door.Screen();
  door.Type("Tournament starts on Monday\r");
  ASSERT_TRUE(door.WaitForText("Use [CTRL]-[Z]", kWaitMs)) << door.Screen();
  ASSERT_TRUE(door.WaitForQuietScreen(100, kWaitMs));

  EXPECT_EQ(door.Row(1), "Do you wish to attach a file (y/N)?") << door.Screen();
  EXPECT_EQ(door.Row(2), "");
  EXPECT_EQ(door.Row(3), "Enter Subject: Tournament starts on Monday");
  for (int row : {4, 5, 7, 8}) EXPECT_EQ(door.Row(row), "") << "row " << row << "\n" << door.Screen();
  EXPECT_EQ(door.Row(6), "Use [CTRL]-[Z] or [ESC] for pop-up menu (Save, or Abort)");
  EXPECT_EQ(door.Row(9), "   ┌" + Repeat("─", 71) + "╖") << door.Screen();
  for (int row = 10; row <= 22; ++row)
    EXPECT_EQ(door.Row(row), "   │" + std::string(71, ' ') + "║") << "row " << row << "\n" << door.Screen();
  EXPECT_EQ(door.Row(23), "   ╘" + Repeat("═", 71) + "╝") << door.Screen();
  int row = 0, column = 0;
  door.Cursor(&row, &column);
  EXPECT_EQ(row, 10);
  EXPECT_EQ(column, 5);

  door.Type("Sign up before Monday, the first hand is dealt at noon.\r");
  door.Type("\x1a");
  ASSERT_TRUE(door.WaitForText("Save Message", kWaitMs)) << door.Screen();
  door.Type("s");
  ASSERT_TRUE(door.WaitForText("Press any key to continue", kWaitMs)) << door.Screen();
  EXPECT_EQ(door.Row(1), "Sending the message to ALL league members") << door.Screen();
  EXPECT_EQ(door.Row(2), "Finished") << door.Screen();
  door.Type(" ");
  int code = -1;
  ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
  EXPECT_EQ(code, 0);

  const std::vector<std::string> messages = StoredMessages(folder);
  ASSERT_EQ(messages.size(), 2u);
  for (const std::string& message : messages) {
    EXPECT_EQ(message.substr(0, 6), std::string("Sysop\0", 6));
    EXPECT_EQ(message.substr(36, 6), std::string("Sysop\0", 6));
    EXPECT_NE(message.find("Sign up before Monday, the first hand is dealt at noon.\r\n"), std::string::npos);
  }
  EXPECT_NE(folder.Read("ZEP0.LOG").find("Sending Message to all League Members"), std::string::npos);
}

// RESET's exit code says whether it did its work: a member that declines
// has nothing left undone; a coordinator whose notice cannot be written
// resets nothing and fails; one whose notice could not be sent resets its
// game and fails.
TEST(Broadcast, ResetExitCodes) {
  struct Case {
    const char* what;
    const char* address;
    const char* keys;
    bool wagon_wheel;     // without it the coordinator has nobody to send to
    bool blocked_notice;  // a folder where OUT\ZEP_BJ_N.DAT goes
    int exit_code;
    bool reset;
  };
  const Case cases[] = {
      {"member declines", "1:1/3", "\r", true, false, 0, false},
      {"member resets its game", "1:1/3", "y", true, false, 0, true},
      {"coordinator resets the league", "1:1/1", "y", true, false, 0, true},
      {"notice cannot be written", "1:1/1", "y", true, true, 255, false},
      {"notice cannot be sent", "1:1/1", "y", false, false, 255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeLeagueFolder(folder, c.address, c.wagon_wheel));
    ASSERT_TRUE(folder.Write("CURRENT.DAY", std::string("\x05\x00", 2)));
    if (c.blocked_notice) {
      ASSERT_TRUE(folder.Write("OUT/ZEP_BJ_N.DAT/.keep", ""));
    }
    PtyProcess door({TABLEWIN_BINARY, "RESET"}, folder.path());
    ASSERT_TRUE(door.WaitForText("(y/N)?", kWaitMs)) << door.Screen();
    door.Type(c.keys);
    int code = -1;
    ASSERT_TRUE(door.WaitExit(kWaitMs, &code)) << door.Screen();
    EXPECT_EQ(code, c.exit_code) << door.Text();
    EXPECT_EQ(folder.Read("CURRENT.DAY"), c.reset ? std::string(2, '\0') : std::string("\x05\x00", 2));
    // Only the coordinator's reset that was sent writes netmail: one to each
    // member. One not sent leaves the notice for the next outbound run.
    const bool sent = std::string(c.address) == "1:1/1" && c.exit_code == 0;
    EXPECT_EQ(StoredMessages(folder).size(), sent ? 2u : 0u);
    if (!c.wagon_wheel) {
      EXPECT_TRUE(folder.Exists("OUTBOUND/TEMPFILE.ZIP"));
    }
  }
}

}  // namespace
