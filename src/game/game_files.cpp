// The game's file names, each built from the game folder and the program's
// identity constants.
#include "game/game_files.h"

#include <cstdio>
#include <string_view>

#include "game/art_library.h"
#include "game/identity.h"
#include "game/settings.h"

namespace {

// The settings, log and art library names are cut out of this one by letter counts, so its length
// and layout matter: ten characters beginning "ZEP_BJ." give "ZEP_BJ.CFG", "ZEP<node>.LOG" and
// "ZEP_RIP.ART".
constexpr std::string_view kFile = kProgramFile;

// A name in the game folder.
std::string InFolder(std::string_view name) { return game_folder + std::string(name); }

// One of the packets named after the program ("ZEP_BJ_P.DAT"), in IN\ or OUT\.
std::string Packet(std::string_view folder, std::string_view suffix) {
  // The folder comes without a separator, which is added here; game_folder must already end in its
  // own.
  return game_folder + std::string(folder) + "\\" + kBaseName + std::string(suffix);
}

}  // namespace

std::string SettingsFileName() { return InFolder(kFile.substr(0, kFile.size() - 3)) + "CFG"; }

std::string LogFileName(int node) {
  // Dropping seven characters from a ten-character name leaves three, so node 2 logs to
  // "ZEP2.LOG". With fewer than seven the unsigned subtraction would wrap and substr would keep
  // the whole name.
  return InFolder(kFile.substr(0, kFile.size() - 7)) + std::to_string(node) + ".LOG";
}

std::string LeagueFileName() { return InFolder("INTERBBS.CFG"); }

std::string PlayerFileName() { return InFolder("PLAYER.DAT"); }

std::string DayFileName() { return InFolder("CURRENT.DAY"); }
// Spelled out in full, so unlike the names below built on kBaseName it does not follow a change of
// that constant.
std::string DayAdvanceFileName() { return InFolder("ZEP_BJ.ADV"); }

std::string DailyMarkerFileName() { return InFolder(kBaseName) + "_D.DAT"; }

std::string MaintenanceLockFileName() { return InFolder(kBaseName) + "_D.LCK"; }

std::string JoinSerialFileName() { return InFolder(kBaseName) + ".IDS"; }

std::string MadeAtFileName() { return InFolder(kBaseName) + ".MAD"; }

std::string TournamentStartFileName() { return InFolder(kBaseName) + ".BEG"; }

std::string AccountLockFileName() { return InFolder(kBaseName) + ".LCK"; }

std::string NodeLockFileName() { return InFolder("ZEP_NODE.LCK"); }

std::string PresenceFileName(int node) { return InFolder("ONLINE.") + std::to_string(node); }

std::string TableFileName() { return InFolder("ZEP_BJ.DAT"); }

std::string ShoeFileName() { return InFolder("ZEP_BJ.CRD"); }

std::string ChatFileName(int node) { return InFolder("CHATLINE.") + std::to_string(node); }

std::string MailboxFileName(int account) { return InFolder(std::to_string(account)) + ".MSG"; }

// Differs from the mailbox only in its extension, so the rename stays within one folder.
std::string MailboxCopyFileName(int account) { return InFolder(std::to_string(account)) + ".TMP"; }

std::string BulletinFileName(bool last, bool bbss, bool ansi) {
  // The three choices are independent: last, players and ANSI give "LST15PLY.ANS".
  return InFolder(last ? "LST15" : "TOP15") + (bbss ? "BBS" : "PLY") + (ansi ? ".ANS" : ".ASC");
}

std::string ArtLibraryPath(ArtLibrary library) {
  // ASCII is the default, which the two tests below replace for the other libraries.
  const char* suffix = "ASC.ART";
  if (library == ArtLibrary::kRip) suffix = "RIP.ART";
  if (library == ArtLibrary::kAnsi) suffix = "ANS.ART";
  return InFolder(kFile.substr(0, 4)) + suffix;
}

std::string RouteInfoFileName() { return InFolder("ROUTEINF.DAT"); }

std::string RoutingBulletinFileName(bool ansi) { return InFolder(ansi ? "BBSTIMES.ANS" : "BBSTIMES.ASC"); }

std::string FromBbsFileName() { return InFolder("FROMBBS.DAT"); }

std::string InboundPlayersFileName() { return Packet("IN", "_P.DAT"); }

std::string OutboundPlayersFileName() { return Packet("OUT", "_P.DAT"); }

std::string InboundRoutingFileName() { return Packet("IN", "_R.DAT"); }

std::string OutboundRoutingFileName() { return Packet("OUT", "_R.DAT"); }

std::string InboundResetNoticeFileName() { return Packet("IN", "_N.DAT"); }

// The outgoing counterpart of the notice above, though its name does not say so.
std::string ResetNoticeFileName() { return Packet("OUT", "_N.DAT"); }

// The number is not padded: BBS 7 gives "IN\ZEP_BJ_M.7".
std::string InboundMessageFileName(int bbs_number) { return Packet("IN", "_M.") + std::to_string(bbs_number); }

std::string OutboundMessageFileName(int bbs_number) { return Packet("OUT", "_M.") + std::to_string(bbs_number); }

std::string OutboundLeagueFileName() { return InFolder("OUT\\INTERBBS.CFG"); }

std::string InboundLeagueFileName() { return InFolder("IN\\INTERBBS.CFG"); }

std::string TempArchiveFileName() { return InFolder("OUTBOUND\\TEMPFILE.ZIP"); }

std::string RoutingArchiveFileName() { return InFolder("OUTBOUND\\ROUTING.ZIP"); }

std::string ReceivedArchivesFileName() { return InFolder(kBaseName) + ".RCV"; }

std::string ArchiveJournalFileName() { return InFolder(kBaseName) + ".JNL"; }

std::string SendJournalFileName() { return InFolder(kBaseName) + ".SND"; }

// A file apart from the maintenance and account locks, so holding one of them does not hold the
// others.
std::string ExchangeLockFileName() { return InFolder(kBaseName) + "_X.LCK"; }

std::string ResetAskedFileName() { return InFolder(kBaseName) + ".RST"; }

std::string OutboundArchiveName(int16_t bbs_number, int centiseconds) {
  char name[64];
  // BBS 5 at 4207 gives "05", "42" and "07". The minute is not in the name, so the same moment of
  // another minute gives the same name for that BBS.
  std::snprintf(name, sizeof name, "OUTBOUND\\%2.2s%02d%02d%02d.", kShortName, bbs_number, centiseconds / 100,
                centiseconds % 100);
  // The league id is joined on outside the buffer, so its length cannot cut the name short.
  return game_folder + name + game_settings.league_id;
}

std::string InGameFolder(const std::string& path) {
  // The prefix must match exactly, letter case included; a path shorter than the folder fails the
  // comparison and comes back whole.
  if (path.compare(0, game_folder.size(), game_folder) != 0) return path;
  return path.substr(game_folder.size());
}
