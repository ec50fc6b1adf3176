#include "play/after_game.h"

#include <cstdio>
#include <utility>

#include "base/close_request.h"
#include "base/display.h"
#include "base/log.h"
#include "media/data_index.h"

namespace {

BITMAP *picture(DATAFILE *data, int index) { return data ? static_cast<BITMAP *>(data[index].dat) : nullptr; }
FONT *font_of(DATAFILE *data, int index) { return data ? static_cast<FONT *>(data[index].dat) : font; }

std::string &field_text(save_dialog_state &s, int field) {
  return field == SAVE_FIELD_NAME ? s.name : field == SAVE_FIELD_FILE_NAME ? s.file_name : s.comment;
}
const std::string &field_text(const save_dialog_state &s, int field) {
  return field == SAVE_FIELD_NAME ? s.name : field == SAVE_FIELD_FILE_NAME ? s.file_name : s.comment;
}

void notice(save_dialog_state &s, const char *title, const char *text, int then) {
  s.popup = popup_open(title, text, false, true);
  s.popup_open = true;
  s.asking_overwrite = false;
  s.after_popup = then;
}

void go_to(save_dialog_state &s, const save_dialog_context &ctx, int field);

void ask_overwrite(save_dialog_state &s) {
  s.popup = popup_open(SAVE_EXISTS_TITLE, SAVE_EXISTS_TEXT, true, false);
  s.popup_open = true;
  s.asking_overwrite = true;
}

void write_save(save_dialog_state &s, const save_dialog_context &ctx) {
  if (s.loaded && write_replay_save({s.name, s.file_name, s.comment}, ctx.replays_dir, *s.loaded)) {
    s.saved = true;
    notice(s, SAVE_DONE, nullptr, SAVE_FIELD_CANCEL);
  } else {
    notice(s, SAVE_FAILED, s.path.c_str(), SAVE_FIELD_FILE_NAME);
  }
}

// The checks in their order; nothing is written until every one has passed.
void try_save(save_dialog_state &s, const save_dialog_context &ctx) {
  const save_check check =
      check_replay_save({s.name, s.file_name, s.comment}, ctx.replays_dir, ctx.temp_checksum, s.loaded, s.path);
  switch (check) {
    case save_check::need_name: go_to(s, ctx, SAVE_FIELD_NAME); return;
    case save_check::need_file_name: go_to(s, ctx, SAVE_FIELD_FILE_NAME); return;
    default: break;
  }
  s.reloaded = true;
  switch (check) {
    case save_check::temp_not_found: notice(s, SAVE_FAILED, SAVE_TEMP_NOT_FOUND, s.first_field); break;
    case save_check::temp_mismatch: notice(s, SAVE_FAILED, SAVE_TEMP_MISMATCH, s.first_field); break;
    case save_check::exists: ask_overwrite(s); break;
    default: write_save(s, ctx); break;
  }
}

void open_entry(save_dialog_state &s, const save_dialog_context &ctx, int field) {
  const int size = field == SAVE_FIELD_COMMENT ? SAVE_COMMENT_SIZE : SAVE_TEXT_SIZE;
  s.entry = text_entry_open(field_text(s, field).c_str(), SAVE_FIELD_WIDTH, size, font_of(ctx.data, FONT_SCROLLER),
                            SAVE_FIELD_X, SAVE_ROWS[field].box_y + 1, makecol(0, 0, 0), makecol(255, 255, 255));
  s.entry.name_field = field != SAVE_FIELD_COMMENT;
}

void go_to(save_dialog_state &s, const save_dialog_context &ctx, int field) {
  s.field = field;
  switch (field) {
    case SAVE_FIELD_NAME:
    case SAVE_FIELD_COMMENT: open_entry(s, ctx, field); break;
    case SAVE_FIELD_FILE_NAME: {
      const replay *last = s.reloaded ? s.loaded.get() : ctx.last_game;
      if (s.file_name.empty() && !s.name.empty() && last)
        s.file_name = proposed_replay_file_name(s.name, last->score, last->floor, last->combo);
      open_entry(s, ctx, field);
      break;
    }
    case SAVE_FIELD_SAVE: try_save(s, ctx); break;
    default: break;
  }
}

// Where a field's entry leads when it ends.
int next_field(const save_dialog_state &s, int field, int how) {
  if (how == TEXT_ENTRY_ESCAPE) return SAVE_FIELD_CANCEL;
  switch (field) {
    case SAVE_FIELD_NAME: return SAVE_FIELD_FILE_NAME;
    case SAVE_FIELD_FILE_NAME: return SAVE_FIELD_COMMENT;
    default: return how == TEXT_ENTRY_ENTER ? SAVE_FIELD_SAVE : s.first_field;
  }
}

}  // namespace

save_dialog_state save_dialog_open(const save_dialog_context &ctx) {
  log_msg("  save replay selected");
  save_dialog_state s;
  s.name = ctx.guest ? "" : ctx.profile_name;
  s.first_field = ctx.guest ? SAVE_FIELD_NAME : SAVE_FIELD_FILE_NAME;
  go_to(s, ctx, s.first_field);
  return s;
}

bool save_dialog_step(save_dialog_state &s, const save_dialog_context &ctx, const screen_input &in) {
  if (s.field == SAVE_FIELD_CANCEL) return true;
  if (s.popup_open) {
    if (!popup_step(s.popup, in)) return false;
    s.popup_open = false;
    if (s.asking_overwrite) {
      s.asking_overwrite = false;
      if (s.popup.answer == POPUP_YES) write_save(s, ctx);
      else go_to(s, ctx, SAVE_FIELD_FILE_NAME);
    } else {
      go_to(s, ctx, s.after_popup);
    }
    return s.field == SAVE_FIELD_CANCEL;
  }
  const int field = s.field;
  const int how = text_entry_step(s.entry, in);
  field_text(s, field) = s.entry.text;
  if (how == TEXT_ENTRY_GOES_ON) return false;
  // Names reach file names and the replay's name: only the name alphabet stays.
  if (field != SAVE_FIELD_COMMENT) field_text(s, field) = save_name_filter(field_text(s, field));
  go_to(s, ctx, next_field(s, field, how));
  return s.field == SAVE_FIELD_CANCEL;
}

void draw_save_dialog(const save_dialog_state &s, const save_dialog_context &ctx, BITMAP *under, BITMAP *buffer) {
  if (under) blit(under, buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  if (BITMAP *panel = picture(ctx.data, IMG_BROWSER_PANEL)) stretch_sprite(buffer, panel, 120, 140, 380, 200);
  textout_ex(buffer, font_of(ctx.data, FONT_MENU), SAVE_DIALOG_TITLE, 140, 150, -1, -1);
  FONT *f = font_of(ctx.data, FONT_SCROLLER);
  textout_ex(buffer, f, SAVE_DIALOG_HINT, 320, 312, makecol(80, 80, 80), -1);
  for (int row = 0; row < 3; row++) {
    const save_row &r = SAVE_ROWS[row];
    textout_ex(buffer, f, r.label, SAVE_FIELD_X, r.label_y, makecol(0, 0, 0), -1);
    rectfill(buffer, 139, r.box_y, 480, r.box_y + 19, makecol(255, 255, 255));
    rect(buffer, 139, r.box_y, 480, r.box_y + 19, makecol(80, 80, 80));
    if (row == s.field && !s.popup_open) draw_text_entry(s.entry, buffer);
    else textout_ex(buffer, f, field_text(s, row).c_str(), 142, r.box_y + 1, makecol(50, 50, 50), -1);
  }
  if (s.popup_open) draw_popup(s.popup, buffer, ctx.data);
}

bool save_replay_dialog(save_dialog_context ctx, controls &player, controls &menu, replay_ptr &current_replay) {
  const bitmap_owner under = copy_picture(back_buffer);
  ctx.last_game = current_replay.get();
  save_dialog_state s = save_dialog_open(ctx);
  clear_keybuf();
  run_screen(
      {&player, 0, &menu},
      // Inside the after-game menu the music is left alone when the window's focus changes.
      [&](const screen_input &in) { return save_dialog_step(s, ctx, in) ? screen_next::done : screen_next::go_on; },
      [&](BITMAP *buffer) { draw_save_dialog(s, ctx, under.get(), buffer); });
  clear_keybuf();
  if (under) blit(under.get(), back_buffer, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
  if (s.reloaded) current_replay = std::move(s.loaded);
  return s.saved;
}

void draw_after_game_background(BITMAP *buffer, BITMAP *game_over_picture, DATAFILE *data,
                                const std::function<void(BITMAP *)> &draw_band) {
  if (game_over_picture) blit(game_over_picture, buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  else clear_bitmap(buffer);
  // Only the pixels of an odd column in an odd row keep their colour: the game shows through a
  // dark screen.
  const int black = makecol(0, 0, 0);
  for (int k = 0; k <= 638; k += 2) {
    vline(buffer, k, 0, 480, black);
    hline(buffer, 0, k, 640, black);
  }
  if (BITMAP *panel = picture(data, IMG_AFTER_GAME_PANEL)) draw_sprite(buffer, panel, 120, 140);
  if (draw_band) draw_band(buffer);
}

int after_game_menu(const after_game_context &ctx) {
  log_msg(" replay_menu launched");
  const bitmap_owner game_over_picture = copy_picture(back_buffer);
  menu_background background;
  if (ctx.step_band) background.step = [&ctx](const screen_input &) { ctx.step_band(); };
  background.draw = [&](BITMAP *buffer) {
    draw_after_game_background(buffer, game_over_picture.get(), ctx.data, ctx.draw_band);
  };
  menu_hooks hooks;
  hooks.follow_music = false;  // the game's music is not the menu's to restart
  hooks.view_profile = ctx.view_profile ? ctx.view_profile : [] {};
  for (;;) {
    const int code = handle_menu(ctx.menu, *ctx.style, *ctx.player, background, AFTER_GAME_MENU_X, AFTER_GAME_MENU_Y,
                                 0, hooks);
    switch (code) {
      case CMD_PLAY_CLASSIC: log_msg("  play again selected"); return 1;
      case CMD_VIEW_REPLAY:
        log_msg("  view replay selected");
        if (ctx.watch_last_game) ctx.watch_last_game();
        break;
      case CMD_SAVE_REPLAY: {
        replay_ptr none;
        save_replay_dialog(ctx.save, *ctx.player, ctx.style->menu_controls,
                           ctx.current_replay ? *ctx.current_replay : none);
        break;
      }
      case CMD_BACK: return 0;
      default: break;
    }
    // Closing: back to the main loop as "Wstecz" goes, never to another game.
    if (close_requested()) {
      log_msg("  after-game menu closed by a close request");
      return 0;
    }
  }
}
