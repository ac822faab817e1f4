// For tests of code that talks to the caller: the kit's output goes to a
// buffer instead of a terminal, and keys are typed into it by the test.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "doorkit/emulation.h"

namespace doorkit {

// Replaces the caller's link by memory. May be called before or without
// od_init; resets the virtual screen, the current attribute, the warnings
// and the screen length (25 rows).
void UseMemoryLink(Emulation emulation);

// Everything sent to the caller since the last call.
std::string TakeOutput();

// Bytes the caller "types"; od_get_key reads them. When they are used up, a
// waiting read is a hang-up.
void TypeKeys(std::string_view bytes);

// A caller who stays on the line without typing: once the typed keys are
// used up, waits for keys last as long as they are allowed to.
void StayConnected();

// Calls watch each time the program waits for the caller's key: the moments
// the caller looks at a finished screen. An empty function stops it.
void WatchKeyWaits(std::function<void()> watch);

}  // namespace doorkit
