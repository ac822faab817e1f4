// Whether a node's door is alive: each caller's visit holds its node's byte
// of ZEP_NODE.LCK from start to end. The lock is the system's (an
// open-file-description lock), so it ends with the process, also with one
// that was killed or crashed and never ran its clean-up. Another node that
// can take the byte knows the door is gone and may clean up after it.
#pragma once

// Byte k of the file (NodeLockFileName()) stands for node k.

// Takes this node's byte for the rest of the process. A node that clears
// up after a dead door holds the byte for a moment, so a busy byte is tried
// again for up to two seconds. False when another live door holds it (two
// doors started with one node number) or locks cannot be used; logged.
bool HoldNodeLock(int node);

// True when no live process holds the node's byte: the door of that node is
// gone (or never came). The byte is then held by this process, so no new
// door of that node starts meanwhile, until ReleaseGoneNode. False when the
// door lives, for this process's own node, and when locks cannot be used.
bool TakeGoneNode(int node);
void ReleaseGoneNode(int node);
// Ends a look at several nodes with TakeGoneNode: the open their probes
// share is closed once no gone node's byte is held through it.
void EndGoneNodeLooks();
