// The end-to-end harness: runs the real program on a pseudo-terminal, types
// keys as a caller would, and reads the screen through libvterm, an
// independent terminal emulator, so the tests see what a caller would see.
// Also runs a program with no terminal at all, as cron does, and gives each
// test a scratch game folder.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../common/scratch_folder.h"
#include "doorkit/cp437.h"

struct VTerm;

namespace e2e {

// The program's clock in the tests runs ten times as fast: its pauses of a
// second or three (the title, a plain caller's goodbye), its retries and
// the caller's inactivity limit pass in a tenth of the time, while its wall
// clock, dates and the table's time-outs stay real. A test of real timing
// (latency, CPU use, the waits as shipped) gives kRealClock among its
// environment.
inline constexpr const char* kFastClock = "TABLEWIN_TEST_CLOCK_SPEED=10";
inline constexpr const char* kRealClock = "TABLEWIN_TEST_CLOCK_SPEED=1";
// The clock every program is started with unless its environment says
// otherwise: kFastClock; the benchmark and the soak, which measure and
// stress the door as shipped, set kRealClock.
extern const char* program_clock;

// A scratch game folder under /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  const std::string& path() const { return scratch_.path(); }
  // The full path of a name inside the folder ("config/door32.sys").
  std::string Path(std::string_view name) const;
  // Writes a file, creating the folders on its way; false on failure.
  bool Write(std::string_view name, std::string_view bytes) const;
  bool Exists(std::string_view name) const;
  bool IsFolder(std::string_view name) const;
  // The file's bytes; empty when it cannot be read.
  std::string Read(std::string_view name) const;
  // The names of the entries directly inside the folder, sorted.
  std::vector<std::string> List() const;

 private:
  ScratchFolder scratch_{"e2e"};
};

// The caller's terminal: its rows (80 columns always), and whether the
// CP437 suit characters 3 to 6 reach it as the control characters they
// are, which a terminal shows with no width at all (a UTF-8 caller behind a
// BBS that passes control characters untranslated), instead of as the
// suit glyphs.
struct Terminal {
  int rows = 25;
  bool suits_as_controls = false;
};

// One program on a new pseudo-terminal, 80x25 unless told otherwise.
class PtyProcess {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // Starts argv[0] (a path) with its arguments in folder cwd. The environment
  // is ours with LANG=C and LC_ALL=C (so the door sends CP437, not UTF-8)
  // and program_clock, plus the extra "NAME=value" entries, which replace ours
  // of the same name.
  PtyProcess(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& extra_env = {}, const Terminal& terminal = {});
  // The same on a terminal of the rows given (a caller's 80x24 one).
  PtyProcess(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& extra_env,
             int rows)
      : PtyProcess(argv, cwd, extra_env, Terminal{rows, false}) {}
  // Kills the program (and its process group) if it still runs, and reaps it.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // False when the program could not be started at all.
  bool started() const { return pid_ > 0; }

  // Sends bytes as the caller typing; false when they could not all be sent
  // within a few seconds or the terminal is gone.
  bool Type(std::string_view bytes);
  // Reads the program's output until the text is on the screen.
  bool WaitForText(std::string_view text, int timeout_ms);
  // The same for one row (1-based): until the row holds the text.
  bool WaitForRowText(int row, std::string_view text, int timeout_ms);
  // Reads until the program has sent nothing for quiet_ms (its screen is
  // drawn and it waits), at most timeout_ms; false when it never went quiet.
  bool WaitForQuietScreen(int quiet_ms, int timeout_ms);
  // Reads whatever the program sends for timeout_ms, then returns.
  void ReadFor(int timeout_ms);
  // Waits at most timeout_ms for the program's next output (or its end) and
  // takes in what came: for a reader that must see each change the moment
  // it comes, without waking up meanwhile for nothing.
  void ReadNext(int timeout_ms) { PollOnce(timeout_ms); }

  // The rows of the screen, trailing blanks removed, joined by '\n'.
  std::string Screen() const;
  int rows() const { return rows_; }
  // The rows the terminal itself has scrolled off its top so far (a line
  // end on its last row): the program's own scrolling of a part of the
  // screen redraws it and is not counted.
  int ScrolledOff() const { return scrolled_off_; }
  // One row, 1-based, trailing blanks removed; empty when out of range.
  std::string Row(int row) const;
  // Every byte the program sent, as sent.
  const std::string& Raw() const { return raw_; }
  // The same with the ANSI control sequences taken out, so that a text
  // printed in several colours reads as one (CP437, as sent).
  const std::string& Text() const { return text_; }
  // Reads until one of the texts appears in Text() at or after offset from;
  // the index of the one found first in the output, or -1 after timeout_ms.
  // *end, when given, gets the offset just past the text found.
  int WaitForAny(const std::vector<std::string>& texts, size_t from, int timeout_ms, size_t* end = nullptr);
  // The text of width screen cells from (row, col), both 1-based, as UTF-8;
  // unlike Row(), trailing blanks are kept.
  std::string At(int row, int col, int width = 1) const;
  // Where the cursor stands, 1-based.
  void Cursor(int* row, int* col) const;
  // The cursor's row from column 1 up to the cursor: where a prompt that
  // waits for its answer ends.
  std::string BeforeCursor() const;

  // Waits for the program to end, reading its output meanwhile. exit_code
  // gets the exit status, or 128 + the signal that killed it.
  bool WaitExit(int timeout_ms, int* exit_code);
  // Closes our side of the terminal, as a caller dropping the line.
  void HangUp();

  // The terminal settings as the program sees them, read through our side.
  bool Termios(struct termios* out) const;
  // The settings the terminal had before the program started.
  const struct termios& termios_at_start() const { return termios_at_start_; }

  pid_t pid() const { return pid_; }
  int master_fd() const { return master_; }

 private:
  void ReadAvailable();
  void Feed(const char* bytes, size_t size);
  void FeedText(const char* bytes, size_t size);
  std::string CellText(int row, int col) const;
  bool TryReap();
  // Waits up to timeout_ms for output or the program's end and takes it in.
  void PollOnce(int timeout_ms);
  static void AnswerTerminal(const char* bytes, size_t size, void* self);

  pid_t pid_ = -1;
  int master_ = -1;
  int pidfd_ = -1;
  bool eof_ = false;
  bool reaped_ = false;
  int exit_code_ = -1;
  std::string raw_;
  std::string text_;
  int escape_ = 0;  // where FeedText stands in a control sequence
  struct termios termios_at_start_ {};
  VTerm* vt_ = nullptr;
  int rows_ = kRows;
  bool suits_as_controls_ = false;
  int scrolled_off_ = 0;
  doorkit::Utf8Translator translator_;
};

// Makes a game folder ready for callers: the settings file in the layout
// the configuration editor writes (its defaults, with this BBS name, node
// and deck count) and the art libraries of the build. False on failure.
bool WriteGameFolder(const TempFolder& folder, int nodes, int decks, const std::string& bbs_name);

// The CPU time (user + system) the process has used so far, in milliseconds,
// from /proc/<pid>/stat; -1 when it cannot be read.
int64_t ProcessCpuMs(pid_t pid);
// The same in microseconds, from the scheduler's own account of each of the
// process's threads (/proc/<pid>/task/*/schedstat): far finer than the clock
// ticks ProcessCpuMs counts, for figures of a few milliseconds; -1 when it
// cannot be read.
int64_t ProcessCpuUs(pid_t pid);

// Runs a program with no terminal at all (no controlling terminal, standard
// input /dev/null, standard output and error captured through one pipe), as
// cron would, and kills it after timeout_ms.
struct RunResult {
  int exit_code = -1;  // exit status, or 128 + the signal that ended it
  std::string output;
  bool timed_out = false;
  int64_t elapsed_ms = 0;
};
RunResult RunWithoutTerminal(const std::vector<std::string>& argv, const std::string& cwd, int timeout_ms,
                             const std::vector<std::string>& extra_env = {});

}  // namespace e2e
