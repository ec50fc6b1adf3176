// The instructions (one picture over the title background) and the credits shown on quitting,
// with the menu music fading out over their 150 ticks.
#pragma once

#include <allegro.h>

#include "base/controls.h"
#include "ui/screen.h"

// The instructions picture over the title background.
void draw_instructions(BITMAP *buffer, DATAFILE *data);
// One tick of the open instructions: true when jump, Escape or Enter ends them.
bool instructions_step(const screen_input &in);
// Waits for the held keys to clear, fades in, runs until closed and fades out.
void show_instructions(DATAFILE *data, controls &player);

inline constexpr int CREDITS_TICKS = 150;

struct credits_state {
  double volume = 0;  // the music volume as it fades
  double fall = 0;    // volume lost per tick
  int ticks = 0;      // ticks since the fade-in
};

// The fade starts from the music volume.
credits_state credits_open(int music_volume);
// One tick: lowers the volume (the playing menu music follows). True when Escape is down or the
// 150 ticks have passed.
bool credits_step(credits_state &s, const screen_input &in);
// The volume the music plays at this tick, rounded.
int credits_volume(const credits_state &s);
void draw_credits(BITMAP *buffer, DATAFILE *data);
// Draws, fades in, fades the music out over 150 ticks (or until Escape) and fades out.
void show_credits(DATAFILE *data, int music_volume);
