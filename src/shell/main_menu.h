// The main menu and the information screens.
#pragma once

// Runs until the caller chooses Q (after the goodbye screen).
void MainMenu();
