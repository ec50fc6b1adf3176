// The game's one clock: a 50 Hz tick counter advanced by a library timer, the per-second frame
// and simulation counters, and the focus flag. Every screen paces itself on ticks rather than
// on the display, so the game runs at the same speed everywhere.
#pragma once

#include <atomic>

// Shared with the library's timer and focus callbacks, which run on the library's own thread.
// Atomic so every read goes to memory; no locks. A tick that lands while the main thread resets
// ticks may be lost, which only shortens one frame.
extern std::atomic<int> ticks;         // +1 every 20 ms; screens set it to 0 at a frame's start
extern std::atomic<int> frames_drawn;  // play-screen frames this second
extern std::atomic<int> sim_counter;   // simulation ticks run this second
extern std::atomic<int> has_focus;     // 1 after the window gained the focus, 0 after it lost it
extern int last_focus;                 // the focus value the screens last acted on

// Installs the library's timer service, then the 1000 ms statistics callback and the 20 ms tick
// callback, in that order; zeroes the frame counter and ticks. Needs a system driver with
// timers (not the no-display one). False when the service or a callback cannot be installed.
bool install_timers();

// The callbacks themselves, exposed so headless tests can drive the clock by hand.
void tick_callback();
void statistics_callback();
void focus_in_callback();
void focus_out_callback();

// Screens that play music look once per frame whether the focus changed since they last acted:
// FOCUS_LOST (stop the music), FOCUS_REGAINED (start it again from its beginning) or
// FOCUS_SAME. A change is reported once: last_focus takes the new value.
enum focus_change { FOCUS_SAME = 0, FOCUS_LOST = 1, FOCUS_REGAINED = 2 };
focus_change take_focus_change();
