// Sign-on: finding the caller's player record, the daily money, and joining
// the tournament for a caller who is not in it yet.
#pragma once

#include <string>

// Returns with current_player holding the caller's record and signed_on
// set; ends the door when the caller declines to join or is turned away.
void SignOn();

// 0 when a new player may take the handle, -1 when not.
int CheckHandle(const std::string& handle);

// The daily money for a returning player's first visit of a new day.
void AddDailyMoney();

// A new player's starting money.
void InitNewPlayerMoney();
