// The operating system, and nothing above it: paths, shared opens with
// sharing modes, files and folders, whole-file and line-by-line opens, the clocks, and running programs. Game
// paths keep the ".\" prefix and backslashes; they become native paths here,
// at the moment the system is called, and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct pollfd;

namespace platform {

// ".\IN\ZEP_BJ_P.DAT" -> "./IN/ZEP_BJ_P.DAT".
std::string NativePath(std::string_view path);

// A game path as an absolute native path, for another program that runs in
// a folder of its own: ".\OUTBOUND\BJ.001" in the working folder /srv/bbs is
// "/srv/bbs/OUTBOUND/BJ.001" ("." and ".." steps resolved by name). An
// absolute path stays as it is, in native form; empty when the working
// folder cannot be told.
std::string AbsolutePath(std::string_view path);

// How an open shares the file with other opens (in this or other processes).
//   kExclusive: nobody else may open it while we hold it (flock LOCK_EX).
//   kDenyWrite: others may read with us, nobody may write (flock LOCK_SH).
//   kDenyNone:  takes no lock at all.
enum class Share { kExclusive, kDenyWrite, kDenyNone };

enum class OpenError {
  kNone,
  kAccessDenied,  // another open holds the file in a conflicting mode
  kOther,         // missing file or folder, permissions, ...
};

// What an open asks of the file: one access, with any of the rest.
enum class Open : unsigned {
  kRead = 0,
  kWrite = 1,
  kReadWrite = 2,
  kCreate = 4,      // made when missing
  kTruncate = 8,    // cut to nothing, once the sharing lock is held
  kAppend = 16,     // every write at the end
  kCreateNew = 32,  // made, and refused when the name is taken: the create is the claim
  // An exclusive open that keeps the file it opened even when the name
  // moved on before its lock was held: for the owner's open of a file that
  // only it removes (its chat inbox), saving the second look.
  kKeepOpened = 64,
};
constexpr Open operator|(Open a, Open b) {
  return static_cast<Open>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(Open set, Open flag) { return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0; }

// One try, never blocking; truncation happens only once the sharing lock is
// held. Returns the descriptor (close-on-exec) or -1 with *error set.
int ShareOpen(std::string_view path, Open flags, Share share, OpenError* error);
// The exclusive sharing lock of ShareOpen taken later, on an open made
// without one, in one try: kNone once held, kAccessDenied while another
// open holds the file. LetGoOf gives it up; the open stays.
OpenError HoldAlone(int fd);
void LetGoOf(int fd);
// True when the open file has no name any more (it was removed).
bool IsRemoved(int fd);

bool FileExists(std::string_view path);
// The length in bytes of the file at the path, or -1 (none there, or a
// folder).
int64_t FileLengthAt(std::string_view path);
bool IsFolder(std::string_view path);
bool MakeFolder(std::string_view path);
bool RemoveFile(std::string_view path);
bool RenameFile(std::string_view from, std::string_view to);
// Gives the file a second name, which must not exist yet (errno EEXIST when
// it does): a file written whole under a name of its own appears whole
// under the new one, or not at all.
bool LinkNewName(std::string_view from, std::string_view to);
bool CopyFile(std::string_view from, std::string_view to);

// Files read or written as one piece (settings, the daily marker, the
// bulletins, the log, screens) and text read line by line (drop files and
// settings that other programs write). Every open is close-on-exec and
// takes no sharing lock; a false result leaves errno saying why.

// The whole content of the file. False when it cannot be opened or read (a
// missing file, a folder).
bool ReadWholeFile(std::string_view path, std::string* content);
// Makes the file (mode 0666 less the umask) or cuts an old one to nothing,
// then writes the bytes. False when it cannot be opened, not every byte was
// written (a full disk, a file-size limit) or the close failed; what was
// written by then stays.
bool RewriteFile(std::string_view path, std::string_view bytes);
// Adds the bytes at the end of the file (made when missing, as above) with
// one open in append mode, so that several processes appending lines to
// one file never mix them. False when not all of them were written.
bool AppendToFile(std::string_view path, std::string_view bytes);
// Moves a file that has reached `limit` bytes to `older` (replacing what was
// there), so that a file only ever appended to keeps at most about twice
// the limit on disk. Several processes may ask at once: the move is made
// under the file's own lock, by the first that finds it still at its name
// and still that large. True when it was moved.
bool MoveAsideWhenLarge(std::string_view path, int64_t limit, std::string_view older);
// A file written piece by piece that must not exist yet: made with mode
// 0666 less the umask, or -1 with errno EEXIST when the name is taken (a
// name claimed by the create itself, as a temporary file's must be).
int CreateNewFile(std::string_view path);
// All of the bytes at the descriptor's position, or false with errno.
bool WriteFully(int fd, const void* data, size_t size);
// Closes the descriptor; false when the close reports a write that failed.
bool CloseFile(int fd);

// A text file read line by line, each line bounded, so that a damaged file
// cannot grow a line (or, with max_bytes, the reading) without end.
class LineReader {
 public:
  // Opens the file; at most max_bytes of it are read. IsOpen() says whether
  // that worked, Error() why not.
  explicit LineReader(std::string_view path, size_t max_bytes = SIZE_MAX);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The next line into *line without its LF (a CR before the LF stays), of
  // which at most limit bytes are kept: the rest of a longer line is read
  // and dropped, or with split_long_lines left for the next call as a line
  // of its own. The last line counts without a LF too. False at the end,
  // after max_bytes, and when a read fails (the line it was in is dropped).
  bool Next(std::string* line, size_t limit, bool split_long_lines = false);
  // A read failed (a folder opens, but cannot be read); Error() says why.
  bool Failed() const { return failed_; }
  // The errno of the failed open or read; 0 when none failed.
  int Error() const { return error_; }

 private:
  int Get();  // the next byte, or -1 at the end or on a failure

  int fd_ = -1;
  size_t left_;  // bytes that may still be read
  std::string buffer_;
  size_t at_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// File names in a folder that match a DOS wildcard ("*.MSG", "ZEP_BJ?.DAT"),
// compared without regard to letter case; "*.*" also matches names without
// an extension. Sorted by name.
std::vector<std::string> FindFiles(std::string_view folder, std::string_view pattern);
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Changes to a few files of one folder: a descriptor (fd) that becomes
// readable when one of the named files is written or closed after writing,
// or is made, removed or renamed, and for nothing else in the folder, so a
// file another process writes beside them wakes nobody who watches them.
// A file missing when the watch starts is watched from when it is made; one
// made anew under its name (removed and made again, or renamed onto it) is
// watched again. No watch (fd -1) where no such events can be had, or
// trusted: no inotify, or a network file system, whose changes made on
// other machines are never reported.
struct FileWatch {
  int fd = -1;
  std::string folder;              // native path
  std::vector<std::string> names;  // at most 32, exactly as the folder holds them
  std::vector<int> file_wds;       // each name's own watch; -1 while it has none
};
// False (and watch->fd -1) where the folder's changes cannot be watched.
bool WatchFiles(std::string_view folder, const std::vector<std::string>& names, FileWatch* watch);
// Reads the changes that arrived, without waiting: bit i is set when
// names[i] changed; every bit when changes were lost. 0 when none did.
uint32_t FilesChanged(FileWatch* watch);
void CloseWatch(FileWatch* watch);

// The clocks and the waits, through one seam. The program's clock (the
// system's) serves them; a test may put a clock of its own in its place,
// one that moves on when a wait times out instead of sleeping, so that a
// 300 s time-out runs in milliseconds. Each operation of a clock of one's
// own defaults to the system's.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a clock that never jumps, for waits and time-outs.
  virtual int64_t MonotonicMs();
  // Whole seconds of the wall clock, for dates and the table's time-outs.
  virtual int64_t WallSeconds();
  // Milliseconds of the same wall clock, for what needs a part of a second
  // of it (the outbound archive names); a clock of one's own that sets the
  // wall clock sets both, so that WallMs() / 1000 is WallSeconds().
  virtual int64_t WallMs();
  // poll(2): waits until one of the descriptors is ready or timeout_ms
  // (negative: no limit) has passed on this clock. count 0 is a sleep.
  virtual int Poll(struct pollfd* fds, int count, int timeout_ms);
};
// nullptr puts the program's clock back.
void SetClockForTests(Clock* clock);
// The shorthand for a test that only sets the date: the program's clock
// with the wall clock read from the function (nullptr puts it back whole).
void SetWallClockForTests(int64_t (*wall_seconds)());

// The clock in use.
int64_t MonotonicMs();
int64_t WallSeconds();
int64_t WallMs();
int Poll(struct pollfd* fds, int count, int timeout_ms);
// A sleep of microseconds on the system's clock, for a retry whose holder
// lets go within microseconds, shorter than any wait in milliseconds.
void NapMicroseconds(int microseconds);

// The local calendar date of the wall clock above (so tests that replace the
// clock move the date too).
struct LocalDate {
  int year = 0;   // e.g. 2026
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};
LocalDate Today();

// A file that several processes read and change under a lock of their own
// (the table record): opened for reading and writing without a sharing lock,
// created (empty) when asked and missing. The descriptor or -1.
int OpenShared(std::string_view path, bool create);
// The same file for reading only: its close is no change of the file that
// a watch of the folder (WatchFolder) reports.
int OpenSharedForReading(std::string_view path);
void CloseShared(int fd);
// One non-blocking try for an exclusive lock over the whole file, held by
// this open alone (an open-file-description lock): it survives the closing
// of other descriptors of the file and ends with the process.
bool LockWholeFile(int fd);
// The same try for a shared lock: any number of readers hold it together,
// and it keeps out (and is kept out by) LockWholeFile. Released by
// UnlockWholeFile.
bool LockWholeFileForReading(int fd);
void UnlockWholeFile(int fd);
// The same lock, waiting (asleep, without a time-out) while another open
// holds it. False only when the lock cannot be taken at all (a bad
// descriptor, a file system without locks).
bool LockWholeFileWaiting(int fd);
// One byte of a lock file that says "in use" for as long as a process holds
// it: an exclusive open-file-description lock on the byte at offset, taken
// without waiting through a descriptor from OpenShared. The lock belongs to
// that one open, so another open of the file (also in this process) finds
// the byte taken, and the system drops it when the descriptor is closed or
// the process dies: a killed process never leaves a byte locked. Held when
// the lock was taken, kBusy when another open holds the byte.
enum class ByteLock { kHeld, kBusy, kFailed };
ByteLock LockByte(int fd, int64_t offset);
// A shared lock on the byte, through any open (a read-only one too): held
// while no open holds the byte with LockByte, which it then keeps out.
ByteLock LockByteForReading(int fd, int64_t offset);
void UnlockByte(int fd, int64_t offset);
// Up to size bytes from an offset: the count read (short at the end of the
// file) or -1.
long ReadAt(int fd, int64_t offset, void* buffer, size_t size);
// One read of up to size bytes from an offset: of a regular file all there
// is up to size, fewer only at its end. The count read or -1.
long ReadOnceAt(int fd, int64_t offset, void* buffer, size_t size);
// All of the bytes at an offset, or false.
bool WriteAt(int fd, int64_t offset, const void* data, size_t size);
// The bytes as the file's whole content: written from offset 0 and the file
// cut to their length. A file that grows gets its new tail first, and when
// that cannot be written (a full disk, a file-size limit) it is cut back to
// its old length, so the old content stays whole. False when the write
// failed, with errno saying why.
bool WriteWholeFile(int fd, const void* data, size_t size);
// The length in bytes, or -1.
int64_t FileLength(int fd);
// Cuts (or extends with zeros) the file to a length.
bool CutFile(int fd, int64_t length);

// 64 bits from the system's entropy pool.
uint64_t EntropySeed();

// True when the path still names the file the descriptor has open (the
// same device and inode): a file renamed or removed since it was opened is
// no longer at its path.
bool IsStillAt(int fd, std::string_view path);

// True when the descriptor is open and a socket.
bool IsOpenSocket(int fd);

// The working folder as an absolute path ("." when it cannot be told).
std::string CurrentFolder();

// The folder holding the running program, with a trailing slash.
std::string ProgramFolder();

// Runs a program with an argument vector (never through a shell), waits for
// it and returns its exit status; -1 when it could not be started, -2 when
// it died of a signal (whose number goes to *signal_number when asked). Its
// output goes to /dev/null when discard_output is set; otherwise it
// inherits ours.
int RunProgram(const std::vector<std::string>& argv, bool discard_output, int* signal_number = nullptr);

// A write past the file-size limit (ulimit -f) then fails with EFBIG, as
// one on a full disk does, instead of ending the process with SIGXFSZ: for
// programs that report a failed write and clean up after it. The programs
// they start inherit it.
void TakeFileSizeLimitAsWriteFailure();

}  // namespace platform
