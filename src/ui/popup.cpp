/*
 * Runs a modal message box as a small state machine. popup_open makes the state, and popup_step
 * advances it one tick at a time through three phases: wait for every key to be released, read the
 * answer, then wait for release again. draw_popup paints the state over the current buffer. popup
 * runs these in a run_screen loop over a saved copy of back_buffer.
 */
#include "ui/popup.h"

#include "base/display.h"
#include "base/frame_driver.h"
#include "base/screen_fades.h"
#include "base/input.h"
#include "media/data_index.h"
#include "media/data_object.h"

namespace {

constexpr int PANEL_X = 103, PANEL_Y = 130;
constexpr int YES_X = 240, NO_X = 365, BUTTON_Y = 220;

}  // namespace

popup_state popup_open(const char *title, const char *text, bool ask, bool hint) {
  popup_state s;
  // A null title or text becomes an empty string, so drawing never gets a null pointer and an
  // empty text draws no line.
  s.title = title ? title : "";
  s.text = text ? text : "";
  s.ask = ask;
  s.hint = hint;
  return s;
}

bool popup_step(popup_state &s, const screen_input &in) {
  // The player's and the menu's bits are merged so either set of controls answers.
  const uint8_t both = in.player | in.menu;
  switch (s.at) {
    case popup_state::phase::wait_release:
      // A key still held from whatever opened the popup would otherwise answer it at once.
      if (!in.any_action() && !in.held(KEY_ESC)) s.at = popup_state::phase::open;
      return false;
    case popup_state::phase::open:
      if (both & ACT_LEFT) s.answer = POPUP_YES;
      // If left and right come in the same tick, right is checked last, so the answer is no.
      if (both & ACT_RIGHT) s.answer = POPUP_NO;
      if (in.held(KEY_ESC)) {
        s.answer = POPUP_NO;
        s.at = popup_state::phase::closing;
      } else if ((both & ACT_JUMP) || (in.menu & ACT_SELECT)) {
        s.at = popup_state::phase::closing;
      }
      return false;
    case popup_state::phase::closing:
      // The popup ends only when nothing is held, so the closing key does not leak into the screen
      // underneath.
      return !in.any_action() && !in.held(KEY_ESC) && !in.held(KEY_ENTER);
  }
  return false;
}

void draw_popup(const popup_state &s, BITMAP *buffer, DATAFILE *data) {
  dim_bitmap(buffer, DIM_LEVEL);
  if (BITMAP *panel = data_picture(data, IMG_POPUP_PANEL)) draw_sprite(buffer, panel, PANEL_X, PANEL_Y);
  textout_centre_ex(buffer, data_font(data, FONT_MENU), s.title.c_str(), 320, 135, -1, -1);
  FONT *small = data_font(data, FONT_SCROLLER);
  if (!s.text.empty()) textout_centre_ex(buffer, small, s.text.c_str(), 320, 180, makecol(0, 0, 0), -1);
  if (s.hint) textout_right_ex(buffer, small, "(enter by kontynu.)", 520, 200, makecol(80, 80, 80), -1);
  // The buttons appear only once input is being read.
  if (s.ask && s.at != popup_state::phase::wait_release) {
    const bool yes = s.answer == POPUP_YES;
    if (BITMAP *b = data_picture(data, yes ? IMG_YES_HIGHLIGHTED : IMG_YES)) draw_sprite(buffer, b, YES_X, BUTTON_Y);
    if (BITMAP *b = data_picture(data, yes ? IMG_NO : IMG_NO_HIGHLIGHTED)) draw_sprite(buffer, b, NO_X, BUTTON_Y);
  }
}

int popup(DATAFILE *data, controls &player, controls &menu, const char *title, const char *text, bool ask,
          bool hint) {
  // If the copy fails, the popup draws over whatever the buffer holds and nothing is restored
  // afterwards.
  const bitmap_owner under = copy_picture(back_buffer);
  popup_state s = popup_open(title, text, ask, hint);
  run_screen(
      {&player, 0, &menu},
      [&](const screen_input &in) {
        if (!popup_step(s, in)) return screen_next::go_on;
        // Keys typed while the popup was up are dropped so the next screen does not read them.
        clear_keybuf();
        return screen_next::done;
      },
      [&](BITMAP *buffer) {
        if (under) blit(under.get(), buffer, 0, 0, 0, 0, buffer->w, buffer->h);
        draw_popup(s, buffer, data);
      });
  // Put the picture back as it was before the popup darkened it.
  if (under) {
    blit(under.get(), back_buffer, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    present(back_buffer);
  }
  return s.answer;
}
