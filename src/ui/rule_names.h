// The names of the custom game's rule values, by value: the custom-game menu offers them and the
// play screen shows the rules of a custom game with them.
#pragma once

inline constexpr const char *FLOOR_SIZE_NAMES[] = {"dlu.", "zwykla", "krotkie", "b.krotk.", "bb.k"};
inline constexpr const char *SPEED_NAMES[] = {"Insane", "szybko.", "Szybc.", "Szyb", "niska", "zwykla"};
inline constexpr const char *GRAVITY_NAMES[] = {"Helowa", "zwykla", "NISKA"};
