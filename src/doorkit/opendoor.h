// The door kit: everything about the caller's terminal, the drop file, the
// log and outside programs. The game talks to its caller only through the
// od_* operations and the od_control record declared here.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/keys.h"

// Bits of od_control.od_disable.
inline constexpr uint16_t DIS_NAME_PROMPT = 0x0100;  // the kit asks no name itself

// Settings for od_set_statusline.
inline constexpr int STATUS_NONE = 8;

// Flags of od_scroll.
inline constexpr unsigned SCROLL_NORMAL = 0x0000;
inline constexpr unsigned SCROLL_NO_CLEAR = 0x0001;  // leave the uncovered lines as they are

struct ODControl {
  // Filled by od_init from the drop file (and the settings file).
  std::string user_name;    // the caller's real name (the alias when the BBS gives no real name);
                            // the program sets it in local mode
  std::string user_handle;  // the caller's alias, when the drop file gives one
  std::string system_name;  // BBS name
  std::string sysop_name;
  int od_node = 0;  // node number: -N, else drop file, else SBBSNNUM/TASK, else 0
  bool user_ansi = false;
  bool user_avatar = false;
  bool user_rip = false;
  int port = -1;           // serial port number; -1 when there is none
  int user_timelimit = 0;  // minutes left at start; 0 means no limit known
  // The rows of the caller's terminal: the drop file's screen length
  // (DOOR.SYS), the size the terminal reports, the smaller where both are
  // known, else 25; always within OD_SCREEN_MIN_LENGTH..OD_SCREEN_HEIGHT.
  // The kit's warnings, windows, menus and editor send no line end on its
  // last row (the exit's hand-back alone does, as the door leaves), and its
  // virtual screen scrolls there as the terminal does. The door lays its
  // screens out for it.
  int user_screen_length = 25;

  // Set by the program.
  std::string od_prog_name;
  std::string od_prog_version;
  std::string od_prog_copyright;   // the notice line
  std::string od_config_filename;  // settings file read by od_init
  std::string od_logfile_name;
  // Names the log after the node in use, once the drop file has said which
  // node that is; nullptr keeps od_logfile_name as it is.
  std::string (*od_logfile_namer)(int node) = nullptr;
  bool od_force_local = false;
  uint16_t od_disable = 0;
  std::string od_status_help;  // status-line help text
  unsigned char od_box_chars[8] = {218, 196, 191, 179, 192, 217, 196, 179};
  char od_colour_delimiter = '`';
  char od_colour_char = 0;      // single-character colour introducer; 0 = none
  int od_cmd_show = 0;          // window show state handed to the process
  bool od_config_file = false;  // read the settings file in od_init
  int od_config_lines = -1;     // keyword lines od_init read from it; -1 when it could not be read
  bool od_mps = false;          // multiple-personality support (status-line styles)
  bool od_logfile = false;      // logging support
  void (*config_callback)(const char* keyword, const char* value) = nullptr;
  void (*od_before_exit)() = nullptr;

  // The kit's own settings (command-line switches and settings keywords).
  std::string od_dropfile_path;  // -D / -DROPFILE, else BBSDir
  int od_open_handle = -1;       // -H / -HANDLE: inherited socket descriptor
  bool od_utf8 = false;          // -U / -UTF8: translate CP437 to UTF-8 for the caller
  bool od_node_from_cmdline = false;
  bool od_logging_disabled = false;  // DisableLogging in the settings file
  int od_inactivity = 300;           // seconds without a key before the door ends
  int od_inactive_warning = 60;      // seconds of warning before that
  std::string od_cmd_rest;           // command-line text that is not one of the kit's switches
  bool od_help_requested = false;    // -?, /?, --help or --version was given
  // A sysop job: without a terminal on standard output it shows nothing but
  // its failures (od_show_failure), unless TABLEWIN_JOB_OUTPUT=all.
  bool od_quiet_job = false;
};

extern ODControl od_control;

// What the caller's terminal can show, read from the flags above (od_init
// sets user_ansi for a RIP caller too). "Graphics" is any of the three: box
// and line glyphs, colour and a cursor that can be placed.
inline bool od_caller_has_ansi() { return od_control.user_ansi; }
inline bool od_caller_has_rip() { return od_control.user_rip; }
inline bool od_caller_has_ansi_or_rip() { return od_control.user_ansi || od_control.user_rip; }
inline bool od_caller_has_ansi_or_avatar() { return od_control.user_ansi || od_control.user_avatar; }
inline bool od_caller_has_graphics() { return od_control.user_ansi || od_control.user_avatar || od_control.user_rip; }

// Start-up.
void od_parse_cmd_line(const std::string& command_line);
void od_init();

// Output. Text is CP437; a colour name between od_colour_delimiter characters
// switches colours ("``" back to the default). od_printf takes colour names
// from its format only: the values it puts in are printed as text, never
// taken as colour names. od_disp_str shows a text with its colour names.
void od_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// od_printf for a function that takes its own format and values.
void od_vprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// The formatted text with its colour names still in it, also those the
// values bring: for a line that is both shown (od_disp_str) and sent to
// other nodes.
std::string od_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// od_format for a function that takes its own format and values; every
// text of the program formatted into a string goes through these two.
std::string od_vformat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void od_disp_str(const std::string& text);
void od_clr_scr();
void od_clr_line();
void od_putch(int ch);
void od_repeat(int ch, int count);
void od_set_cursor(int row, int column);
// Where the caller's cursor stands (1-based), as the virtual screen has
// followed every byte sent. True when the kit can place the cursor on this
// caller's terminal; a plain terminal's rows are only the virtual screen's.
bool od_get_cursor(int* row, int* column);
void od_set_attrib(int attribute);
void od_set_color(int foreground, int background);
bool od_draw_box(int left, int top, int right, int bottom);
void od_disp_emu(const std::string& text, bool remote_echo);
bool od_send_file(const std::string& path);
void od_set_statusline(int setting);

// The virtual screen. Coordinates are 1-based; a saved block holds two bytes
// (character, attribute) per cell, row by row, and a saved screen all 25
// rows, whatever the caller's screen length.
inline constexpr int OD_SCREEN_WIDTH = 80;
inline constexpr int OD_SCREEN_HEIGHT = 25;
inline constexpr int OD_SCREEN_BYTES = OD_SCREEN_WIDTH * OD_SCREEN_HEIGHT * 2;
// The fewest rows taken for a caller's terminal (od_control.user_screen_length).
inline constexpr int OD_SCREEN_MIN_LENGTH = 20;
bool od_save_screen(void* buffer);
bool od_restore_screen(const void* buffer);
bool od_gettext(int left, int top, int right, int bottom, void* block);
bool od_puttext(int left, int top, int right, int bottom, const void* block);
bool od_scroll(int left, int top, int right, int bottom, int distance, unsigned flags);
// Holds the caller's screen: what the door shows from now on changes the
// virtual screen only (a scroll costs no redraw), until the release sends
// the terminal the cells that changed, once, and puts its cursor and colour
// where the virtual screen has them. For a burst of lines that scroll an
// area several times. Nothing is held on a terminal that cannot place the
// cursor.
void od_hold_screen();
void od_release_screen();
struct ODWindow;
ODWindow* od_window_create(int left, int top, int right, int bottom, const char* title, int border_colour,
                           int title_colour, int inside_colour, int reserved);
bool od_window_remove(ODWindow* window);

// Input. od_get_key returns a byte (1..255), a decoded key (OD_KEY_*), or 0
// when not waiting and nothing was pressed.
int od_get_key(bool wait);
// Waits at most timeout_ms for a key, as od_get_key(true) waits (the time
// counts toward the inactivity limit); 0 when none came.
int od_get_key_within(int timeout_ms);
int od_get_answer(const char* allowed);
std::string od_input_str(int max_length, unsigned char min_char, unsigned char max_char);
// One key applied to a line being typed, the step of od_input_str that the
// game's own line inputs share: a character from min_char to max_char is
// added while the line is shorter than max_length, Backspace (8, or the 127
// PuTTY sends) takes the last one away, Enter ends the line; any other key,
// and Backspace on an empty line, changes nothing.
enum class ODLineStep { kIgnored, kAdded, kErased, kEnded };
ODLineStep od_edit_line(std::string* line, int key, int max_length, unsigned char min_char, unsigned char max_char);
// Shows a step as od_input_str does: the character added, or "\b \b" over
// the one erased.
void od_echo_line_step(ODLineStep step, int key);
// Backspace and Delete as the caller's terminal sends them. 8 is always
// Backspace. 127 is Backspace too (PuTTY, xterm and the Linux console send
// it) until the terminal has sent an 8: a terminal that does sends 127 for
// Delete (SyncTERM). The Delete key's own sequence is always Delete.
bool od_key_is_backspace(int key);
bool od_key_is_delete(int key);
void od_clear_keybuffer();
// Puts keys taken with od_get_key back in front of those still waiting, in
// their order, for the next read to take them again.
void od_put_back_keys(const std::vector<int>& keys);
void od_sleep(int milliseconds);
// Output is gathered and written when the door waits (for a key, an event,
// a pause or another program); a door about to block some other way (on a
// lock another process holds, say) sends what it showed first.
void od_flush_output();
// Sleeps until the caller types (the keys wait for od_get_key), event_fd
// becomes readable, a signal arrives, or timeout_ms pass; without an
// event_fd (-1) only for the caller and signals. The event is not read
// here. Waiting for it does not count as the caller's idle time. True when
// the caller sent something (a key, or the end of the line) that
// od_get_key will find.
bool od_wait_for_event(int timeout_ms, int event_fd);

// The full-screen editor. The caller edits the text in the buffer (NUL-
// terminated, at most buffer_size - 1 bytes) inside the area, with arrows,
// Home/End, PgUp/PgDn, insert and delete, and word wrap. Ctrl-Z and Esc call
// the menu callback: OD_EDIT_MENU_LEAVE (1) leaves the editor,
// OD_EDIT_MENU_DROP (2) leaves it with the text dropped (the buffer comes
// back empty: an abort), 0 goes on editing (without a callback they leave
// at once). The callback finds the text so far in the buffer; when it
// leaves, the buffer stays as the callback left it. With text format OD_EDIT_LINE_BREAKS the text handed
// back ends every line, also a wrapped one, with CR LF; blank lines at its
// end are left out, so a text with nothing written comes back as "".
inline constexpr int OD_EDIT_LINE_BREAKS = 1;
inline constexpr int OD_EDIT_MENU_LEAVE = 1;
inline constexpr int OD_EDIT_MENU_DROP = 2;
struct ODEditOptions {
  int left = 1;
  int top = 1;
  int right = 80;
  int bottom = 23;
  int text_format = OD_EDIT_LINE_BREAKS;
  int (*menu_callback)() = nullptr;
};
// OD_EDIT_DONE when the caller left the editor; -1 when it could not run
// (an area off the screen, no buffer or a size of 0, another text format, a
// plain terminal, which cannot place the cursor).
inline constexpr int OD_EDIT_DONE = 0;
int od_multiline_edit(char* buffer, size_t buffer_size, const ODEditOptions& options);

// A pop-up menu of items separated by "|"; a "^" marks the next character
// of an item as its hot key. The caller picks with the arrows and Enter or
// with a hot key. Returns the chosen item's number from 1, 0 when the caller
// left with Esc (flag OD_MENU_ESC_LEAVES), -1 when it could not be shown
// (too many items or too wide for the screen). What the menu covered, the
// cursor and the colour are put back. The level is not used. A plain
// terminal gets a numbered list, answered by a hot key or a number 1 to 9.
inline constexpr unsigned OD_MENU_ESC_LEAVES = 0x0001;
int od_popup_menu(const char* title, const char* items, int left, int top, int level, unsigned flags);

// Outside programs. od_spawn runs a DOS-style command line without a shell:
// the first word names the program, ">NUL" discards its output. A program
// name (without folder and .EXE/.COM) can be mapped to a program of ours or
// to code in the door; unmapped names are looked up on the PATH. True when
// the program ran to its end, whatever its exit code; od_spawn_errorlevel()
// gives that. False when it could not be started or was ended by a signal
// (logged, with the signal's number).
bool od_spawn(const std::string& command_line);
int od_spawn_errorlevel();
using ODBuiltin = int (*)(const std::vector<std::string>& arguments);
void od_spawn_map_program(const std::string& dos_name, const std::string& program_path);
void od_spawn_map_builtin(const std::string& dos_name, ODBuiltin builtin);

// Log and exit.
bool od_log_write(const std::string& text);
// A failure's line, for a quiet job's standard error (the screen and the
// log have it already; elsewhere this does nothing).
void od_show_failure(const std::string& line);
[[noreturn]] void od_exit(int errorlevel, bool hangup);
