/*
 * Runs every screen outside play: sample_screen_input reads one tick of input, and run_screen
 * passes it to a step and, depending on the screen_next it returns, draws into back_buffer,
 * presents and waits for the timer. The menu record's bits come from the same key sample the
 * player record took, so each tick reads the keyboard once. The drawing helpers copy, dim or
 * darken the pictures that notices and popups are laid over.
 */
#include "ui/screen.h"

#include <cstring>

#include "base/close_request.h"
#include "base/display.h"
#include "base/input.h"
#include "base/frame_driver.h"
#include "base/timing.h"
#include "online/online_link.h"

// The bindings look into the tick's sampled keys, not the live key array, so the bits match the
// rest of the sample.
uint8_t keyboard_bits(const controls &c, const tick_keys &keys) {
  return keyboard_action_bits(c, [&keys](int32_t scancode) { return keys.down(scancode); });
}

screen_input sample_screen_input(const input_sources &sources) {
  screen_input in;
  controls none{};
  // With no player record an empty local controls record is sampled in joystick-only mode, and its
  // bits become in.player.
  controls &player = sources.player ? *sources.player : none;
  in.keys = sample_input(player, sources.player ? sources.player_joystick_only : 1);
  in.player = player.input_flags;
  if (sources.menu) {
    controls &menu = *sources.menu;
    uint8_t bits = keyboard_bits(menu, in.keys);
    // Joystick bits are added on top of the keyboard bits. The merged bits are also written back
    // to the menu record, so code reading menu.input_flags sees this tick's keyboard and joystick
    // together.
    if (menu.use_joystick) {
      read_controls(menu, 1);
      bits |= menu.input_flags;
    }
    menu.input_flags = bits;
    in.menu = bits;
  }
  return in;
}

void clear_key_state() {
  for (int k = 0; k < KEY_MAX; k++) key[k] = 0;
}

void run_screen(const input_sources &sources, const std::function<screen_next(const screen_input &)> &step,
                const std::function<void(BITMAP *)> &draw) {
  for (;;) {
    // A close request ends the screen before its next step; the caller sees close_requested().
    if (close_requested()) return;
    begin_frame();
    // Answers of the score server are settled (outbox, log) on whatever screen is up; a step
    // that waits for one of them finds it ready.
    game_online().tick();
    const screen_next next = step(sample_screen_input(sources));
    if (next == screen_next::done) return;
    // clear_keys then goes on like go_on: it draws, presents and waits, because only unchanged,
    // done and go_on_unpaced are tested for below.
    if (next == screen_next::clear_keys) clear_key_state();
    if (next != screen_next::unchanged) {
      draw(back_buffer);
      present(back_buffer);
    }
    // Only go_on_unpaced skips the wait, so a step returning it every tick runs as fast as it can
    // draw.
    if (next != screen_next::go_on_unpaced) wait_tick();
  }
}

void dim_bitmap(BITMAP *bitmap, int level) {
  // level is the blender's alpha. 0 leaves the bitmap as it is and 255 makes it black, so
  // DIM_LEVEL 158 darkens it by about 62%.
  set_trans_blender(0, 0, 0, level);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  rectfill(bitmap, 0, 0, bitmap->w - 1, bitmap->h - 1, makecol(0, 0, 0));
  // The drawing mode is global to the library, so it is reset for every later draw.
  solid_mode();
}

void darken_picture(BITMAP *picture) {
  const int black = makecol(0, 0, 0);
  for (int x = 0; x < picture->w; x += 2) vline(picture, x, 0, picture->h - 1, black);
  for (int y = 0; y < picture->h; y += 2) hline(picture, 0, y, picture->w - 1, black);
}

bitmap_owner copy_picture(BITMAP *picture, int dim_level) {
  bitmap_owner copy(create_bitmap(picture->w, picture->h));
  // A failed allocation returns an empty owner, which callers test before use, as text_entry does.
  if (!copy) return copy;
  blit(picture, copy.get(), 0, 0, 0, 0, picture->w, picture->h);
  if (dim_level > 0) dim_bitmap(copy.get(), dim_level);
  return copy;
}
