// Writing a message: the quoting of a reply, the recipient picked by name,
// the record appended to the right file, and the ways nothing is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/test_clock.h"
#include "game/game_files.h"
#include "mail_fixture.h"
#include "platform/platform.h"

namespace {

class ComposerTest : public MailTest {
 protected:
  void SetUp() override {
    MailTest::SetUp();
    platform::MakeFolder("OUT");
  }
  TestClock clock_;  // the pause after a message's outcome takes no time
};

TEST_F(ComposerTest, QuotingPutsAMarkInFrontOfEveryLine) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"abc\r\ndef", ">abc\r\n>def"},
      {"abc\r\n", ">abc\r\n>"},   // a text ending in a line break ends with a lone mark
      {"abc\rdef", ">abc\rdef"},  // only a line feed starts a new line
      {"", ">"},
      // Cut where the NUL would no longer fit.
      {std::string(3748, 'q') + "\n", ">" + std::string(3748, 'q')},
      {std::string(3000, '\n'), (">" +
                                 [] {
                                   std::string s;
                                   for (int i = 0; i < 1874; ++i) s += "\n>";
                                   return s;
                                 }())},
  };
  for (const Case& c : cases) {
    const std::string quoted = QuoteMessageText(c.text);
    EXPECT_EQ(quoted, c.quoted) << c.text.size();
    EXPECT_LT(quoted.size(), kMessageTextSize);
  }
}

TEST_F(ComposerTest, APlainCallerWritesToALocalPlayerPickedByName) {
  WritePlayers({Player("Bob", 50), Player("Bobby", 80), Player("Carol", 20)});
  current_player.home_bbs = 0;
  // Enter: no listing; "bob": Bobby (richer) is offered first, n; Bob, y;
  // then the text in the line editor.
  doorkit::TypeKeys(std::string("\r") + "bob\r" + "n" + "y" + "Hi Bob\rsee you\x1a");
  ComposeMessage(kComposeNew);
  const std::string out = doorkit::TakeOutput();
  EXPECT_EQ(ReadFile("0.MSG"), Message("Reader", 0, "Hi Bob\r\nsee you"));
  EXPECT_NE(out.find("Use Ctrl-Z, Ctrl-K, or Escape to save message, Ctrl-C to abort (15 line Max)\n\r"
                     "To: Bob on Home BBS\n\r\n\r\r\n 1: Hi Bob"),
            std::string::npos)
      << out;
  // The caller is told, on a line after the text.
  EXPECT_NE(out.find(" 2: see you\r\nMessage sent to Bob.\r\n"), std::string::npos) << out;

  // A second message is appended after the first.
  doorkit::TypeKeys(std::string("\r") + "carol\r" + "y" + "again\x1a");
  ComposeMessage(kComposeNew);
  EXPECT_EQ(ReadFile("2.MSG"), Message("Reader", 0, "again"));
  EXPECT_EQ(DeliverMessage(Recipient(0, 0, "Bob"), "third"), 0);
  EXPECT_EQ(ReadFile("0.MSG"), Message("Reader", 0, "Hi Bob\r\nsee you") + Message("Reader", 0, "third"));
}

TEST_F(ComposerTest, AMessageToAnotherBbsGoesOutHeadedByTheRecipient) {
  JoinLeague();
  current_player.home_bbs = 1;
  WritePlayers({Player("Duke", 700, 2), Player("Reader", 1000, 1)});
  doorkit::TypeKeys(std::string("\r") + "duke\r" + "y" + "hello there\x1a");
  ComposeMessage(kComposeNew);
  EXPECT_NE(doorkit::TakeOutput().find("To: Duke on Far BBS"), std::string::npos);
  EXPECT_EQ(ReadFile("OUT/ZEP_BJ_M.2"),
            EncodeLeagueMessageHead("Duke", "Duke Real") + Message("Reader", 1, "hello there"));
  EXPECT_FALSE(platform::FileExists("0.MSG"));
}

TEST_F(ComposerTest, NothingIsSentWhenTheCallerGivesUp) {
  WritePlayers({Player("Bob", 50)});
  struct Case {
    const char* what;
    std::string keys;
    bool said;  // "Message not sent."
  };
  const Case cases[] = {
      {"quit at the first question", "q", false},
      {"Ctrl-C in the line editor", std::string("\r") + "bob\r" + "y" + "never mind\x03", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doorkit::TypeKeys(c.keys);
    ComposeMessage(kComposeNew);
    EXPECT_FALSE(platform::FileExists("0.MSG"));
    const std::string out = doorkit::TakeOutput();
    EXPECT_EQ(out.find("Message not sent.") != std::string::npos, c.said) << out;
    EXPECT_EQ(out.find("Message sent"), std::string::npos) << out;
  }
}

// The recipient was picked from the list, and then his account number
// stopped being his: the message is not stored, the sender is told, and
// the log says so. A recipient still his own gets the message.
TEST_F(ComposerTest, AMessageReachesOnlyThePlayerWhoStillHoldsTheAccount) {
  struct Case {
    const char* what;
    std::vector<PlayerRecord> on_file;
    bool stored;
  };
  PlayerRecord deleted = Player("Bob", 50);
  deleted.SetHandle("Deleted");
  PlayerRecord same_handle = Player("Bob", 50);
  same_handle.SetRealName("Robert Other");
  const Case cases[] = {
      {"still Bob", {Player("Ace"), Player("Bob", 50)}, true},
      {"deleted", {Player("Ace"), deleted}, false},
      {"a new player has the number", {Player("Ace"), Player("Newcomer")}, false},
      {"a new player of the same handle", {Player("Ace"), same_handle}, false},
      {"past the end of the file", {Player("Ace")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::RemoveFile("1.MSG");
    WritePlayers(c.on_file);
    doorkit::TypeKeys(" ");
    EXPECT_EQ(DeliverMessage(Recipient(1, 0, "Bob"), "Private note for Bob only"), c.stored ? 0 : -1);
    const std::string out = doorkit::TakeOutput();
    const std::string told = "That player has left the tournament; the message was not sent.";
    if (c.stored) {
      EXPECT_EQ(ReadFile("1.MSG"), Message("Reader", 0, "Private note for Bob only"));
      EXPECT_EQ(out.find(told), std::string::npos) << out;
    } else {
      EXPECT_EQ(ReadFile("1.MSG").find("Private note"), std::string::npos);
      EXPECT_NE(out.find(told), std::string::npos) << out;
      EXPECT_NE(Log().find("Message from Reader to Bob (account 1) not stored: that player is no longer in the "
                           "tournament"),
                std::string::npos)
          << Log();
    }
  }
}

TEST_F(ComposerTest, AMailboxThatCannotBeOpenedIsReported) {
  platform::MakeFolder("7.MSG");  // a folder where the mailbox should be
  EXPECT_EQ(DeliverMessage(Recipient(7), "lost"), -1);
  EXPECT_EQ(doorkit::TakeOutput(), "ERROR: Couldn't create/open the Player's 7.MSG file\n\r");
  EXPECT_NE(Log().find("ERROR: Couldn't create/open the Player's .MSG file"), std::string::npos) << Log();

  JoinLeague();
  platform::MakeFolder("OUT/ZEP_BJ_M.2");
  EXPECT_EQ(DeliverMessage(Recipient(7, 2), "lost"), -1);
  EXPECT_EQ(doorkit::TakeOutput(), "ERROR: Couldn't create/open the OUT\\ZEP_BJ_M.2 file\n\r");
  EXPECT_NE(Log().find("ERROR: Couldn't create/open the GAME_M.[BBS] file"), std::string::npos) << Log();
}

}  // namespace
