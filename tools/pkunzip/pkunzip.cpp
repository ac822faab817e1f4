// pkunzip: the league's extractor, speaking PKUNZIP 2's command line (the
// work is done by archive::RunPkunzip).
#include <iostream>
#include <string>
#include <vector>

#include "archive/archivers.h"

int main(int argc, char** argv) {
  return archive::RunPkunzip(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
