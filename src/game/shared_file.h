// Opening the game's shared files. Several nodes open the same files at the
// same moments; every such open goes through one of these operations, which
// pick the sharing mode from what the caller means to do and retry for a
// short while when another node holds the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

// Open flags (the values callers pass).
inline constexpr uint16_t O_READ_ONLY = 0x0000;
inline constexpr uint16_t O_WRITE_ONLY = 0x0001;
inline constexpr uint16_t O_READ_WRITE = 0x0002;
inline constexpr uint16_t O_DENY_NONE = 0x0040;
inline constexpr uint16_t O_CREATE = 0x0100;
inline constexpr uint16_t O_TRUNCATE = 0x0200;
inline constexpr uint16_t O_APPEND_TO = 0x0800;
inline constexpr uint16_t O_BINARY_MODE = 0x8000;

// Intents of NOpenStream.
inline constexpr int INTENT_READ_SHARED = 64;  // read, deny nothing
inline constexpr int INTENT_READ = 0;          // read, deny writers
inline constexpr int INTENT_UPDATE = 16;       // read and write, exclusive

// The opens the game makes, one name per behaviour. The sharing follows
// from the flags: a plain read keeps writers out, everything else holds
// the file alone while it is open.
inline constexpr uint16_t kOpenRead = O_READ_ONLY;                              // read
inline constexpr uint16_t kOpenUpdate = O_READ_WRITE;                           // read and write
inline constexpr uint16_t kOpenCreateUpdate = O_CREATE | O_READ_WRITE;          // the same, made if missing
inline constexpr uint16_t kOpenWrite = O_CREATE | O_WRITE_ONLY;                 // write, made if missing, kept
inline constexpr uint16_t kOpenAppend = O_APPEND_TO | O_CREATE | O_WRITE_ONLY;  // add at the end
static_assert(kOpenWrite == 257 && kOpenAppend == 2305, "the values the game's opens have always had");

// Descriptor, or -1. Sharing: deny-none with O_DENY_NONE, deny-write for a
// plain read (flags 0), exclusive otherwise.
int NOpen(const std::string& path, uint16_t flags);

// A file of items (a chat inbox) that writers keep open and hold alone
// only while they add an item: the exclusive hold of an open made earlier,
// retried and told of as an exclusive NOpen is. False when the file stayed
// held or cannot be held.
bool NHoldAlone(int fd, const std::string& path);
// The owner's exclusive open of such a file to take its items, read and
// write, like kOpenUpdate. It keeps the file it opened even when the name
// moved on meanwhile: only the owner removes the file (or a node clearing
// the seat of an owner that died).
int NOpenToTakeItems(const std::string& path);

// Binary stream, or nullptr. A missing file is always created, empty.
FILE* NOpenStream(const std::string& path, uint16_t flags, int intent);

// Stream, or nullptr after 51 failed tries. A missing file opened with "r+"
// is created ("r+b" becomes "w+b", "r+t" becomes "w+t").
FILE* FOpenRetry(const std::string& path, const std::string& mode, platform::Share sharing);

// How many tries the last NOpen, NOpenStream or FOpenRetry made (for
// diagnostics).
int LastOpenTries();
