// Process entry: hands the command line to the door shell.
#include "shell/startup.h"

int main(int argc, char** argv) { return RunDoor(argc, argv); }
