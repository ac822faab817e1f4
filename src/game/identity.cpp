// The game folder every file name starts with.
#include "game/identity.h"

// Each function below joins this prefix directly to a file name, so a new value must end in a
// separator.
std::string game_folder = ".\\";
