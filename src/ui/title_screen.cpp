/*
 * Drives the animated title picture behind the menus; title_background hands title_screen_step and
 * draw_title_screen to the menu as its background. The step advances the frame counter that times
 * the swinging logo and changes the logo picture at random. It handles the F1 screenshot and F5
 * web page keys, moves the scroller band, and applies a changed display mode. It also copies the
 * options tree's values into the config, the sound state and the profile. The draw builds the
 * picture from the data file's images, the rotated logo and its shadow, the band and the greeting.
 */
#include "ui/title_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <strings.h>

#include "base/display.h"
#include "base/log.h"
#include "base/platform.h"
#include "game/random.h"
#include "media/character.h"
#include "media/data_index.h"
#include "media/png.h"
#include "media/sound.h"
#include "profile/rank.h"
#include "ui/popup.h"

namespace {

constexpr int LOGO_CHANGE_PERIOD = 198;
constexpr int SHADE_LEVEL = 110;   // the logo's shadow and the band's darkening
constexpr int BAND_TOP = 462;
constexpr int BAND_COLOUR = 100;   // a raw 16-bit value, nearly black
constexpr int SHADOW_HEIGHT = 320;
constexpr const char *VERSION = "1.4";

// Without a data file no picture is found, so every sprite is skipped and fonts fall back to the
// library's default font.
BITMAP *picture(DATAFILE *data, int index) { return data ? static_cast<BITMAP *>(data[index].dat) : nullptr; }
FONT *font_of(DATAFILE *data, int index) { return data ? static_cast<FONT *>(data[index].dat) : font; }

void sprite(BITMAP *buffer, DATAFILE *data, int index, int x, int y) {
  if (BITMAP *b = picture(data, index)) draw_sprite(buffer, b, x, y);
}

// An angle in the library's units (256 to a turn) as radians.
double radians(double units) { return units * 2.0 * std::numbers::pi / 256.0; }

// Switches to a window and records that in the config, opens the configured web address, and tells
// the player the result. It uses the display, browser and notice hooks in title_sources when
// given, otherwise the built-in display call, browser launch and popup.
void open_maker_page(title_screen &, const title_sources &src) {
  config &cfg = *src.cfg;
  // A browser cannot come up over a full screen, so the game goes to a window first.
  cfg.fullscreen = 0;
  if (src.apply_display) src.apply_display(cfg.fullscreen);
  else apply_display_mode(cfg.fullscreen);
  const std::string address = config_web_address(cfg);
  char argument[400];
  std::snprintf(argument, sizeof argument, "url.dll, FileProtocolHandler %s", address.c_str());
  log_msg(" calling '%s'", argument);
  const bool opened = src.open_browser ? src.open_browser(address.c_str()) : open_web_address(address.c_str());
  // Without a browser the player can still type the address.
  if (!opened) log_msg(" could not start xdg-open");
  const char *text = opened ? "Your browser has been opened." : address.c_str();
  // With neither notify nor both a player and a style, no notice is shown.
  if (src.notify) {
    src.notify("Idz na str", text);
  } else if (src.player && src.style) {
    popup(src.data, *src.player, src.style->menu_controls, "Idz na str", text, false, false);
  }
}

}  // namespace

void title_screen_init(title_screen &t, FONT *scroller_font) {
  // A horizontal band 640 pixels wide and 30 high, starting at its right edge.
  scroller_init(t.band, scroller_font, TITLE_SCROLLER_TEXT, 640, 30, 1);
}

// Angles are in the library's units. At 5 units a frame the logo bobs ±10 pixels every 256/5 ≈ 51
// frames. At frame 0 the angle is -63.75 units, nearly a quarter turn, so the offset starts at 0.
int title_logo_offset(int frame) { return static_cast<int>(std::lround(10.0 * std::cos(radians(5.0 * frame - 63.75)))); }

// At 3 units a frame the tilt swings ±5 units (about 7 degrees) every 256/3 ≈ 85 frames, so it
// drifts against the bob.
double title_logo_tilt(int frame) { return 5.0 * std::cos(radians(3.0 * frame - 63.75)); }

std::string title_greeting(const profile &p) {
  if (strcasecmp(p.name, GUEST_PROFILE) == 0) return GUEST_GREETING;
  char rank_text[64] = "";
  if (rank_of_profile(p) > 0) std::snprintf(rank_text, sizeof rank_text, "Twa ranga to %s.", rank_name(p));
  char pattern[96];
  // The doubled %% leaves a %s in pattern, which the second snprintf fills with the name.
  std::snprintf(pattern, sizeof pattern, "  Witaj, %%s! %s", rank_text);
  // p.name need not end in a terminator, so it is copied into an array one byte longer that stays
  // zero-ended.
  char name[sizeof p.name + 1] = {};
  std::memcpy(name, p.name, sizeof p.name);
  char out[160];
  std::snprintf(out, sizeof out, pattern, name);
  return out;
}

void title_sync_settings(const title_sources &src) {
  config &cfg = *src.cfg;
  option_values &v = src.tree->values;
  cfg.sound_volume = v.sound.value;
  cfg.music_volume = v.music.value;
  sound_state.sound_volume = cfg.sound_volume;
  sound_state.music_volume = cfg.music_volume;

  const int chosen = v.character.index;
  // An index out of range, or a character without a preview, leaves the selection, the preview and
  // the profile's character as they were.
  if (characters && chosen >= 0 && chosen < character_count && characters[chosen].preview) {
    const character_entry &c = characters[chosen];
    std::memcpy(v.character.palette, c.palette, sizeof(PALETTE));
    character_selected = chosen;
    v.character.preview = c.preview;
    if (src.prof) {
      // A folder name longer than the profile's field is cut, always leaving a terminator.
      char *field = src.prof->character_name;
      // At most the field's size minus one characters are copied, and every remaining byte is
      // zeroed, not just one.
      const size_t n = strnlen(c.name, sizeof src.prof->character_name - 1);
      std::memcpy(field, c.name, n);
      std::memset(field + n, 0, sizeof src.prof->character_name - n);
    }
  }

  if (src.prof) {
    // The menu's start floor is clamped into 0 to max_start_floor each tick, so a profile with a
    // lower maximum pulls the menu value down. Without a profile the value goes to the tiles
    // unclamped.
    v.start_floor.max = max_start_floor(*src.prof);
    v.start_floor.floor = std::clamp(v.start_floor.floor, 0, v.start_floor.max);
    src.prof->start_floor = v.start_floor.floor;
  }
  if (src.style) src.style->tiles = floor_tile(v.start_floor.floor);

  cfg.stars = v.stars.index;
  cfg.gravity = v.gravity.index;
  cfg.floor_size = v.floor_size.index;
  cfg.start_speed = v.start_speed.index;
  menu_music_volume(cfg.music_volume);

  if (src.prof) {
    src.prof->music_volume = cfg.music_volume;
    src.prof->sound_volume = cfg.sound_volume;
    src.prof->rejump = cfg.rejump;
    src.prof->stars = cfg.stars;
  }
}

void title_screen_step(title_screen &t, const title_sources &src, const screen_input &in) {
  t.frame++;
  double &state = src.effect_state ? *src.effect_state : t.effect_state;
  // The logo advances, wrapping, to the next of its LOGO_VARIANT_COUNT pictures when a draw leaves
  // remainder 1 modulo 198. The random state is the one in src when given, otherwise the screen
  // record's own.
  if (effect_random(state) % LOGO_CHANGE_PERIOD == 1) t.logo_variant = (t.logo_variant + 1) % LOGO_VARIANT_COUNT;

  // F1 and F5 act once per press.
  const bool f1 = in.held(KEY_F1);
  if (f1 && !t.f1_held) {
    if (src.screenshot) src.screenshot();
    else save_screenshot();
  }
  t.f1_held = f1;
  const bool f5 = in.held(KEY_F5);
  // F5 acts on release: the page opens on the tick the key goes up. F1 acts on the press.
  if (!f5 && t.f5_held) open_maker_page(t, src);
  t.f5_held = f5;

  scroller_step(t.band, -1);
  // The band moves one pixel left each tick and starts again at the right edge once the text is
  // wholly past the left.
  if (scroller_run_out(t.band)) scroller_restart(t.band);

  // The display mode follows its setting once when the setting changes (the options menu's
  // switch), not every tick.
  if (!t.display_applied || src.cfg->fullscreen != t.applied_fullscreen) {
    // Until display_applied is set, the mode is applied whatever the setting.
    t.display_applied = true;
    t.applied_fullscreen = src.cfg->fullscreen;
    if (src.apply_display) src.apply_display(src.cfg->fullscreen);
    else apply_display_mode(src.cfg->fullscreen);
  }
  // The options menu's volumes and character reach the sound settings and the profile.
  title_sync_settings(src);
}

void draw_title_screen(const title_screen &t, const title_sources &src, BITMAP *buffer) {
  DATAFILE *data = src.data;
  if (BITMAP *bg = picture(data, IMG_TITLE_BACKGROUND)) blit(bg, buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  else clear_bitmap(buffer);
  sprite(buffer, data, IMG_TITLE_PANEL, 330, 280);
  sprite(buffer, data, IMG_TITLE_OVERLAY, 0, 0);
  sprite(buffer, data, IMG_TITLE_PICTURE, 0, 280);

  const int b = title_logo_offset(t.frame);
  const fixed tilt = ftofix(title_logo_tilt(t.frame));
  // The shadow is rotated onto a mask-cleared temporary, as wide as the buffer and 320 rows high,
  // so draw_trans_sprite can blend it at SHADE_LEVEL. It sits 2 pixels right of and 4 below the
  // logo. If the temporary cannot be made, only the shadow is left out.
  if (BITMAP *shadow = picture(data, IMG_LOGO_SHADOW)) {
    if (BITMAP *temp = create_bitmap(buffer->w, SHADOW_HEIGHT)) {
      clear_to_color(temp, bitmap_mask_color(temp));
      rotate_sprite(temp, shadow, 402, b + 16, tilt);
      set_trans_blender(0, 0, 0, SHADE_LEVEL);
      draw_trans_sprite(buffer, temp, 0, 0);
      destroy_bitmap(temp);
    }
  }
  if (BITMAP *logo = picture(data, IMG_LOGO_FIRST + t.logo_variant)) rotate_sprite(buffer, logo, 400, b + 12, tilt);

  // The band darkens toward the bottom: three translucent fills, each a row lower.
  set_trans_blender(0, 0, 0, SHADE_LEVEL);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  // Each fill reaches the bottom, so the fills overlap: row 462 is blended once, 463 twice, and
  // 464 and below three times.
  for (int top = BAND_TOP; top < BAND_TOP + 3; top++) rectfill(buffer, 0, top, buffer->w - 1, buffer->h - 1, BAND_COLOUR);
  solid_mode();
  // The darker copy, one pixel to the right under the lighter one, gives the band's text a shadow.
  scroller_draw(t.band, buffer, 1, BAND_TOP, makecol(150, 150, 150));
  scroller_draw(t.band, buffer, 0, BAND_TOP, makecol(200, 200, 200));

  FONT *small = font_of(data, FONT_SCROLLER);
  // The same shadowing for the version: a dark copy one pixel right of and below the light one.
  textprintf_ex(buffer, small, 5, 3, makecol(100, 21, 20), -1, "v%s %s", VERSION, "");
  textprintf_ex(buffer, small, 4, 2, makecol(162, 90, 51), -1, "v%s %s", VERSION, "");

  if (src.prof) {
    const std::string greeting = title_greeting(*src.prof);
    const char *g = greeting.c_str();
    // Four right-aligned copies a pixel apart give the greeting a dark edge to the right and below
    // and a light face.
    textout_right_ex(buffer, small, g, 638, 3, makecol(50, 50, 50), -1);
    textout_right_ex(buffer, small, g, 637, 3, makecol(50, 50, 50), -1);
    textout_right_ex(buffer, small, g, 637, 2, makecol(200, 200, 200), -1);
    textout_right_ex(buffer, small, g, 636, 2, makecol(255, 255, 255), -1);
  }
}

menu_background title_background(title_screen &t, const title_sources &src) {
  // Both lambdas hold t by reference and src by value, so t must outlive the returned background.
  return {[&t, src](const screen_input &in) { title_screen_step(t, src, in); },
          [&t, src](BITMAP *buffer) { draw_title_screen(t, src, buffer); }};
}
