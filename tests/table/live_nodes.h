// The other nodes a table test plays against live in the test itself: their
// bytes of the node lock file are held by an open of the test's own, so the
// table never takes them for doors that died. A test lets one die with Kill.
#pragma once

#include "platform/platform.h"

class LiveNodes {
 public:
  static constexpr int kMostNodes = 16;

  LiveNodes() {
    fd_ = platform::OpenShared("ZEP_NODE.LCK", true);  // in the test's folder
    for (int node = 1; node <= kMostNodes; ++node) platform::LockByte(fd_, node);
  }
  ~LiveNodes() { platform::CloseShared(fd_); }
  LiveNodes(const LiveNodes&) = delete;
  LiveNodes& operator=(const LiveNodes&) = delete;

  // The node's door ends without its clean-up.
  void Kill(int node) { platform::UnlockByte(fd_, node); }
  void Revive(int node) { platform::LockByte(fd_, node); }

 private:
  int fd_ = -1;
};
