#include "ui/screen.h"

#include <cstring>

#include "base/display.h"
#include "base/input.h"
#include "base/screen_fades.h"
#include "base/timing.h"

screen_input sample_input(const input_sources &sources) {
  screen_input in;
  if (sources.player) {
    read_controls(*sources.player, sources.player_joystick_only);
    in.player = sources.player->input_flags;
  }
  if (sources.menu) {
    read_controls(*sources.menu, 0);
    in.menu = sources.menu->input_flags;
  }
  for (int k = 0; k < KEY_MAX; k++) in.keys[k] = key[k] ? 1 : 0;
  if (sources.read_typed && keypressed()) in.typed = readkey();
  return in;
}

void clear_key_state() {
  for (int k = 0; k < KEY_MAX; k++) key[k] = 0;
}

void run_screen(const input_sources &sources, const std::function<screen_next(const screen_input &)> &step,
                const std::function<void(BITMAP *)> &draw) {
  for (;;) {
    begin_frame();
    const screen_next next = step(sample_input(sources));
    if (next == screen_next::done) return;
    if (next == screen_next::clear_keys) clear_key_state();
    draw(back_buffer);
    present(back_buffer);
    if (next != screen_next::go_on_unpaced) wait_tick();
  }
}

void dim_bitmap(BITMAP *bitmap, int level) {
  set_trans_blender(0, 0, 0, level);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  rectfill(bitmap, 0, 0, bitmap->w - 1, bitmap->h - 1, makecol(0, 0, 0));
  solid_mode();
}

bitmap_owner copy_picture(BITMAP *picture, int dim_level) {
  bitmap_owner copy(create_bitmap(picture->w, picture->h));
  if (!copy) return copy;
  blit(picture, copy.get(), 0, 0, 0, 0, picture->w, picture->h);
  if (dim_level > 0) dim_bitmap(copy.get(), dim_level);
  return copy;
}
