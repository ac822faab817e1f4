// Picking a player by a part of the handle, for the composer and the
// sysop's deletion: the offer to list the players, the name asked, and
// every match offered in turn, richest first.
#pragma once

#include <optional>
#include <string>

#include "tournament/players.h"

// Offers each player whose handle contains the text, richest first, until
// the caller accepts one: that player, or none (after saying the name is
// invalid) when none was accepted.
std::optional<PlayerListEntry> FindPlayerByName(const std::string& text);

// The text occurs in the handle, letter case ignored; an empty text occurs
// in every handle.
bool HandleContains(const std::string& handle, const std::string& text);

// The dialogue that picks a player: the offer to list the players first (or
// to quit), then the name asked with the prompt, then FindPlayerByName;
// again until a player is accepted. The player accepted, or none when the
// caller quit.
std::optional<PlayerListEntry> ChoosePlayer(const std::string& name_prompt);
