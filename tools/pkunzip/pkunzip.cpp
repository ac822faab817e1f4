// pkunzip: the league's extractor, speaking PKUNZIP 2's command line (the
// work is done by archive::RunPkunzip).
#include <iostream>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // A file that does not fit under the size limit is a failed write: the
  // archiver removes what it had begun and says so in its error level.
  platform::TakeFileSizeLimitAsWriteFailure();
  return archive::RunPkunzip(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
