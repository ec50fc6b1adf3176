// Where a shown replay stands while the viewer goes back or steps: a thin position line and the
// time ("1:05 / 3:20") in the top left corner of the replay panel, above the name line.
#pragma once

#include <cstdint>
#include <string>

struct BITMAP;
struct DATAFILE;

// The length of the position line in pixels.
inline constexpr int POSITION_LINE_WIDTH = 80;

// "m:ss / m:ss" of the tick and the end tick at 50 ticks a second, whole seconds.
std::string replay_time_text(int64_t tick, int64_t end_tick);

// Pixels of the position line that are passed: tick x width / end, 0 .. width.
int replay_position_pixels(int64_t tick, int64_t end_tick);

// Both into the replay panel of a drawn play screen (data: the main datafile; none: nothing).
void draw_replay_position(BITMAP *bitmap, DATAFILE *data, int64_t tick, int64_t end_tick);
