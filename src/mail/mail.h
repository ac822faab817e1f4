// Player mail as the rest of the game uses it: the waiting messages, the
// composer and its editors, and picking a player by a part of the handle.
#pragma once

#include <string>

#include "mail/message_record.h"
#include "tournament/players.h"

// The player the last lookup picked (also the sender of the message being
// read, and the one the composer writes to).
extern PlayerListEntry selected_player;

// Offers each player whose handle contains the text, richest first, until
// the caller accepts one: 0 with that player in selected_player, or -1
// (after saying the name is invalid) when none was accepted.
int FindPlayerByName(const std::string& text);

// The text occurs in the handle, letter case ignored; an empty text occurs
// in every handle.
bool HandleContains(const std::string& handle, const std::string& text);

// The dialogue that picks a player: the offer to list the players first (or
// to quit), then the name asked with the prompt, then FindPlayerByName;
// again until a player is accepted. 0 with the player in selected_player, -1
// when the caller quit.
int ChoosePlayer(const std::string& name_prompt);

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
