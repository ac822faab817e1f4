// Round play: its one switch for tests, and the taking of a seat.
#pragma once

// A caller who sits down at an empty table gets a freshly shuffled shoe.
// Tests turn this off to play from a shoe whose order they wrote themselves.
extern bool shuffle_on_first_seat;

// Waits for a hand in progress to end and takes this node's seat. False when
// the caller stops waiting, the wait times out, or this node has no seat at
// the table at all.
bool JoinTable();
