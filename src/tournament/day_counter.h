// Reading the day counter from CURRENT.DAY, shared by the record reads and
// the list loads (which open the file with their own failure messages).
#pragma once

#include <cstdio>

// current_day from the first 2 bytes of the stream (little-endian); a
// shorter file leaves it as it was.
void TakeDayFrom(FILE* stream);
