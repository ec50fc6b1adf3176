/*
 * Draws one frame of the play screen onto a back buffer, back to front: background, hurry-up sign,
 * floors, stars, an optional overlay, the character, walls, combo meter, clock, combo banner,
 * score and, when the game is not recording, the replay marks. Every image and font is fetched by
 * index from the datafile in play_screen_sources. Positions, frames and image indices come from
 * small public functions that drawing only calls, so they can be computed without a bitmap. The
 * only state written is frames_drawn, which draw_play_screen advances and the blinking replay
 * label reads; start_replay_panel sets the view's name-line fields that the panel uses.
 */
#include "play/play_screen.h"

#include <allegro.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/timing.h"
#include "game/numbers.h"
#include "media/character.h"
#include "media/data_index.h"
#include "ui/rule_names.h"

namespace {

// The last tile set and sign the start floor can reach; the row counter adds one more past
// row 5000.
constexpr int IMG_FLOOR_LAST_SET = 44;
constexpr int IMG_SIGN_LAST_SET = 109;

template <std::size_t N>
const char *name_of(const char *const (&names)[N], int32_t value) {
  // A negative or too large value gives the empty string, so a setting outside the name table
  // prints only the suffix word; with three names, value 3 gives "".
  return value >= 0 && static_cast<std::size_t>(value) < N ? names[value] : "";
}

BITMAP *image(const play_screen_sources &src, int index) {
  // Precondition: index names an entry of src.data that holds a bitmap; the cast does not check
  // it.
  return static_cast<BITMAP *>(src.data[index].dat);
}
FONT *font_at(const play_screen_sources &src, int index) {
  return static_cast<FONT *>(src.data[index].dat);
}

BITMAP *frame_bitmap(BITMAP *const *frames, int n) {
  // No frames loaded or a frame number outside 0 .. CHARACTER_FRAME_COUNT-1 gives nullptr, which
  // the callers take as nothing to draw or zero size.
  return frames && n >= 0 && n < CHARACTER_FRAME_COUNT ? frames[n] : nullptr;
}

using rules_math::trunc_int;

// Background: the view's five tiles, moving at half the speed of the floors.
void draw_background(BITMAP *bmp, const game_state &game, const play_view &view,
                     const play_screen_sources &src) {
  const int32_t scroll = game.map.scroll;
  for (int i = 0; i < 5; i++) {
    BITMAP *tile = image(src, IMG_BACKGROUND_FIRST + view.slots[std::size_t(i)]);
    // (scroll % 256) / 2 is 0..127, half the floors' speed; tile 0 starts above the screen so the
    // strip has no gap. Scroll 300: offset 22, tiles at y -106, 22, 150, 278, 406.
    blit(tile, bmp, 0, 0, 37, 128 * (i - 1) + (scroll % 256) / 2, tile->w, tile->h);
  }
}

void draw_floors(BITMAP *bmp, const game_state &game, const play_screen_sources &src) {
  const int32_t scroll = game.map.scroll;
  FONT *label_font = font_at(src, FONT_SCROLLER);
  const int shadow = makecol(55, 55, 55);
  const int white = makecol(255, 255, 255);
  // Row r sits at y 16 * (29 - r), so higher indices are higher on screen; drawing from the top
  // row down puts each lower row's sprites over the row above.
  for (int r = ROW_COUNT - 1; r >= 0; r--) {
    const floor_row &row = game.map.rows[r];
    if (row.kind != ROW_FLOOR) continue;
    const int y = 16 * (29 - r) + scroll % 16;
    const int t = floor_tile_image(row, src.start_floor);
    draw_sprite(bmp, image(src, t), 16 * row.left - 5, y - 6);
    BITMAP *middle = image(src, t + 1);
    for (int c = row.left + 1; c <= row.right - 1; c++) draw_sprite(bmp, middle, 16 * c, y - 6);
    // A row whose right is not past its left still gets a right end one column after the left end,
    // so every floor shows at least its two end pieces.
    const int end_column = row.right > row.left ? row.right : row.left + 1;
    draw_sprite(bmp, image(src, t + 2), 16 * end_column, y - 6);
    // A label of 0 means the row has no sign.
    if (row.label == 0) continue;
    BITMAP *sign = image(src, sign_image(row, src.start_floor));
    // The sign sits at the middle column, rounded down: left 2, right 9 puts it at column 5, x 80.
    const int xs = 16 * (row.left + (row.right - row.left) / 2);
    const int ys = y + 10;
    draw_sprite(bmp, sign, xs, ys);
    char text[16];
    std::snprintf(text, sizeof text, "%d", row.label);
    const int xc = xs + sign->w / 2;
    // Four dark copies one pixel below, right, left and above the white one at (xc+1, ys+6) give
    // the number an outline.
    textout_centre_ex(bmp, label_font, text, xc + 1, ys + 7, shadow, -1);
    textout_centre_ex(bmp, label_font, text, xc + 2, ys + 6, shadow, -1);
    textout_centre_ex(bmp, label_font, text, xc, ys + 6, shadow, -1);
    textout_centre_ex(bmp, label_font, text, xc + 1, ys + 5, shadow, -1);
    textout_centre_ex(bmp, label_font, text, xc + 1, ys + 6, white, -1);
  }
}

void draw_particles(BITMAP *bmp, const game_state &game, const play_screen_sources &src) {
  for (const particle &p : game.particles) {
    // A particle with life 0 is an unused slot.
    if (p.life == 0) continue;
    // The frame's low three bits cycle through eight star images; the position is 16.16 fixed and
    // converted to pixels.
    draw_sprite(bmp, image(src, IMG_STAR_FIRST + (p.frame & 7)), fixtoi(p.x), fixtoi(p.y));
  }
}

void draw_character(BITMAP *bmp, const game_state &game, const play_view &view,
                    const play_screen_sources &src) {
  const character_pose pose =
      character_pose_for(game.player, view.steps, game.map.scroll, pace_count(src), src.frames);
  BITMAP *frame = frame_bitmap(src.frames, pose.frame);
  // Without a loaded character nothing is drawn.
  if (!frame) return;
  // A rotated pose is never flipped as well; character_pose_for leaves mirrored false for it.
  if (pose.rotated)
    rotate_sprite(bmp, frame, pose.x, pose.y, pose.angle);
  else if (pose.mirrored)
    draw_sprite_h_flip(bmp, frame, pose.x, pose.y);
  else
    draw_sprite(bmp, frame, pose.x, pose.y);
}

void draw_walls(BITMAP *bmp, const game_state &game, const play_screen_sources &src) {
  BITMAP *wall = image(src, IMG_WALL);
  for (int k = 0; k < 5; k++) {
    const int y = wall_piece_y(k, game.map.scroll);
    draw_sprite(bmp, wall, 565, y);
    // The left wall is the same image flipped, at the mirrored x.
    draw_sprite_h_flip(bmp, wall, -57, y);
  }
}

void draw_combo_count(BITMAP *bmp, const play_screen_sources &src, int32_t floors) {
  draw_sprite(bmp, image(src, IMG_COMBO_BUBBLE), -8, 210);
  char text[16];
  std::snprintf(text, sizeof text, "%d", floors);
  textout_centre_ex(bmp, font_at(src, FONT_CREDITS), text, 42, 210, -1, -1);
}

void draw_combo_meter(BITMAP *bmp, const game_state &game, const play_screen_sources &src) {
  draw_sprite(bmp, image(src, IMG_METER_FRAME), 22, 100);
  const int32_t timer = game.player.combo_timer;
  if (timer != 0) {
    // Copies the bottom `timer` rows of the fill image so the fill grows upward from y 219: timer
    // 40 copies source rows 60..99 to y 179..218.
    blit(image(src, IMG_METER_FILL), bmp, 0, 100 - timer, 33, 219 - timer, 16, timer);
    draw_combo_count(bmp, src, game.player.combo_floors);
  } else if (game.banner_timer != 0) {
    // After the combo ends, the last combo's count stays while the banner is up.
    draw_combo_count(bmp, src, game.player.last_combo);
  }
}

void draw_clock(BITMAP *bmp, const game_state &game, const play_screen_sources &src) {
  const clock_jitter j = clock_jitter_for(game.hurry_text_y, pace_count(src));
  draw_sprite(bmp, image(src, IMG_CLOCK_FACE), 6 + j.face_x, 10 + j.face_y);
  rotate_sprite(bmp, image(src, IMG_CLOCK_HAND), 34 + j.hand_x, 28 + j.hand_y,
                clock_hand_angle(game.clock_counter));
}

// The whole name line: the name, then " - " and the comment when there is one.
std::string name_line_text(const play_screen_sources &src) {
  std::string text(src.replay_name);
  if (!src.replay_comment.empty()) text += " - " + std::string(src.replay_comment);
  return text;
}

void draw_replay_marks(BITMAP *bmp, const game_state &game, const play_view &view,
                       const play_screen_sources &src) {
  FONT *small = font_at(src, FONT_SMALL);
  const int black = makecol(0, 0, 0);
  const int white = makecol(255, 255, 255);

  // Bit 3 of the frame count makes the label show for 8 frames and hide for 8.
  if (frames_drawn.load() & 8) {
    const int w = text_length(small, "REPLAY");
    textout_ex(bmp, small, "REPLAY", 631 - w, 5, black, -1);
    textout_ex(bmp, small, "REPLAY", 630 - w, 4, white, -1);
  }

  if (game.custom_game) {
    char line[3][40];
    // A custom game lists its three settings right-aligned at x 630, one under another, each with
    // a dark copy one pixel down and right.
    std::snprintf(line[0], sizeof line[0], "%s Poziom", name_of(FLOOR_SIZE_NAMES, game.settings.floor_size));
    std::snprintf(line[1], sizeof line[1], "%s Speed", name_of(SPEED_NAMES, game.settings.start_speed));
    std::snprintf(line[2], sizeof line[2], "%s", name_of(GRAVITY_NAMES, game.settings.gravity));
    for (int i = 0; i < 3; i++) {
      const int x = 630 - text_length(small, line[i]);
      const int y = 15 + 10 * i;
      textout_ex(bmp, small, line[i], x + 1, y + 1, black, -1);
      textout_ex(bmp, small, line[i], x, y, white, -1);
    }
  }

  BITMAP *panel = image(src, IMG_REPLAY_PANEL);
  const int pw = panel->w, ph = panel->h;
  // The panel is placed 5 pixels in from the bottom-right corner of a 640x480 screen.
  const int xp = 635 - pw, yp = 475 - ph;
  draw_sprite(bmp, panel, xp, yp);
  // The input marks sit at xp+97, xp+107 and xp+117, y yp+5, and are hidden once the player is
  // dying.
  if (game.player.death_timer == 0) {
    if (game.input_flags & ACT_LEFT) draw_sprite(bmp, image(src, IMG_REPLAY_LEFT), 732 - pw, 480 - ph);
    if (game.input_flags & ACT_JUMP) draw_sprite(bmp, image(src, IMG_REPLAY_JUMP), 742 - pw, 480 - ph);
    if (game.input_flags & ACT_RIGHT) draw_sprite(bmp, image(src, IMG_REPLAY_RIGHT), 752 - pw, 480 - ph);
  }

  // The name line, with the comment scrolling through the panel's window when there is one.
  const std::string name(src.replay_name);
  const std::string comment(src.replay_comment);
  const bool has_comment = !comment.empty();
  const std::string text = name_line_text(src);
  // The name line moves left one pixel for every two units of name_offset.
  const int base = xp - view.name_offset / 2;
  // Clips text to the panel's window, from xp+10 to x 623; the clip is reset to the whole bitmap
  // afterwards so nothing drawn later is cut.
  set_clip_rect(bmp, 645 - pw, 0, 623, bmp->h - 1);
  // The full line in a dim colour, one pixel left of the lighter name drawn over it.
  textout_ex(bmp, small, text.c_str(), base + 12, yp + 14, makecol(150, 150, 160), -1);
  const int light = makecol(200, 200, 210);
  textout_ex(bmp, small, name.c_str(), base + 13, yp + 14, light, -1);
  if (has_comment) {
    const int name_w = text_length(small, name.c_str());
    textout_ex(bmp, small, " - ", base + 12 + name_w, yp + 14, light, -1);
    textout_ex(bmp, small, comment.c_str(), base + 30 + name_w, yp + 14, light, -1);
  }
  set_clip_rect(bmp, 0, 0, bmp->w - 1, bmp->h - 1);

  // 0 .. 116 pixels of a green line starting at xp+10, near the panel's bottom.
  const int p = replay_progress_pixels(src.replay_index, src.replay_entry_count);
  rect(bmp, 645 - pw, 505 - ph, 645 - pw + p, 504 - ph, makecol(50, 200, 50));
}

}  // namespace

// Reads src.pace when it is set, otherwise the play loop's sim_counter.
int pace_count(const play_screen_sources &src) { return src.pace ? src.pace->load() : sim_counter.load(); }

void start_replay_panel(play_view &view, const play_screen_sources &src) {
  view.name_offset = 0;
  view.name_delay = 100;
  view.name_scrolls = !src.replay_comment.empty();
  // The width is measured only when the line scrolls; it needs src.data for the small font.
  view.name_width = view.name_scrolls ? text_length(font_at(src, FONT_SMALL), name_line_text(src).c_str()) : 0;
}

character_pose character_pose_for(const player &p, int32_t steps, int32_t scroll, int s,
                                  BITMAP *const *frames) {
  // Group 0 takes the standing frames below; other groups add settled_steps to the group number.
  const int g = character_group(p);

  BITMAP *first = frame_bitmap(frames, 0);
  const int h0 = first ? first->h : 0;
  // Frames are placed so their bottom is at p.y, using frame 0's height: height 32 and y 400 give
  // top 369.
  const int offset = 1 - h0;
  auto width = [&](int n) {
    BITMAP *f = frame_bitmap(frames, n);
    return f ? f->w : 0;
  };

  character_pose pose;
  if (g == 0 && p.edge_state != 0) {
    // Balancing alternates two frames every 8 counts of s; edge_state 2 flips the frame and puts
    // its right edge at p.x+11, otherwise its left edge is at p.x-11.
    pose.frame = (s & 8) ? FRAME_BALANCE_1 : FRAME_BALANCE_2;
    if (p.edge_state == 2) {
      pose.mirrored = true;
      pose.x = trunc_int(p.x + 11 - width(pose.frame));
    } else {
      pose.x = trunc_int(p.x - 11);
    }
    pose.y = trunc_int(p.y + offset);
    return pose;
  }
  if (g == 0) {
    // Otherwise the idle cycle follows s: 0..11 first idle frame, 12..24 standing, 25..36 second
    // idle frame, then standing.
    if (scroll > 200 && p.y > 400)
      pose.frame = FRAME_SCARED;  // standing still close to the bottom of a moving shaft
    else if (s <= 11)
      pose.frame = FRAME_IDLE_1;
    else if (s <= 24)
      pose.frame = FRAME_STAND;
    else if (s <= 36)
      pose.frame = FRAME_IDLE_2;
    else
      pose.frame = FRAME_STAND;
  } else if (p.spinning) {
    pose.frame = FRAME_SOMERSAULT;
    pose.rotated = true;
    pose.angle = p.spin_angle;
    pose.x = trunc_int(p.x - width(FRAME_SOMERSAULT) / 2);
    // The somersault is centred on p.x and drawn 9 pixels higher than other frames, since
    // rotate_sprite turns it about its centre.
    pose.y = trunc_int(p.y - 8 - h0);
    return pose;
  } else {
    pose.frame = g + settled_steps(p, steps);
  }
  pose.x = trunc_int(p.x - width(pose.frame) / 2);
  pose.y = trunc_int(p.y + offset);
  // A vx of zero also counts as facing the flipped way.
  pose.mirrored = p.vx <= 0;
  return pose;
}

banner_place banner_lots_place(int w, int h, int32_t banner_scale) {
  banner_place b;
  // Zero or negative sizes or scale leave the all-zero placement, which draw_combo_banner skips
  // through scale 0.
  if (w <= 0 || h <= 0 || banner_scale <= 0) return b;
  const double z = banner_scale / 65536.0;
  b.x = 320 - trunc_int(w * z / 2);
  // Centred at x 320 around y 360 - 120z. Scale 65536 (z 1), 200x60: x 220, y 270.
  b.y = 360 - trunc_int(120 * z - h * z / 2);
  b.w = w;
  b.h = h;
  // banner_scale x 256 in angle units: z whole turns; whole turns change nothing, so they are
  // dropped to keep the value in range.
  b.angle = static_cast<int32_t>((int64_t{banner_scale} * 256) % (int64_t{256} << 16));
  b.scale = banner_scale;
  return b;
}

banner_place banner_some_place(int w, int h, int32_t banner_scale) {
  banner_place b;
  if (w <= 0 || h <= 0 || banner_scale <= 0) return b;
  const double z = banner_scale / 65536.0;
  b.w = static_cast<int>(std::lround(w * z));
  b.h = static_cast<int>(std::lround(h * z));
  b.x = 320 - trunc_int(w * z / 2);
  // Half the height is taken once rounded and once truncated; z 1.5 and height 61 give 91.5 high,
  // y 360 - 46 - 45 = 269.
  b.y = 360 - static_cast<int>(std::lround(h * z / 2)) - trunc_int(h * z / 2);
  b.scale = banner_scale;
  return b;
}

int replay_progress_pixels(int32_t index, int32_t count) {
  if (count <= 0 || index <= 0) return 0;  // an empty stream has no progress to show
  // The product is taken in 64 bits so a large index cannot overflow; index 50 of 100 gives 58,
  // the last index gives 117, cut to 116.
  const int64_t p = int64_t{index} * 117 / count;
  return p > 116 ? 116 : static_cast<int>(p);
}

clock_jitter clock_jitter_for(int32_t hurry_text_y, int s) {
  clock_jitter j;
  // The face shakes while the hurry sign is between y 251 and 479, the hand from y 201; outside
  // its range the hand follows the face. Each offset is -1..1 with a different phase: s 4 gives
  // face (0, 1), hand (-1, 0).
  if (hurry_text_y >= 251 && hurry_text_y <= 479) {
    j.face_x = s % 3 - 1;
    j.face_y = (s + 1) % 3 - 1;
  }
  if (hurry_text_y >= 201 && hurry_text_y <= 479) {
    j.hand_x = (s + 2) % 3 - 1;
    j.hand_y = (s + 3) % 3 - 1;
  } else {
    j.hand_x = j.face_x;
    j.hand_y = j.face_y;
  }
  return j;
}

int floor_tile_image(const floor_row &row, int32_t start_floor) {
  // Each set holds three images (left end, middle, right end); theme 2 with start floor 1 gives
  // IMG_FLOOR_FIRST + 9, clamped to the known sets.
  int t = 3 * (row.theme + start_floor) + IMG_FLOOR_FIRST;
  if (t > IMG_FLOOR_LAST_SET) t = IMG_FLOOR_LAST_SET;
  if (t < IMG_FLOOR_FIRST) t = IMG_FLOOR_FIRST;
  // A counter of 5000 or more moves to the next set past the clamp.
  if (row.counter / 500 > 9) t += 3;
  return t;
}

int sign_image(const floor_row &row, int32_t start_floor) {
  // Signs take one image per set, clamped the same way, with the same step past a counter of 5000.
  int i = IMG_SIGN_FIRST + start_floor + row.theme;
  if (i > IMG_SIGN_LAST_SET) i = IMG_SIGN_LAST_SET;
  if (i < IMG_SIGN_FIRST) i = IMG_SIGN_FIRST;
  if (row.counter / 500 > 9) i += 1;
  return i;
}

// The whole position is truncated, not just the scroll part: for the top piece, which starts
// above the screen, that rounds toward zero, one pixel lower than flooring would.
int wall_piece_y(int k, int32_t scroll) { return trunc_int(-124 + 124 * k + (scroll % 84) * 1.476); }

int32_t clock_hand_angle(int32_t clock_counter) {
  // 1500 x 0.1706666 is just under 256, one full turn of a 16.16 angle.
  return ftofix((clock_counter % 1500) * 0.1706666);
}

void draw_combo_banner(BITMAP *bmp, const game_state &game, const play_screen_sources &src) {
  if (src.stars == STARS_NONE) return;
  // A banner index outside 0 .. BANNER_COUNT-1 draws nothing.
  if (game.banner_image < 0 || game.banner_image >= BANNER_COUNT) return;
  BITMAP *banner = image(src, IMG_BANNER_FIRST + game.banner_image);
  if (src.stars == STARS_SOME) {
    const banner_place b = banner_some_place(banner->w, banner->h, game.banner_scale);
    if (b.w > 0 && b.h > 0) stretch_sprite(bmp, banner, b.x, b.y, b.w, b.h);
  } else {
    const banner_place b = banner_lots_place(banner->w, banner->h, game.banner_scale);
    if (b.scale > 0) rotate_scaled_sprite(bmp, banner, b.x, b.y, b.angle, b.scale);
  }
}

void draw_play_screen(BITMAP *bmp, const game_state &game, const play_view &view,
                      const play_screen_sources &src) {
  // Relaxed order suffices: the count is read only to blink the replay label.
  frames_drawn.fetch_add(1, std::memory_order_relaxed);
  draw_background(bmp, game, view, src);
  // The hurry-up sign is centred and shown only while its y is between -99 and 479.
  if (game.hurry_text_y >= -99 && game.hurry_text_y <= 479 && src.stars != STARS_NONE) {
    BITMAP *hurry = image(src, IMG_HURRY_UP);
    draw_sprite(bmp, hurry, 320 - hurry->w / 2, game.hurry_text_y);
  }
  draw_floors(bmp, game, src);
  draw_particles(bmp, game, src);
  // The overlay draws after the stars and before the character, so the character and walls cover
  // it.
  if (src.overlay) src.overlay(src.overlay_user, bmp);
  draw_character(bmp, game, view, src);
  draw_walls(bmp, game, src);
  draw_combo_meter(bmp, game, src);
  draw_clock(bmp, game, src);
  if (game.banner_timer != 0) draw_combo_banner(bmp, game, src);
  char score[32];
  std::snprintf(score, sizeof score, "wynik: %d", game_score(game));
  textout_ex(bmp, font_at(src, FONT_BIG), score, 8, 440, -1, -1);
  // The replay panel appears only when the game is shown, not played and recorded.
  if (!game.recording) draw_replay_marks(bmp, game, view, src);
}
