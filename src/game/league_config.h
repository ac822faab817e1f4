// The league configuration, base data that sign-on, the listings, the
// bulletins, mail, the reset and every league job read: the member BBSs
// from INTERBBS.CFG, this BBS's league number, the routing switches and the
// netmail settings. It lives below the subsystems so that reading it ties
// none of them to the league's work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One member BBS.
struct LinkEntry {
  std::string address;  // FidoNet address, at most 23 characters
  int16_t bbs_number = 0;
  std::string name;    // at most 20 characters
  uint8_t direct = 0;  // 1 when we exchange packets with it directly
};

// The netmail settings and the link table, as the settings and INTERBBS.CFG
// give them; read once, at start-up. What one message says (its names,
// subject, file attach and text) is the sender's: see NetmailMessage.
struct LeagueConfig {
  std::string address;         // this BBS, at most 23 characters
  std::string league_name;     // "ZEP_BJ League <id>", also the name league netmail is from and to
  std::string netmail_folder;  // at most 80 characters
  int16_t crash = 0;           // every message: crash, hold, kill sent
  int16_t hold = 0;
  int16_t kill_sent = 0;
  std::vector<LinkEntry> links;  // INTERBBS.CFG order; links[0] is the hub
};

extern LeagueConfig league_config;
extern int16_t this_bbs_number;  // 0 outside a league; 1 is the coordinator
extern bool Use_Wagon_Wheel;
extern bool Check_For_Dupes;
// Why INTERBBS.CFG cannot be read as a league for this BBS; empty when it
// can, and when there is none (a local game). While it is set the league's
// jobs do not run and sign-on turns nobody away as a duplicate: a damaged
// copy must neither lock callers out nor send or merge anything.
extern std::string league_file_fault;
// 1 when the command line holds BINKLEY (outbound for a BinkleyTerm-style mailer).
extern uint8_t binkley_mode;

// Builds everything above from the settings and INTERBBS.CFG; its game
// keywords override the table and money settings.
void LoadLeagueConfig();

// Why the league file at path cannot be read as a league for this BBS (the
// settings' ThisBBSAddress), in words for the sysop; empty when it can. It
// cannot when it will not open or read, holds NUL bytes, has no LinkWith
// line or one that holds no address, or names no league number of 1 or
// more for this BBS's address. Changes nothing of the configuration.
std::string LeagueFileFault(const std::string& path);

// Reads a keyword file: for each line whose keyword equals an entry of the
// table (letter case ignored) calls handler(index, value, context). 1 when
// read to the end, 0 when it could not be opened.
using KeywordHandler = void (*)(int index, const char* value, void* context);
int ReadKeywordFile(const std::string& path, const char* const* keywords, int keyword_count, KeywordHandler handler,
                    void* context);

// The name of a BBS by its league number: our own BBS's name for our number,
// a member's name, or "BBS <n> (Unknown)".
std::string BbsNameByNumber(int16_t number);
