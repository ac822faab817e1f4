// The league's archivers and the copy command, as our own code: PKZIP and
// PKUNZIP speak the PKZIP 2 command lines the league runs (the programs in
// tools/pkzip and tools/pkunzip are thin wrappers around these), and copy is
// run inside the door. MapArchivers makes od_spawn use them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace archive {

// PKZIP's exit codes.
constexpr int kZipOk = 0;
constexpr int kZipDamaged = 3;       // the archive is not a readable ZIP file
constexpr int kZipNothingToDo = 12;  // no file added or replaced
constexpr int kZipWriteFailed = 14;  // the archive could not be written (disk full)
constexpr int kZipBadParameters = 16;
constexpr int kZipCannotOpenFile = 18;  // a file to add could not be read

// PKUNZIP's exit codes.
constexpr int kUnzipOk = 0;
constexpr int kUnzipWarning = 1;  // entries skipped: already there without -o
constexpr int kUnzipRefused = 2;  // entries refused: a name reaching outside the target, or a link
constexpr int kUnzipNoArchive = 9;
constexpr int kUnzipBadParameters = 10;
constexpr int kUnzipNoMatch = 11;
constexpr int kUnzipDiskFull = 50;  // a file could not be written
constexpr int kUnzipDamaged = 51;   // damaged or truncated archive

// `args` are the words after the program name; messages go to `out`.
int RunPkzip(const std::vector<std::string>& args, std::ostream& out);
int RunPkunzip(const std::vector<std::string>& args, std::ostream& out);

// DOS "copy SOURCE DESTINATION": 0 when copied, 1 otherwise.
int DosCopy(const std::vector<std::string>& args);

// Maps PKZIP.EXE and PKUNZIP.EXE to the programs beside the running
// executable, and copy to DosCopy.
void MapArchivers();

}  // namespace archive
