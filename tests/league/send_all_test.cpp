// SENDALL: the questions, what counts as nothing typed, the screen the
// editor is shown on, the stored messages it writes (read back field by
// field), and the runs that send nothing; also the words shown for every
// netmail result.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "league/broadcast.h"
#include "league/netmail.h"
#include "league_fixture.h"
#include "mail/mail.h"

namespace {

struct Netmail {
  StoredMessageHeader header;
  std::string text;
};

class SendAllTest : public LeagueFolderTest {
 protected:
  void SetUp() override {
    LeagueFolderTest::SetUp();
    platform::MakeFolder("NETMAIL");
    // BBS 2 of the fixture's league of 1, 2 and 3.
    this_bbs_number = 2;
    league_config.address = "1:1/2";
    league_config.league_name = "ZEP_BJ League 001";
    league_config.netmail_folder = "NETMAIL\\";
    UseAnsi(true);
  }
  void TearDown() override {
    doorkit::WatchKeyWaits(nullptr);
    od_control.user_ansi = false;
    LeagueFolderTest::TearDown();
  }

  static void UseAnsi(bool ansi) {
    doorkit::UseMemoryLink(ansi ? doorkit::Emulation::kAnsi : doorkit::Emulation::kPlain);
    od_control.user_ansi = ansi;
  }

  // The messages written, by destination node (= league number here).
  static std::map<int, Netmail> Messages() {
    std::map<int, Netmail> messages;
    for (const std::string& name : platform::FindFiles("NETMAIL", "*.msg")) {
      const std::string bytes = ReadFile("NETMAIL/" + name);
      Netmail mail;
      DecodeStoredMessageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &mail.header);
      mail.text = bytes.substr(kStoredMessageHeaderSize);
      messages[mail.header.dest_node] = mail;
    }
    return messages;
  }

  // One row of the 80 x 25 virtual screen, trailing blanks removed.
  static std::string ScreenRow(int row) {
    uint8_t cells[OD_SCREEN_WIDTH * 2];
    od_gettext(1, row, OD_SCREEN_WIDTH, row, cells);
    std::string text;
    for (int i = 0; i < OD_SCREEN_WIDTH; ++i) text += static_cast<char>(cells[2 * i]);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
};

// ---- What is sent ----

// Three links, one of them this BBS (not the first): one message to each
// other member, from and to Sysop, with the subject and the editor's text.
TEST_F(SendAllTest, APlainMessageGoesToEveryOtherMemberFromAndToSysop) {
  // Enter for no attach, the subject, the text, Ctrl-Z and Save, a key.
  doorkit::TypeKeys(std::string("\r") + "League news for all\r" + "Hello all\rsee you\x1a" + "s" + " ");
  EXPECT_EQ(SendToAllMembers(), 0);

  const std::map<int, Netmail> messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  for (const int to : {1, 3}) {
    SCOPED_TRACE(to);
    ASSERT_EQ(messages.count(to), 1u);
    const Netmail& mail = messages.at(to);
    EXPECT_EQ(std::string(mail.header.from_name.data()), "Sysop");
    EXPECT_EQ(std::string(mail.header.to_name.data()), "Sysop");
    EXPECT_EQ(std::string(mail.header.subject.data()), "League news for all");
    EXPECT_EQ(mail.header.orig_node, 2);
    // No file attach and no kill-file-sent flag, whatever was set before.
    EXPECT_EQ(mail.header.attribute, kAttrPrivate | kAttrLocal);
    EXPECT_EQ(mail.text, "\x01INTL 1:1/" + std::to_string(to) + " 1:1/2\rHello all\r\nsee you\r\n" + '\0');
  }
  const std::string out = doorkit::TakeOutput();
  EXPECT_NE(out.find("Sending the message to ALL league members\n\r"), std::string::npos) << out;
  EXPECT_NE(out.find("Finished\r\n"), std::string::npos) << out;
  EXPECT_NE(Log().find("Sending Message to all League Members"), std::string::npos);
}

TEST_F(SendAllTest, AnAttachedFileIsTheSubjectAndStaysWhereItIs) {
  WriteFile("RULES.ZIP", "the rules");
  doorkit::TypeKeys(std::string("y") + "RULES.ZIP\r" + "New rules attached.\x1a" + "s" + " ");
  EXPECT_EQ(SendToAllMembers(), 0);
  const std::map<int, Netmail> messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& [to, mail] : messages) {
    SCOPED_TRACE(to);
    // The file's absolute path, for the mailer that runs in a folder of its own.
    EXPECT_EQ(std::string(mail.header.subject.data()), platform::CurrentFolder() + "/RULES.ZIP");
    EXPECT_EQ(mail.header.attribute, kAttrPrivate | kAttrLocal | kAttrFileAttached);
    // Not the outbound's kill-file-sent: the mailer must leave the file.
    EXPECT_EQ(mail.text.find("FLAGS KFS"), std::string::npos) << mail.text;
  }
  EXPECT_EQ(ReadFile("RULES.ZIP"), "the rules");
}

// The composed screen when the editor first waits for a key: the questions
// above, the help line, the box from row 9 to 23 with the cursor inside.
TEST_F(SendAllTest, TheEditorOpensInItsBoxBelowTheQuestions) {
  std::vector<std::string> rows;
  int row = 0, column = 0;
  doorkit::WatchKeyWaits([&] {
    if (!rows.empty() || ScreenRow(9).empty()) return;
    for (int r = 1; r <= OD_SCREEN_HEIGHT; ++r) rows.push_back(ScreenRow(r));
    od_get_cursor(&row, &column);
  });
  const std::string subject = "A subject of seventy characters, as long as the prompt lets it be.....";
  ASSERT_EQ(subject.size(), 70u);
  doorkit::TypeKeys(std::string("n") + subject + "\r" + "\x1b" + "a" + " ");
  EXPECT_EQ(SendToAllMembers(), 0);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Do you wish to attach a file (y/N)?");
  EXPECT_EQ(rows[1], "");
  // The longest subject runs on into the next row, which is still free.
  EXPECT_EQ(rows[2], "Enter Subject: " + subject.substr(0, 65));
  EXPECT_EQ(rows[3], subject.substr(65));
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], "");
  EXPECT_EQ(rows[6], "Use [CTRL]-[Z] or [ESC] for pop-up menu (Save, or Abort)");
  EXPECT_EQ(rows[7], "");
  const std::string corners[] = {"\xda", "\xbf", "\xc0", "\xd9"};  // the kit's default box characters
  EXPECT_EQ(rows[8], "   " + corners[0] + std::string(71, '\xc4') + corners[1]);
  for (int r = 10; r <= 22; ++r) EXPECT_EQ(rows[r - 1], "   \xb3" + std::string(71, ' ') + "\xb3") << r;
  EXPECT_EQ(rows[22], "   " + corners[2] + std::string(71, '\xc4') + corners[3]);
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(row, 10);
  EXPECT_EQ(column, 5);
}

// ---- What sends nothing ----

// The attach path: empty or fewer than ten blanks ends the job silently;
// ten blanks or more count as a path and go on to the existence check, as
// does a folder, which is no file to attach.
TEST_F(SendAllTest, AttachPathsThatEndTheJobOrFailTheExistenceCheck) {
  platform::MakeFolder("FILES");
  struct Case {
    std::string path;
    int result;
    bool checked;  // went on to the existence check
  };
  const Case cases[] = {
      {"", 0, false},
      {std::string(9, ' '), 0, false},
      {std::string(10, ' '), -1, true},
      {std::string(11, ' '), -1, true},
      {"MISSING.ZIP", -1, true},
      {"FILES", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.path + "]");
    UseAnsi(false);
    doorkit::TypeKeys("y" + c.path + "\r" + " ");
    EXPECT_EQ(SendToAllMembers(), c.result);
    const std::string out = doorkit::TakeOutput();
    const std::string asked = "\fDo you wish to attach a file (y/N)?\n\r\n\rEnter FULL path to File: " + c.path +
                              "\r\n";
    const std::string told = "\n\r" + c.path + " does not exist!\n\r";
    EXPECT_EQ(out, c.checked ? asked + told + std::string(25, ' ') + "< Press any key to continue >" : asked);
    EXPECT_TRUE(Messages().empty());
  }
}

// The subject: empty or fewer than fourteen blanks is aborted; fourteen
// blanks count as a subject and go on to the editor.
TEST_F(SendAllTest, SubjectsThatAbortAndOneThatGoesOnToTheEditor) {
  struct Case {
    std::string subject;
    bool aborted;
  };
  const Case cases[] = {
      {"", true},
      {std::string(13, ' '), true},
      {std::string(14, ' '), false},
      {" x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.subject + "]");
    UseAnsi(false);
    // A plain terminal: the editor cannot run there, which sends nothing
    // and fails the job.
    doorkit::TypeKeys("n" + c.subject + "\r");
    EXPECT_EQ(SendToAllMembers(), c.aborted ? 0 : -1);
    const std::string out = doorkit::TakeOutput();
    const std::string asked = "\fDo you wish to attach a file (y/N)?\n\r\n\rEnter Subject: " + c.subject + "\r\n";
    if (c.aborted) {
      EXPECT_EQ(out, asked + "\n\rAborted!\n\r\n\r");
    } else {
      EXPECT_EQ(out, asked +
                         "\n\r\n\rUse [CTRL]-[Z] or [ESC] for pop-up menu (Save, or Abort)\n\r"
                         "\n\r\n\rAborted!\n\r\n\r");
    }
    EXPECT_TRUE(Messages().empty());
  }
  EXPECT_NE(Log().find("SENDALL: the message editor could not run; nothing sent"), std::string::npos) << Log();
}

TEST_F(SendAllTest, AnAbortedOrEmptyTextSendsNothing) {
  const std::string texts[] = {
      std::string("draft\x1b") + "a",  // Esc, Abort
      std::string("\x1a") + "s",       // saved with nothing written
      std::string("\r\r\x1a") + "s",   // blank lines only
  };
  for (const std::string& text : texts) {
    UseAnsi(true);
    doorkit::TypeKeys("\r" + std::string("A proper subject\r") + text + " ");
    EXPECT_EQ(SendToAllMembers(), 0);
    EXPECT_NE(doorkit::TakeOutput().find("Aborted!\n\r\n\r"), std::string::npos);
    EXPECT_TRUE(Messages().empty());
  }
}

TEST_F(SendAllTest, ANetmailFailureIsShownLoggedAndFailsTheJob) {
  league_config.netmail_folder = "NOWHERE\\";
  doorkit::TypeKeys(std::string("\r") + "A proper subject\r" + "text\x1a" + "s" + " ");
  EXPECT_EQ(SendToAllMembers(), -1);
  EXPECT_NE(doorkit::TakeOutput().find("IBBS ERROR: Missing NetMail Directory\n\r"), std::string::npos);
  EXPECT_NE(Log().find("IBBS ERROR: Missing NetMail Directory"), std::string::npos);
}

// Outside a league, or alone in it, a message would go to nobody: said at
// once, before any question, and the job fails.
TEST_F(SendAllTest, WithoutAnotherMemberNothingIsAsked) {
  for (const std::vector<LinkEntry>& links :
       {std::vector<LinkEntry>{}, std::vector<LinkEntry>{{"1:1/2", 2, "Second Board", 1}}}) {
    UseAnsi(false);
    league_config.links = links;
    EXPECT_EQ(SendToAllMembers(), -1);
    EXPECT_EQ(doorkit::TakeOutput(), "\fThere is no other league member to send a message to.\n\r");
    EXPECT_TRUE(Messages().empty());
  }
}

// ---- The words of the netmail results ----

TEST_F(SendAllTest, NetmailResultWords) {
  struct Case {
    int code;
    const char* shown;
    const char* logged;
  };
  const Case cases[] = {
      {kNetmailDone, "Finished\r\n", nullptr},
      {kNetmailGeneralFailure, "IBBS ERROR: General Failure\n\r", "IBBS ERROR: General Failure"},
      {kNetmailBadParameter, "IBBS ERROR: Bad Parameter\n\r", "IBBS ERROR: Bad Parameter"},
      {kNetmailNoMemory, "IBBS ERROR: Not enough memory\n\r", "IBBS ERROR: Not enough memory"},
      {kNetmailMissingFolder, "IBBS ERROR: Missing NetMail Directory\n\r", "IBBS ERROR: Missing NetMail Directory"},
  };
  UseAnsi(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const size_t log_before = Log().size();
    ShowNetmailResult(c.code);
    EXPECT_EQ(doorkit::TakeOutput(), c.shown);
    const std::string logged = Log().substr(log_before);
    if (c.logged == nullptr) {
      EXPECT_EQ(logged, "");
    } else {
      EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
  }
}

}  // namespace
