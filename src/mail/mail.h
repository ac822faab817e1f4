// Player mail as the rest of the game uses it: the waiting messages, the
// composer and its editors. The recipient is picked through the
// tournament's player lookup (selected_player).
#pragma once

#include <string>

#include "mail/message_record.h"
#include "tournament/player_lookup.h"
#include "tournament/players.h"

// Shows and removes every message waiting for current_player, offering a
// reply after each.
void ReadPlayerMessages();

// Composer modes.
inline constexpr int kComposeNew = 0;    // asks for the recipient
inline constexpr int kComposeReply = 1;  // to selected_player, the message read still in message_text
// Any other mode writes to selected_player from an empty text without asking.
void ComposeMessage(int mode);

// Puts ">" in front of every line of message_text (a text ending in a line
// break ends with a lone ">"), cut to leave room for the NUL.
void QuoteMessageText();

// Appends message_text from current_player to selected_player's mailbox, or
// to the league's outbound message file when the player is of another BBS.
// 0 when written, -1 (after saying so) when the file could not be opened.
int DeliverMessage();

// The line editor for callers without ANSI graphics: numbered rows of
// `width` columns, word wrap, at most max_lines rows, into message_text.
// The number of rows used (at least 1), or 0 when the caller aborted.
int LineEditor(int width, int max_lines);

// The full-screen editor's pop-up menu: 'S', 'A', 'C', '?' or 0.
int EditorMenu();
// The full-screen editor's menu callback: 1 leaves the editor, 0 goes on.
int EditorMenuCallback();
// The colour help screen; the caller's screen is put back afterwards.
void ShowColorHelp();
