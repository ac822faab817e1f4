// Picking a player by a part of the handle, for the composer and the
// sysop's deletion: the offer to list the players, the name asked, and
// every match offered in turn, richest first.
#pragma once

#include <string>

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
