// The ghost of a daily climb: a second game of its own, played from a replay one tick per live
// tick, drawn see-through in the live shaft. It has its own game state, random state and view;
// it hands nothing to the live game, its sounds or its particles, so the live game is the same
// with or without it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "replay/play_session.h"
#include "replay/replay.h"

struct BITMAP;
struct FONT;

// A dead ghost falls as a dead player does, for as long as a live game shows the fall, and is
// then gone.
inline constexpr int32_t GHOST_FALL_LIMIT = 100;

struct ghost {
  replay_ptr rec;                         // the replay it plays (used up as it plays)
  std::unique_ptr<play_session> session;  // its own game
  std::string name;                       // the replay's player name
  bool gone = false;
};

// A ghost at the start of its replay. Nothing when the replay cannot start a game.
std::unique_ptr<ghost> start_ghost(replay_ptr rec);

// One tick of the ghost's game (nothing once it is gone).
void ghost_step(ghost &g);

// Where the ghost stands against the live view.
enum class ghost_where { gone, above, shown, below };
struct ghost_place {
  ghost_where where = ghost_where::gone;
  int x = 0;          // the character's centre
  int y = 0;          // its feet, in the live screen's rows
  int32_t floors = 0; // the ghost's floor minus the live player's: ahead > 0, behind < 0
};
// The ghost's world height is its feet's y less its own scroll; the live scroll puts it on the
// live screen. Above: its feet above the top edge; below: its head (h rows up) below the bottom.
ghost_place ghost_place_for(const ghost &g, const game_state &live, int character_height);

// What the ghost is drawn with.
struct ghost_look {
  BITMAP *const *frames = nullptr;  // the live game's character frames
  FONT *font = nullptr;             // the name and the edge markers
  BITMAP *scratch = nullptr;        // a memory bitmap of at least ghost_scratch_size() square
};
int ghost_scratch_size(BITMAP *const *frames);

// Draws the ghost into the live picture: the character see-through with its name above it, or
// the marker at the edge it has gone past with the floors it is ahead or behind. Changes nothing.
void draw_ghost(BITMAP *bitmap, const ghost &g, const game_state &live, const ghost_look &look);
