// The inbound run: the league archives the mailer left in the inbound folder
// are unzipped, merged, passed on when this BBS routes, and deleted; a
// forced league reset found among them is reported to the caller, which
// resets the local game once.
//
// What other BBSs send is checked before it is used:
//   - a file name that is not a plain DOS-like name is never handed to the
//     archiver (it is logged and left where it is);
//   - FROMBBS.DAT is taken from the archive itself, never from an earlier
//     one, and an archive whose FROMBBS.DAT names no member of the league is
//     set aside unread;
//   - a damaged archive is set aside before anything of it is merged;
//   - only the coordinator's own archives (sent by BBS 1 and naming it as
//     their origin) may ship files into the game folder (the league
//     configuration, never the program, its archivers or the game's own
//     data) or reset the league; a reset notice from anyone else is logged
//     and ignored.
// Set-aside archives go to the game folder's REFUSED\ for the sysop to
// look at; each is logged with the reason. Every archive is tested whole
// (every entry's checksum, every name) before anything of it is used: one
// with a damaged entry, or an entry whose name reaches outside the folder,
// is set aside, also when the entry is for another member.
//
// An archive leaves the inbound folder only when all of it was merged and
// passed on. One that could not be unzipped or merged whole (PKUNZIP not
// run or ended by a signal, no room, a record or message not written)
// stays there for the next run, its unzipped files removed; one merged but
// not passed on waits in HELD\<sender>\, and the next run passes it on
// without merging it again. Each is logged by name with the reason, and
// the run reports the failure to its job.
#pragma once

#include <cstdint>
#include <string>

// What the inbound run found that its caller acts on.
struct InboundReport {
  // The coordinator's forced reset notice came in: the caller resets the
  // local game (once, after the whole run, with the tournament's own length
  // left as it is for the rest of the day).
  bool reset_asked = false;
  // An archive was not merged and passed on whole: kept for the next run,
  // held for routing, or set aside as damaged (each logged).
  bool failed = false;
};

// Inbound folder, pattern "BJ*.<league id>": everything of this league. The
// run's screen block is left open: its caller ends it with a blank line,
// after the reset the report may ask for.
InboundReport ProcessInbound();

// The coordinator's reset is kept in ZEP_BJ.RST from the moment its
// archive is accepted (before the archive is recorded as received and
// removed) until the caller has reset the game and says ResetDone: a run
// killed in between does not lose it, and the next inbound run asks for it.
void KeepResetAsked();
void ResetDone();

// The folder below the game folder where refused archives are kept.
inline constexpr char kRefusedFolder[] = "REFUSED";
// The folder below the game folder where merged archives wait to be passed
// on, in a folder per sender named by its league number (HELD\2\).
inline constexpr char kHeldFolder[] = "HELD";

// True for a name the inbound run hands to the archiver: letters, digits,
// '_', '-' and '.', at most 64 characters, not starting with '-' or '.'.
bool IsPlainArchiveName(const std::string& name);

// The league number of the member whose address FROMBBS.DAT gives (the
// first link with that address, compared as FidoNet addresses), or 0.
int16_t SenderByAddress(const std::string& address);
