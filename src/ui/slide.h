// The sliding sheet of the high scores, the profile chooser, the profile view and the replay
// browser: each tick it covers a fifth of the way left to its target, the new position truncated
// toward zero (so from 500 the browser's panel comes to rest exactly at 25).
#pragma once

inline int slide(int from, int to) { return static_cast<int>(from + (to - from) * 0.2); }
