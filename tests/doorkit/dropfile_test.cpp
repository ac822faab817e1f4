// Drop files: each kind read from small fixtures, the bounds on lines and
// numbers, and finding the file in a folder.
#include "doorkit/dropfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "../common/scratch_folder.h"

namespace doorkit {
namespace {

namespace fs = std::filesystem;

// Writes small drop files into a scratch folder, reads them back with ReadDropFile and compares
// the fields, then checks which file FindDropFile picks. The builders below return a complete,
// valid list of lines for each format; a test changes the lines it is about, so index n in a list
// is line n + 1 of the file. The file's name selects the format, and for DORINFO files also the
// node, so the name given to Write matters as much as the lines. Cases within one test share the
// folder, and writing the same name again replaces the file.
class DropFileTest : public ::testing::Test {
 protected:
  // Writes the lines with the given line end after each; returns the path.
  std::string Write(const std::string& name, const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    std::string text;
    // The last line gets a line end too, and an empty list makes an empty file.
    for (const std::string& line : lines) text += line + eol;
    return WriteRaw(name, text);
  }
  std::string WriteRaw(const std::string& name, const std::string& text) {
    const std::string path = (fs::path(dir_) / name).string();
    // Binary mode keeps "\r\n" and "\n" exactly as given on every platform. The stream is a
    // temporary, so the file is closed before the path is returned and read.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Has to stay declared before dir_, which is initialised from it; members are initialised in the
  // order of declaration.
  ScratchFolder scratch_{"dropfile"};
  fs::path dir_ = scratch_.path();
};

// The 11 lines the format needs. The tests rely on these indices: 0 comm type, 1 handle, 5 real
// name, 6 alias, 8 minutes left, 9 graphics, 10 node.
std::vector<std::string> Door32(const std::string& emulation = "1") {
  return {"2", "7", "38400", "Mystic 1.12", "42", "Jane Doe", "Ace", "100", "55", emulation, "3"};
}

// 52 lines of DOOR.SYS with the fields the door reads filled in.
std::vector<std::string> DoorSys(const std::string& port = "COM1:", const std::string& graphics = "GR") {
  // Lines not set below stay "0", among them index 20, the screen length, which then counts as not
  // given.
  std::vector<std::string> lines(52, "0");
  lines[0] = port;
  lines[1] = "38400";
  lines[3] = "4";
  lines[9] = "John Smith";
  lines[10] = "Springfield";
  // This line and the next agree, 3540 / 60 = 59, so the expected 59 minutes hold for either.
  lines[17] = "3540";
  lines[18] = "59";
  lines[19] = graphics;
  lines[34] = "The Sysop";
  lines[35] = "Smitty";
  return lines;
}

// The 13 lines the format needs: index 0 is the BBS name, 1 and 2 the sysop's names, 3 the port, 6
// and 7 the caller's names, 9 the graphics and 11 the minutes left. No line gives the node.
std::vector<std::string> Dorinfo(const std::string& graphics = "1") {
  return {"Night Owl BBS", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "Ann", "Lee", "Ohio",
          graphics,        "50",  "33",    "-1"};
}

// What each format gives, field by field, in the forms BBSs write it.
TEST_F(DropFileTest, EachFormatGivesItsFields) {
  // A handle of -1 means none was given, as for DOOR.SYS and DORINFO files; a node of 0 means it
  // is not known.
  struct Expected {
    int comm_type, handle;
    std::string user_name, user_handle, system_name, sysop_name;
    int minutes_left, node;
  };
  struct Case {
    std::string label, file;
    std::vector<std::string> lines;
    std::string eol;
    Expected expected;
  };
  std::vector<std::string> door32_blanks = Door32();
  door32_blanks[6] += "   ";  // trailing blanks after the alias
  // Some Linux BBSs write comm type 2 with handle -1 and use stdio: reported as written.
  std::vector<std::string> door32_stdio = Door32();
  door32_stdio[1] = "-1";
  door32_stdio[6] = "";
  std::vector<std::string> door_sys_31 = DoorSys("COM0:");
  // 31 lines is the fewest DOOR.SYS may have; one less is refused in
  // TooFewLinesAreRefusedWithTheCount.
  door_sys_31.resize(31);
  std::vector<std::string> dorinfo_local = Dorinfo();
  dorinfo_local[3] = "COM0";
  dorinfo_local[7] = "";

  const Case cases[] = {
      // Line 4 of DOOR32.SYS is the BBS software, not its name.
      {"DOOR32.SYS, CR LF, blanks after the alias",
       "DOOR32.SYS",
       door32_blanks,
       "\r\n",
       {2, 7, "Jane Doe", "Ace", "", "", 55, 3}},
      {"door32.sys, LF, handle -1, no alias", "door32.sys", door32_stdio, "\n", {2, -1, "Jane Doe", "", "", "", 55, 3}},
      {"DOOR.SYS of 52 lines", "DOOR.SYS", DoorSys(), "\r\n", {1, -1, "John Smith", "Smitty", "", "The Sysop", 59, 4}},
      {"door.sys of 31 lines: no sysop or alias",
       "door.sys",
       door_sys_31,
       "\n",
       {0, -1, "John Smith", "", "", "", 59, 4}},
      // DORINFO1.DEF is written for any node, and has no alias.
      {"DORINFO1.DEF", "DORINFO1.DEF", Dorinfo(), "\r\n", {1, -1, "Ann Lee", "", "Night Owl BBS", "Sam Sysop", 33, 0}},
      // No stray blank after a lone first name.
      {"DORINFO1.DEF, local, no last name",
       "DORINFO1.DEF",
       dorinfo_local,
       "\r\n",
       {0, -1, "Ann", "", "Night Owl BBS", "Sam Sysop", 33, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DropFileInfo info;
    std::string error;
    // ASSERT ends the test here, since the fields mean nothing after a failed read; the reader's
    // own message says why.
    ASSERT_TRUE(ReadDropFile(Write(c.file, c.lines, c.eol), &info, &error)) << error;
    const Expected& e = c.expected;
    EXPECT_EQ(info.comm_type, e.comm_type);
    EXPECT_EQ(info.handle, e.handle);
    EXPECT_EQ(info.user_name, e.user_name);
    EXPECT_EQ(info.user_handle, e.user_handle);
    EXPECT_EQ(info.system_name, e.system_name);
    EXPECT_EQ(info.sysop_name, e.sysop_name);
    EXPECT_EQ(info.minutes_left, e.minutes_left);
    EXPECT_EQ(info.node, e.node);
  }
}

// The terminal each format's graphics field names, and DORINFO's node from
// its file name.
TEST_F(DropFileTest, EachFormatsGraphicsField) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
    bool ansi, avatar, rip;
    int node;
  };
  // An unknown or non-numeric DOOR32.SYS value, such as 9 or ANSI, turns everything off instead of
  // failing the read. RIP brings ANSI with it in both formats that name it. For DORINFO the
  // character before the dot is the node: 5 is 5, 0 is 10, A is 11 and b is 12, in either case.
  const Case cases[] = {
      {"DOOR32.SYS", Door32("0"), false, false, false, 3},
      {"DOOR32.SYS", Door32("1"), true, false, false, 3},
      {"DOOR32.SYS", Door32("2"), false, true, false, 3},
      {"DOOR32.SYS", Door32("3"), true, false, true, 3},
      {"DOOR32.SYS", Door32("4"), true, true, false, 3},
      {"DOOR32.SYS", Door32("9"), false, false, false, 3},
      {"DOOR32.SYS", Door32("ANSI"), false, false, false, 3},
      {"DOOR.SYS", DoorSys("COM2:", "GR"), true, false, false, 4},
      {"DOOR.SYS", DoorSys("COM2:", "gr"), true, false, false, 4},
      {"DOOR.SYS", DoorSys("COM2:", "NG"), false, false, false, 4},
      {"DOOR.SYS", DoorSys("COM2:", "RIP"), true, false, true, 4},
      {"DOOR.SYS", DoorSys("COM2:", ""), false, false, false, 4},
      // Graphics 2 is ANSI, as current BBSs write it; 3 is ANSI with AVATAR.
      {"dorinfo5.def", Dorinfo("0"), false, false, false, 5},
      {"DORINFO0.DEF", Dorinfo("1"), true, false, false, 10},
      {"DORINFOA.DEF", Dorinfo("2"), true, false, false, 11},
      {"dorinfob.def", Dorinfo("3"), true, true, false, 12},
  };
  for (const Case& c : cases) {
    // Several rows share a file name, so the row's index is added. The subtraction works because c
    // refers to the array element itself, not to a copy.
    SCOPED_TRACE(c.file + ", case " + std::to_string(&c - cases));
    DropFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadDropFile(Write(c.file, c.lines), &info, &error)) << error;
    EXPECT_EQ(info.ansi, c.ansi);
    EXPECT_EQ(info.avatar, c.avatar);
    EXPECT_EQ(info.rip, c.rip);
    EXPECT_EQ(info.node, c.node);
  }
}

// The caller is known by the real name; the alias stands in only when the
// BBS gives no real name, and with neither the name is empty.
TEST_F(DropFileTest, TheRealNameIsTheUserNameAndTheAliasItsStandIn) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
    std::string user_name, user_handle, label;
  };
  std::vector<Case> cases;
  // Only the first element names its type; the bare braces after it are converted to that same
  // tuple. Each of the four rows makes a DOOR32.SYS and a DOOR.SYS case. The row with a real name
  // of two blanks shows that blanks alone count as no name.
  for (const auto& [real, alias, name] :
       {std::tuple{"Jane Doe", "Ace", "Jane Doe"}, {"", "Ace", "Ace"}, {"  ", "", ""}, {"", "", ""}}) {
    std::vector<std::string> door32 = Door32();
    door32[5] = real;
    door32[6] = alias;
    const std::string label = std::string("real \"") + real + "\", alias \"" + alias + "\"";
    cases.push_back({"DOOR32.SYS", door32, name, alias, label});
    std::vector<std::string> door_sys = DoorSys();
    door_sys[9] = real;
    door_sys[35] = alias;
    cases.push_back({"DOOR.SYS", door_sys, name, alias, label});
  }
  std::vector<std::string> nameless = Dorinfo();
  // DORINFO has no alias to stand in, so without both names the user name stays empty.
  nameless[6] = nameless[7] = "";
  cases.push_back({"DORINFO1.DEF", nameless, "", "", "no first or last name"});

  for (const Case& c : cases) {
    DropFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadDropFile(Write(c.file, c.lines), &info, &error)) << error;
    EXPECT_EQ(info.user_name, c.user_name) << c.file << ", " << c.label;
    EXPECT_EQ(info.user_handle, c.user_handle) << c.file << ", " << c.label;
  }
}

TEST_F(DropFileTest, TooFewLinesAreRefusedWithTheCount) {
  // The message must give the lines found and the fewest the format accepts. The DOOR.SYS and
  // DORINFO rows are just one line short, which pins the limit itself.
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::string message;
  } cases[] = {
      {"DOOR32.SYS", {"2", "7", "38400", "Mystic 1.12", "42", "Jane Doe", "Ace"}, "7 lines; 11 expected"},
      {"DOOR.SYS", std::vector<std::string>(30, "0"), "30 lines; 31 expected"},
      {"dorinfo1.def", std::vector<std::string>(12, "x"), "12 lines; 13 expected"},
      {"DOOR32.SYS", {}, "0 lines; 11 expected"},
  };
  for (const Case& c : cases) {
    DropFileInfo info;
    // A marker: a refused file must leave the caller's structure as it was, not half filled.
    info.user_name = "untouched";
    std::string error;
    EXPECT_FALSE(ReadDropFile(Write(c.name, c.lines), &info, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(info.user_name, "untouched");
  }
}

TEST_F(DropFileTest, RefusesUnknownNamesAndUnreadablePaths) {
  DropFileInfo info;
  std::string error;
  // The lines are a valid DOOR32.SYS, so only the name can be the reason for the refusal.
  EXPECT_FALSE(ReadDropFile(Write("CALLINFO.BBS", Door32()), &info, &error));
  EXPECT_NE(error.find("CALLINFO.BBS"), std::string::npos) << error;

  // Cleared so that the message of the previous refusal cannot satisfy the next check.
  error.clear();
  EXPECT_FALSE(ReadDropFile((dir_ / "DOOR32.SYS").string(), &info, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

  // A folder by a drop file's name opens but cannot be read: not an empty file.
  fs::create_directory(dir_ / "door.sys");
  error.clear();
  EXPECT_FALSE(ReadDropFile((dir_ / "door.sys").string(), &info, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(DropFileTest, LongLinesAreCutWithoutShiftingTheLinesAfter) {
  std::vector<std::string> lines = Door32();
  lines[5] = std::string(300, 'R');  // real name
  // Only 255 characters are kept, but the other 4745 must still be read past up to the line end.
  // Taken as further lines they would push the minutes and the node, checked below, out of place.
  lines[6] = std::string(5000, 'A');
  DropFileInfo info;
  std::string error;
  ASSERT_TRUE(ReadDropFile(Write("DOOR32.SYS", lines), &info, &error)) << error;
  EXPECT_EQ(info.user_name, std::string(255, 'R'));
  EXPECT_EQ(info.user_handle, std::string(255, 'A'));
  EXPECT_EQ(info.minutes_left, 55);
  EXPECT_EQ(info.node, 3);
}

TEST_F(DropFileTest, NumbersAreBounded) {
  struct Case {
    std::string minutes, node;
    int want_minutes, want_node;
  } cases[] = {
      {"abc", "", 0, 0},                    // do not parse: 0
      {"-5", "7 ", 0, 7},                   // negative time left is unknown
      {"99999999", "9999", 32767, 9999},    // capped
      {"99999999999999999999", "0", 0, 0},  // does not fit: does not parse
      {" 12", "+2", 12, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Door32();
    lines[8] = c.minutes;
    lines[10] = c.node;
    DropFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadDropFile(Write("DOOR32.SYS", lines), &info, &error)) << error;
    EXPECT_EQ(info.minutes_left, c.want_minutes) << c.minutes;
    EXPECT_EQ(info.node, c.want_node) << c.node;
  }
}

// DOOR.SYS line 21 is the caller's screen length; nonsense, 0 (no pausing,
// to some BBSs) and the other formats, which have no such line, say nothing.
TEST_F(DropFileTest, TheScreenLengthComesFromDoorSysLine21) {
  // A length that cannot be used reads as 0, the same value as for a file that has no such line,
  // so the two look alike to the caller.
  struct Case {
    std::string line_21;
    int want;
  } cases[] = {{"24", 24}, {"25", 25}, {"50", 50}, {" 23", 23}, {"0", 0}, {"-1", 0}, {"many", 0}, {"1000", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_21);
    std::vector<std::string> lines = DoorSys();
    lines[20] = c.line_21;
    DropFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadDropFile(Write("DOOR.SYS", lines), &info, &error)) << error;
    EXPECT_EQ(info.screen_length, c.want);
  }
  for (const auto& [name, lines] : {std::pair<std::string, std::vector<std::string>>{"DOOR32.SYS", Door32()},
                                    std::pair<std::string, std::vector<std::string>>{"DORINFO1.DEF", Dorinfo()}}) {
    DropFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadDropFile(Write(name, lines), &info, &error)) << error;
    EXPECT_EQ(info.screen_length, 0) << name;
  }
}

// Unlike the minutes, a node that parses but lies outside 0 to 9999 fails the whole read and is
// named in the message. 9999 itself is accepted in NumbersAreBounded.
TEST_F(DropFileTest, NodeOutOfRangeIsRefused) {
  for (const std::string node : {"10000", "-1", "123456"}) {
    std::vector<std::string> lines = Door32();
    lines[10] = node;
    DropFileInfo info;
    std::string error;
    EXPECT_FALSE(ReadDropFile(Write("DOOR32.SYS", lines), &info, &error)) << node;
    EXPECT_NE(error.find("node " + node), std::string::npos) << error;
  }
}

TEST_F(DropFileTest, LastLineWithoutLineEndCounts) {
  std::string text;
  for (const std::string& line : Door32()) text += line + "\n";
  // Were the unended line dropped, 10 lines would be left and the file refused.
  text.pop_back();  // "3" ends the file without a line end
  DropFileInfo info;
  std::string error;
  ASSERT_TRUE(ReadDropFile(WriteRaw("DOOR32.SYS", text), &info, &error)) << error;
  EXPECT_EQ(info.node, 3);
}

TEST_F(DropFileTest, FindDropFileInFolder) {
  const std::string folder = dir_.string();
  // An empty string is the answer for nothing found.
  EXPECT_EQ(FindDropFile(folder, 1), "");

  // Files are added from the weakest match to the strongest and none is removed, so each check
  // shows the new one winning over all before it: dorinfo1.def, the node's own DORINFO file,
  // DOOR.SYS, door32.sys. The path returned spells the name as it was written, in either case.
  Write("dorinfo1.def", Dorinfo());
  EXPECT_EQ(FindDropFile(folder, 5), (dir_ / "dorinfo1.def").string());
  Write("DORINFO5.DEF", Dorinfo());
  EXPECT_EQ(FindDropFile(folder, 5), (dir_ / "DORINFO5.DEF").string());
  // Node 0 has no letter of its own and falls back to 1, so DORINFO5.DEF is passed over.
  EXPECT_EQ(FindDropFile(folder, 0), (dir_ / "dorinfo1.def").string());
  Write("DOOR.SYS", DoorSys());
  EXPECT_EQ(FindDropFile(folder, 5), (dir_ / "DOOR.SYS").string());
  Write("door32.sys", Door32());
  // The slash at the end of the folder must not be doubled in the result.
  EXPECT_EQ(FindDropFile(folder + "/", 5), (dir_ / "door32.sys").string());
}

TEST_F(DropFileTest, FindDropFileNamesAFileOrNothing) {
  const std::string file = Write("anything.txt", {"x"});
  // A path to a file is returned as it stands, even under a name that belongs to no format.
  EXPECT_EQ(FindDropFile(file, 1), file);
  EXPECT_EQ(FindDropFile((dir_ / "missing").string(), 1), "");
  EXPECT_EQ(FindDropFile("", 1), "");
  fs::create_directory(dir_ / "DOOR32.SYS");  // a folder by that name is no drop file
  EXPECT_EQ(FindDropFile(dir_.string(), 1), "");
}

TEST(DorinfoLetterTest, NodesToLetters) {
  // Nodes 1 to 9 are their own digit, 10 is 0, and 11 to 36 run from A to Z: 36 is 25 letters
  // after A, which is Z. Anything outside 1 to 36 gives 1, the name FindDropFile also falls back
  // to.
  const std::pair<int, char> cases[] = {{1, '1'},  {9, '9'}, {10, '0'}, {11, 'A'},
                                        {36, 'Z'}, {0, '1'}, {37, '1'}, {-4, '1'}};
  for (const auto& [node, letter] : cases) EXPECT_EQ(DorinfoLetter(node), letter) << node;
}

}  // namespace
}  // namespace doorkit
