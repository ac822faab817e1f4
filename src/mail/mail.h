// Player mail as the rest of the game uses it: the waiting messages, the
// composer and its editors. A new message's recipient is picked through the
// tournament's player lookup.
#pragma once

#include <string>

#include "mail/message_record.h"
#include "tournament/players.h"

// Shows and removes every message waiting for current_player, offering a
// reply after each.
void ReadPlayerMessages();

// Composer modes.
inline constexpr int kComposeNew = 0;    // asks for the recipient
inline constexpr int kComposeReply = 1;  // to the recipient given; read_text may be quoted
// Any other mode writes to the recipient given from an empty text without
// asking. A new message takes no recipient: the one picked is written to.
// read_text: the message just read, which a reply offers to quote.
void ComposeMessage(int mode, const PlayerListEntry& recipient = PlayerListEntry(), const std::string& read_text = "");

// The text with ">" in front of every line (a text ending in a line break
// ends with a lone ">"), cut to what a message holds.
std::string QuoteMessageText(const std::string& text);

// Appends the text (cut to what a message holds) from current_player to the
// recipient's mailbox, or to the league's outbound message file when the
// recipient is of another BBS. 0 when written, -1 (after saying so) when
// the file could not be opened or written, or when a recipient of this BBS
// no longer holds his account number (deleted, or a new player has it).
int DeliverMessage(const PlayerListEntry& recipient, const std::string& text);

// Opens a mailbox (or another file that a reader renames away to read) to
// append one record, held exclusively: the descriptor, or -1. The lock is
// taken after the open, so a reader may rename the file and finish with it
// in between; a file no longer at its name is let go and the name opened
// again, so that no record goes into a file nobody will read.
int OpenToAppend(const std::string& path);

// The line editor for callers without ANSI graphics: numbered rows of
// `width` columns, word wrap, at most max_lines rows, into *text. The number
// of rows used (at least 1), or 0 when the caller aborted (*text is then
// empty).
int LineEditor(int width, int max_lines, std::string* text);

// The full-screen editor's pop-up menu: 'S', 'A', 'C', '?' or 0.
int EditorMenu();
// The full-screen editor's menu callback: OD_EDIT_MENU_LEAVE leaves the
// editor (Save), OD_EDIT_MENU_DROP leaves it with the text dropped (Abort:
// an empty text is never sent), 0 goes on.
int EditorMenuCallback();
// The colour help screen; the caller's screen is put back afterwards.
void ShowColorHelp();
