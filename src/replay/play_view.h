// What the play screen shows besides the game state, kept apart from the game so that drawing
// reads everything and changes nothing: the background slots, the running steps the character
// shows and the scrolling of the replay panel's name line. One view step a loop iteration, at a
// fixed point (after the animation step), moves them on; so a game drawn every frame, every 4th
// frame or never is the same game, and the picture of a tick does not depend on which frames
// were drawn before it.
#pragma once

#include <array>
#include <cstdint>

#include "game/game_state.h"

struct play_view {
  // The five background slots (tile numbers, slot 0 at the top) and the count of 256-pixel
  // blocks of scroll already handled.
  std::array<int32_t, 5> slots{};
  int32_t blocks = 0;
  // The character's animation counter as shown: it follows the game's anim_counter and is
  // set back to 0 whenever the character's pose ends a cycle of steps.
  int32_t steps = 0;
  int32_t anim_seen = 0;  // the game's anim_counter at the last view step
  // The replay panel's name line: the text offset, its start delay, and the width it scrolls
  // through (scrolls: the line has a comment).
  int32_t name_offset = 0;
  int32_t name_delay = 100;
  int32_t name_width = 0;
  bool name_scrolls = false;

  bool operator==(const play_view &) const = default;
};

// A fresh view for a game whose animation counter stands at anim_counter (set up before the
// first animation step of play, so that step shows too).
play_view new_play_view(int32_t anim_counter = 0);

// The view step, once per loop iteration after the animation step: new background tiles for
// every 256-pixel block the shaft has passed, drawn from effect_random; the animation counter's
// advance into the shown steps, settled by the character's pose; the name line's delay and
// scrolling while a replay is shown. In the replay check nothing is shown and nothing is
// touched.
void play_view_step(play_view &view, game_state &game);
// The same after the set-up's animation step, for the first picture of a game; the name line
// starts moving with the first tick.
void play_view_start(play_view &view, game_state &game);

// The character's pose group: 0 standing, 1 running, 5 rising fast, 6 in the air, 7 falling
// fast, 8 in the air without sideways speed. Frames g .. g+3 are the running steps of group 1.
int character_group(const player &p);

// The shown steps settled for the player's pose: 0 unless running fast enough, and 0 again
// after the fourth step.
int32_t settled_steps(const player &p, int32_t steps);
