// The title screen with every menu, the option kinds, the key-capture notice, the popup, a text
// entry, the instructions and the credits.
#include "game/input_flags.h"
#include "media/data_index.h"
#include "screen_pictures.h"
#include "ui/info_screens.h"
#include "ui/popup.h"

namespace {

// Main-menu rows.
constexpr int GRAJ = 0, PROFIL = 2, OPCJE = 5;

// The main menu, then `path`: for each level the row to go down to and choose.
void menu_at(picture_context &ctx, BITMAP *out, std::initializer_list<int> path, int final_row = 0) {
  menu_session s;
  open_main_menu(ctx, s);
  for (int row : path) {
    press_menu_bits(s, ACT_DOWN, row);
    press_menu_bits(s, ACT_JUMP);
  }
  press_menu_bits(s, ACT_DOWN, final_row);
  draw_menu_session(s, out);
}

void title_main_menu(picture_context &ctx, BITMAP *out) { menu_at(ctx, out, {}); }
void menu_play(picture_context &ctx, BITMAP *out) { menu_at(ctx, out, {GRAJ}); }
void menu_custom_game(picture_context &ctx, BITMAP *out) { menu_at(ctx, out, {GRAJ, 1}, 1); }
void menu_profile(picture_context &ctx, BITMAP *out) { menu_at(ctx, out, {PROFIL}); }
void menu_options(picture_context &ctx, BITMAP *out) { menu_at(ctx, out, {OPCJE}); }
void menu_sound(picture_context &ctx, BITMAP *out) { menu_at(ctx, out, {OPCJE, 1}, 1); }
void menu_controls(picture_context &ctx, BITMAP *out) { menu_at(ctx, out, {OPCJE, 2}, 4); }

// Graphics options with the start floor raised once (3 to 4 of at most 5).
void menu_graphics(picture_context &ctx, BITMAP *out) {
  menu_session s;
  open_main_menu(ctx, s);
  press_menu_bits(s, ACT_DOWN, OPCJE);
  press_menu_bits(s, ACT_JUMP);
  press_menu_bits(s, ACT_JUMP);
  press_menu_bits(s, ACT_DOWN);
  press_menu_bits(s, ACT_RIGHT);
  draw_menu_session(s, out);
}

// Enter on "LEWO" in the controls menu: the notice waits for a key.
void key_capture(picture_context &ctx, BITMAP *out) {
  menu_session s;
  open_main_menu(ctx, s);
  press_menu_bits(s, ACT_DOWN, OPCJE);
  press_menu_bits(s, ACT_JUMP);
  press_menu_bits(s, ACT_DOWN, 2);
  press_menu_bits(s, ACT_JUMP);
  menu_session_step(s, bits_input(ACT_JUMP));
  draw_menu_session(s, out);
}

// The yes/no question with the answer moved to yes, over the main menu.
void popup_question(picture_context &ctx, BITMAP *out) {
  menu_session s;
  open_main_menu(ctx, s);
  draw_menu_session(s, out);
  popup_state p = popup_open("Really delete 'Ola'?", "WARNING: It will be gone forever.", true, false);
  popup_step(p, screen_input{});
  popup_step(p, bits_input(ACT_LEFT));
  draw_popup(p, out, ctx.data);
}

// An information popup with its hint.
void popup_notice(picture_context &ctx, BITMAP *out) {
  menu_session s;
  open_main_menu(ctx, s);
  draw_menu_session(s, out);
  popup_state p = popup_open("stwor. profilE", "Profile created!", false, true);
  popup_step(p, screen_input{});
  draw_popup(p, out, ctx.data);
}

void instructions(picture_context &ctx, BITMAP *out) { draw_instructions(out, ctx.data); }
void credits(picture_context &ctx, BITMAP *out) { draw_credits(out, ctx.data); }

}  // namespace

std::vector<picture> menu_pictures() {
  return {
      {"title_main_menu", title_main_menu},
      {"menu_play", menu_play},
      {"menu_custom_game", menu_custom_game},
      {"menu_profile", menu_profile},
      {"menu_options", menu_options},
      {"menu_graphics", menu_graphics},
      {"menu_sound", menu_sound},
      {"menu_controls", menu_controls},
      {"key_capture", key_capture},
      {"popup_question", popup_question},
      {"popup_notice", popup_notice},
      {"instructions", instructions},
      {"credits", credits},
  };
}
