// The netmail tracker (the program nettrack beside the door): the stored
// messages of a netmail folder that attach files become BinkleyTerm-style
// flow-file lines in binkd's outbound, written under the destination's
// .bsy flag; each message is then marked sent, or removed when it asks to
// be killed once sent. Plain netmail is left for a tosser.
//
// Flow files: <outbound>/NNNNnnnn.<flavour>lo (net and node in 4 hex digits
// each), a point's in NNNNnnnn.pnt/0000pppp.<flavour>lo, another zone's in
// <outbound>.zzz/ (the zone in 3 hex digits). Flavours: i(mmediate),
// c(rash), d(irect), f (normal), h(old). A line is the file's path, after
// ^ (delete the file once sent) or # (truncate it once sent).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "league/netmail.h"

// One stored message as read from its file.
struct StoredMessage {
  StoredMessageHeader header;
  std::string text;        // up to its NUL, control lines included
  NetAddress destination;  // INTL's (with TOPT's point), else the header's
  NetAddress origin;       // INTL's (with FMPT's point), else the header's
  bool has_intl = false;
  std::vector<std::string> flags;  // the words of FLAGS control lines (KFS, TFS, DIR, IMM, ...)

  bool HasFlag(const std::string& flag) const;
};

// Reads a message from the bytes of its file; false, with the reason in
// *why, when they are no stored message (too short, a header text without
// its NUL, a text without its NUL).
bool ReadStoredMessage(const std::string& bytes, StoredMessage* message, std::string* why);

// The flavour letter of the message's flow file: hold h, immediate (FLAGS
// IMM) i, crash c, direct (FLAGS DIR) d, else f.
char FlowFlavour(const StoredMessage& message);

// The files a file attach's subject names (several may be given, parted by
// blanks) as flow-file lines: the path with slashes, a relative one taken
// from base_folder (refused when that is empty), after ^ when the file is
// to be deleted once sent (a ^ before the path, or FLAGS KFS), # when it is
// to be truncated (FLAGS TFS). False, with the reason in *why, when a
// path cannot be used.
bool FlowLines(const StoredMessage& message, const std::string& base_folder, std::vector<std::string>* lines,
               std::string* why);

// The flow file's path without the flavour's extension, and so also the
// .bsy flag's without ".bsy": outbound is the outbound of our_zone.
std::string FlowFileBase(const std::string& outbound, uint16_t our_zone, const NetAddress& to);

// What the tracker works with.
struct TrackerSettings {
  std::string netmail;       // the netmail folder (*.msg in any letter case)
  std::string outbound;      // binkd's outbound of our zone (its domain line's folder)
  std::string base;          // where relative attach paths start; empty: they are refused
  uint16_t zone = 0;         // our zone; 0: each message's origin zone
  int busy_wait_ms = 30000;  // how long a .bsy flag another program holds is waited for
};

// One pass over the netmail folder, in message number order. Every message
// queued, and every one that could not be, gets a line in *report. 0 when
// every file attach waiting was queued, -1 when one was left waiting (it is
// tried again at the next run).
int TrackNetmail(const TrackerSettings& settings, std::ostream& report);

// The program: its command line (without the program name); the exit code.
int RunNetmailTracker(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
