// Outbound packaging and sending: the files staged in OUT\ zipped into one
// archive with PKZIP, a copy of it per destination in OUTBOUND\, and a
// FidoNet file-attach netmail per destination; also the passing on of a
// received archive to further members (routing).
//
// Who gets an archive:
//   - a spoke of a wagon wheel (links[0] is the hub) sends its own archive
//     to the hub only and never passes archives on;
//   - the hub sends to every member but itself and the archive's sender;
//   - without a wagon wheel, every direct link but the sender gets it.
#pragma once

#include <cstdint>
#include <string>

#include "game/league_config.h"

// What MakeOutboundPackets sends.
enum class PacketSet {
  kWaitingOnly,  // only what waits in OUT\ (messages, a reset notice)
  kFull,         // also the player packet and, on BBS 1, INTERBBS.CFG
};

// Writes this BBS's packets into OUT\ and sends them. 0 when every send was
// done, -1 when some work was not (an archiver or a netmail failure; each is
// shown and logged).
int MakeOutboundPackets(PacketSet packets);

// routed_archive empty: zips OUT\ and sends it; otherwise passes on that
// received archive (the inbound folder followed by its file name). sender:
// the league number the archive came from (our own for our own packets). 0
// or -1 as MakeOutboundPackets.
int PackAndSend(int16_t sender, const std::string& routed_archive);

// Copies a file; 0 when copied, -1 when not (shown and logged). Files of
// more than 5000 bytes are copied by the copy command. The copy is made as
// the destination's name with kCopyTemporarySuffix and renamed into place.
int CopyPacketFile(const std::string& source, const std::string& destination);
inline constexpr char kCopyTemporarySuffix[] = ".COPY.TMP";

// What a killed run of the league exchange left that nobody must send or
// take for a packet: copies not yet whole (*.COPY.TMP in OUT\ and
// OUTBOUND\), the archivers' files not yet whole, and the archive being
// passed on (OUTBOUND\ROUTING.ZIP; its inbound archive is still there and
// is passed on again). Each exchange run removes them before it starts.
void RemoveKilledRunLeftovers();

// A path as one word of a DOS command line: quoted when it holds blanks.
// False for a path that no quoting keeps one word (it holds a quote).
bool DosCommandWord(const std::string& path, std::string* word);

// The archive of one destination (OutboundArchiveName in game/game_files.h),
// unless an archive of that name still waits for the mailer in OUTBOUND\:
// then the name of the next hundredth that is free, so a waiting archive is
// never overwritten.
std::string FreeOutboundArchiveName(int16_t bbs_number, int centiseconds);

// Writes the file-attach netmail that sends an archive of OUTBOUND\ to a
// link; the netmail result code.
int AttachArchive(const LinkEntry& link, const std::string& archive);
// Hundredths of a second into the current minute of the wall clock.
int CentisecondsIntoMinute();

// OUTBOUND\UNSENT\: archives whose netmail could not be written, each kept
// under its name (which gives the member it is for) until a later run
// sends it. KeepUnsent moves one there; ResendUnsent sends every one
// waiting (those that still fail stay): 0 when none failed, else -1.
void KeepUnsent(const std::string& archive);
int ResendUnsent();
