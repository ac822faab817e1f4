// pkzip: the league's archiver, speaking PKZIP 2's command line (the work is
// done by archive::RunPkzip).
#include <iostream>
#include <string>
#include <vector>

#include "archive/archivers.h"

int main(int argc, char** argv) {
  return archive::RunPkzip(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
