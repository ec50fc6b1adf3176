// The sliding sheet of the high scores, the profile chooser and the profile view: each tick it
// covers a fifth of the way left to its target, so it eases in and stops a few pixels short
// until the truncation closes the gap.
#pragma once

inline int slide(int from, int to) { return static_cast<int>(from + (to - from) * 0.2); }
