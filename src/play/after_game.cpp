/*
 * Runs the after-game menu over a darkened copy of the game-over picture, with the menu panel and
 * the message band drawn on top. It loops on handle_menu until a choice leaves it, and saving a
 * replay opens the save dialog and then shows the menu again.
 */
#include "play/after_game.h"

#include <utility>

#include "base/close_request.h"
#include "base/display.h"
#include "base/log.h"
#include "media/data_index.h"
#include "media/data_object.h"
#include "ui/screen.h"

void draw_after_game_background(BITMAP *buffer, BITMAP *game_over_picture, DATAFILE *data,
                                const std::function<void(BITMAP *)> &draw_band) {
  if (game_over_picture) blit(game_over_picture, buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  else clear_bitmap(buffer);
  // The game shows through a dark screen.
  darken_picture(buffer);
  if (BITMAP *panel = data_picture(data, IMG_AFTER_GAME_PANEL)) draw_sprite(buffer, panel, 120, 140);
  if (draw_band) draw_band(buffer);
}

after_game_choice after_game_menu(const after_game_context &ctx) {
  menu_background background;
  // The band is stepped only when the caller gave a step function. The lambdas capture ctx by
  // reference, which stays valid for the whole loop.
  if (ctx.step_band) background.step = [&ctx](const screen_input &) { ctx.step_band(); };
  background.draw = [&](BITMAP *buffer) {
    draw_after_game_background(buffer, ctx.game_over_picture, ctx.data, ctx.draw_band);
  };
  menu_hooks hooks;
  hooks.follow_music = false;  // the game's music is not the menu's to restart
  // An empty view_profile is replaced by a lambda that does nothing, so the hooks always hold
  // something callable.
  hooks.view_profile = ctx.view_profile ? ctx.view_profile : [] {};
  for (;;) {
    const int code = handle_menu(ctx.menu, *ctx.style, *ctx.player, background, AFTER_GAME_MENU_X, AFTER_GAME_MENU_Y,
                                 0, hooks);
    switch (code) {
      case CMD_PLAY_CLASSIC: log_msg("  play again selected"); return after_game_choice::play_again;
      case CMD_VIEW_REPLAY: log_msg("  view replay selected"); return after_game_choice::watch_last_game;
      case CMD_SAVE_REPLAY: {
        // The dialog takes a replay by reference, so this empty pointer is passed when the caller
        // has no current replay.
        replay_ptr none;
        save_replay_dialog(ctx.save, *ctx.player, ctx.style->menu_controls,
                           ctx.current_replay ? *ctx.current_replay : none);
        break;
      }
      case CMD_BACK: return after_game_choice::back;
      default: break;
    }
    // Closing: back to the main loop as "Wstecz" goes, never to another game.
    if (close_requested()) {
      log_msg("  after-game menu closed by a close request");
      return after_game_choice::back;
    }
  }
}
