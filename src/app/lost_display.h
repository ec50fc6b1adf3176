// Losing the display server under the game (it crashed, or was stopped). Xlib's own answer is to
// end the process from whichever thread noticed, often the library's input thread while the main
// thread still draws: the process then died in the middle of its exit, and sometimes crashed. The
// game instead ends as a close request ends it: the main thread unwinds its loops without drawing,
// saves what the last quit saves and ends with status 1, touching the display no more.
#pragma once

// Once the library runs on X: the connection's I/O error handler. save keeps the player's files
// as the last quit does; it runs once, on one thread, and must not touch the display.
void install_lost_display_handler(void (*save)());

// For the main thread, where it has unwound after a close request: when the display was lost, it
// saves (unless the handler already does, the main thread having been stuck in a call to the
// display) and ends the process with status 1. Returns only while the display is there.
void end_if_display_lost();
