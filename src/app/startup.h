// What runs after the entry has set up the log: start-up, the main loop and the shutdown.
#pragma once

// Returns the process's exit code.
int run_game(int argc, char **argv);
