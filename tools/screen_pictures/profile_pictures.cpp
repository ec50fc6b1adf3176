// The profile view of a new and of a seasoned profile, the chooser (scrolled, and with its name
// dialog) and the first-run dialog.
#include <cstdio>
#include <string>
#include <vector>

#include "game/input_flags.h"
#include "media/data_index.h"
#include "screen_pictures.h"
#include "ui/first_run.h"
#include "ui/profile_chooser.h"
#include "ui/profile_view.h"

namespace {

// The view over the profile menu, slid in.
void view(picture_context &ctx, BITMAP *out, const profile &p) {
  // The main menu is opened, moved down two rows and chosen, and that menu is drawn into `out`
  // before profile_view_open receives `out`. The menu must already be drawn at that point. Sixty
  // idle ticks then run with no input before the view is drawn.
  menu_session s;
  open_main_menu(ctx, s);
  press_menu_bits(s, ACT_DOWN, 2);
  press_menu_bits(s, ACT_JUMP);
  draw_menu_session(s, out);
  profile_view_state v = profile_view_open(out, p, ctx.data);
  for (int t = 0; t < 60; t++) profile_view_step(v, screen_input{});
  draw_profile_view(v, out);
}

void profile_view_new(picture_context &ctx, BITMAP *out) {
  profile p = picture_profile("Nowy");
  // Only rejump differs from what picture_profile gives for a new profile; every statistic stays
  // as that helper leaves it.
  p.rejump = 1;
  view(ctx, out, p);
}

// Gives the statistics shown here large, distinct, nonzero values so every figure in the view has
// something to print. time_played is in seconds: 3*86400 + 4*3600 + 25*60 + 9 = 259200 + 14400 +
// 1500 + 9 = 275109, that is 3 days 4:25:09.
profile seasoned() {
  profile p = picture_profile("Bartek_K");
  p.games_played = 1234;
  p.custom_games_played = 56;
  p.games_quit = 17;
  p.time_played = 3 * 86400 + 4 * 3600 + 25 * 60 + 9;
  p.floors_jumped = 234567;
  p.total_score = 3456789;
  p.combos_jumped = 9876;
  p.combo_length_total = 98765;
  p.highest_floor_ever = 712;
  p.best_combo_ever = 215;
  p.best_score_ever = 9120;
  p.top_floor_no_combo = 530;
  p.longest_lost_combo = 188;
  // The four per-setting arrays take five values each and combo_ratings takes ten.
  p.cc_games = {1200, 900, 400, 120, 10};
  p.cc_total = {90000, 110000, 70000, 30000, 3000};
  p.cc_best = {131, 210, 330, 420, 505};
  p.in_a_row_best = {41, 23, 12, 6, 3};
  p.combo_ratings = {5000, 2500, 1200, 600, 300, 150, 70, 30, 9, 2};
  p.total_jumps = 45678;
  return p;
}

void profile_view_rich(picture_context &ctx, BITMAP *out) { view(ctx, out, seasoned()); }

// Three fixed rows plus twenty names give 23 entries. Index 0 is the "CREATE NEW PROFILE" row,
// which chooser_new_name selects with zero Down presses.
std::vector<std::string> many_profiles() {
  std::vector<std::string> list = {"CREATE NEW PROFILE", "guest", "Ola"};
  static const char *const names[] = {"Bartek_K", "Zuza", "Hopster_fan", "Kasia", "Marek", "Tomek99",
                                      "Ania", "Piotr_W", "Ewa", "Jan", "Kuba", "Magda", "Ola_2",
                                      "Staszek", "Wojtek", "Zofia", "Adam", "Basia", "Cezary", "Dorota"};
  for (const char *n : names) list.push_back(n);
  return list;
}

// The chooser over the profile menu with its selection moved down past the 16 visible rows.
profile_chooser_state chooser(picture_context &ctx, BITMAP *out, std::vector<std::string> &list, int downs) {
  menu_session s;
  open_main_menu(ctx, s);
  press_menu_bits(s, ACT_DOWN, 2);
  press_menu_bits(s, ACT_JUMP);
  // Down, jump opens the profile menu, and one more Down moves its highlight. That menu state is
  // what is drawn under the chooser.
  press_menu_bits(s, ACT_DOWN);
  draw_menu_session(s, out);
  profile_chooser_state c = profile_chooser_open(out, "Ola", list, ctx.data);
  // env points into ctx for the datafile, the player's bindings and the menu controls. It is
  // passed to every step.
  profile_screen_env env;
  env.data = ctx.data;
  env.player = &ctx.player;
  env.menu = &ctx.style.menu_controls;
  for (int i = 0; i < downs; i++) {
    screen_input in;
    // A typed key carries its scancode in the bits above the low byte and its ASCII in the low
    // byte, left zero here. This is the same packing replay_pictures' typed_key uses.
    in.keys.typed[0] = KEY_DOWN << 8;
    in.keys.typed_count = 1;
    profile_chooser_step(c, in, env);
  }
  // Sixty idle ticks after the last Down, before the state is returned for drawing.
  for (int t = 0; t < 60; t++) profile_chooser_step(c, screen_input{}, env);
  return c;
}

void chooser_scrolled(picture_context &ctx, BITMAP *out) {
  std::vector<std::string> list = many_profiles();
  // Of the 23 names from many_profiles only part fit on the chooser at once, so 19 Down presses
  // scroll the list.
  profile_chooser_state c = chooser(ctx, out, list, 19);
  draw_profile_chooser(c, out, ctx.data);
}

void chooser_top(picture_context &ctx, BITMAP *out) {
  std::vector<std::string> list = {"CREATE NEW PROFILE", "guest", "Ola", "Bartek_K", "Zuza"};
  profile_chooser_state c = chooser(ctx, out, list, 2);
  draw_profile_chooser(c, out, ctx.data);
}

// Delete on another profile: the question over the list.
void chooser_delete(picture_context &ctx, BITMAP *out) {
  std::vector<std::string> list = {"CREATE NEW PROFILE", "guest", "Ola", "Bartek_K", "Zuza"};
  profile_chooser_state c = chooser(ctx, out, list, 3);
  // The question is not reached by key presses. The phase and popup are set directly, and one idle
  // popup_step runs so the popup is drawn opened.
  c.at = profile_chooser_state::phase::asking;
  c.popup = popup_open("Really delete 'Bartek_K'?", "WARNING: It will be gone forever.", true, false);
  popup_step(c.popup, screen_input{});
  draw_profile_chooser(c, out, ctx.data);
}

// "CREATE NEW PROFILE" chosen: the name dialog with a name half typed.
void chooser_new_name(picture_context &ctx, BITMAP *out) {
  std::vector<std::string> list = {"CREATE NEW PROFILE", "guest", "Ola", "Bartek_K", "Zuza"};
  profile_chooser_state c = chooser(ctx, out, list, 0);
  // The naming phase is entered directly and the entry is replaced with one already holding "Ola
  // Nowak". The other arguments are passed as they stand.
  c.at = profile_chooser_state::phase::naming;
  c.entry = text_entry_open("Ola Nowak", 340, 32, ctx.font_at(FONT_SCROLLER), 140, 191, makecol(0, 0, 0), -1);
  c.entry.frame = 8;  // a frame with the cursor on
  draw_profile_chooser(c, out, ctx.data);
}

// The title screen is drawn first, then the dialog opens over `out`, with its text and cursor
// frame set by hand. When `taken` is set, an information popup is opened, stepped once and the
// phase switched to telling, so it is drawn over the dialog.
void first_run(picture_context &ctx, BITMAP *out, bool taken) {
  draw_title_after(ctx, out);
  first_run_state f = first_run_open(out, ctx.data);
  f.entry.text = "Ola";
  f.entry.frame = 8;
  if (taken) {
    f.popup = popup_open("Ooops!", "That profile name is taken.", false, true);
    popup_step(f.popup, screen_input{});
    f.at = first_run_state::phase::telling;
  }
  draw_first_run(f, out, ctx.data);
}

void first_run_dialog_picture(picture_context &ctx, BITMAP *out) { first_run(ctx, out, false); }
void first_run_taken(picture_context &ctx, BITMAP *out) { first_run(ctx, out, true); }

}  // namespace

// Each row's string becomes the PNG file name. "first_run" maps to first_run_dialog_picture
// because first_run is already the helper's name.
std::vector<picture> profile_pictures() {
  return {
      {"profile_view_new", profile_view_new},
      {"profile_view_rich", profile_view_rich},
      {"chooser_top", chooser_top},
      {"chooser_scrolled", chooser_scrolled},
      {"chooser_delete", chooser_delete},
      {"chooser_new_name", chooser_new_name},
      {"first_run", first_run_dialog_picture},
      {"first_run_taken", first_run_taken},
  };
}
