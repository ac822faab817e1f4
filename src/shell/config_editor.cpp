// The configuration editor: ZEP_BJ.CFG on two full-screen menus. The values
// are held as the texts they are written as, found in the file by keyword
// and written back among the sysop's own lines (game/settings_file.h). A
// number the door would not start with is refused where it is typed, and a
// file it would not start with is not saved.
// A chosen option's prompt stands in a box drawn over the lower half of the
// menu; a plain terminal gets it on the next line instead.
#include "shell/config_editor.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "doorkit/control_keys.h"
#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/screens.h"
#include "game/settings_file.h"
#include "platform/platform.h"

namespace {

// The box of the prompts, and where a prompt (and the answer to a long one)
// starts inside it.
constexpr int kBoxLeft = 5;
constexpr int kBoxTop = 12;
constexpr int kBoxRight = 75;
constexpr int kBoxBottom = 16;
constexpr int kMessageRow = 13;  // a refusal, over the prompt
constexpr int kPromptRow = 14;
constexpr int kAnswerRow = 15;
constexpr int kPromptColumn = 7;

constexpr int kRuleWidth = 79;

// A value on the main screen starts in column 37 ("  [A] " and a 30-column
// label); a longer one than this would run past column 79 and push the
// menu's rows down.
constexpr int kShownValueWidth = 43;
// The same on the advanced screen, whose values start in column 42.
constexpr int kShownAdvancedValueWidth = 38;

enum class Kind {
  kText,     // any character from 32 to 127
  kDigits,   // '0' to '9'
  kFolder,   // a text that ends in a separator, or is empty
  kLogging,  // the Yes/No of DisableLogging, toggled
};

struct Option {
  char letter;
  const char* label;
  const char* prompt;  // nullptr: no prompt
  bool answer_below;   // the answer goes on the row under the prompt
  Kind kind;
  int limit;  // characters the sysop may type
  std::string SettingsFileValues::*field;
  const char* keyword = nullptr;  // a number the door checks: refused out of its range
};

// The main screen's options, in the order they are shown.
const Option kOptions[] = {
    {'A', "SysOp Name: ", "`bright cyan`Enter the SysOp Name: `bright white`", false, Kind::kText, 80,
     &SettingsFileValues::sysop_name},
    {'B', "BBS Name: ", "`bright cyan`Enter the BBS Name: `bright white`", false, Kind::kText, 80,
     &SettingsFileValues::system_name},
    {'D', "Dropfile Directory: ", "`bright cyan`Enter the Directory to your drop files: `bright white`", true,
     Kind::kFolder, 128, &SettingsFileValues::bbs_dir},
    {'F', "Use Logging: ", nullptr, false, Kind::kLogging, 0, nullptr},
    {'G', "Total Number of Nodes: ", "`bright cyan`Enter the Total Number of Nodes: `bright white`", false,
     Kind::kDigits, 4, &SettingsFileValues::total_nodes, "Total_Nodes"},
    {'H', "Total Number of Decks: ", "`bright cyan`Enter the Total Number of Decks of Cards to Use: `bright white`",
     false, Kind::kDigits, 4, &SettingsFileValues::total_decks, "Total_Decks"},
    {'I', "Minimum Bet: ", "`bright cyan`Enter the Mimimum Bet a Player Can Make: `bright white`", false, Kind::kDigits,
     14, &SettingsFileValues::min_bet, "Min_Bet"},
    {'J', "Maximum Bet: ", "`bright cyan`Enter the Maximum Bet a Player Can Make: `bright white`", false, Kind::kDigits,
     14, &SettingsFileValues::max_bet, "Max_Bet"},
    {'K', "Default Bet: ", "`bright cyan`Enter the Default Bet for the Player to Make: `bright white`", false,
     Kind::kDigits, 14, &SettingsFileValues::default_bet, "Default_Bet"},
    {'L',
     "Starting Money: ", "`bright cyan`Enter the Amount of dollars the player starts with (<=30,000): `bright white`",
     true, Kind::kDigits, 14, &SettingsFileValues::start_money, "Start_money"},
    {'M',
     "Daily Money: ", "`bright cyan`Enter the Amount of dollars the player gets each day (<=30,000): `bright white`",
     true, Kind::kDigits, 14, &SettingsFileValues::daily_money, "Daily_money"},
    {'N', "Tournament Length: ",
     "`bright cyan`Enter the length of the Tournament in days (0 disables reset): `bright white`", true, Kind::kDigits,
     5, &SettingsFileValues::length, "Length"},
    {'O', "Inter-BBS League ID: ", "`bright cyan`Enter the Inter-BBS League ID: `bright white`", false, Kind::kText, 3,
     &SettingsFileValues::league},
    {'P', "NetMail Address: ", "`bright cyan`Enter your BBS Fidonet Address: `bright white`", false, Kind::kText, 23,
     &SettingsFileValues::this_bbs_address},
    {'R', "Inbound File Directory: ", "`bright cyan`Enter the path to your inbound file directory: `bright white`",
     true, Kind::kFolder, 127, &SettingsFileValues::inbound_dir},
    {'S', "NetMail Directory (*.MSG): ", "`bright cyan`Enter the path to your netmail directory: `bright white`", true,
     Kind::kFolder, 127, &SettingsFileValues::netmail_dir},
};

// The flags of the advanced screen, in the order they are shown.
struct Flag {
  char letter;
  const char* label;
  bool SettingsFileValues::*field;
};
const Flag kFlags[] = {
    {'A', "Crash Mail ALL Messages: ", &SettingsFileValues::crash},
    {'B', "Hold ALL Messages: ", &SettingsFileValues::hold},
    {'C', "Erase Messages After Sending: ", &SettingsFileValues::erase_on_send},
};

const char* YesNo(bool flag) { return flag ? "Yes" : "No"; }

// The rule under a screen's title and notice line.
void ShowRule() {
  od_printf("`dark red`");
  od_repeat(od_caller_has_ansi_or_avatar() ? 196 : '-', kRuleWidth);
  od_printf("\n\r`dark cyan`");
}

void ShowMainScreen(const SettingsFileValues& values) {
  NewScreen();
  od_printf("`bright white`                    %s `dark cyan`Configuration\n\r", od_control.od_prog_name.c_str());
  od_printf("`dark cyan`                  %s\n\r", od_control.od_prog_copyright.c_str());
  ShowRule();
  for (const Option& option : kOptions) {
    od_printf("`dark cyan`  [`bright cyan`%c`dark cyan`] %-30s", option.letter, option.label);
    if (option.kind == Kind::kLogging) {
      od_printf("`bright cyan`%s\n\r", YesNo(values.logging));
    } else if (option.kind == Kind::kFolder) {
      od_printf("`bright cyan`%-40.40s\n\r", (values.*option.field).c_str());
    } else {
      od_printf("`bright cyan`%.*s\n\r", kShownValueWidth, (values.*option.field).c_str());
    }
  }
  od_printf("`dark cyan`  [`bright cyan`T`dark cyan`] Advanced Inter-BBS Options\n\r");
  od_printf("`dark cyan`  [`bright cyan`Q`dark cyan`] Quit Configuration\n\r");
  od_printf("`bright white`Press the key corresponding to the option of your choice: `dark cyan`");
}

// The box the prompt of a chosen option stands in, emptied of the menu
// lines it covers, with the cursor where the prompt begins. A plain terminal
// gets the prompt on the next line.
void OpenPromptBox() {
  if (!od_caller_has_graphics()) {
    od_printf("\n\r");
    return;
  }
  od_draw_box(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  for (int row = kBoxTop + 1; row < kBoxBottom; ++row) {
    od_set_cursor(row, kBoxLeft + 1);
    od_repeat(' ', kBoxRight - kBoxLeft - 1);
  }
  od_set_cursor(kPromptRow, kPromptColumn);
}

// Reads an answer from where the cursor stands, as od_input_str takes it
// (at most limit characters from low to high, Backspace, Enter), and Esc,
// which gives up: false then, and the old value stays. Inside the box the
// answer is echoed within it: a text longer than the room up to the box's
// right side shows its last part, and the cursor never reaches the side.
// A plain terminal has no box and gets the echo od_input_str gives.
bool ReadAnswer(int limit, unsigned char low, unsigned char high, std::string* answer) {
  int row = 0;
  int column = 0;
  const bool boxed = od_get_cursor(&row, &column) && column < kBoxRight - 1;
  // Columns for the text; the cursor then rests on the last one inside.
  const size_t room = boxed ? static_cast<size_t>(kBoxRight - 1 - column) : 0;
  std::string text;
  for (;;) {
    const int key = od_get_key(true);
    if (key == doorkit::kEscape) {
      if (!boxed) od_printf("\r\n");
      return false;
    }
    const ODLineStep step = od_edit_line(&text, key, limit, low, high);
    if (step == ODLineStep::kEnded) break;
    if (step == ODLineStep::kIgnored) continue;
    if (!boxed) {
      od_echo_line_step(step, key);
      continue;
    }
    const size_t shown = std::min(text.size(), room);
    od_set_cursor(row, column);
    od_printf("%s", text.substr(text.size() - shown).c_str());
    od_repeat(' ', static_cast<int>(room - shown));
    od_set_cursor(row, column + static_cast<int>(shown));
  }
  if (!boxed) od_printf("\r\n");
  *answer = text;
  return true;
}

// A refusal in the box, on the row over the prompt, with the answer cleared
// for another try; a plain terminal gets it on a line of its own and the
// prompt again.
void ShowRefusal(const std::string& fault, const std::string& prompt, bool answer_below, int row, int column) {
  if (!od_caller_has_graphics()) {
    od_printf("`bright red`%s\n\r", fault.c_str());
    od_disp_str(prompt);
    if (answer_below) od_printf("\n\r");
    return;
  }
  const int width = kBoxRight - 1 - kPromptColumn;
  od_set_cursor(kMessageRow, kPromptColumn);
  od_printf("`bright red`%-*.*s", width, width, fault.c_str());
  od_set_cursor(row, column);
  od_printf("`bright white`");
  od_repeat(' ', kBoxRight - column);
  od_set_cursor(row, column);
}

// Asks for an option's new value until the door would take it: what was
// typed replaces the old value, also when it is empty (a folder gets its
// separator); Esc keeps the old value.
void EditOption(const Option& option, const std::string& prompt, SettingsFileValues* values) {
  od_disp_str(prompt);
  if (option.answer_below) {
    if (od_caller_has_graphics())
      od_set_cursor(kAnswerRow, kPromptColumn);
    else
      od_printf("\n\r");
  }
  int row = 0;
  int column = 0;
  od_get_cursor(&row, &column);
  const bool digits = option.kind == Kind::kDigits;
  for (;;) {
    std::string text;
    if (!ReadAnswer(option.limit, digits ? '0' : 32, digits ? '9' : 127, &text)) return;
    if (option.kind == Kind::kFolder) text = AsFolder(text);
    const std::string fault = option.keyword ? SettingRangeFault(option.keyword, text) : "";
    if (fault.empty()) {
      values->*option.field = text;
      return;
    }
    ShowRefusal(fault, prompt, option.answer_below, row, column);
  }
}

// InactivityTimeout, the kit's limit on a caller who types nothing: offered
// on the advanced screen, kept in the file where the sysop wrote it; empty
// leaves the kit's default.
const Option kInactivity = {'D',
                            "Inactivity Timeout (seconds): ",
                            "`bright cyan`Enter the seconds a caller may sit idle (0 = none, empty = %d): "
                            "`bright white`",
                            true,
                            Kind::kDigits,
                            5,
                            &SettingsFileValues::inactivity_timeout};

// The limit the kit keeps when the file sets none.
int KitInactivitySeconds() { return ODControl{}.od_inactivity; }

void AdvancedScreen(SettingsFileValues* values) {
  for (;;) {
    NewScreen();
    od_printf("`bright cyan`                    %s `cyan`Configuration\n\r", od_control.od_prog_name.c_str());
    od_printf("`dark cyan`                 %s\n\r", od_control.od_prog_copyright.c_str());
    ShowRule();
    for (const Flag& flag : kFlags)
      od_printf("`dark cyan`  [`bright cyan`%c`dark cyan`] %-35s`bright cyan`%s\n\r", flag.letter, flag.label,
                YesNo(values->*flag.field));
    const std::string timeout = values->inactivity_timeout.empty()
                                    ? "Not set (" + std::to_string(KitInactivitySeconds()) + ")"
                                    : values->inactivity_timeout;
    od_printf("`dark cyan`  [`bright cyan`%c`dark cyan`] %-35s`bright cyan`%.*s\n\r", kInactivity.letter,
              kInactivity.label, kShownAdvancedValueWidth, timeout.c_str());
    od_printf("`dark cyan`  [`bright cyan`Q`dark cyan`] Quit Back to Main Configuration\n\r\n\r");
    od_printf("`bright white`Press the key corresponding to the option of your choice: `dark cyan`");
    const int choice = od_get_answer("ABCDEQ");
    if (choice == 'Q') return;
    if (choice == kInactivity.letter) {
      OpenPromptBox();
      EditOption(kInactivity, od_format(kInactivity.prompt, KitInactivitySeconds()), values);
    }
    for (const Flag& flag : kFlags)
      if (flag.letter == choice) values->*flag.field = !(values->*flag.field);
    // E only draws the screen again.
  }
}

// A file the door would not start with is not saved: the sysop is told why
// in the box of the save question, and goes back to the menu to mend it.
void RefuseToSave(const std::string& fault) {
  if (od_caller_has_graphics()) {
    const int width = kBoxRight - 1 - kPromptColumn;
    const std::string lines[] = {
        "`bright red`" + fault,
        "`red`The door would not start with that, so nothing is saved yet.",
        "`red`Press a key to mend it; Q then N leaves without saving.",
    };
    for (int i = 0; i < 3; ++i) {
      od_set_cursor(kMessageRow + i, kPromptColumn);
      od_repeat(' ', width);
      od_set_cursor(kMessageRow + i, kPromptColumn);
      od_disp_str(lines[i]);
    }
  } else {
    od_printf(
        "\n\r`bright red`%s\n\r`red`The door would not start with that, so nothing is saved yet.\n\r"
        "`red`Press a key to mend it; Q then N leaves without saving.\n\r",
        fault.c_str());
  }
  od_get_key(true);
}

// Saves the values; on failure tells the sysop and the log. The file is
// touched only once every line is sound and it is open for writing, so a
// file that cannot be created or opened is left as it was.
bool Save(const SettingsFileValues& values) {
  if (WriteSettingsFile(SettingsFileName(), values)) return true;
  const std::string folder = platform::CurrentFolder();
  od_clr_scr();
  ReportFailure("ZEP_BJ.CFG could not be written in " + folder + "; the changes were not saved",
                "`bright red`ZEP_BJ.CFG could not be written in %s\n\r"
                "`red`Your changes were not saved; the file is left as it was.``\n\r",
                folder.c_str());
  return false;
}

// The kit's before-exit call while the editor is open: the console went
// away or a signal ended the run before the sysop quit, so nothing was saved
// and the job did not do its work. The kit sends nothing more to a caller
// it takes for gone, so whoever started the job (cron, a script) is told on
// standard output.
void EndedBeforeQuit() {
  std::printf("\r\nThe configuration editor ended before you quit it; ZEP_BJ.CFG is left as it was.\r\n");
  std::fflush(stdout);
  od_log_write("Configuration editor ended before the sysop quit it; ZEP_BJ.CFG left as it was");
  od_exit(1, false);
}

}  // namespace

int ConfigEditor() {
  od_control.od_force_local = true;
  od_control.od_logfile = true;
  od_control.od_before_exit = EndedBeforeQuit;
  od_init();
  od_set_statusline(STATUS_NONE);

  NewScreen();
  od_control.od_status_help = std::string(kProgramNotice) + "  - [F1]=User Info [F10]=Disable Status Line";
  static const unsigned char kBox[8] = {218, 196, 183, 179, 212, 188, 205, 186};
  std::copy(kBox, kBox + 8, od_control.od_box_chars);

  SettingsFileValues values = ReadSettingsByKeyword(SettingsFileName());
  int result = 0;
  for (bool editing = true; editing;) {
    ShowMainScreen(values);
    const int choice = od_get_answer("ABDFGHIJKLMNOPQRST");
    OpenPromptBox();
    if (choice == 'Q') {
      od_printf("`cyan`Save any changes (`bright cyan`Y`cyan`/`bright cyan`n`cyan`)? ");
      const bool save = od_get_answer("YN\r") != 'N';
      const std::string fault = save ? SettingsFileFault(values) : "";
      if (!fault.empty()) {
        RefuseToSave(fault);
        continue;
      }
      if (!save) {
        od_clr_scr();
        od_printf("`cyan`Nothing was saved; ZEP_BJ.CFG is left as it was.``\n\r");
      } else if (Save(values)) {
        od_clr_scr();
        od_printf("`cyan`ZEP_BJ.CFG saved.``\n\r");
      } else {
        result = -1;
      }
      editing = false;
    } else if (choice == 'T') {
      AdvancedScreen(&values);
    } else if (choice == 'F') {
      values.logging = !values.logging;
    } else {
      for (const Option& option : kOptions)
        if (option.letter == choice) EditOption(option, option.prompt, &values);
    }
  }
  od_control.od_before_exit = nullptr;
  return result;
}
