// The profile view: a sheet of paper with a profile's statistics, its rank emblem and what the
// next rank needs, sliding in over the picture it was opened from.
#pragma once

#include <allegro.h>

#include <string>
#include <vector>

#include "base/controls.h"
#include "profile/profile.h"
#include "ui/screen.h"

// The paper's lines in drawing order, as the view writes them (x, y on the paper, text).
struct paper_line {
  int x, y;
  std::string text;
};
// Every text line of the view for a paper of that height: the statistics in two columns between
// dashed rules, and the rank requirements.
std::vector<paper_line> profile_view_lines(const profile &p, int paper_height);

// The paper: the profile paper picture with the name, the statistics, the emblem and the
// requirements, on a bitmap 50 pixels wider and higher cleared to the mask colour.
bitmap_owner build_profile_paper(const profile &p, DATAFILE *data);

inline constexpr int PROFILE_VIEW_X = 70;
inline constexpr int PROFILE_VIEW_TOP = 15;      // where the paper comes to rest
inline constexpr int PROFILE_VIEW_OUTSIDE = 500;

struct profile_view_state {
  bitmap_owner background;  // the picture the view opened over
  bitmap_owner paper;
  int y = PROFILE_VIEW_OUTSIDE;
  enum class phase { wait_release, open, closing, closed } at = phase::wait_release;
};

profile_view_state profile_view_open(BITMAP *under, const profile &p, DATAFILE *data);
// One tick: jump (the player's bits) or any typed key starts the slide out. True once it is out.
bool profile_view_step(profile_view_state &s, const screen_input &in);
// The background darkened by how far the paper has come, and the paper.
void draw_profile_view(const profile_view_state &s, BITMAP *buffer);

// The whole view over the picture in back_buffer until dismissed; returns 0.
int profile_view(const profile &p, DATAFILE *data, controls &player);
