// The guard every test program links (exit_guard.cpp): a test that ends its
// process before it has finished fails.
#pragma once

// Said by a test that runs as a program's part and ends its process itself
// on purpose (a door that its own test starts again in a terminal, ended
// by od_exit): that end is no failure.
void ThisTestEndsItsProcess();
