// Round play's one switch for tests.
#pragma once

// A caller who sits down at an empty table gets a freshly shuffled shoe.
// Tests turn this off to play from a shoe whose order they wrote themselves.
extern bool shuffle_on_first_seat;
