// The names of the game's files: one constructor for each file that the
// nodes, the sysop's jobs or the league share, so that a file is named in
// one place only. Every name is a game path in the game folder (".\" and
// backslashes, as the game writes them); the platform layer translates it
// when it calls the system. Texts that name a file for the caller or the
// log keep their own literal wording and are not built from these.
#pragma once

#include <cstdint>
#include <string>

enum class ArtLibrary;  // game/art_library.h

// ZEP_BJ.CFG: the program file name with CFG for its last three letters.
std::string SettingsFileName();
// ZEP<node>.LOG.
std::string LogFileName(int node);
// INTERBBS.CFG: the league configuration, the coordinator's.
std::string LeagueFileName();

// PLAYER.DAT: the player records.
std::string PlayerFileName();
// ZEP_BJ.IDS: the join serial of each account's player (see players.h).
std::string JoinSerialFileName();
// ZEP_BJ.MAD: when the league packet that brought each account's player
// was made (see players.h).
std::string MadeAtFileName();
// ZEP_BJ.BEG: when this BBS's current tournament began (see players.h).
std::string TournamentStartFileName();
// CURRENT.DAY: the day counter of the tournament.
std::string DayFileName();
// ZEP_BJ.ADV: the last advance of the day counter, "<date> <from> <to>", so
// that a maintenance killed after it and run again does not advance twice.
std::string DayAdvanceFileName();
// ZEP_BJ_D.DAT: the date of the last maintenance, "MM/DD/YY" and a newline.
std::string DailyMarkerFileName();
// ZEP_BJ_D.LCK: only its lock counts; nothing is ever written into it.
std::string MaintenanceLockFileName();
// ZEP_BJ.LCK: one locked byte per signed-on account.
std::string AccountLockFileName();
// ZEP_NODE.LCK: one locked byte per node for as long as it runs.
std::string NodeLockFileName();
// ONLINE.<node>: who is on at a node.
std::string PresenceFileName(int node);

// ZEP_BJ.DAT: the table record.
std::string TableFileName();
// ZEP_BJ.CRD: the shoe.
std::string ShoeFileName();
// CHATLINE.<node>: the chat inbox of a node.
std::string ChatFileName(int node);

// "<account>.MSG": a player's mailbox.
std::string MailboxFileName(int account);
// "<account>.TMP": the mailbox renamed away while it is read.
std::string MailboxCopyFileName(int account);

// The four top-15 bulletins: LST15 (the last tournament) or TOP15 (the one
// running), of the players (PLY) or the BBSs (BBS), .ANS or .ASC.
std::string BulletinFileName(bool last, bool bbss, bool ansi);
// ZEP_RIP.ART, ZEP_ANS.ART or ZEP_ASC.ART: the art libraries, named after
// the first four letters of the program file.
std::string ArtLibraryPath(ArtLibrary library);

// ROUTEINF.DAT: the routing report's times of the member BBSs.
std::string RouteInfoFileName();
// BBSTIMES.ANS and BBSTIMES.ASC: the routing bulletins.
std::string RoutingBulletinFileName(bool ansi);

// The league's packets: IN\ holds what arrived, OUT\ what goes out.
// FROMBBS.DAT: the marker of an archive's sender, which must not survive a run.
std::string FromBbsFileName();
// IN\ZEP_BJ_P.DAT and OUT\ZEP_BJ_P.DAT: player records.
std::string InboundPlayersFileName();
std::string OutboundPlayersFileName();
// IN\ZEP_BJ_R.DAT and OUT\ZEP_BJ_R.DAT: the routing record.
std::string InboundRoutingFileName();
std::string OutboundRoutingFileName();
// IN\ZEP_BJ_N.DAT and OUT\ZEP_BJ_N.DAT: the coordinator's reset notice.
std::string InboundResetNoticeFileName();
std::string ResetNoticeFileName();
// IN\ZEP_BJ_M.<bbs>: messages for players of this BBS; OUT\ZEP_BJ_M.<bbs>:
// messages for players of another league BBS.
std::string InboundMessageFileName(int bbs_number);
std::string OutboundMessageFileName(int bbs_number);
// OUT\INTERBBS.CFG: the coordinator's copy of the league configuration.
std::string OutboundLeagueFileName();
// IN\INTERBBS.CFG: the coordinator's copy as it arrived, checked there
// before it replaces ours.
std::string InboundLeagueFileName();
// OUTBOUND\TEMPFILE.ZIP: the archive while it is being packed.
std::string TempArchiveFileName();
// OUTBOUND\ROUTING.ZIP: a received archive while it is passed on, our
// FROMBBS.DAT in it; never sent as our own.
std::string RoutingArchiveFileName();
// ZEP_BJ.RCV: the digests of the archives this BBS has merged and passed
// on, so that a second copy of one is recognised under any name.
std::string ReceivedArchivesFileName();
// ZEP_BJ.JNL: how far the work on an archive has come (messages delivered,
// members sent to), so that a run killed half way is finished, not redone.
std::string ArchiveJournalFileName();
// ZEP_BJ.SND: the same for OUTBOUND\TEMPFILE.ZIP, the members it went to.
std::string SendJournalFileName();
// ZEP_BJ_X.LCK: only its lock counts; held by the league exchange's runs.
std::string ExchangeLockFileName();
// ZEP_BJ.RST: the coordinator's reset was received and is not done yet.
std::string ResetAskedFileName();
// The archive of one destination: ".\OUTBOUND\BJ<bbs><ss><hh>.<league id>"
// for a moment given as hundredths of a second into the minute (0..5999).
std::string OutboundArchiveName(int16_t bbs_number, int centiseconds);

// A game path without the game folder in front ("IN\ZEP_BJ_R.DAT" for
// ".\IN\ZEP_BJ_R.DAT"): how logs name a packet, and how a watch of the
// folder names a file in it. A path outside the game folder is returned whole.
std::string InGameFolder(const std::string& path);
