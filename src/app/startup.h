// What runs after the entry has set up the log: start-up, the main loop and the shutdown.
#pragma once

// Returns the process's exit code.
int run_game(int argc, char **argv);

// Names of the datafiles, relative to the game folder.
inline constexpr const char *LOADING_DATAFILE = "data/loading.dat";
inline constexpr const char *MAIN_DATAFILE = "data/data.dat";
inline constexpr const char *EFFECTS_DATAFILE = "data/sfx13.dat";
