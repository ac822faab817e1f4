// Keeping the nodes in step: one node synchronises each hand, then a turn
// token passes from seat to seat in node order. Every wait polls the table
// record every 100 ms and gives up after 300 seconds.
#pragma once

#include <cstdint>

// How long any wait at the table lasts at most.
inline constexpr int64_t kTableWaitSeconds = 300;

void SyncAsDealer();
void SyncAsPlayer();
// True when the turn came; false when the wait timed out.
bool WaitForTurn();
void PassTurn();
bool IsLastSeat();
// The lowest seated node of the current copy; 0 when nobody sits.
int FirstSeat();
