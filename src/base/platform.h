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

// A monotonic high-resolution counter and its ticks per second.
int64_t perf_counter();
int64_t perf_frequency();

// True when nobody can click a message box: no display server, a virtual one used for tests
// (SKYHOP_HEADLESS set), or a run with the no-display system driver.
bool running_unattended();

// Switches the display to text mode and shows the message. Unattended it writes the message to
// standard error and returns at once instead of opening a box that would wait for a click.
void text_mode_message(const char *message);
