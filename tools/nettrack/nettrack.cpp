// nettrack: the netmail tracker for sysops who run binkd (the work is done
// by RunNetmailTracker in the league's netmail code).
#include <iostream>
#include <string>
#include <vector>

#include "league/netmail_track.h"

int main(int argc, char** argv) {
  return RunNetmailTracker(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
