/*
 * Shows the instructions page and the credits over the title background, each faded in, run
 * through run_screen until it ends and faded out. The credits also lower the menu music from the
 * given volume in equal steps over CREDITS_TICKS ticks, or end early on Escape.
 */
#include "ui/info_screens.h"

#include <cmath>

#include "base/display.h"
#include "base/input.h"
#include "base/frame_driver.h"
#include "base/screen_fades.h"
#include "media/data_index.h"
#include "media/sound.h"

namespace {

constexpr int FADE_STEP = 16;

// Without a datafile there is no picture, and text falls back to Allegro's default font.
BITMAP *picture(DATAFILE *data, int index) { return data ? static_cast<BITMAP *>(data[index].dat) : nullptr; }
FONT *font_of(DATAFILE *data, int index) { return data ? static_cast<FONT *>(data[index].dat) : font; }

// When the title picture is missing, the buffer is cleared instead.
void title_background(BITMAP *buffer, DATAFILE *data) {
  if (BITMAP *bg = picture(data, IMG_TITLE_BACKGROUND)) blit(bg, buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  else clear_bitmap(buffer);
}

}  // namespace

void draw_instructions(BITMAP *buffer, DATAFILE *data) {
  title_background(buffer, data);
  if (BITMAP *page = picture(data, IMG_INSTRUCTIONS)) draw_sprite(buffer, page, 0, 0);
}

bool instructions_step(const screen_input &in) {
  return (in.player & ACT_JUMP) || in.held(KEY_ESC) || in.held(KEY_ENTER);
}

void show_instructions(DATAFILE *data, controls &player) {
  const input_sources sources{&player, 0, nullptr};
  // The key that chose the instructions must not close them at once. Until it is let go the
  // screen keeps the picture it had: the page first appears through its fade-in.
  run_screen(sources, [](const screen_input &in) { return in.any_action() ? screen_next::go_on : screen_next::done; },
             [](BITMAP *) {});
  // The page is drawn into back_buffer before the fade, so the fade-in shows it rather than the
  // previous picture.
  draw_instructions(back_buffer, data);
  fade_in_screen(back_buffer, FADE_STEP);
  run_screen(
      sources,
      [](const screen_input &in) {
        menu_music_follow_focus();
        return instructions_step(in) ? screen_next::done : screen_next::go_on;
      },
      [data](BITMAP *buffer) { draw_instructions(buffer, data); });
  fade_out_screen(FADE_STEP);
}

credits_state credits_open(int music_volume) {
  credits_state s;
  s.volume = music_volume;
  // fall is the volume lost per tick, kept as a double so small steps are not rounded away.
  // Example: volume 200 over 400 ticks falls 0.5 a tick.
  s.fall = music_volume / double(CREDITS_TICKS);
  return s;
}

// Rounded to the nearest whole level, so a tiny negative remainder near the end gives 0.
int credits_volume(const credits_state &s) { return static_cast<int>(std::lround(s.volume)); }

bool credits_step(credits_state &s, const screen_input &in) {
  // The end is tested before the volume is applied, so the last volume set is one step above zero:
  // volume - (CREDITS_TICKS - 1) * fall, which equals fall.
  if (in.held(KEY_ESC) || s.ticks >= CREDITS_TICKS) return true;
  menu_music_follow_focus();
  menu_music_volume(credits_volume(s));
  s.volume -= s.fall;
  s.ticks++;
  return false;
}

void draw_credits(BITMAP *buffer, DATAFILE *data) {
  clear_bitmap(buffer);
  title_background(buffer, data);
  if (BITMAP *logo = picture(data, IMG_LOGO_FIRST)) draw_sprite(buffer, logo, (buffer->w - logo->w) / 2, 10);
  textout_centre_ex(buffer, font_of(data, FONT_CREDITS), " Wersja PL: Ola Nowak ", 320, 280, -1, -1);
  FONT *big = font_of(data, FONT_BIG);
  textout_centre_ex(buffer, big, "PROJEKT & KOD: Skyhop Team", 320, 360, -1, -1);
  textout_centre_ex(buffer, big, "MUZA i SFX: Skyhop Team", 320, 390, -1, -1);
  textout_centre_ex(buffer, big, "GRAFIKA: Skyhop Team", 320, 420, -1, -1);
}

void show_credits(DATAFILE *data, int music_volume) {
  // As with the instructions, the page is drawn into back_buffer first, so the fade-in shows it.
  draw_credits(back_buffer, data);
  fade_in_screen(back_buffer, FADE_STEP);
  credits_state s = credits_open(music_volume);
  run_screen({nullptr, 0, nullptr},
             [&s](const screen_input &in) { return credits_step(s, in) ? screen_next::done : screen_next::go_on; },
             [data](BITMAP *buffer) { draw_credits(buffer, data); });
  fade_out_screen(FADE_STEP);
}
