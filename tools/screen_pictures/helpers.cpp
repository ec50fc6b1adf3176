// Helpers the picture groups share: a profile, the title screen after a while, and a menu
// session driven by made-up key presses as a player would drive it.
#include <cstring>

#include "screen_pictures.h"

profile picture_profile(const char *name) {
  profile p{};
  std::memcpy(p.magic, PROFILE_MAGIC, sizeof p.magic);
  std::snprintf(p.name, sizeof p.name, "%s", name);
  std::snprintf(p.created, sizeof p.created, "2026-12-01");
  std::snprintf(p.updated, sizeof p.updated, "2026-12-13");
  p.rejump = 1;
  p.music_volume = 250;
  p.sound_volume = 150;
  return p;
}

void draw_title_after(picture_context &ctx, BITMAP *out, int ticks) {
  for (int i = 0; i < ticks; i++) title_screen_step(ctx.title, ctx.src, screen_input{});
  draw_title_screen(ctx.title, ctx.src, out);
}

screen_input bits_input(uint8_t menu_bits) {
  screen_input in;
  in.menu = menu_bits;
  return in;
}

screen_input key_input(int scancode) {
  screen_input in;
  in.keys.held.set(std::size_t(scancode));
  return in;
}

void open_main_menu(picture_context &ctx, menu_session &s) {
  // The welcome band has moved well into the screen by the time a player looks at the menu.
  for (int i = 0; i < 420; i++) title_screen_step(ctx.title, ctx.src, screen_input{});
  ctx.style.last_index = 0;
  menu_session_begin(s, ctx.tree.main.data(), ctx.style, title_background(ctx.title, ctx.src), MAIN_MENU_X,
                     MAIN_MENU_Y, 0);
  menu_session_step(s, screen_input{});
}

void press(menu_session &s, const screen_input &in) {
  menu_session_step(s, in);
  menu_session_step(s, screen_input{});
}

void press_menu_bits(menu_session &s, uint8_t bits, int times) {
  for (int i = 0; i < times; i++) press(s, bits_input(bits));
}
