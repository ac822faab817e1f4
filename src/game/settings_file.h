// ZEP_BJ.CFG as the configuration editor holds it: the values it edits, as
// the texts they are written as, found by keyword as the door finds them;
// and the lines of the file it does not own (comments, blank lines,
// InactivityTimeout, keywords of other programs), which go back where the
// sysop put them.
#pragma once

#include <string>
#include <vector>

struct SettingsFileValues {
  std::string sysop_name = "No Name";
  std::string system_name = "No Board";
  std::string bbs_dir = "./";  // the drop file in the folder the door starts in
  std::string total_nodes = "2";
  std::string total_decks = "10";
  std::string min_bet = "100";
  std::string max_bet = "10000";
  std::string default_bet = "200";
  std::string start_money = "10000";
  std::string daily_money = "500";
  std::string length = "0";
  std::string league = "000";
  std::string this_bbs_address = "1:1/0";
  std::string netmail_dir = "/var/spool/ftn/netmail/";
  std::string inbound_dir = "/var/spool/ftn/inb/";
  // InactivityTimeout, a line of the kit's that the editor offers but does
  // not own; empty: no such line, so the kit's own limit holds.
  std::string inactivity_timeout;
  bool logging = true;
  bool crash = false;
  bool hold = false;
  bool erase_on_send = true;
  // The file as it was read, one entry per line without its LF (a CR before
  // it stays); empty when there was no file.
  std::vector<std::string> file_lines;
};

// Reads the values by keyword, wherever they stand, as the door reads them:
// of two lines with one keyword the later counts (BBSDir: the first), a
// DisableLogging line anywhere turns logging off, a flag counts only with
// Yes or No. The editor's defaults for what the file does not say, and
// when it cannot be opened.
SettingsFileValues ReadSettingsByKeyword(const std::string& path);

// Writes the file: the 23 lines the editor owns, in their fixed order, and
// every other line of the file as it was read, where it stood. An owned
// line that stands in order keeps its place (and its own spelling, when the
// value is unchanged); one out of order, a second one, and one the file
// lacks are written at their place in the order. False on failure, and the
// file is then left as it was.
bool WriteSettingsFile(const std::string& path, const SettingsFileValues& values);

// The refusal of a number the door would not start with, for a numeric
// keyword ("Total_Nodes must lie between 1 and 255, not 1256."); empty
// when the door takes it, or when the keyword is not a checked number.
std::string SettingRangeFault(const char* keyword, const std::string& value);

// The first value the door would refuse to start with: a number out of its
// range, or bets that do not go together; empty when the door starts.
std::string SettingsFileFault(const SettingsFileValues& values);

// A folder as typed, made to end in a separator so that file names can be
// appended to it: "/" unless the text is a DOS path (backslashes and no
// slash); a text that ends in either is kept, an empty one stays empty.
std::string AsFolder(const std::string& text);
