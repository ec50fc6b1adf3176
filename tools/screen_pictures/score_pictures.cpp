// The high-score screen full, scrolled and empty, and the guest's initials on the game-over panel.
#include <cstdio>

#include "game/input_flags.h"
#include "media/data_index.h"
#include "online/online_boards.h"
#include "play/game_over_draw.h"
#include "screen_pictures.h"
#include "ui/hiscore_screen.h"
#include "ui/initials_entry.h"

namespace {

// Fifteen tables: the first ones full, the jump tables with fewer rows, the last two empty.
hiscore_table_set sample_tables() {
  static const char *const names[] = {"Ola", "Hopster", "ABC", "Bartek_K", "Zuza"};
  hiscore_table_set set;
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) {
    set[std::size_t(i)] = hiscore_create(HISCORE_HEADINGS[std::size_t(i)]);
    hiscore_reset(*set[std::size_t(i)], HISCORE_DEFAULT_NAME);
    const int rows = i < 10 ? 5 : i < 13 ? 3 : 0;
    for (int r = 0; r < rows; r++) {
      hiscore_entry &row = set[std::size_t(i)]->rows[std::size_t(r)];
      std::snprintf(row.name, sizeof row.name, "%s", names[(r + i) % 5]);
      row.score = uint32_t((i == 0 ? 12480 : 980 - 37 * i) - r * (i == 0 ? 1730 : 61));
    }
  }
  return set;
}

hiscore_table_set empty_tables() {
  hiscore_table_set set;
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) {
    set[std::size_t(i)] = hiscore_create(HISCORE_HEADINGS[std::size_t(i)]);
    hiscore_reset(*set[std::size_t(i)], HISCORE_DEFAULT_NAME);
  }
  return set;
}

// The screen over the main menu, after `ticks` ticks of the input.
void hiscores(picture_context &ctx, BITMAP *out, const hiscore_table_set &tables, uint8_t bits, int ticks) {
  menu_session s;
  open_main_menu(ctx, s);
  press_menu_bits(s, ACT_DOWN, 3);  // "Wyniki"
  draw_menu_session(s, out);
  hiscore_screen h = hiscore_screen_open(out, tables, HISCORE_HEADINGS, ctx.data);
  hiscore_screen_step(h, screen_input{});
  screen_input in;
  in.player = bits;
  for (int t = 0; t < ticks; t++) hiscore_screen_step(h, in);
  for (int t = 0; t < 40; t++) hiscore_screen_step(h, screen_input{});
  draw_hiscore_screen(h, out, ctx.data);
}

void hiscores_full(picture_context &ctx, BITMAP *out) { hiscores(ctx, out, sample_tables(), 0, 0); }
void hiscores_scrolled(picture_context &ctx, BITMAP *out) { hiscores(ctx, out, sample_tables(), ACT_DOWN, 200); }
void hiscores_empty(picture_context &ctx, BITMAP *out) { hiscores(ctx, out, empty_tables(), 0, 0); }

// Where the game-over panel stops sliding in: from 480 a tenth of the way toward 130 per tick
// until it is no lower than 140, in single precision.
int panel_rest() {
  float y = 480.0f;
  while (y > 140.0f) y = y + (130.0f - y) * 0.1f;
  return static_cast<int>(y);
}

// A guest's game placed in three tables: two initials typed, the third being chosen; or all
// three in, with the confirmation mark while the panel counts down.
void initials(picture_context &ctx, BITMAP *out, bool complete) {
  blit(ctx.picture_at(IMG_TITLE_BACKGROUND), out, 0, 0, 0, 0, 640, 480);
  const int py = panel_rest();
  game_over_results results;
  results.values[0] = 2350;
  results.values[1] = 184;
  results.values[2] = 31;
  results.places[0] = 2;
  results.places[1] = 4;
  results.places[2] = 5;
  results.guest_profile = true;
  draw_game_over_panel(out, ctx.data, ctx.picture_at(IMG_GAME_OVER_HISCORE_PANEL), py, results, true);
  initials_state s;
  for (char c : {'o', 'l'}) {
    screen_input in;
    in.keys.typed[0] = c;
    in.keys.typed_count = 1;
    initials_step(s, in);
  }
  for (int i = 0; i < 2; i++) {
    initials_step(s, screen_input{});
    screen_input right;
    right.player = ACT_RIGHT;
    initials_step(s, right);
  }
  if (complete) {
    initials_step(s, screen_input{});
    screen_input jump;
    jump.player = ACT_JUMP;
    initials_step(s, jump);
  }
  draw_initials_entry(s, out, ctx.font_at(FONT_BIG), py, 4);
}

void initials_half_typed(picture_context &ctx, BITMAP *out) { initials(ctx, out, false); }
void initials_complete(picture_context &ctx, BITMAP *out) { initials(ctx, out, true); }

// The online boards with both answers in: the day's board with the player among the ten, the
// score board with the player further down, under the top ten.
void online_boards(picture_context &ctx, BITMAP *out) {
  static const char *const names[] = {"Chmura", "Ola", "Bartek_K", "Zuza", "Hopster"};
  static const char *const others[] = {"Bartek_K", "Wspinacz", "Hopster", "Chmura", "Zuza"};
  online_boards_screen s;
  s.day = "2026-12-14";
  s.own_name = "Ola";
  board_answer daily, score;
  daily.ok = score.ok = true;
  for (int i = 0; i < 10; i++) {
    daily.rows.push_back({i + 1, i < 5 ? names[i] : "Gracz_" + std::to_string(i), 4710 - 290 * i});
    score.rows.push_back({i + 1, i < 5 ? others[i] : "Gracz_" + std::to_string(i + 20),
                          18250 - 1130 * i});
  }
  score.rows.push_back({37, "Ola", 6120});
  daily.total = 57;
  score.total = 412;
  s.daily = daily;
  s.score = score;
  clear_to_color(out, makecol(0, 0, 0));
  draw_online_boards(s, out, ctx.font_at(FONT_SCROLLER));
}

}  // namespace

std::vector<picture> score_pictures() {
  return {
      {"hiscores_full", hiscores_full},
      {"hiscores_scrolled", hiscores_scrolled},
      {"hiscores_empty", hiscores_empty},
      {"initials_half_typed", initials_half_typed},
      {"initials_complete", initials_complete},
      {"online_boards", online_boards},
  };
}
