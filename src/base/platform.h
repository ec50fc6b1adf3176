// What the desktop offers beyond the game library: the browser, a fine clock and a way to tell
// the player something when there is no game screen to show it on.
#pragma once

#include <cstdint>
#include <string>

// Opens the address in the desktop's browser without waiting for it. The address goes to
// xdg-open (found on PATH) as one argument, never through a shell. Returns true once the helper
// has started, false if it could not be started (none installed, no process to be had).
bool open_web_address(const char *address);

// The folder holding the running executable, with a trailing slash; empty if unknown.
// Read from the kernel, since the library's own answer depends on its system driver.
std::string executable_folder();

// The folder holding the game's data (data/, the characters it ships), with a trailing slash:
// the executable's own folder when data/ is there (a build, a user's install), else, for a
// program in a games/ folder as Debian places games (<prefix>/games/skyhop), the folder
// <prefix>/share/games/skyhop/ when data/ is there. Otherwise the executable's folder, so a
// missing data/ is reported as before. is_folder answers whether a path is a folder.
std::string data_folder_for(const std::string &executable_folder, bool (*is_folder)(const std::string &path));
// The same for the running program.
std::string game_data_folder();
// Remembers the working directory the program was started in; called once, before the game
// settles in its own folder.
void remember_start_folder();
// A file named on the command line is the caller's: a relative name becomes the path to it from
// the remembered start folder when something of that name exists there; otherwise, and for
// absolute and empty names, the name stands as given (read from the game's folder).
std::string caller_path(const std::string &name);
// A file the program is to write for the caller: a relative name is always taken from the start
// folder, since the file need not exist yet.
std::string caller_output_path(const std::string &name);

// A monotonic high-resolution counter and its ticks per second.
int64_t perf_counter();
int64_t perf_frequency();

// True when nobody can click a message box: no display server, a virtual one used for tests
// (SKYHOP_HEADLESS set), or a run with the no-display system driver.
bool running_unattended();

// Switches the display to text mode and shows the message. Unattended it writes the message to
// standard error and returns at once instead of opening a box that would wait for a click.
void text_mode_message(const char *message);
