// A request from outside the game to end it the way a player would: the window's close button,
// or SIGTERM, SIGHUP or SIGINT (a logout, `kill`, Ctrl+C in the terminal). The request is one
// process-wide flag; the callback and the handlers only raise it and wake the pacing's sleep.
// Every loop's pacing looks at it: run_screen returns as if the screen were done, the play loop
// ends its game (a live game counts as quit), and each caller unwinds to the main loop, which
// shuts down through the normal saving path, without the credits.
#pragma once

// True once a close was requested; it stays raised until the process ends.
bool close_requested();

// Raises the flag and wakes a sleeping wait for the next tick, so the request is seen at once.
// Async-signal-safe: lock-free atomics and a futex wake only.
void request_close();

// Lowers the flag again: for tests, which raise it many times in one process.
void withdraw_close_request();

// The display server went away under the game (its connection broke). Raised once, by the X
// connection's error handler, together with the close request: from then on nothing may touch the
// display, since the library's threads may hold its locks for ever. Async-signal-safe.
bool display_lost();
void note_display_lost();

// The window's close button and the three signals raise the request. Call after the library's
// system driver is up, since it installs its own handlers for some of these signals, which would
// end the process without saving. Returns false if the library has no close button to offer
// (the signals are handled all the same).
bool install_close_handlers();

// While one of the library's own blocking dialogs (alert box, file selector) is open, a close
// request sends it Escape so it returns and its caller can unwind. The dialog's caller marks
// the time it is open with this guard.
struct library_dialog_open {
  library_dialog_open();
  ~library_dialog_open();
  library_dialog_open(const library_dialog_open &) = delete;
  library_dialog_open &operator=(const library_dialog_open &) = delete;
};

// Once the timers are installed: a 20 ms check that sends Escape to an open library dialog when
// a close was requested by a signal (a handler cannot touch the keyboard buffer itself).
void watch_library_dialogs();
