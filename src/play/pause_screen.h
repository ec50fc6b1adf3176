// The three pauses of a game as screens: the Escape pause of a live game (quit or go on), the
// pause key's "Game Paused" (also what a live game enters when the window loses the focus), and
// the replay viewer's Space pause, which draws nothing and leaves the last frame on the screen
// unless `,` or `.` steps the replay a tick back or forward (the loop then draws that tick).
// None of them is recorded: a replay never sees a pause.
#pragma once

#include "base/frame_driver.h"
#include "ui/screen.h"

struct BITMAP;
struct DATAFILE;

enum class pause_kind { escape, pause_key, viewer };

struct pause_state {
  pause_kind kind = pause_kind::pause_key;
  // 0: the keys that opened it are still held; 1: waiting for a key; 2: waiting for the keys that
  // closed it to go.
  int phase = 0;
  bool needs_focus = false;  // entered on a lost focus: only a key with the focus back counts
  bool drawn = false;        // the picture is on the screen; it never changes afterwards
  bool f1_held = false;      // viewer: F1 took a screenshot and is still down
  bool screenshot = false;   // viewer: this step asks for a screenshot of the last frame
  int step = 0;              // viewer: this step asks for a tick back (-1) or forward (1)
  bool comma_held = false;   // viewer: `,` or `.` was down at the last look (a tap steps once)
  bool stop_held = false;
  bool quit = false;         // the Escape pause was left with Escape
  tick_keys last;            // the keys of the step that ended it (the viewer reads Right and Up)
  bitmap_owner picture;      // the game pauses' darkened last frame with their texts
};

// A game pause over the last frame (kept in the state, darkened, with the pause's texts); the
// viewer's pause keeps nothing.
pause_state start_pause(pause_kind kind, BITMAP *last_frame, DATAFILE *data, bool needs_focus = false);

// One tick of the pause. in.player holds the game controls' action bits (the viewer's: none);
// focused says whether the window has the focus. done once the pause is over.
screen_next pause_step(pause_state &p, const screen_input &in, bool focused);

// The pause's picture: the kept picture for a game pause, nothing for the viewer's.
void draw_pause(const pause_state &p, BITMAP *bitmap);

