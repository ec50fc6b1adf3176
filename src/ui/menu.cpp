/*
 * Walks menu tables item by item up to the MENU_LAST entry: menu_step moves the MENU_SELECTED flag
 * and picks the code for the input, menu_apply_inside changes value records in place, and
 * draw_menu renders each item. The session keeps a stack of open menus, the arming and repeat of
 * held input, and two modes, key capture and a popup, that take every tick while open. handle_menu
 * drives a session through run_screen and, for hooked profile and address codes, runs the hook and
 * resumes the same session.
 */
#include "ui/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/close_request.h"
#include "base/input.h"
#include "base/timing.h"
#include "media/data_index.h"
#include "media/data_object.h"
#include "media/sound.h"

namespace {

constexpr int KEY_COLUMN = 101;                // where a key item's key name starts
constexpr int ROW_OVERLAP = 12;                // rows of the menu font that items share
constexpr int TILE_COLUMNS[3] = {215, 236, 252};
constexpr int TILE_ROW = 10;
constexpr int PREVIEW_CENTRE = 244;
constexpr int NOTICE_X = 103, NOTICE_Y = 200;

// Escape counts as held input too, so it gets the same arming and repeat as the actions.
bool held_any(const screen_input &in) { return in.any_action() || in.held(KEY_ESC); }

// Moves up to `step` toward a bound, never past it.
void raise(int32_t &v, int32_t step, int32_t max) { v = std::min(v + step, max); }
void lower(int32_t &v, int32_t step, int32_t min) { v = std::max(v - step, min); }

}  // namespace

// The item starts zeroed; snprintf with "%s" cuts a label at 127 characters and keeps it
// terminated.
menu_item make_menu_item(const char *text, int32_t action, int32_t left_action, int32_t right_action,
                         int32_t flags, void *value) {
  menu_item item{};
  std::snprintf(item.text, sizeof item.text, "%s", text);
  item.action = action;
  item.left_action = left_action;
  item.right_action = right_action;
  item.flags = flags;
  item.value = value;
  return item;
}

// A table needs its MENU_LAST item, or the loop reads past it; a one-item table counts 1.
int menu_count(const menu_item *menu) {
  int n = 0;
  while (!(menu[n].flags & MENU_LAST)) n++;
  return n + 1;
}

int menu_selected(const menu_item *menu) {
  const int n = menu_count(menu);
  for (int i = 0; i < n; i++)
    if (menu[i].flags & MENU_SELECTED) return i;
  // No selected item, as in a freshly built table, reads as the first.
  return 0;
}

void menu_select(menu_item *menu, int index) {
  const int n = menu_count(menu);
  // An index out of range, such as a last_index left from a longer menu, selects the first item
  // instead.
  if (index < 0 || index >= n) index = 0;
  for (int i = 0; i < n; i++) menu[i].flags &= ~MENU_SELECTED;
  menu[index].flags |= MENU_SELECTED;
}

std::string key_name(int code) {
  // The letter, digit, keypad and function ranges rely on those scancodes being consecutive in
  // Allegro's table.
  if (code >= KEY_A && code <= KEY_Z) return code == KEY_R ? "r" : std::string(1, char('A' + code - KEY_A));
  if (code >= KEY_0 && code <= KEY_9) return std::string(1, char('0' + code - KEY_0));
  if (code >= KEY_0_PAD && code <= KEY_9_PAD) return std::string(1, char('0' + code - KEY_0_PAD)) + " (Pad)";
  if (code >= KEY_F1 && code <= KEY_F12) return "F" + std::to_string(code - KEY_F1 + 1);
  switch (code) {
    case KEY_ESC: return "ESC";
    case KEY_TILDE: return "TILDE";
    case KEY_MINUS: return "-";
    case KEY_EQUALS: return "=";
    case KEY_BACKSPACE: return "Backspace";
    case KEY_TAB: return "Tab";
    case KEY_OPENBRACE: return "{";
    case KEY_CLOSEBRACE: return "}";
    case KEY_ENTER: return "Enter";
    case KEY_COLON: return ":";
    case KEY_SEMICOLON: return ";";
    case KEY_QUOTE: return "'";
    case KEY_BACKSLASH:
    case KEY_BACKSLASH2: return "\\";
    case KEY_COMMA: return ",";
    case KEY_STOP: return ".";
    case KEY_SLASH: return "/";
    case KEY_SPACE: return "Space";
    case KEY_INSERT: return "Insert";
    case KEY_DEL: return "Delete";
    case KEY_HOME: return "Home";
    case KEY_END: return "End";
    case KEY_PGUP: return "Pg Up";
    case KEY_PGDN: return "Pg Down";
    case KEY_LEFT: return "Left";
    case KEY_RIGHT: return "Right";
    case KEY_UP: return "Up";
    case KEY_DOWN: return "Down";
    case KEY_SLASH_PAD: return "/ (Pad)";
    case KEY_ASTERISK: return "*";
    case KEY_MINUS_PAD: return "- (Pad)";
    case KEY_PLUS_PAD: return "+ (Pad)";
    case KEY_DEL_PAD: return "Del (Pad)";
    case KEY_ENTER_PAD: return "Enter (Pad)";
    case KEY_PRTSCR: return "Print Screen";
    case KEY_PAUSE: return "Pause";
    case KEY_YEN: return "Yen";
    case KEY_KANA: return "Kana";
    case KEY_LSHIFT: return "L Shift";
    case KEY_RSHIFT: return "R Shift";
    case KEY_LCONTROL: return "L Ctrl";
    case KEY_RCONTROL: return "R Ctrl";
    case KEY_ALT: return "Alt";
    case KEY_ALTGR: return "Alt Gr";
    case KEY_LWIN: return "Left Win";
    case KEY_RWIN: return "Right Win";
    case KEY_MENU: return "Menu";
    case KEY_SCRLOCK: return "Scroll Lock";
    case KEY_NUMLOCK: return "Num Lock";
    case KEY_CAPSLOCK: return "Caps Lock";
    default: return "undefined";
  }
}

std::string format_menu_item(const menu_item &item) {
  const std::string label = item.text;
  if (item.flags & MENU_SLIDER) {
    const auto *s = static_cast<const menu_slider *>(item.value);
    // For min 0, max 100, step 10 and value 30: full is 3 and all is 10, giving three full
    // segments and seven empty ones; max(…, 0) keeps a value outside the range from making a
    // negative count.
    const int full = (s->value - s->min) / s->step;
    const int all = (s->max - s->min) / s->step;
    // The menu font draws "}" as a full bar segment and "{" as an empty one.
    return label + ": " + std::string(std::max(full, 0), '}') + std::string(std::max(all - full, 0), '{');
  }
  if (item.flags & MENU_CHOICE) {
    const auto *c = static_cast<const menu_choice *>(item.value);
    // An index outside 0..count-1 shows nothing instead of reading past the texts.
    const char *shown = (c->index >= 0 && c->index < c->count) ? c->texts[c->index] : "";
    return label + ": " + shown;
  }
  if (item.flags & MENU_TOGGLE) return label + ": " + (*static_cast<const int32_t *>(item.value) ? "TAK" : "NO");
  if (item.flags & MENU_KEY) return label + ": (" + key_name(*static_cast<const int32_t *>(item.value)) + ")";
  // Start-floor and character items show only the label here; draw_menu adds their pictures.
  if (item.flags & (MENU_START_FLOOR | MENU_CHARACTER)) return label + ":";
  return label;
}

void draw_menu(BITMAP *buffer, const menu_item *menu, const menu_style &style, int x, int y, int x_step) {
  const int n = menu_count(menu);
  const int row_step = style.line_height - ROW_OVERLAP;
  for (int k = 0; k < n; k++) {
    const menu_item &item = menu[k];
    // With x_step 0 the items form a column; a non-zero step slants it.
    const int col = x + x_step * k;
    const int row = y + row_step * k;
    if (item.flags & MENU_KEY) {
      textprintf_ex(buffer, style.font, col, row, -1, -1, "%s:", item.text);
      textprintf_ex(buffer, style.font, col + KEY_COLUMN, row, -1, -1, "%s",
                    key_name(*static_cast<const int32_t *>(item.value)).c_str());
    } else {
      textout_ex(buffer, style.font, format_menu_item(item).c_str(), col, row, -1, -1);
    }
    if ((item.flags & MENU_SELECTED) && style.cursor)
      draw_sprite(buffer, style.cursor, col - style.cursor->w - 3, row - 3);
    if (item.flags & MENU_START_FLOOR) {
      // The three start-floor tiles are consecutive pictures from style.tiles; a missing one is
      // skipped.
      for (int t = 0; t < 3; t++)
        if (BITMAP *tile = data_picture(style.data, style.tiles + t))
          draw_sprite(buffer, tile, col + TILE_COLUMNS[t], row + TILE_ROW);
    }
    if (item.flags & MENU_CHARACTER) {
      const auto *c = static_cast<const menu_character *>(item.value);
      // Centred on col + 244, with its bottom edge TILE_ROW below the next item's row.
      if (c->preview)
        draw_sprite(buffer, c->preview, col + PREVIEW_CENTRE - c->preview->w / 2,
                    row + row_step + TILE_ROW - c->preview->h);
    }
  }
}

void draw_notice(BITMAP *buffer, const menu_style &style, const char *text) {
  // The whole buffer is darkened first, so the notice stands out from the menu behind it.
  dim_bitmap(buffer, DIM_LEVEL);
  if (BITMAP *panel = data_picture(style.data, IMG_NOTICE_PANEL)) draw_sprite(buffer, panel, NOTICE_X, NOTICE_Y);
  textout_centre_ex(buffer, style.font, text, 320, 220, -1, -1);
}

int menu_step(menu_item *menu, menu_style &style, const screen_input *in, void **out_value) {
  const int last = menu_count(menu) - 1;
  const int was = menu_selected(menu);
  int d = was;
  int result = 0;
  if (in) {
    // The player's controls and the menu's own controls act alike.
    const uint8_t both = in->player | in->menu;
    // Up and down wrap: with five items, up from 0 gives 4 and down from 4 gives 0.
    if (both & ACT_UP) d = d == 0 ? last : d - 1;
    if (both & ACT_DOWN) d = d == last ? 0 : d + 1;
    if (in->held(KEY_ESC)) {
      // The last item of every menu is the way back, so Escape first walks there.
      if (d == last) result = menu[last].action;
      else d = last;
    }
    if (d != was) {
      menu[was].flags &= ~MENU_SELECTED;
      menu[d].flags |= MENU_SELECTED;
      play_menu_move();
    }
    // Left and right are checked after jump, so when pressed together the later check's code wins.
    if ((both & ACT_JUMP) || (in->menu & ACT_SELECT)) result = menu[d].action;
    if (both & ACT_LEFT) result = menu[d].left_action;
    if (both & ACT_RIGHT) result = menu[d].right_action;
  }
  if (out_value) *out_value = menu[d].value;
  // last_index follows the cursor on every call, input or not, so a menu entered next without a
  // reset opens on this index.
  style.last_index = d;
  return result;
}

// Values move by their step and clamp: a slider at 95 with step 10 and max 100 goes to 100, not
// 105.
bool menu_apply_inside(int code, void *value) {
  switch (code) {
    case CMD_SLIDER_UP: {
      auto *s = static_cast<menu_slider *>(value);
      raise(s->value, s->step, s->max);
      return true;
    }
    case CMD_SLIDER_DOWN: {
      auto *s = static_cast<menu_slider *>(value);
      lower(s->value, s->step, s->min);
      return true;
    }
    case CMD_CHOICE_PREV:
      lower(static_cast<menu_choice *>(value)->index, 1, 0);
      return true;
    case CMD_CHOICE_NEXT: {
      auto *c = static_cast<menu_choice *>(value);
      raise(c->index, 1, c->count - 1);
      return true;
    }
    case CMD_TOGGLE: {
      auto *v = static_cast<int32_t *>(value);
      *v = *v == 0 ? -1 : 0;
      return true;
    }
    case CMD_START_FLOOR_DOWN:
      lower(static_cast<menu_start_floor *>(value)->floor, 1, 0);
      return true;
    case CMD_START_FLOOR_UP: {
      auto *f = static_cast<menu_start_floor *>(value);
      raise(f->floor, 1, f->max);
      return true;
    }
    case CMD_CHARACTER_PREV:
      lower(static_cast<menu_character *>(value)->index, 1, 0);
      return true;
    case CMD_CHARACTER_NEXT: {
      auto *c = static_cast<menu_character *>(value);
      raise(c->index, 1, c->max_index);
      return true;
    }
    default:
      return false;
  }
}

// ---- handle_menu as a session -------------------------------------------------------------------

namespace {

// The new menu opens on style.last_index, which entering a sub-menu resets to 0.
void enter_level(menu_session &s, menu_item *menu) {
  s.levels.push_back(menu);
  menu_select(menu, s.style->last_index);
  if (s.style->font) s.style->line_height = text_height(s.style->font);
  // Whatever is held when a menu opens (the key that opened it) waits out one repeat.
  s.armed = false;
  s.repeat = 0;
}

// The key chosen in a capture: the highest code newly down, or Escape. 0 while none.
int captured_key(const menu_session &s, const screen_input &in) {
  // Scanning from the top, the highest code newly down wins when several arrive in one tick.
  for (int k = KEY_MAX - 1; k > 0; k--)
    if (in.held(k) && !s.stale_keys[std::size_t(k)]) return k;
  return 0;
}

}  // namespace

void menu_session_begin(menu_session &s, menu_item *menu, menu_style &style, menu_background background,
                        int x, int y, int x_step) {
  // Resetting the whole record drops any old stack, capture or popup before the first menu is
  // entered.
  s = menu_session{};
  s.style = &style;
  s.background = std::move(background);
  s.x = x;
  s.y = y;
  s.x_step = x_step;
  enter_level(s, menu);
}

int menu_session_step(menu_session &s, const screen_input &in, screen_next *next) {
  if (next) *next = screen_next::go_on;
  s.left = nullptr;
  // An open popup, then a key capture, take the whole tick; the background and menu do not step
  // meanwhile.
  if (s.popup_open) {
    if (popup_step(s.popup, in)) s.popup_open = false;
    return 0;
  }
  if (s.capturing) {
    // Keys held when the capture began count only after they were let go.
    s.stale_keys &= in.keys.held;
    const int code = captured_key(s, in);
    if (code == 0) return 0;
    // Escape ends the capture and keeps the old key.
    if (code != KEY_ESC) *static_cast<int32_t *>(s.capturing->value) = code;
    s.capturing = nullptr;
    s.armed = false;
    s.repeat = 0;
    play_menu_select();
    if (next) *next = screen_next::clear_keys;
    return 0;
  }

  if (s.background.step) s.background.step(in);
  menu_item *menu = s.levels.back();

  // A held input acts at once, then every MENU_REPEAT_TICKS ticks.
  bool act = false;
  // With 40 ticks: a press after a release acts at once, then every 40 ticks while held; an input
  // already held while unarmed first sets repeat to 40 and acts only when that runs out.
  if (!held_any(in)) {
    s.armed = true;
    s.repeat = 0;
  } else if (s.armed) {
    act = true;
    s.armed = false;
    s.repeat = MENU_REPEAT_TICKS;
  } else if (s.repeat == 0) {
    s.repeat = MENU_REPEAT_TICKS;
  } else if (--s.repeat == 0) {
    act = true;
    s.repeat = MENU_REPEAT_TICKS;
  }

  void *value = nullptr;
  // Without an action the menu gets null input: the cursor stays, but the selected value is still
  // read.
  const int code = menu_step(menu, *s.style, act ? &in : nullptr, &value);
  if (next && in.held(KEY_TAB) && in.held(KEY_LSHIFT)) *next = screen_next::go_on_unpaced;
  if (code == 0) return 0;
  play_menu_select();

  // Inside codes change a value record and keep the menu open.
  if (menu_apply_inside(code, value)) return 0;
  if (code == CMD_BIND_KEY) {
    // The selected item is the one that returned the code; its value must be an int32_t scancode.
    s.capturing = &menu[menu_selected(menu)];
    s.stale_keys = in.keys.held;
    if (next) *next = screen_next::clear_keys;
    return 0;
  }
  if (code == CMD_SUBMENU) {
    // A sub-menu opens on its first item.
    s.style->last_index = 0;
    enter_level(s, static_cast<menu_item *>(value));
    return 0;
  }
  // At the top level CMD_BACK is not handled here and falls to the switch, which returns it.
  if (code == CMD_BACK && s.levels.size() > 1) {
    // The parent's items keep their MENU_SELECTED flags, so its cursor is where it was before the
    // sub-menu.
    s.left = s.levels.back();
    s.levels.pop_back();
    s.armed = false;
    s.repeat = 0;
    return 0;
  }
  // The listed codes leave the menu; any other code opens a popup naming it and the menu goes on.
  switch (code) {
    case CMD_PLAY_CLASSIC:
    case CMD_INSTRUCTIONS:
    case CMD_HISCORES:
    case CMD_EXIT:
    case CMD_BACK:
    case CMD_REPLAYS:
    case CMD_SAVE_REPLAY:
    case CMD_VIEW_REPLAY:
    case CMD_VIEW_PROFILE:
    case CMD_CHANGE_PROFILE:
    case CMD_ONLINE_ADDRESS:
    case CMD_PLAY_CUSTOM:
    case CMD_PLAY_DAILY:
      return code;
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "unknown return value: %d", code);
      s.popup = popup_open("handle_menu", text, false, false);
      s.popup_open = true;
      return 0;
    }
  }
}

void draw_menu_session(const menu_session &s, BITMAP *buffer) {
  if (s.background.draw) s.background.draw(buffer);
  else clear_bitmap(buffer);
  draw_menu(buffer, s.levels.back(), *s.style, s.x, s.y, s.x_step);
  if (s.capturing) {
    char text[MENU_TEXT_SIZE + 32];
    std::snprintf(text, sizeof text, "klik kluc dla %s", s.capturing->text);
    draw_notice(buffer, *s.style, text);
  }
  // The popup draws last, above any notice.
  if (s.popup_open) draw_popup(s.popup, buffer, s.style->data);
}

int handle_menu(menu_item *menu, menu_style &style, controls &player_controls, menu_background background,
                int x, int y, int x_step, const menu_hooks &hooks) {
  menu_session s;
  menu_session_begin(s, menu, style, std::move(background), x, y, x_step);
  // The player's controls and the style's menu controls both feed each tick's input.
  const input_sources sources{&player_controls, 1, &style.menu_controls};
  int result = 0;
  for (;;) {
    result = 0;
    run_screen(
        sources,
        [&](const screen_input &in) {
          if (hooks.follow_music) menu_music_follow_focus();
          screen_next next = screen_next::go_on;
          result = menu_session_step(s, in, &next);
          if (s.left && hooks.left_menu) hooks.left_menu(s.left, s);
          // With a hook, these codes end the screen loop so the hook runs outside it.
          if (result == CMD_VIEW_PROFILE && hooks.view_profile) return screen_next::done;
          if (result == CMD_CHANGE_PROFILE && hooks.change_profile) return screen_next::done;
          if (result == CMD_ONLINE_ADDRESS && hooks.online_address) return screen_next::done;
          return result ? screen_next::done : next;
        },
        [&](BITMAP *buffer) { draw_menu_session(s, buffer); });
    // Closing: nothing was chosen, and the profile screens are not opened again.
    if (close_requested()) return 0;
    // Only hooked profile and address codes loop back into the menu; every other result is
    // returned.
    if (result == CMD_VIEW_PROFILE && hooks.view_profile) hooks.view_profile();
    else if (result == CMD_CHANGE_PROFILE && hooks.change_profile) hooks.change_profile();
    else if (result == CMD_ONLINE_ADDRESS && hooks.online_address) hooks.online_address();
    else return result;
    // Back from the profile screen into the same menu, the cursor where it was.
    s.armed = false;
    s.repeat = 0;
  }
}
