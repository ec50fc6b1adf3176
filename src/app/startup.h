// The start-up and shutdown sequences, and the loading screen they show.
#pragma once

#include <allegro.h>

// The start-up sequence: true when the game can run (also the replay check's short start). False
// with shell.start_cut_short set when a close was requested while loading.
bool init_game(int argc, char **argv);
// The shutdown sequence: saves skyhop.cfg and the profile only after a complete start-up,
// then releases whatever exists; safe after any failure and twice.
void uninit_game();
// The shutdown's saving part alone: skyhop.cfg and the profile with its options, only after a
// complete start-up and only once.
void save_player_files();

// One step of the loading bar under the logo: it grows from the middle outward and shows the
// newest log line. Nothing in the replay check.
void loader_bar_step();
// The same into any bitmap, for step n (0 for the first), with the line under it.
void draw_loader_bar(BITMAP *bitmap, int n, const char *line);
// Steps drawn so far in this run.
extern int loader_bar_steps;

// The loading screen stays up to 150 ticks after the timers started, one bar step every 10
// ticks, unless a key ends it at once.
struct loading_hold_clock {
  int (*now)() = nullptr;            // ticks since the timers started
  bool (*key_pressed)() = nullptr;   // a key is waiting in the buffer
  void (*rest)() = nullptr;          // sleeps until the next tick
};
// Returns the number of bar steps drawn.
int hold_loading_screen(const loading_hold_clock &clock);
