// What runs after the entry has set up the log: start-up, a replay named on the command line or
// the replay check, the main menu until the player quits, and the shutdown.
#pragma once

// Returns the process's exit code: 0 after a normal quit or a replay check, 1 when start-up
// fails.
int run_game(int argc, char **argv);
