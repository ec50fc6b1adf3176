// The cursor of a scrolled list (the profile chooser, the replay browser): the selected row and
// the first visible one, moved by the arrow keys, and the joystick that presses those keys.
#pragma once

#include <cstdint>

// One row up: the view follows; at the top only the view goes back to it.
void list_cursor_up(int &selected, int &first);
// One row down in a list of `count` rows showing `rows`: the view follows; at the bottom the
// selection stays on the last row and the view shows the end of the list.
void list_cursor_down(int &selected, int &first, int count, int rows);

// A held joystick action presses its keys at once and then every `period` ticks while held;
// `wait` counts down to the next press and starts again when everything is let go. True on the
// ticks that press. A large `wait` at opening makes an action held then wait for its release.
bool joystick_repeat_due(int &wait, uint8_t bits, int period);

// The keys a joystick press makes in a list, as readkey codes into `out`: down, up, then Enter
// for jump. Returns how many.
int joystick_list_keys(uint8_t bits, int out[3]);
