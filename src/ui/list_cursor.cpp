/*
 * Moves a scrolled list's selection and first visible row, sounding the menu move only on a real
 * step, and turns held joystick actions into readkey-style key codes for the lists.
 */
#include "ui/list_cursor.h"

#include <allegro.h>

#include <algorithm>

#include "game/input_flags.h"
#include "media/sound.h"

void list_cursor_up(int &selected, int &first) {
  if (selected > 0) {
    selected--;
    if (selected < first) first = selected;
    play_menu_move();
  } else {
    selected = first = 0;
  }
}

void list_cursor_down(int &selected, int &first, int count, int rows) {
  if (selected < count - 1) {
    selected++;
    // With 5 rows shown and first 0, moving from row 4 to row 5 sets first to 1, making row 5 the
    // last one shown.
    if (selected >= first + rows) first = selected - rows + 1;
    play_menu_move();
  } else {
    selected = std::max(0, count - 1);
    first = std::max(0, count - rows);
  }
}

bool joystick_repeat_due(int &wait, uint8_t bits, int period) {
  if ((bits & ACT_ANY_BUT_PAUSE) == 0) {
    wait = 0;
    return false;
  }
  if (wait > 0) {
    wait--;
    return false;
  }
  // Setting period - 1 counts this tick: with period 10, ticks t+1 to t+9 count wait down to 0 and
  // the next press comes at t+10.
  wait = period - 1;
  return true;
}

int joystick_list_keys(uint8_t bits, int out[3]) {
  int n = 0;
  if (bits & ACT_DOWN) out[n++] = KEY_DOWN << 8;
  if (bits & ACT_UP) out[n++] = KEY_UP << 8;
  if (bits & ACT_JUMP) out[n++] = KEY_ENTER << 8 | '\r';
  return n;
}
