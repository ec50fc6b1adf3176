/*
 * Runs the first-run name dialog as a state machine. In naming, keys go to the text entry; a
 * finished entry either creates a profile, falls back to the guest, or starts a new pass. In
 * telling, a popup shows the outcome, and done ends the dialog. first_run_dialog drives the step
 * and draw functions through run_screen, writes the name to cfg once a profile exists, and
 * afterwards hands over the profile and rebuilds the profile list.
 */
#include "ui/first_run.h"

#include <cstdio>
#include <cstring>

#include "base/display.h"
#include "base/fixed_text.h"
#include "media/data_index.h"
#include "media/data_object.h"
#include "media/sound.h"

namespace {

constexpr int NAME_SIZE = 32;
constexpr int ENTRY_X = 130, ENTRY_Y = 240, ENTRY_WIDTH = 300;

std::string name_of(const profile &p) { return field_text(p.name); }

// finish decides whether closing the popup ends the dialog or returns to naming.
void tell(first_run_state &s, const char *title, const char *text, bool finish) {
  s.popup = popup_open(title, text, false, true);
  s.at = first_run_state::phase::telling;
  s.finish_after_popup = finish;
}

// A new pass: the panel again with the field continuing the typed text.
void again(first_run_state &s) {
  // Only released is cleared; the typed text stays, so a rejected name can be edited rather than
  // retyped.
  s.entry.released = false;
  s.at = first_run_state::phase::naming;
}

}  // namespace

first_run_state first_run_open(BITMAP *under, DATAFILE *data) {
  first_run_state s;
  s.background = copy_picture(under, DIM_LEVEL);
  s.entry = text_entry_open("", ENTRY_WIDTH, NAME_SIZE, data_font(data, FONT_SCROLLER), ENTRY_X, ENTRY_Y,
                            makecol(0, 0, 0), -1);
  s.entry.name_field = true;
  return s;
}

bool first_run_step(first_run_state &s, const screen_input &in, const profile_screen_env &env) {
  using phase = first_run_state::phase;
  switch (s.at) {
    case phase::naming: {
      menu_music_follow_focus();
      const int r = text_entry_step(s.entry, in);
      // Every other outcome leads to a popup or a new pass, so the step keeps returning false
      // until a finishing popup closes.
      if (r == TEXT_ENTRY_GOES_ON) return false;
      // Leaving the entry just starts another pass; nothing is created.
      if (r == TEXT_ENTRY_LEAVE) {
        again(s);
      } else if (r == TEXT_ENTRY_ESCAPE) {
        tell(s, "Oh Well...", "You can create a profile later in the OPTIONS menu.", true);
        // An existing guest profile is preferred, and one is created only when loading fails;
        // apply_profile_options runs only on this guest path.
        s.chosen = profile_load(GUEST_PROFILE, *env.player);
        if (!s.chosen) s.chosen = profile_create(GUEST_PROFILE, true, *env.player);
        if (s.chosen) apply_profile_options(*s.chosen);
      } else if (s.entry.text.empty()) {
        again(s);
      } else {
        // The sanitized form is both the stored name and the one shown in the greeting.
        const std::string name = sanitize_name(s.entry.text);
        create_failure why = create_failure::none;
        if (profile_ptr p = profile_create(name.c_str(), false, *env.player, &why)) {
          s.chosen = std::move(p);
          // snprintf cuts a long name to fit the 64-byte title.
          char title[64];
          std::snprintf(title, sizeof title, "Witaj   %s!", name.c_str());
          tell(s, title, "Twoj profil zostal utworzony! ", true);
        } else if (why == create_failure::name_taken) {
          tell(s, "Ooops!", "That profile name is taken.", false);
        } else {
          tell(s, "Ooops!", "Failed to create profile.", false);
        }
      }
      return false;
    }
    case phase::telling:
      if (!popup_step(s.popup, in)) return false;
      if (!s.finish_after_popup) {
        again(s);
        return false;
      }
      // Freeing the copied picture here means that draw_first_run draws nothing once done.
      s.at = phase::done;
      s.background.reset();
      return true;
    case phase::done:
      return true;
  }
  return true;
}

void draw_first_run(const first_run_state &s, BITMAP *buffer, DATAFILE *data) {
  if (s.background) blit(s.background.get(), buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  if (s.at == first_run_state::phase::done) return;
  if (BITMAP *panel = data_picture(data, IMG_WELCOME_PANEL)) draw_sprite(buffer, panel, 100, 120);
  textout_ex(buffer, data_font(data, FONT_MENU), " Witamy w Skyhop ", 130, 127, -1, -1);
  FONT *f = data_font(data, FONT_SCROLLER);
  const int black = makecol(0, 0, 0);
  textout_ex(buffer, f, "Yo, wazup? In Skyhop, all your highscores", 130, 160, black, -1);
  textout_ex(buffer, f, "and progress will be stored in a personal profile.", 130, 175, black, -1);
  textout_ex(buffer, f, "AWESOME!", 130, 190, black, -1);
  textout_ex(buffer, f, "Please enter a name for your profile:", 130, 220, black, -1);
  textout_right_ex(buffer, f, "...and press enter.", 430, 260, black, -1);
  // The white field is drawn around the entry's position (x 130, y 240, 300 wide), so the typed
  // text lands inside it.
  rectfill(buffer, 129, 240, 430, 258, makecol(255, 255, 255));
  rect(buffer, 129, 240, 430, 258, makecol(80, 80, 80));
  draw_text_entry(s.entry, buffer);
  // The popup is drawn last, over the panel.
  if (s.at == first_run_state::phase::telling) draw_popup(s.popup, buffer, data);
}

void first_run_dialog(profile_ptr &current, config &cfg, std::vector<std::string> &list, const profile_screen_env &env,
                      const std::function<void()> &save_config) {
  clear_keybuf();
  first_run_state s = first_run_open(back_buffer, env.data);
  controls none{};
  bool named = false;
  run_screen(
      {env.player, 0, env.menu ? env.menu : &none},
      [&](const screen_input &in) {
        const bool done = first_run_step(s, in, env);
        // named keeps the write and save to once, on the first tick that has a profile.
        if (s.chosen && !named) {
          named = true;
          std::snprintf(cfg.last_profile, sizeof cfg.last_profile, "%s", name_of(*s.chosen).c_str());
          if (save_config) save_config();
        }
        return done ? screen_next::done : screen_next::go_on;
      },
      [&](BITMAP *buffer) { draw_first_run(s, buffer, env.data); });
  // Emptied again so keys typed in the dialog do not reach the next screen.
  clear_keybuf();
  if (s.chosen) {
    current = std::move(s.chosen);
    // Written again from the profile now in current.
    std::snprintf(cfg.last_profile, sizeof cfg.last_profile, "%s", name_of(*current).c_str());
  }
  profile_list_rebuild();
  // list may be profile_list itself; then the copy is skipped.
  if (&list != &profile_list) list = profile_list;
}
