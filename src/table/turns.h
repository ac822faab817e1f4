// Keeping the nodes in step: one node synchronises each hand, then a turn
// token passes from seat to seat in node order. Every wait polls the table
// record every 100 ms and gives up after 300 seconds; a seat whose door is
// gone is cleared at the next look, so a dead node holds nobody up.
#pragma once

#include <cstdint>

#include "table/table_record.h"

// How long any wait at the table lasts at most.
inline constexpr int64_t kTableWaitSeconds = 300;

// Round play's choice, made under its lock after the bet: the first node of
// a hand to get there synchronises it (SyncAsDealer), the others wait for
// it (SyncAsPlayer). Each writes this node's state with that lock, which
// gives it up, and returns when every seated node plays (or on time-out).
void SyncAsDealer(TableLock held);
void SyncAsPlayer(TableLock held);
// Some seated node has already become the one that synchronises this hand.
// Decided under the lock the caller holds.
bool HandHasSynchronizer();
// True when the turn came; false when the wait timed out.
bool WaitForTurn();
void PassTurn();
bool IsLastSeat();
// The lowest seated node of the current copy; 0 when nobody sits.
int FirstSeat();
