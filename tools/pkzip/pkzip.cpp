// pkzip: the league's archiver, speaking PKZIP 2's command line (the work is
// done by archive::RunPkzip).
#include <iostream>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // A file that does not fit under the size limit is a failed write: the
  // archiver removes what it had begun and says so in its error level.
  platform::TakeFileSizeLimitAsWriteFailure();
  return archive::RunPkzip(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
