// `skyhop --help` and `skyhop --version`, the first things a Linux user types. They are answered
// before the game library, the log or the game's folder are touched, so they open no window and
// change no file.
#pragma once

#include <cstdio>

// When the first argument is exactly "--help" or "--version", writes the usage or the line
// "skyhop <version>" to out and returns true (the program then ends, with 0 unless out failed).
// Any other command line is left to the game as it is.
bool answer_usage_option(int argc, char **argv, std::FILE *out);
