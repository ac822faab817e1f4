// ZEP_BJ.CFG as the configuration editor holds it: the values found by
// keyword as the door finds them, the sysop's own lines kept where they
// stood, the 23 owned lines in their order, and the numbers and folders the
// editor takes.
#include "game/settings_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../common/game_folder.h"
#include "doorkit/settings_reader.h"
#include "game/game_files.h"
#include "game/settings.h"

namespace {

// Every value, so that a comparison also shows what should not have changed.
std::string Dump(const SettingsFileValues& v) {
  // The bars keep neighbouring values apart, so that 1 and 23 differ from 12 and 3; the four flags
  // need none, being one digit each. The kept lines in file_lines are not included, so equal dumps
  // say nothing about them.
  std::ostringstream out;
  out << v.sysop_name << '|' << v.system_name << '|' << v.bbs_dir << '|' << v.total_nodes << '|' << v.total_decks << '|'
      << v.min_bet << '|' << v.max_bet << '|' << v.default_bet << '|' << v.start_money << '|' << v.daily_money << '|'
      << v.length << '|' << v.league << '|' << v.this_bbs_address << '|' << v.netmail_dir << '|' << v.inbound_dir << '|'
      << v.inactivity_timeout << '|' << v.logging << v.crash << v.hold << v.erase_on_send;
  return out.str();
}

// Splits at LF only, so a line of a DOS file keeps its CR at the end, which lets a test see
// whether a rewritten line still has it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The last line gets its LF as well. A list with "" at its end therefore gives a file that ends in
// a blank line.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The 23 lines as the editor writes them, with some values of their own.
const std::vector<std::string> kOwnedLines = {
    "SysopName Jane Sysop",
    "SystemName The Back Room",
    "NOTUSED NOTUSED",
    "BBSDir /sbbs/node1/",
    "Total_Nodes 4",
    "Total_Decks 6",
    "Min_Bet 10",
    "Max_Bet 5000",
    "Default_Bet 50",
    "Start_money 2000",
    "Daily_money 100",
    "Length 30",
    "League 007",
    "NOTUSED NOTUSED",
    "ThisBBSAddress 2:250/1.5",
    "NetMailDir /var/spool/ftn/netmail/",
    ";DisableLogging",
    "Crash No",
    "Hold Yes",
    "EraseOnSend Yes",
    "NOTUSED NOTUSED",
    "NOTUSED NOTUSED",
    "InboundDir /var/spool/ftn/inb/",
};

// The values of kOwnedLines.
SettingsFileValues OwnedValues() {
  // Logging, crash, erase_on_send and inactivity_timeout are left alone because their defaults
  // already agree with kOwnedLines; hold is the one flag that differs. The values are texts, which
  // is how the league keeps the zeros of 007.
  SettingsFileValues v;
  v.sysop_name = "Jane Sysop";
  v.system_name = "The Back Room";
  v.bbs_dir = "/sbbs/node1/";
  v.total_nodes = "4";
  v.total_decks = "6";
  v.min_bet = "10";
  v.max_bet = "5000";
  v.default_bet = "50";
  v.start_money = "2000";
  v.daily_money = "100";
  v.length = "30";
  v.league = "007";
  v.this_bbs_address = "2:250/1.5";
  v.netmail_dir = "/var/spool/ftn/netmail/";
  v.inbound_dir = "/var/spool/ftn/inb/";
  v.hold = true;
  return v;
}

// A ZEP_BJ.CFG as a sysop edits one by hand: a blank line first, comments of
// both kinds, the kit's InactivityTimeout that the README asks for, and a
// keyword of some other program.
std::vector<std::string> HandEdited() {
  std::vector<std::string> lines = {"", "# Tablewin on the Back Room BBS", "; edited by hand, 2027-01-01"};
  // The owned lines are split after the fifth, Total_Nodes, to put a comment in their midst. That
  // gives 3 lines, 5 owned ones, the comment, the other 18 and 3 more at the end; a test below
  // counts on these positions.
  lines.insert(lines.end(), kOwnedLines.begin(), kOwnedLines.begin() + 5);
  lines.push_back("# six decks since the party");
  lines.insert(lines.end(), kOwnedLines.begin() + 5, kOwnedLines.end());
  lines.push_back("InactivityTimeout 120");
  lines.push_back("SomeOtherDoor yes");
  lines.push_back("");
  return lines;
}

class SettingsFile : public GameFolderFixture {
 protected:
  SettingsFile() : GameFolderFixture("settings-file") {}

  // The test's own reads and writes go to the file by its native name.
  static void Write(const std::string& content) { WriteFile("ZEP_BJ.CFG", content); }
  static std::string Read() { return ReadFile("ZEP_BJ.CFG"); }
  // Goes through SettingsFileName(), the name the game itself uses, while Write and Read use the
  // native one. Both must lead to the same file for these tests to mean anything.
  static SettingsFileValues ReadValues() { return ReadSettingsByKeyword(SettingsFileName()); }
  // Reads the file and saves it with what change makes of its values.
  static void Resave(void (*change)(SettingsFileValues&)) {
    // The values carry the file's lines along in file_lines, which is what lets the save keep the
    // sysop's own lines. Starting from fresh values here would lose them. A failed ASSERT_TRUE
    // leaves only this helper; the calling test runs on.
    SettingsFileValues v = ReadValues();
    change(v);
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), v));
  }
};

TEST_F(SettingsFile, WithoutAFileTheDefaultsAreLinuxOnesWrittenAsTheTwentyThreeLines) {
  const SettingsFileValues v = ReadValues();
  EXPECT_EQ(Dump(v), Dump(SettingsFileValues()));
  // No lines were read, so the save below has nothing to fit its lines into and writes the 23
  // alone. There is no InactivityTimeout among them, as its value is empty by default.
  EXPECT_TRUE(v.file_lines.empty());
  ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), v));
  EXPECT_EQ(Read(),
            "SysopName No Name\n"
            "SystemName No Board\n"
            "NOTUSED NOTUSED\n"
            "BBSDir ./\n"
            "Total_Nodes 2\n"
            "Total_Decks 10\n"
            "Min_Bet 100\n"
            "Max_Bet 10000\n"
            "Default_Bet 200\n"
            "Start_money 10000\n"
            "Daily_money 500\n"
            "Length 0\n"
            "League 000\n"
            "NOTUSED NOTUSED\n"
            "ThisBBSAddress 1:1/0\n"
            "NetMailDir /var/spool/ftn/netmail/\n"
            ";DisableLogging\n"
            "Crash No\n"
            "Hold No\n"
            "EraseOnSend Yes\n"
            "NOTUSED NOTUSED\n"
            "NOTUSED NOTUSED\n"
            "InboundDir /var/spool/ftn/inb/\n");
  EXPECT_EQ(SettingsFileFault(v), "");  // the door starts with the defaults
}

TEST_F(SettingsFile, WhatTheEditorWritesItReadsBack) {
  SettingsFileValues v = OwnedValues();
  v.max_bet = "";  // an empty value is still its keyword's
  v.league = "";
  v.logging = false;
  v.crash = true;
  v.erase_on_send = false;
  v.inactivity_timeout = "90";
  ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), v));
  // An empty value leaves the keyword with its blank after it. The line must stay, since a missing
  // Max_Bet would read back as the default 10000 and not as empty.
  EXPECT_NE(Read().find("\nMax_Bet \nDefault_Bet 50\n"), std::string::npos) << Read();
  // Logging is the one value kept by a comment sign: off is the bare keyword, on is the same line
  // with a semicolon before it.
  EXPECT_NE(Read().find("\nDisableLogging\nCrash Yes\nHold Yes\nEraseOnSend No\n"), std::string::npos);
  EXPECT_NE(Read().find("\nInboundDir /var/spool/ftn/inb/\nInactivityTimeout 90\n"), std::string::npos);
  EXPECT_EQ(Dump(ReadValues()), Dump(v));
}

TEST_F(SettingsFile, ValueWithALineEndIsRefusedAndTheFileKept) {
  Write(Joined(HandEdited()));
  // The plus turns each lambda into a plain function pointer. Without it the two would have
  // different types, and the list in the loop could not be deduced.
  for (auto change : {+[](SettingsFileValues& v) { v.system_name = "Two\nLines"; },
                      +[](SettingsFileValues& v) { v.inactivity_timeout = "1\r"; }}) {
    SettingsFileValues v = ReadValues();
    change(v);
    // A line end inside a value would split it into two lines, the second read as a keyword of its
    // own. The refusal has to come before the file is touched, as the next check shows.
    EXPECT_FALSE(WriteSettingsFile(SettingsFileName(), v));
    EXPECT_EQ(Read(), Joined(HandEdited()));
  }
  // The values are fine here; the folder is what is missing. A file that cannot be created must be
  // reported as false too.
  EXPECT_FALSE(WriteSettingsFile(".\\no-such-folder\\ZEP_BJ.CFG", SettingsFileValues()));
}

// Each value is found by its keyword wherever it stands, and where the door
// would read the file differently from its order, as the door reads it.
TEST_F(SettingsFile, ValuesAreFoundByKeywordAsTheDoorFindsThem) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    void (*expect)(SettingsFileValues&);  // changes from OwnedValues()
    // Cases that leave this out compare with the door as well. It has to be false as soon as an
    // owned value has no line in the file.
    bool every_line = true;               // each value has its line, so the door reads the same
  };
  std::vector<std::string> reversed(kOwnedLines.rbegin(), kOwnedLines.rend());
  // Takes the lines by value, so kOwnedLines itself stays untouched. The new line goes before
  // position at; 23, the number of owned lines, puts it at the very end.
  const auto with = [](std::vector<std::string> lines, size_t at, const std::string& line) {
    lines.insert(lines.begin() + static_cast<long>(at), line);
    return lines;
  };
  const auto replaced = [](std::vector<std::string> lines, size_t at, const std::string& line) {
    lines[at] = line;
    return lines;
  };
  // Only the CR is added here, as Joined supplies the LF when the file is written.
  std::vector<std::string> dos;
  for (const std::string& line : kOwnedLines) dos.push_back(line + "\r");
  // Ends with Total_Nodes, so every value from Total_Decks on has to come from the defaults.
  std::vector<std::string> short_file(kOwnedLines.begin(), kOwnedLines.begin() + 5);
  // With two lines of one keyword the later counts: Total_Nodes 4 and then 8 gives 8. BBSDir is
  // the exception, where the first one stays. A flag that is neither Yes nor No sets nothing:
  // alone it leaves No, even for EraseOnSend, whose default without a file is Yes, and after "Hold
  // Yes" it leaves Yes.
  const Case cases[] = {
      {"as the editor writes it", kOwnedLines, [](SettingsFileValues&) {}},
      {"a comment line first", with(kOwnedLines, 0, "# my settings"), [](SettingsFileValues&) {}},
      {"a blank line first", with(kOwnedLines, 0, ""), [](SettingsFileValues&) {}},
      {"DOS line ends", dos, [](SettingsFileValues&) {}},
      {"any order", reversed, [](SettingsFileValues&) {}},
      {"a short file keeps the defaults of the rest", short_file,
       [](SettingsFileValues& v) {
         const SettingsFileValues d;
         const SettingsFileValues o = OwnedValues();
         // Begins again from the defaults, which also takes back hold, and then puts in only the
         // values whose lines are in the short file.
         v = d;
         v.sysop_name = o.sysop_name, v.system_name = o.system_name, v.bbs_dir = o.bbs_dir;
         v.total_nodes = o.total_nodes;
       },
       false},
      {"keywords in any letter case, blanks around",
       replaced(replaced(kOwnedLines, 4, "  total_nodes \t 7  "), 0, "SYSOPNAME  Jane  Q.  Sysop"),
       [](SettingsFileValues& v) { v.total_nodes = "7", v.sysop_name = "Jane  Q.  Sysop"; }},
      {"the later of two lines counts", with(kOwnedLines, 23, "Total_Nodes 8"),
       [](SettingsFileValues& v) { v.total_nodes = "8"; }},
      {"but the first drop-file folder", with(kOwnedLines, 23, "BBSDir /elsewhere/"), [](SettingsFileValues&) {}},
      {"an empty value", replaced(kOwnedLines, 12, "League"), [](SettingsFileValues& v) { v.league = ""; }},
      {"a keyword it does not own is no value", replaced(kOwnedLines, 4, "Seats 7"),
       [](SettingsFileValues& v) { v.total_nodes = "2"; }, false},
      {"logging off", replaced(kOwnedLines, 16, "disablelogging"), [](SettingsFileValues& v) { v.logging = false; }},
      {"logging off with more on the line", replaced(kOwnedLines, 16, "DisableLogging now"),
       [](SettingsFileValues& v) { v.logging = false; }},
      {"logging off anywhere", with(kOwnedLines, 0, "DisableLogging"),
       [](SettingsFileValues& v) { v.logging = false; }},
      {"a comment about logging", replaced(kOwnedLines, 16, "; DisableLogging if the disk fills"),
       [](SettingsFileValues&) {}},
      {"flags in any case", replaced(replaced(kOwnedLines, 17, "Crash yes"), 18, "hold NO"),
       [](SettingsFileValues& v) { v.crash = true, v.hold = false; }},
      {"a flag that is neither is No, as the door starts it",
       replaced(replaced(kOwnedLines, 18, "Hold maybe"), 19, "EraseOnSend"),
       [](SettingsFileValues& v) { v.hold = v.erase_on_send = false; }},
      {"a flag that is neither leaves an earlier one", with(kOwnedLines, 23, "Hold maybe"), [](SettingsFileValues&) {}},
      {"InactivityTimeout", with(kOwnedLines, 3, "inactivitytimeout 120"),
       [](SettingsFileValues& v) { v.inactivity_timeout = "120"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(Joined(c.lines));
    // A case states only what differs from OwnedValues(), so the dump also catches a value that
    // changed without being meant to.
    SettingsFileValues expected = OwnedValues();
    c.expect(expected);
    const SettingsFileValues v = ReadValues();
    EXPECT_EQ(Dump(v), Dump(expected));
    // For a missing line the editor shows its own default, such as 10 decks, and the door's fresh
    // settings need not hold the same number.
    if (!c.every_line) continue;

    // The game's numbers and texts are the ones the door reads.
    game_settings = GameSettings();
    // The settings are a global and were reset just before, so nothing of the previous case can
    // pass for something read now. The copies into std::string are needed because a string_view
    // does not promise the closing zero that ConfigKeyword's C strings rely on.
    ASSERT_TRUE(doorkit::ReadSettingsFile(SettingsFileName(), [](std::string_view keyword, std::string_view value) {
      ConfigKeyword(std::string(keyword).c_str(), std::string(value).c_str());
    }));
    const GameSettings& door = game_settings;
    // The editor holds numbers as text, so they are parsed before they are compared with the
    // door's. The league, address and folder are compared as text, where 7 in place of 007 would
    // be a difference.
    EXPECT_EQ(ParseSettingsNumber(v.total_nodes.c_str()), door.total_nodes);
    EXPECT_EQ(ParseSettingsNumber(v.total_decks.c_str()), door.total_decks);
    EXPECT_EQ(ParseSettingsNumber(v.min_bet.c_str()), door.min_bet);
    EXPECT_EQ(ParseSettingsNumber(v.length.c_str()), door.tournament_length);
    EXPECT_EQ(v.league, door.league_id);
    EXPECT_EQ(v.this_bbs_address, door.this_bbs_address);
    EXPECT_EQ(v.inbound_dir, door.inbound_dir);
    // The door's flags are numbers with 1 for Yes; anything else counts as No in this comparison.
    EXPECT_EQ(v.crash, door.crash_all == 1);
    EXPECT_EQ(v.hold, door.hold_all == 1);
    EXPECT_EQ(v.erase_on_send, door.erase_on_send == 1);
  }
}

// Saving a hand-edited file with nothing changed gives it back byte for
// byte; a change rewrites its own line and no other.
TEST_F(SettingsFile, SavingKeepsEveryLineTheSysopWrote) {
  const std::vector<std::string> hand = HandEdited();
  Write(Joined(hand));
  Resave([](SettingsFileValues&) {});
  EXPECT_EQ(Read(), Joined(hand));

  Resave([](SettingsFileValues& v) {
    v.total_nodes = "6";
    v.logging = false;
    v.inactivity_timeout = "300";
  });
  std::vector<std::string> want = hand;
  // The expected file is the original with three lines exchanged where they stand. Added, moved or
  // respelled lines would all fail the comparison, including the two halves around the sysop's
  // comment.
  for (std::string& line : want) {
    if (line == "Total_Nodes 4") line = "Total_Nodes 6";
    if (line == ";DisableLogging") line = "DisableLogging";
    if (line == "InactivityTimeout 120") line = "InactivityTimeout 300";
  }
  EXPECT_EQ(Read(), Joined(want));

  // A file edited on DOS stays so, also in a line the editor rewrites.
  std::string dos;
  for (const std::string& line : hand) dos += line + "\r\n";
  Write(dos);
  Resave([](SettingsFileValues&) {});
  EXPECT_EQ(Read(), dos);
  Resave([](SettingsFileValues& v) { v.length = "0"; });
  // Length is the twelfth owned line, so it stands after 3 leading lines, 5 owned ones, the
  // comment and 6 more owned ones, at index 15. The CR at its end shows that the rewritten line
  // took over the file's line ends.
  EXPECT_EQ(Lines(Read())[3 + 5 + 1 + 6], "Length 0\r");
}

// The owned lines always come out as the 23 in their order, among the
// sysop's lines, which keep their order and their neighbours: lines that
// stand in order stay, the rest (missing, out of order, second ones) are
// written at their place.
TEST_F(SettingsFile, TheOwnedLinesAreWrittenInTheirOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    void (*change)(SettingsFileValues&);
    std::vector<std::string> want;
  };
  const auto none = [](SettingsFileValues&) {};
  const std::vector<std::string>& o = kOwnedLines;
  // The owned lines from..to-1.
  const auto part = [&](size_t from, size_t to) { return std::vector<std::string>(o.begin() + from, o.begin() + to); };
  const auto cat = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // Four of the 23 lines are the reserved one, which leaves 19. All four read the same, so only
  // their places among the others tell them apart.
  std::vector<std::string> without_reserved;
  for (const std::string& line : o)
    if (line != "NOTUSED NOTUSED") without_reserved.push_back(line);
  // A missing line is written with its default, hence Total_Nodes 2. Of two Total_Nodes lines the
  // later gives the value, 8, but it is written at the keyword's place. Of two InactivityTimeout
  // lines the last one counts, so a change to 30 replaces the 120 and leaves the 60 alone, while
  // an emptied value has to remove both.
  const Case cases[] = {
      {"a file without the reserved lines gets them at their places", cat({{"# seats"}, without_reserved}), none,
       cat({{"# seats"}, o})},
      {"a missing line goes right after the one before it, before the next one's comment",
       cat({part(0, 4), {"# seats"}, part(5, 23)}), none, cat({part(0, 4), {"Total_Nodes 2", "# seats"}, part(5, 23)})},
      {"missing first lines go before the first one that stays, after the comments", cat({{"# top"}, part(2, 23)}),
       none, cat({{"# top", "SysopName No Name", "SystemName No Board"}, part(2, 23)})},
      {"a line out of order goes to its place; the others stay",
       cat({{"# folders", "InboundDir /var/spool/ftn/inb/"}, part(0, 22), {"# end"}}), none,
       cat({{"# folders"}, o, {"# end"}})},
      {"a second line of a keyword goes; the editor's value stays", cat({o, {"Total_Nodes 8", "# end"}}), none,
       cat({part(0, 4), {"Total_Nodes 8"}, part(5, 23), {"# end"}})},
      {"only comments: the 23 follow them",
       {"# nothing set yet"},
       [](SettingsFileValues& v) {
         // OwnedValues() has no file lines, so those just read are set aside and put back. Without
         // them the save would write the 23 alone and the sysop's comment would be gone.
         const std::vector<std::string> lines = v.file_lines;
         v = OwnedValues();
         v.file_lines = lines;
       },
       cat({{"# nothing set yet"}, o})},
      {"a new InactivityTimeout goes right after InboundDir", cat({o, {"# end"}}),
       [](SettingsFileValues& v) { v.inactivity_timeout = "120"; }, cat({o, {"InactivityTimeout 120", "# end"}})},
      {"an emptied InactivityTimeout leaves no line setting one",
       cat({{"InactivityTimeout 60"}, o, {"InactivityTimeout 120"}}),
       [](SettingsFileValues& v) { v.inactivity_timeout = ""; }, o},
      {"a changed InactivityTimeout goes into the line the kit takes",
       cat({{"InactivityTimeout 60"}, o, {"InactivityTimeout 120"}}),
       [](SettingsFileValues& v) { v.inactivity_timeout = "30"; },
       cat({{"InactivityTimeout 60"}, o, {"InactivityTimeout 30"}})},
      {"an unchanged line keeps its spelling", cat({part(0, 4), {"total_nodes   4"}, part(5, 23)}), none,
       cat({part(0, 4), {"total_nodes   4"}, part(5, 23)})},
      {"a changed one is written as the editor writes it", cat({part(0, 4), {"total_nodes   4"}, part(5, 23)}),
       [](SettingsFileValues& v) { v.total_nodes = "5"; }, cat({part(0, 4), {"Total_Nodes 5"}, part(5, 23)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(Joined(c.lines));
    SettingsFileValues v = ReadValues();
    c.change(v);
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), v));
    EXPECT_EQ(Read(), Joined(c.want));
    // What was saved reads back as it was held.
    SettingsFileValues back = ReadValues();
    // This catches a line left behind that still sets something: if emptying InactivityTimeout
    // removed only the last of its two lines, 60 would read back here where nothing was held.
    EXPECT_EQ(Dump(back), Dump(v));
  }
}

// The editor refuses to save exactly what the door would refuse to start
// with, and names the value and its range.
TEST_F(SettingsFile, TheEditorRefusesWhatTheDoorRefuses) {
  struct Case {
    void (*change)(SettingsFileValues&);
    const char* fault;  // "" when the door starts
  };
  // An empty number is read as 0, which Length allows and Total_Nodes does not. Ranges include
  // both ends and are checked before the bets are compared: a Min_Bet of 70000 is reported as out
  // of range, not as above Max_Bet. 1256 cut to one byte would be 232 and pass, so the full number
  // has to be judged, and a number too long for 32 bits is still named as typed.
  const Case cases[] = {
      {[](SettingsFileValues&) {}, ""},
      {[](SettingsFileValues& v) { v.total_nodes = "1256"; }, "Total_Nodes must lie between 1 and 255, not 1256."},
      {[](SettingsFileValues& v) { v.total_nodes = "0"; }, "Total_Nodes must lie between 1 and 255, not 0."},
      {[](SettingsFileValues& v) { v.total_nodes = ""; }, "Total_Nodes must lie between 1 and 255, not 0."},
      {[](SettingsFileValues& v) { v.total_nodes = "255"; }, ""},
      {[](SettingsFileValues& v) { v.total_decks = "101"; }, "Total_Decks must lie between 1 and 100, not 101."},
      {[](SettingsFileValues& v) { v.total_decks = "0"; }, "Total_Decks must lie between 1 and 100, not 0."},
      {[](SettingsFileValues& v) { v.total_decks = "100"; }, ""},
      {[](SettingsFileValues& v) { v.start_money = "40000"; }, "Start_money must lie between 0 and 32767, not 40000."},
      {[](SettingsFileValues& v) { v.start_money = "32767"; }, ""},
      {[](SettingsFileValues& v) { v.daily_money = "32768"; }, "Daily_money must lie between 0 and 32767, not 32768."},
      {[](SettingsFileValues& v) { v.length = "-1"; }, "Length must lie between 0 and 32767, not -1."},
      {[](SettingsFileValues& v) { v.length = ""; }, ""},  // read as 0, no reset
      {[](SettingsFileValues& v) { v.max_bet = "0"; }, "Max_Bet must lie between 1 and 65535, not 0."},
      {[](SettingsFileValues& v) { v.max_bet = "65536"; }, "Max_Bet must lie between 1 and 65535, not 65536."},
      {[](SettingsFileValues& v) { v.max_bet = "65535"; }, ""},
      {[](SettingsFileValues& v) { v.min_bet = "70000"; }, "Min_Bet must lie between 0 and 65535, not 70000."},
      {[](SettingsFileValues& v) { v.default_bet = "12345678901234"; },
       "Default_Bet must lie between 0 and 65535, not 12345678901234."},
      {[](SettingsFileValues& v) { v.min_bet = "6000"; }, "Min_Bet 6000 is above Max_Bet 5000."},
      {[](SettingsFileValues& v) { v.min_bet = "60"; }, "Default_Bet 50 lies outside Min_Bet 60 to Max_Bet 5000."},
      {[](SettingsFileValues& v) { v.default_bet = "5001"; },
       "Default_Bet 5001 lies outside Min_Bet 10 to Max_Bet 5000."},
      {[](SettingsFileValues& v) { v.min_bet = v.default_bet = v.max_bet = "5000"; }, ""},
      {[](SettingsFileValues& v) { v.this_bbs_address = "32767:32767/32767.32767"; }, ""},
  };
  for (const Case& c : cases) {
    SettingsFileValues v = OwnedValues();
    c.change(v);
    // The whole message is compared, since it is what tells the sysop which value to change and to
    // what.
    EXPECT_EQ(SettingsFileFault(v), c.fault);
    // The door, started with the same file, agrees.
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), v));
    // Cleared for each case, or a range_fault from the case before would make the door seem to
    // refuse a good file. The save just above takes faulty values as well: it checks line ends,
    // not ranges.
    game_settings = GameSettings();
    ASSERT_TRUE(doorkit::ReadSettingsFile(SettingsFileName(), [](std::string_view keyword, std::string_view value) {
      ConfigKeyword(std::string(keyword).c_str(), std::string(value).c_str());
    }));
    // The door has two ways to refuse: a fault noted while the keywords are read, and one found
    // afterwards when the finished settings are checked as a whole. Either counts.
    const bool door_refuses = !game_settings.range_fault.empty() || TableSettingsFault(game_settings) != nullptr;
    // Only the decision has to agree; the door's wording is not compared but printed to help when
    // the two differ.
    EXPECT_EQ(door_refuses, *c.fault != '\0') << c.fault << " / " << game_settings.range_fault;
  }
  // A number field alone, as the editor checks it where it is typed.
  EXPECT_EQ(SettingRangeFault("Total_Nodes", "1256"), "Total_Nodes must lie between 1 and 255, not 1256.");
  EXPECT_EQ(SettingRangeFault("Total_Nodes", "12"), "");
  // The league is text and has no range, so a keyword without one gives no fault, whatever its
  // value.
  EXPECT_EQ(SettingRangeFault("League", "12345"), "");
}

TEST(AsFolder, EndsInTheSeparatorOfItsKind) {
  struct Case {
    const char* typed;
    const char* folder;
  };
  // The backslash is added only when the text holds a backslash and no slash, as in C:\BBS. With
  // neither, as in netmail, it is a slash. A separator already at the end is not doubled.
  const Case cases[] = {
      {"/var/spool/ftn/netmail/", "/var/spool/ftn/netmail/"},
      {"/var/spool/ftn/netmail", "/var/spool/ftn/netmail/"},
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"netmail", "netmail/"},
      {".", "./"},
      {"/mnt/c\\dos", "/mnt/c\\dos/"},  // a slash: a Linux path, whatever else it holds
      {"", ""},                         // empty stays empty, not the root
  };
  for (const Case& c : cases) EXPECT_EQ(AsFolder(c.typed), c.folder) << c.typed;
}

}  // namespace
