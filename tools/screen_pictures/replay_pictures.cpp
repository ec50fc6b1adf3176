// The replay browser, the after-game menu and the save dialog in their interesting states. The
// replays they show are written into the picture run's working folder first.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/input_flags.h"
#include "media/data_index.h"
#include "play/after_game.h"
#include "play/game_over_draw.h"
#include "replay/replay.h"
#include "replays/replay_browser.h"
#include "replays/replay_export.h"
#include "screen_pictures.h"

namespace fs = std::filesystem;

namespace {

// One row of REPLAYS: the file written under replays/, the player name, score, floor and combo, an
// optional comment, and `custom`. `custom` makes make_replay use different start speed, gravity
// and floor size.
struct made_replay {
  const char *file, *name;
  int32_t score, floor, combo;
  const char *comment = "";
  bool custom = false;
};

// A small valid replay with a fixed date, so the pictures do not change from day to day.
replay_ptr make_replay(const made_replay &m) {
  // replay_create is given 2, and exactly entries[0] and entries[1] are filled below: one input
  // entry, then REPLAY_END_MARK.
  replay_ptr r(replay_create(2));
  // snprintf bounded by the field size truncates a longer name and still ends it with a
  // terminator.
  std::snprintf(r->name, sizeof r->name, "%s", m.name);
  std::snprintf(r->date, sizeof r->date, "%s", "13 Dec 2026");
  std::snprintf(r->comment, sizeof r->comment, "%s", m.comment);
  r->score = m.score, r->floor = m.floor, r->combo = m.combo;
  r->floor_shrink = 1, r->floor_size = 1, r->start_speed = 5, r->speed_increase = 1, r->gravity = 1;
  // Of the rows in REPLAYS only cid_fast.skr sets `custom`, which is the row browser_custom_game
  // searches for.
  if (m.custom) r->start_speed = 3, r->gravity = 2, r->floor_size = 2;
  r->entries[0] = {0x02, 40};
  r->entries[1] = {REPLAY_END_MARK, 0};
  return r;
}

// 21 rows. last_game.skr is what open_dialog loads as the last game, and its 1234, 120 and 45 are
// the figures game_over_under puts on the results panel.
const made_replay REPLAYS[] = {
    {"Ann_1234_120_45.skr", "Ann", 1234, 120, 45, "what a climb!"},
    {"Ola_2310_215_61.skr", "Ola", 2310, 215, 61, "new best, finally"},
    {"bob.skr", "Bob", 300, 30, 4},
    {"cid_fast.skr", "Cid", 980, 88, 17, "fast and heavy", true},
    {"dee.skr", "Dee", 1510, 140, 33},
    {"eve.skr", "Eve", 760, 70, 12},
    {"fay.skr", "Fay", 455, 41, 9},
    {"gus.skr", "Gus", 1990, 180, 52},
    {"hal.skr", "Hal", 120, 12, 0},
    {"ivy.skr", "Ivy", 3020, 280, 88, "all the way up"},
    {"jon.skr", "Jon", 640, 60, 14},
    {"kim.skr", "Kim", 870, 81, 20},
    {"lea.skr", "Lea", 1105, 100, 25},
    {"max.skr", "Max", 2705, 250, 70},
    {"ned.skr", "Ned", 95, 9, 0},
    {"olga.skr", "Olga", 1760, 160, 44},
    {"pia.skr", "Pia", 530, 50, 6},
    {"quin.skr", "Quin", 1420, 130, 38},
    {"rosa.skr", "Rosa", 2200, 205, 58},
    {"sam.skr", "Sam", 410, 38, 3},
    {"last_game.skr", "Ola", 1234, 120, 45},
};

// replays/ with two sub-folders, the replays above and one of the previous version.
void make_replay_folder() {
  // remove_all takes an error_code so a missing folder raises nothing. Every picture that calls
  // this starts from the same fresh folder, so deletes or saves in one picture cannot show in
  // another.
  std::error_code ignored;
  fs::remove_all("replays", ignored);
  fs::create_directories("replays/friends");
  fs::create_directories("replays/best");
  for (const made_replay &m : REPLAYS) {
    replay_ptr r = make_replay(m);
    save_replay("replays/", m.file, *r, 2, false);
  }
  // This file is written raw, not through save_replay: the text "SKR130" followed by 3000 zero
  // bytes. It is silently skipped if the file cannot be opened. browser_version_13 shows it.
  std::FILE *old = std::fopen("replays/old_13.skr", "wb");
  if (old) {
    const std::string bytes = std::string("SKR130") + std::string(3000, '\0');
    std::fwrite(bytes.data(), 1, bytes.size(), old);
    std::fclose(old);
  }
}

screen_input typed_key(int scancode, char ascii) {
  screen_input in;
  // The cast through unsigned char keeps an ASCII value above 127 from sign-extending into the
  // scancode bits. For example, KEY_DOWN with 0 gives KEY_DOWN << 8.
  in.keys.typed[0] = (scancode << 8) | static_cast<unsigned char>(ascii);
  in.keys.typed_count = 1;
  return in;
}

// The title screen, as the browser finds it when it opens from the main menu.
void title_under(picture_context &ctx, BITMAP *under) { draw_title_after(ctx, under); }

// The browser at rest on the selection reached by `downs` Down presses, sorted by `column`.
replay_browser_state browser_at(picture_context &ctx, const char *folder, int column, int downs) {
  // The folder is rebuilt, then the browser opens with row spacing from the scroller font's
  // height. It idles 60 ticks, receives `downs` Down presses one tick each, and gets a final idle
  // tick.
  make_replay_folder();
  replay_browser_state s =
      replay_browser_open(folder, column, text_height(ctx.font_at(FONT_SCROLLER)));
  for (int i = 0; i < 60; i++) replay_browser_step(s, screen_input{});
  for (int i = 0; i < downs; i++) replay_browser_step(s, typed_key(KEY_DOWN, 0));
  replay_browser_step(s, screen_input{});  // the selected file loaded
  return s;
}

void draw_browser(picture_context &ctx, const replay_browser_state &s, BITMAP *out) {
  // A scratch 640x480 bitmap holds the title screen the browser is drawn over. The result goes to
  // `out`, and the scratch is freed afterwards.
  BITMAP *under = create_bitmap(640, 480);
  title_under(ctx, under);
  draw_replay_browser_screen(s, under, out, ctx.data);
  destroy_bitmap(under);
}

void browser_folders(picture_context &ctx, BITMAP *out) {
  draw_browser(ctx, browser_at(ctx, "replays/", SORT_NAME, 2), out);
}

void browser_record(picture_context &ctx, BITMAP *out) {
  draw_browser(ctx, browser_at(ctx, "replays/", SORT_SCORE, 4), out);
}

void browser_custom_game(picture_context &ctx, BITMAP *out) {
  replay_browser_state s = browser_at(ctx, "replays/", SORT_COMBO, 0);
  // Presses Down until cid_fast.skr is selected, giving up after 30 presses. The size test comes
  // first in the condition, so list is never indexed at or past its end.
  for (int i = 0; i < 30 && (s.selection >= int(s.list.size()) ||
                             browser_entry_name(s.list[std::size_t(s.selection)]) != "cid_fast.skr");
       i++)
    replay_browser_step(s, typed_key(KEY_DOWN, 0));
  replay_browser_step(s, screen_input{});
  draw_browser(ctx, s, out);
}

void browser_version_13(picture_context &ctx, BITMAP *out) {
  // Sorted by floor, files of older versions come last.
  replay_browser_state s = browser_at(ctx, "replays/", SORT_FLOOR, 40);
  draw_browser(ctx, s, out);
}

void browser_scrolled(picture_context &ctx, BITMAP *out) {
  draw_browser(ctx, browser_at(ctx, "replays/", SORT_NAME, 23), out);
}

void browser_delete_question(picture_context &ctx, BITMAP *out) {
  replay_browser_state s = browser_at(ctx, "replays/", SORT_SCORE, 3);
  // Del, then an idle tick.
  replay_browser_step(s, typed_key(KEY_DEL, 0));
  replay_browser_step(s, screen_input{});  // the question opens
  draw_browser(ctx, s, out);
}

void browser_empty(picture_context &ctx, BITMAP *out) {
  // make_replay_folder never creates this folder, so the browser opens on it empty.
  draw_browser(ctx, browser_at(ctx, "no_such_folder/", SORT_NAME, 0), out);
}

void browser_sliding_in(picture_context &ctx, BITMAP *out) {
  make_replay_folder();
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, text_height(ctx.font_at(FONT_SCROLLER)));
  // Only 4 idle ticks, against 60 in browser_at, so the browser is drawn before it settles.
  for (int i = 0; i < 4; i++) replay_browser_step(s, screen_input{});
  draw_browser(ctx, s, out);
}

// The video of the selected replay (E in the browser) under way, and done: the figures are set
// as a export 42% through would show them.
void export_screen_at(picture_context &ctx, BITMAP *out, export_status status) {
  BITMAP *browser = create_bitmap(640, 480);
  draw_browser(ctx, browser_at(ctx, "replays/", SORT_SCORE, 4), browser);
  export_screen s;
  s.data = ctx.data;
  s.backdrop = copy_picture(browser, DIM_LEVEL);
  destroy_bitmap(browser);
  s.shown_name = "videos/max.webm";
  s.job.total_frames = 2000;
  // 840 of 2000 frames is the 42% the comment names. The finished state shows 2000 of 2000.
  s.job.frames_done = status == export_status::running ? 840 : 2000;
  s.seconds_spent = 6;
  s.status = status;
  draw_export_screen(s, out);
}

void export_running(picture_context &ctx, BITMAP *out) { export_screen_at(ctx, out, export_status::running); }
void export_saved(picture_context &ctx, BITMAP *out) { export_screen_at(ctx, out, export_status::finished); }

// ---- After the game ----------------------------------------------------------------------------

// The game-over screen the after-game menu opens over: the title picture with the results panel
// below the menu.
void game_over_under(picture_context &ctx, BITMAP *under) {
  draw_title_after(ctx, under);
  game_over_results results;
  // The same three figures as last_game.skr (score 1234, combo 45, floor 120). places[0] = 2 puts
  // the score second.
  results.values[0] = 1234, results.values[1] = 45, results.values[2] = 120;
  results.places[0] = 2;
  draw_game_over_panel(under, ctx.data, ctx.picture_at(IMG_GAME_OVER_PANEL), 345, results, true);
}

void draw_after_game(picture_context &ctx, BITMAP *out) {
  BITMAP *under = create_bitmap(640, 480);
  game_over_under(ctx, under);
  menu_background background;
  // The lambda captures `under` by reference, so destroy_bitmap must wait until draw_menu_session
  // has drawn the background.
  background.draw = [&](BITMAP *b) { draw_after_game_background(b, under, ctx.data, nullptr); };
  menu_session s;
  // ctx is reset before each picture, so setting last_index here cannot leak into another picture.
  ctx.style.last_index = 2;
  menu_session_begin(s, ctx.tree.after_game.data(), ctx.style, background, AFTER_GAME_MENU_X, AFTER_GAME_MENU_Y, 0);
  menu_session_step(s, screen_input{});
  draw_menu_session(s, out);
  destroy_bitmap(under);
}

void after_game_menu_picture(picture_context &ctx, BITMAP *out) { draw_after_game(ctx, out); }

// ctx.last_game holds a raw pointer from `last`. Members are destroyed in reverse order, so `last`
// outlives ctx and s.
struct dialog_run {
  replay_ptr last;
  save_dialog_context ctx;
  save_dialog_state s;
};

// The dialog for a guest or for "Ola", with the last game of REPLAYS in place.
void open_dialog(picture_context &ctx, dialog_run &run, bool guest) {
  make_replay_folder();
  // load_replay may give null, and then temp_checksum is 0. save_dialog_mismatch overwrites
  // LAST_GAME_FILE after this checksum is taken.
  run.last.reset(load_replay("replays/last_game.skr"));
  run.ctx.data = ctx.data;
  run.ctx.replays_dir = "replays/";
  run.ctx.temp_checksum = run.last ? replay_checksum(*run.last) : 0;
  run.ctx.profile_name = "Ola";
  run.ctx.guest = guest;
  run.ctx.last_game = run.last.get();
  run.s = save_dialog_open(run.ctx);
  save_dialog_step(run.s, run.ctx, screen_input{});
}

void type_text(dialog_run &run, const char *text) {
  // Each non-space character goes out with KEY_A as its scancode and its own ASCII, and a space as
  // KEY_SPACE. There is one step per character with no idle tick between them, unlike press_key.
  for (const char *c = text; *c; c++) save_dialog_step(run.s, run.ctx, typed_key(*c == ' ' ? KEY_SPACE : KEY_A, *c));
}

// The key, then an idle tick, as the header says press does for menus: pressed and let go.
void press_key(dialog_run &run, int scancode, char ascii) {
  save_dialog_step(run.s, run.ctx, typed_key(scancode, ascii));
  save_dialog_step(run.s, run.ctx, screen_input{});
}

void draw_dialog(picture_context &ctx, dialog_run &run, BITMAP *out) {
  BITMAP *under = create_bitmap(640, 480);
  draw_after_game(ctx, under);
  // Set just before drawing, whatever the steps left there.
  run.s.entry.frame = 8;  // the blinking cursor shown
  draw_save_dialog(run.s, run.ctx, under, out);
  destroy_bitmap(under);
}

void save_dialog_name(picture_context &ctx, BITMAP *out) {
  dialog_run run;
  open_dialog(ctx, run, true);
  type_text(run, "Big Joe!");
  draw_dialog(ctx, run, out);
}

void save_dialog_file_name(picture_context &ctx, BITMAP *out) {
  dialog_run run;
  open_dialog(ctx, run, false);
  draw_dialog(ctx, run, out);
}

void save_dialog_comment(picture_context &ctx, BITMAP *out) {
  dialog_run run;
  open_dialog(ctx, run, true);
  type_text(run, "Big Joe!");
  // Two Enters move on from the name, then the comment is typed.
  press_key(run, KEY_ENTER, '\r');
  press_key(run, KEY_ENTER, '\r');
  type_text(run, "that jump at 100! wow.");
  draw_dialog(ctx, run, out);
}

void save_dialog_overwrite(picture_context &ctx, BITMAP *out) {
  dialog_run run;
  open_dialog(ctx, run, false);
  while (!run.s.entry.text.empty()) save_dialog_step(run.s, run.ctx, typed_key(KEY_BACKSPACE, 8));
  type_text(run, "bob");
  press_key(run, KEY_ENTER, '\r');
  press_key(run, KEY_ENTER, '\r');
  draw_dialog(ctx, run, out);
}

void save_dialog_mismatch(picture_context &ctx, BITMAP *out) {
  dialog_run run;
  open_dialog(ctx, run, false);
  // The "x" file name is unused here, since the replay is saved under LAST_GAME_FILE.
  replay_ptr other = make_replay({"x", "Other", 50, 5, 0});
  save_replay("replays/", LAST_GAME_FILE, *other, 2, false);
  press_key(run, KEY_ENTER, '\r');
  press_key(run, KEY_ENTER, '\r');
  draw_dialog(ctx, run, out);
}

void save_dialog_saved(picture_context &ctx, BITMAP *out) {
  dialog_run run;
  open_dialog(ctx, run, false);
  // Enter, the text "my best", then Enter again.
  press_key(run, KEY_ENTER, '\r');
  type_text(run, "my best");
  press_key(run, KEY_ENTER, '\r');
  draw_dialog(ctx, run, out);
}

}  // namespace

std::vector<picture> replay_pictures() {
  // browser_delete_question is listed as replay_browser_delete.
  return {
      {"replay_browser_folders", browser_folders},
      {"replay_browser_record", browser_record},
      {"replay_browser_custom_game", browser_custom_game},
      {"replay_browser_version_13", browser_version_13},
      {"replay_browser_scrolled", browser_scrolled},
      {"replay_browser_delete", browser_delete_question},
      {"replay_browser_empty", browser_empty},
      {"replay_browser_sliding_in", browser_sliding_in},
      {"replay_export_running", export_running},
      {"replay_export_saved", export_saved},
      {"after_game_menu", after_game_menu_picture},
      {"save_dialog_name", save_dialog_name},
      {"save_dialog_file_name", save_dialog_file_name},
      {"save_dialog_comment", save_dialog_comment},
      {"save_dialog_overwrite", save_dialog_overwrite},
      {"save_dialog_mismatch", save_dialog_mismatch},
      {"save_dialog_saved", save_dialog_saved},
  };
}
