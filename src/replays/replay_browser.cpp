/*
 * Runs the replay picker. replay_browser repeats run_screen over replay_browser_step and
 * draw_replay_browser_screen, and both share one replay_browser_state. Each step rescans the
 * folder when read_mark is set, loads the selected file when the selection changes, queues typed
 * and joystick keys and acts on one of them. Actions needing the screen outside the browser end
 * run_screen with a browser_next value: the folder selector, a video export or sending.
 * replay_browser then performs the action and resumes with the same state. The loop ends on a
 * close request or on done, handing any chosen record to the caller.
 */
#include "replays/replay_browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/close_request.h"
#include "base/display.h"
#include "base/fixed_text.h"
#include "base/frame_driver.h"
#include "game/input_flags.h"
#include "media/data_index.h"
#include "media/data_object.h"
#include "media/sound.h"
#include "ui/list_cursor.h"
#include "ui/slide.h"

namespace {

// Nothing is drawn when the datafile gives no picture for index.
void sprite_at(BITMAP *bitmap, DATAFILE *data, int index, int x, int y) {
  if (BITMAP *p = data_picture(data, index)) draw_sprite(bitmap, p, x, y);
}

int count_of(const replay_browser_state &s) { return static_cast<int>(s.list.size()); }

// Any of the five settings other than 1, 1, 5, 1, 1 marks custom rules; rejump is not compared.
bool custom_rules(const replay &r) {
  return r.floor_shrink != 1 || r.floor_size != 1 || r.start_speed != 5 || r.speed_increase != 1 || r.gravity != 1;
}

// Keys arriving while BROWSER_KEY_QUEUE are already waiting are dropped.
void push_key(replay_browser_state &s, int key) {
  if (s.keys.size() < BROWSER_KEY_QUEUE) s.keys.push_back(key);
}

// A held joystick direction or button presses its key at once and then every 20 ticks; an
// action held when the browser opened counts down from far away and so waits for its release.
void joystick_keys(replay_browser_state &s, uint8_t joystick) {
  if (!joystick_repeat_due(s.joy_repeat, joystick, BROWSER_JOY_REPEAT)) return;
  int keys[3];
  const int n = joystick_list_keys(joystick, keys);
  for (int i = 0; i < n; i++) push_key(s, keys[i]);
}

// The sort only marks the list, and the next step rescans the folder with this column.
void set_sort(replay_browser_state &s, int column) {
  s.sort_column = column;
  s.read_mark = true;
}

// A folder resets the selection to the top, keeping the current folder when open_listed_folder
// gives an empty path. A file sets result 1 only when its record loaded. Either way the select
// sound plays and the list is read again.
void choose(replay_browser_state &s) {
  if (s.selection < count_of(s) && s.list[std::size_t(s.selection)].is_folder) {
    const std::string opened = open_listed_folder(s.list[std::size_t(s.selection)]);
    if (!opened.empty()) s.folder = opened;
    s.selection = s.top = 0;
  } else if (s.loaded) {
    s.result = 1;
  }
  play_menu_select();
  s.read_mark = true;
}

// typed packs scancode << 8 | ASCII, so only the scancode is switched on.
browser_next act_on_key(replay_browser_state &s, int typed) {
  switch (typed >> 8) {
    case KEY_N: set_sort(s, SORT_NAME); break;
    case KEY_S: set_sort(s, SORT_SCORE); break;
    case KEY_C: set_sort(s, SORT_COMBO); break;
    case KEY_F: set_sort(s, SORT_FLOOR); break;
    case KEY_F1:
      play_menu_select();
      s.loaded.reset();
      s.read_mark = true;
      return browser_next::pick_folder;
    // Escape clears the record with result -1, so the step slides the panel out instead of
    // returning a replay.
    case KEY_ESC:
      s.loaded.reset();
      s.result = -1;
      play_menu_select();
      break;
    case KEY_ENTER:
    case KEY_SPACE: choose(s); break;
    // Acts only with a record loaded. The entry is copied into asked so the popup's yes deletes
    // that file.
    case KEY_DEL:
      if (s.loaded) {
        play_menu_select();
        s.asked = s.list[std::size_t(s.selection)];
        s.popup = popup_open(BROWSER_DELETE_TITLE, BROWSER_DELETE_TEXT, true, false);
        s.popup_open = true;
        s.read_mark = true;
      }
      break;
    case BROWSER_EXPORT_KEY:
      // Only a replay this game plays can be shown as a video.
      if (s.loaded && s.selection < count_of(s)) {
        play_menu_select();
        s.export_path = s.list[std::size_t(s.selection)].path;
        return browser_next::export_video;
      }
      break;
    case BROWSER_SEND_KEY:
      // Same condition as the export key: a loaded record and a selection inside the list.
      if (s.loaded && s.selection < count_of(s)) {
        play_menu_select();
        s.export_path = s.list[std::size_t(s.selection)].path;
        return browser_next::send_online;
      }
      break;
    case KEY_UP: list_cursor_up(s.selection, s.top); break;
    case KEY_DOWN: list_cursor_down(s.selection, s.top, count_of(s), s.rows); break;
    default: break;
  }
  return browser_next::go_on;
}

}  // namespace

replay_browser_state replay_browser_open(const std::string &folder, int sort_column, int text_height) {
  replay_browser_state s;
  s.folder = folder;
  s.sort_column = sort_column;
  // Example: a text height of 15 gives 270 / 15 = 18 rows. A height of 0 counts as 1, and at least
  // one row is kept.
  s.rows = std::max(1, BROWSER_LIST_HEIGHT / std::max(1, text_height));
  return s;
}

// An empty folder, as from a cancelled selector, keeps the current one but still resets the
// selection and marks a rescan.
void replay_browser_set_folder(replay_browser_state &s, const std::string &folder) {
  if (!folder.empty()) s.folder = folder;
  s.selection = s.top = 0;
  s.read_mark = true;
}

browser_next replay_browser_step(replay_browser_state &s, const screen_input &in) {
  // While sliding out no input is handled. done comes once y reaches BROWSER_START_Y (500), which
  // lies short of the slide's target of 510.
  if (s.sliding_out) {
    if (s.y >= BROWSER_START_Y) return browser_next::done;
    s.y = slide(s.y, BROWSER_OUT_TARGET_Y);
    return browser_next::go_on;
  }
  // The open question takes all input, and this tick's typed keys are not queued. Once it is
  // answered, any keys queued before it are dropped.
  if (s.popup_open) {
    if (popup_step(s.popup, in)) {
      s.popup_open = false;
      if (s.popup.answer == POPUP_YES) delete_listed_replay(s.folder, s.asked);
      s.keys.clear();
    }
    return browser_next::go_on;
  }
  for (int i = 0; i < in.keys.typed_count; i++) push_key(s, in.keys.typed[std::size_t(i)]);

  bool list_read = false;
  if (s.read_mark) {
    scan_replay_folder(s.folder, s.sort_column, s.list);
    s.read_mark = false;
    list_read = true;
  }
  // A selection past the end of a shorter list goes back to the first row and marks another read
  // for the next tick.
  if (s.selection > 0 && s.selection >= count_of(s)) {
    s.selection = s.top = 0;
    s.read_mark = true;
  }
  // The selected file is read when the selection moves to it or the list is read again.
  std::string selected;
  if (!s.list.empty()) {
    const browser_entry &e = s.list[std::size_t(s.selection)];
    if (!e.is_folder) selected = e.path;
  }
  // A rescan reloads even an unchanged path. A folder or an empty list leaves no record.
  if (list_read || selected != s.loaded_path) {
    s.loaded.reset(selected.empty() ? nullptr : load_replay(selected));
    s.loaded_path = selected;
  }

  joystick_keys(s, in.player);
  browser_next next = browser_next::go_on;
  // One queued key per tick; the others wait for later ticks.
  if (!s.keys.empty()) {
    const int typed = s.keys.front();
    s.keys.pop_front();
    next = act_on_key(s, typed);
  }
  s.y = slide(s.y, BROWSER_REST_Y);

  // result was set by Escape or choose this tick. Since Escape clears the record and choose sets 1
  // only with one loaded, s.loaded alone tells the two apart.
  if (next == browser_next::go_on && s.result != 0) {
    if (s.loaded) return browser_next::done;  // a chosen replay returns at once
    s.sliding_out = true;                     // Escape: the panel slides out first
  }
  return next;
}

std::string folder_of_selected_path(const std::string &path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void draw_replay_browser(BITMAP *bitmap, DATAFILE *data, const replay *record, const browser_list &list,
                         int selection, int top, int rows, int sort_column, int x0, int y0) {
  FONT *f = data_font(data, FONT_SCROLLER);
  const int h = text_height(f);
  const int n = static_cast<int>(list.size());
  const int dark = makecol(25, 25, 25), grey = makecol(85, 85, 85);

  sprite_at(bitmap, data, IMG_BROWSER_PANEL, x0 - 15, y0 - 15);

  // The boxes and the scroll thumb, translucent.
  const double shown = n == 0 ? 1.0 : std::min(1.0, static_cast<double>(rows) / n);
  // shown is the visible share of the list, capped at 1. The thumb is 266 * shown px long, and d
  // maps top 0..n-rows onto 0..266*(1-shown). Example: n 36 and rows 18 give shown 0.5, a 133 px
  // thumb, and at top 18 d = 133, putting the thumb at the track's bottom.
  const double d = n > rows ? top * (1.0 - shown) * 266.0 / (n - rows) : 0.0;
  const int t1 = static_cast<int>(y0 + 32 + d);
  const int t2 = static_cast<int>(y0 + 32 + 266.0 * shown + d);
  // The outlines and thumb are drawn translucent with alpha 150, and solid_mode returns to opaque
  // drawing for the sprites and text.
  set_trans_blender(0, 0, 0, 150);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  rect(bitmap, x0 + 5, y0 + 30, x0 + 305, y0 + 300, dark);
  rect(bitmap, x0 + 295, y0 + 30, x0 + 305, y0 + 300, dark);
  rectfill(bitmap, x0 + 297, t1, x0 + 303, t2, dark);
  rect(bitmap, x0 + 5, y0 + 310, x0 + 394, y0 + 394, dark);
  solid_mode();

  textout_ex(bitmap, data_font(data, FONT_MENU), BROWSER_TITLE, x0 + 10, y0 - 12, -1, -1);
  sprite_at(bitmap, data, IMG_BROWSER_DECOR, x0 + 310, y0 + 34);
  sprite_at(bitmap, data, IMG_SORT_LEGEND, x0 + 311, y0 + 260);
  // The mark goes over the legend at the sorted column's place; an unknown column gets none.
  switch (sort_column) {
    case SORT_NAME: sprite_at(bitmap, data, IMG_SORT_NAME, x0 + 321, y0 + 274); break;
    case SORT_SCORE: sprite_at(bitmap, data, IMG_SORT_SCORE, x0 + 355, y0 + 274); break;
    case SORT_COMBO: sprite_at(bitmap, data, IMG_SORT_COMBO, x0 + 355, y0 + 286); break;
    case SORT_FLOOR: sprite_at(bitmap, data, IMG_SORT_FLOOR, x0 + 321, y0 + 286); break;
    default: break;
  }

  // The rows; the selected one is remembered for the info box.
  int cl, ct, cr, cb;
  // The caller's clip is saved because the rows and the info box narrow it and must put it back.
  get_clip_rect(bitmap, &cl, &ct, &cr, &cb);
  const int clip_was = get_clip_state(bitmap);
  // Rows are clipped across to the list box so long names stop before the scroll bar.
  set_clip_rect(bitmap, x0 + 6, 0, x0 + 290, bitmap->h - 1);
  bool remembered = false;
  std::string remembered_name;
  int remembered_version = 0;
  bool remembered_folder = false;
  // At most rows entries from top are drawn. A selection scrolled out of view leaves remembered
  // false, so the info box shows n/a and no version.
  for (int i = 0; i < rows && top + i < n; i++) {
    const browser_entry &e = list[std::size_t(top + i)];
    const int yi = y0 + 32 + h * i;
    const std::string name = browser_entry_name(e);
    const std::string text = e.is_parent ? BROWSER_PARENT_TEXT : name;
    const char mark = e.is_folder ? '}' : '{';
    // snprintf cuts a longer name to the buffer.
    char line[1100];
    if (top + i == selection) {
      set_trans_blender(0, 0, 0, 50);
      drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
      rectfill(bitmap, x0 + 7, yi, x0 + 293, yi + h - 1, dark);
      solid_mode();
      std::snprintf(line, sizeof line, "> %c %s", mark, text.c_str());
      textout_ex(bitmap, f, line, x0 + 8, yi, grey, -1);
      remembered = true;
      remembered_name = name;
      remembered_version = e.version;
      remembered_folder = e.is_folder;
    } else {
      std::snprintf(line, sizeof line, "  %c %s", mark, text.c_str());
      textout_ex(bitmap, f, line, x0 + 8, yi, e.is_folder ? grey : dark, -1);
    }
  }

  // The info box.
  const bool custom = record && custom_rules(*record);
  // With custom rules the name's clip ends early by a measured label width, leaving room at the
  // right of the line.
  const int name_right = x0 + 390 - (custom ? text_length(f, "CUSTOM GAME  ") : 0);
  set_clip_rect(bitmap, x0 + 6, 0, name_right, bitmap->h - 1);
  textout_ex(bitmap, f, remembered ? remembered_name.c_str() : "n/a", x0 + 10, y0 + 315, grey, -1);
  // The clip is restored before the column headings, and again after the record's name below.
  set_clip_rect(bitmap, cl, ct, cr, cb);
  set_clip_state(bitmap, clip_was);

  textout_ex(bitmap, f, "IMIE", x0 + 10, y0 + 335, dark, -1);
  textout_right_ex(bitmap, f, "punk.", x0 + 180, y0 + 335, dark, -1);
  textout_right_ex(bitmap, f, "WYSO.", x0 + 230, y0 + 335, dark, -1);
  textout_right_ex(bitmap, f, "KOMBO", x0 + 280, y0 + 335, dark, -1);
  textout_ex(bitmap, f, "DATA ", x0 + 300, y0 + 335, dark, -1);

  // Three cases: a record, a folder, or otherwise a message chosen by the entry's version. The
  // last case also shows while sliding out, because no record is passed then.
  if (record) {
    set_clip_rect(bitmap, x0 + 9, 0, x0 + 133, bitmap->h - 1);
    textout_ex(bitmap, f, field_text(record->name).c_str(), x0 + 10, y0 + 350, dark, -1);
    set_clip_rect(bitmap, cl, ct, cr, cb);
    set_clip_state(bitmap, clip_was);
    char number[32];
    // Fixed widths, right aligned under the headings at the same x.
    std::snprintf(number, sizeof number, "%6d", record->score);
    textout_right_ex(bitmap, f, number, x0 + 180, y0 + 350, dark, -1);
    std::snprintf(number, sizeof number, "%4d", record->floor);
    textout_right_ex(bitmap, f, number, x0 + 230, y0 + 350, dark, -1);
    std::snprintf(number, sizeof number, "%3d", record->combo);
    textout_right_ex(bitmap, f, number, x0 + 280, y0 + 350, dark, -1);
    textout_ex(bitmap, f, (field_text(record->date) + " ").c_str(), x0 + 300, y0 + 350, dark, -1);
    if (custom) textout_right_ex(bitmap, f, "wlasn. graE", x0 + 390, y0 + 315, grey, -1);
    const std::string comment = field_text(record->comment);
    if (!comment.empty()) textout_ex(bitmap, f, comment.c_str(), x0 + 10, y0 + 370, grey, -1);
  } else if (remembered && remembered_folder) {
    textout_ex(bitmap, f, "This is a folder. Press ENTER to open it.", x0 + 10, y0 + 350, dark, -1);
  } else {
    const char *why = remembered_version == 1     ? "You need Skyhop 1.2 to view this replay."
                      : remembered_version == 130 ? "You need Skyhop 1.3 to view this replay."
                                                  : "Replay is broken.";
    textout_ex(bitmap, f, why, x0 + 10, y0 + 350, makecol(80, 20, 20), -1);
  }
}

// snapshot may be null, and then the background is cleared. The dimming is (500 - y) / 3: 0 at the
// start position, and 475 / 3 = 158 at rest.
void draw_replay_browser_screen(const replay_browser_state &s, BITMAP *snapshot, BITMAP *buffer, DATAFILE *data) {
  if (snapshot) blit(snapshot, buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  else clear_bitmap(buffer);
  dim_bitmap(buffer, (BROWSER_START_Y - s.y) / 3);
  draw_replay_browser(buffer, data, s.sliding_out ? nullptr : s.loaded.get(), s.list, s.selection, s.top, s.rows,
                      s.sort_column, BROWSER_X, s.y);
  if (s.popup_open) draw_popup(s.popup, buffer, data);
}

namespace {

// The library's file selector on a white dialog with black text in the browser's font, with the
// mouse for its duration. Empty when cancelled.
std::string run_folder_selector(const std::string &folder, FONT *list_font) {
  // The library's global font and gui colours are swapped for the dialog and restored afterwards.
  // path starts as the current folder, cut to 1024 bytes.
  FONT *const was = font;
  font = list_font;
  const int fg = gui_fg_color, bg = gui_bg_color;
  gui_fg_color = makecol(0, 0, 0);
  gui_bg_color = makecol(255, 255, 255);
  char path[1024];
  std::snprintf(path, sizeof path, "%s", folder.c_str());
  // The mouse is shown and removed only when install_mouse succeeded here.
  const bool mouse = install_mouse() >= 0;
  if (mouse) show_mouse(screen);
  int ok = 0;
  {
    const library_dialog_open open;
    // Lists .skr files in a 400 by 400 dialog; ok is nonzero when the player pressed OK.
    ok = file_select_ex(BROWSER_FOLDER_TITLE, path, "skr", sizeof path, 400, 400);
  }
  if (mouse) {
    show_mouse(nullptr);
    remove_mouse();
  }
  gui_fg_color = fg;
  gui_bg_color = bg;
  font = was;
  // The selector gives a file path, and only its folder is kept.
  return ok ? folder_of_selected_path(path) : std::string();
}

}  // namespace

replay_ptr replay_browser(const replay_browser_context &ctx, std::string &folder, int &sort_column) {
  // One copy of back_buffer serves as the background for every tick, including after the folder
  // selector or an export.
  const bitmap_owner snapshot = copy_picture(back_buffer);
  replay_browser_state s = replay_browser_open(folder, sort_column, text_height(data_font(ctx.data, FONT_SCROLLER)));
  // Keys pressed before the browser opened must not act in it.
  clear_keybuf();
  const input_sources sources{ctx.player, 1, ctx.menu};
  for (;;) {
    browser_next next = browser_next::go_on;
    run_screen(
        sources,
        [&](const screen_input &in) {
          menu_music_follow_focus();
          next = replay_browser_step(s, in);
          // Any value but go_on ends this run_screen call; next keeps it for the loop below.
          return next == browser_next::go_on ? screen_next::go_on : screen_next::done;
        },
        [&](BITMAP *buffer) { draw_replay_browser_screen(s, snapshot.get(), buffer, ctx.data); });
    // A close request is checked before next, so it wins over any action.
    if (close_requested()) break;
    // After export or sending, the browser resumes with the same state, selection and record, with
    // the keys typed meanwhile dropped.
    if (next == browser_next::export_video) {
      if (ctx.export_replay) ctx.export_replay(s.export_path);
      clear_keybuf();
      continue;
    }
    if (next == browser_next::send_online) {
      if (ctx.send_replay) ctx.send_replay(s.export_path);
      clear_keybuf();
      continue;
    }
    if (next != browser_next::pick_folder) break;
    // A cancelled selector keeps the current folder, and browsing restarts from its first entry.
    replay_browser_set_folder(s, run_folder_selector(s.folder, data_font(ctx.data, FONT_SCROLLER)));
    clear_keybuf();
  }
  folder = s.folder;
  sort_column = s.sort_column;
  // Closing: the replay under the cursor was not chosen.
  if (close_requested()) return nullptr;
  // After Escape the record was cleared, so this is null; a chosen replay passes to the caller.
  return std::move(s.loaded);
}
