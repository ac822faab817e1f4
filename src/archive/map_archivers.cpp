// Tells od_spawn where the league's archivers are: the programs pkzip and
// pkunzip beside the running executable; copy is our own code.
#include "archive/archivers.h"
#include "doorkit/opendoor.h"
#include "platform/platform.h"

namespace archive {

void MapArchivers() {
  const std::string folder = platform::ProgramFolder();
  od_spawn_map_program("PKZIP.EXE", folder + "pkzip");
  od_spawn_map_program("PKUNZIP.EXE", folder + "pkunzip");
  od_spawn_map_builtin("copy", DosCopy);
}

}  // namespace archive
