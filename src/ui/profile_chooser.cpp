/*
 * Implements the profile chooser as a per-tick state machine. profile_chooser_open snapshots the
 * background and borrows the caller's name list, whose slot 0 is the create entry.
 * profile_chooser_step moves from the list phase into naming, telling, asking or changed, then
 * through sliding_out to closed. Typed keys and joystick presses queue in s.waiting and are read
 * one per tick. draw_profile_chooser paints only from the state, profile_chooser runs both in
 * run_screen, and change_profile saves the current profile before running the chooser and
 * afterwards adopts the chosen one and refreshes the settings and the list.
 */
#include "ui/profile_chooser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/display.h"
#include "base/fixed_text.h"
#include "game/input_flags.h"
#include "media/data_index.h"
#include "media/data_object.h"
#include "media/sound.h"
#include "ui/list_cursor.h"
#include "ui/slide.h"

namespace {

constexpr int NAME_SIZE = 32;
constexpr int ENTRY_X = 140, ENTRY_Y = 191, ENTRY_WIDTH = 340;
constexpr int FRAME_LEVEL = 150;
constexpr int ROWS_TOP = 32, ROWS_BOTTOM = 329, ROW_LEFT = 5, ROWS_RIGHT = 265, BAR_LEFT = 255;
constexpr int THUMB_SPAN = 328;

// With no list bound the chooser has no rows.
int count_of(const profile_chooser_state &s) { return s.list ? int(s.list->size()) : 0; }
// slot must lie within 0 to count_of(s)-1.
const char *name_at(const profile_chooser_state &s, int slot) { return (*s.list)[std::size_t(slot)].c_str(); }

// True when the row shows the named profile. Names compare without regard to case, but twins
// that differ only in case (made by an earlier version) are each their own profile: where the
// list holds the exact name, only that row is it.
bool names_profile(const profile_chooser_state &s, const char *row, const char *name) {
  // Example: for a list holding create, "Bob" and "bob" and the name "bob", row "Bob" matches only
  // without case, and the loop finds the exact "bob" at slot 2, so the answer is false; row "bob"
  // matches exactly and is true. The loop starts at 1 to skip the create entry.
  if (std::strcmp(row, name) == 0) return true;
  if (strcasecmp(row, name) != 0) return false;
  for (int slot = 1; slot < count_of(s); slot++)
    if (std::strcmp(name_at(s, slot), name) == 0) return false;
  return true;
}

void tell(profile_chooser_state &s, const char *title, const char *text, bool finish) {
  // A hint popup without buttons; finish decides whether closing it ends the chooser or returns to
  // the list.
  s.popup = popup_open(title, text, false, true);
  s.at = profile_chooser_state::phase::telling;
  s.finish_after_popup = finish;
}

// The chooser has its answer: say so when a profile was chosen, then slide out.
void finish(profile_chooser_state &s) {
  if (s.chosen) {
    char text[96];
    // The text buffer truncates a long name rather than overflowing.
    std::snprintf(text, sizeof text, "Now using profile '%s'",
                  field_text(s.chosen->name).c_str());
    s.popup = popup_open("Profile Changed!", text, false, true);
    s.at = profile_chooser_state::phase::changed;
  } else {
    s.at = profile_chooser_state::phase::sliding_out;
  }
}

// The selection and the first visible row back inside a list that may have shrunk.
void keep_in_list(profile_chooser_state &s) {
  const int count = count_of(s);
  // Example: after a deletion leaves 5 rows with selected at 5, selected becomes 4, and first is
  // clamped to max(5-16, 0) = 0.
  s.selected = std::clamp(s.selected, 0, std::max(count - 1, 0));
  s.first = std::clamp(s.first, 0, std::max(count - CHOOSER_ROWS, 0));
  // These two steps keep the selection inside the CHOOSER_ROWS visible rows.
  if (s.selected < s.first) s.first = s.selected;
  if (s.selected >= s.first + CHOOSER_ROWS) s.first = s.selected - CHOOSER_ROWS + 1;
}

void create_profile(profile_chooser_state &s, const profile_screen_env &env) {
  const std::string name = sanitize_name(s.entry.text);
  profile_ptr p = profile_create(name.c_str(), false, *env.player);
  if (p) {
    // finish=true: closing the "created" popup goes straight to finish, which then reports the
    // change.
    s.chosen = std::move(p);
    tell(s, "stwor. profilE", "Profile created!", true);
  } else {
    tell(s, "stwor. profilE", "Failed to create profile.", false);
  }
}

void read_key(profile_chooser_state &s, int32_t key, const profile_screen_env &env) {
  // Allegro key values hold the scancode in the high byte.
  const int scancode = key >> 8;
  const int count = count_of(s);
  switch (scancode) {
    case KEY_ESC:
      play_menu_select();
      // The queue is dropped so no leftover key acts after the chooser starts to leave.
      s.waiting.clear();
      finish(s);
      return;
    case KEY_ENTER:
    case KEY_SPACE:
      play_menu_select();
      if (s.selected == 0) {
        s.entry = text_entry_open("", ENTRY_WIDTH, NAME_SIZE, data_font(env.data, FONT_SCROLLER), ENTRY_X, ENTRY_Y,
                                  makecol(0, 0, 0), -1);
        s.entry.name_field = true;
        s.at = profile_chooser_state::phase::naming;
        // Queued keys are dropped so they are not read once the dialog returns to the list.
        s.waiting.clear();
      } else if (profile_ptr p = profile_load(name_at(s, s.selected), *env.player)) {
        s.chosen = std::move(p);
        finish(s);
      } else {
        // A profile that fails to load leaves s.chosen empty and returns to the list after the
        // popup.
        tell(s, "wybie. profil ", "The profile you selected is broken.", false);
      }
      return;
    case KEY_DEL: {
      // Slot 0 is the command to create one, not a profile.
      if (s.selected == 0) return;
      const char *name = name_at(s, s.selected);
      // The guest profile and the profile in use are never offered for deletion; the key is
      // ignored for them.
      if (names_profile(s, name, GUEST_PROFILE) || names_profile(s, name, s.current.c_str())) return;
      s.to_delete = name;
      char title[64];
      // The title buffer truncates long names.
      std::snprintf(title, sizeof title, "Really delete '%s'?", name);
      s.popup = popup_open(title, "WARNING: It will be gone forever.", true, false);
      s.at = profile_chooser_state::phase::asking;
      return;
    }
    case KEY_UP:
      list_cursor_up(s.selected, s.first);
      return;
    case KEY_DOWN:
      list_cursor_down(s.selected, s.first, count, CHOOSER_ROWS);
      return;
    default:
      return;
  }
}

// The joystick drives the list through made-up key presses, CHOOSER_JOY_REPEAT ticks apart
// while held (a press, then that many ticks without one).
void joystick_to_keys(profile_chooser_state &s, uint8_t bits) {
  // The repeat interval is CHOOSER_JOY_REPEAT+1 so that, per the comment above, a press is
  // followed by that many ticks without one.
  if (!joystick_repeat_due(s.joy_timer, bits, CHOOSER_JOY_REPEAT + 1)) return;
  int keys[3];
  // Up to three keys may come from one tick's joystick bits.
  const int n = joystick_list_keys(bits, keys);
  for (int i = 0; i < n; i++) s.waiting.push_back(keys[i]);
}

// The list reads the player's controls for the joystick only, but a popup answers to both
// records with the keyboard, as every other popup does: a jump key rebound to A closes it too.
screen_input popup_input(const screen_input &in, const profile_screen_env &env) {
  screen_input out = in;
  // Without a player binding only the raw input is used.
  if (env.player) out.player |= keyboard_bits(*env.player, in.keys);
  return out;
}

}  // namespace

profile_chooser_state profile_chooser_open(BITMAP *under, const char *current_name, std::vector<std::string> &list,
                                           DATAFILE *) {
  profile_chooser_state s;
  // The chooser keeps its own copy so it can redraw the background every frame.
  s.background = copy_picture(under);
  s.list = &list;
  s.current = current_name ? current_name : "";
  return s;
}

bool profile_chooser_step(profile_chooser_state &s, const screen_input &in, const profile_screen_env &env) {
  using phase = profile_chooser_state::phase;
  switch (s.at) {
    case phase::list: {
      // Joystick keys are queued before typed ones, so within a tick they are read first.
      joystick_to_keys(s, in.player);
      for (int i = 0; i < in.keys.typed_count; i++) s.waiting.push_back(in.keys.typed[std::size_t(i)]);
      if (!s.waiting.empty()) {
        const int32_t key = s.waiting.front();
        s.waiting.erase(s.waiting.begin());
        read_key(s, key, env);
      }
      // The panel slides toward CHOOSER_REST only while still in the list, so a key that opened a
      // dialog or began leaving stops the slide.
      if (s.at == phase::list) s.y = slide(s.y, CHOOSER_REST);
      return false;
    }
    case phase::naming: {
      const int r = text_entry_step(s.entry, in);
      if (r == TEXT_ENTRY_GOES_ON) return false;
      // An empty name or any other end of the entry returns to the list without creating anything.
      if (r == TEXT_ENTRY_ENTER && !s.entry.text.empty()) create_profile(s, env);
      else s.at = phase::list;
      return false;
    }
    case phase::telling:
      if (popup_step(s.popup, popup_input(in, env))) {
        // Keys pressed while the popup was up are not replayed into the list.
        s.waiting.clear();
        if (s.finish_after_popup) finish(s);
        else s.at = phase::list;
      }
      return false;
    case phase::asking:
      if (popup_step(s.popup, popup_input(in, env))) {
        s.waiting.clear();
        if (s.popup.answer == POPUP_YES) {
          profile_delete(s.to_delete.c_str());
          // The global list is rebuilt from the files and copied only when the caller passed a
          // different vector; keep_in_list then fixes the selection for the shorter list.
          profile_list_rebuild();
          if (s.list != &profile_list) *s.list = profile_list;
          keep_in_list(s);
        }
        s.at = phase::list;
      }
      return false;
    case phase::changed:
      if (popup_step(s.popup, popup_input(in, env))) s.at = phase::sliding_out;
      return false;
    case phase::sliding_out:
      // The target lies 10 beyond CHOOSER_OUTSIDE, and the chooser ends once y reaches
      // CHOOSER_OUTSIDE.
      s.y = slide(s.y, CHOOSER_OUTSIDE + 10);
      if (s.y >= CHOOSER_OUTSIDE) {
        s.at = phase::closed;
        // The snapshot is freed on close; s.chosen is left for the caller.
        s.background.reset();
        return true;
      }
      return false;
    case phase::closed:
      return true;
  }
  return true;
}

void draw_profile_list(const profile_chooser_state &s, BITMAP *buffer, DATAFILE *data, int x, int y) {
  if (BITMAP *panel = data_picture(data, IMG_PROFILE_LIST)) draw_sprite(buffer, panel, x - 15, y - 15);
  const int count = count_of(s);

  // The frames and the scroll thumb, translucent.
  const double r = count > 0 ? std::min(1.0, double(CHOOSER_ROWS) / count) : 1.0;
  // Example: with 32 rows and first at 8, r = 0.5, so the thumb is 164 high and is shifted by
  // 8*0.5*328/16 = 82. With 16 rows or fewer, r = 1 and d = 0, a full bar.
  const double d = count > CHOOSER_ROWS ? s.first * (1 - r) * THUMB_SPAN / (count - CHOOSER_ROWS) : 0.0;
  set_trans_blender(0, 0, 0, FRAME_LEVEL);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  const int frame = makecol(25, 25, 25);
  rect(buffer, x + ROW_LEFT, y + 30, x + ROWS_RIGHT, y + ROWS_BOTTOM, frame);
  rect(buffer, x + BAR_LEFT, y + 30, x + ROWS_RIGHT, y + ROWS_BOTTOM, frame);
  rectfill(buffer, x + 257, y + ROWS_TOP + int(d), x + 263, y + int(THUMB_SPAN * r + d), frame);
  solid_mode();

  textout_ex(buffer, data_font(data, FONT_MENU), "wybie. profil ", x + 10, y - 12, -1, -1);
  if (BITMAP *decor = data_picture(data, IMG_PROFILE_LIST_DECOR)) draw_sprite(buffer, decor, x + 270, y + 24);

  FONT *f = data_font(data, FONT_SCROLLER);
  const int line = text_height(f);
  const int ink = makecol(30, 20, 10);
  // The clip keeps long names inside the frame; it is reset to the whole buffer after the rows.
  set_clip_rect(buffer, x + ROW_LEFT + 1, y + 31, x + BAR_LEFT - 1, y + ROWS_BOTTOM - 1);
  for (int row = 0; row < CHOOSER_ROWS && s.first + row < count; row++) {
    const int slot = s.first + row;
    const int ty = y + ROWS_TOP + row * line;
    if (slot == s.selected) {
      // The highlight bar under the selected row.
      set_trans_blender(0, 0, 0, 110);
      drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
      rectfill(buffer, x + ROW_LEFT + 1, ty, x + BAR_LEFT - 1, ty + line - 1, makecol(255, 190, 70));
      solid_mode();
    }
    const char *name = name_at(s, slot);
    // Slot 0 never gets the "(current)" mark.
    const bool current = slot > 0 && names_profile(s, name, s.current.c_str());
    // The create entry gets a different leading glyph from the profile rows.
    textprintf_ex(buffer, f, x + 8, ty, ink, -1, "%c %c %s %s", slot == s.selected ? '>' : ' ', slot == 0 ? '~' : '{',
                  name, current ? "(current)" : "");
  }
  set_clip_rect(buffer, 0, 0, buffer->w - 1, buffer->h - 1);
}

void draw_profile_name_dialog(const text_entry_state &entry, BITMAP *buffer, DATAFILE *data) {
  dim_bitmap(buffer, DIM_LEVEL);
  if (BITMAP *panel = data_picture(data, IMG_PROFILE_DIALOG)) draw_sprite(buffer, panel, 100, 140);
  textout_ex(buffer, data_font(data, FONT_MENU), "Enter profile name:", 140, 149, -1, -1);
  FONT *f = data_font(data, FONT_SCROLLER);
  textout_right_ex(buffer, f, "...and press enter.", 480, 210, makecol(0, 0, 0), -1);
  rectfill(buffer, 139, 191, 480, 210, makecol(255, 255, 255));
  rect(buffer, 139, 191, 480, 210, makecol(80, 80, 80));
  draw_text_entry(entry, buffer);
}

void draw_profile_chooser(const profile_chooser_state &s, BITMAP *buffer, DATAFILE *data) {
  using phase = profile_chooser_state::phase;
  if (s.background) blit(s.background.get(), buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  if (s.at == phase::closed) return;
  // Example: at rest (y = 50) the dim level is 150, and at CHOOSER_OUTSIDE it falls to 0, so the
  // background is not dimmed.
  const int level = std::clamp((CHOOSER_OUTSIDE - s.y) / 3, 0, 255);
  if (level > 0) dim_bitmap(buffer, level);
  draw_profile_list(s, buffer, data, CHOOSER_X, s.y);
  if (s.at == phase::naming) draw_profile_name_dialog(s.entry, buffer, data);
  if (s.at == phase::telling || s.at == phase::asking || s.at == phase::changed) draw_popup(s.popup, buffer, data);
}

profile_ptr profile_chooser(const char *current_name, std::vector<std::string> &list, const profile_screen_env &env) {
  // The buffer is cleared before and after, so keys typed outside the chooser are not read as list
  // commands and keys typed inside it do not reach the caller.
  clear_keybuf();
  profile_chooser_state s = profile_chooser_open(back_buffer, current_name, list, env.data);
  controls none{};
  run_screen(
      {env.player, 1, env.menu ? env.menu : &none},
      [&](const screen_input &in) {
        menu_music_follow_focus();
        return profile_chooser_step(s, in, env) ? screen_next::done : screen_next::go_on;
      },
      [&](BITMAP *buffer) { draw_profile_chooser(s, buffer, env.data); });
  clear_keybuf();
  return std::move(s.chosen);
}

bool change_profile(profile_ptr &current, config &cfg, std::vector<std::string> &list, const profile_screen_env &env,
                    const std::function<void()> &save_config_file) {
  std::string current_name;
  if (current) {
    // The live options are stored and saved first so the current profile keeps them even if
    // another is chosen.
    store_options_into_profile(*current);
    if (profile_save(*current, *env.player) != 0 && env.tell) env.tell("Ooops!", "Failed to save profile.");
    current_name = field_text(current->name);
  }
  profile_ptr chosen = profile_chooser(current_name.c_str(), list, env);
  // With nothing chosen, the current profile, settings and list stay as they were.
  if (!chosen) return false;
  current = std::move(chosen);
  // A name too long for last_profile is truncated.
  std::snprintf(cfg.last_profile, sizeof cfg.last_profile, "%s",
                field_text(current->name).c_str());
  apply_profile_options(*current);
  if (save_config_file) save_config_file();
  // The list is rebuilt so a newly created profile appears in it.
  profile_list_rebuild();
  if (&list != &profile_list) list = profile_list;
  return true;
}
