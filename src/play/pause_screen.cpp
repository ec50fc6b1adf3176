#include "play/pause_screen.h"

#include <allegro.h>

#include "media/data_index.h"

namespace {

// The viewer's pause ends with Space, Right, Escape or Up; Right and Up then act at once.
bool leaves_viewer_pause(const tick_keys &k) {
  return k.down(KEY_SPACE) || k.down(KEY_RIGHT) || k.down(KEY_ESC) || k.down(KEY_UP);
}

screen_next viewer_step(pause_state &p, const screen_input &in) {
  const tick_keys &k = in.keys;
  p.screenshot = false;
  p.step = 0;
  // `,` and `.` step once per press (a press while Space or F1 is still held counts for
  // nothing); a step asks the loop to draw the tick it reached.
  const bool comma = k.down(KEY_COMMA), stop = k.down(KEY_STOP);
  const int step = comma && !p.comma_held ? -1 : stop && !p.stop_held ? 1 : 0;
  p.comma_held = comma;
  p.stop_held = stop;
  switch (p.phase) {
    case 0:
      if (k.down(KEY_SPACE)) break;
      p.phase = 1;
      [[fallthrough]];
    case 1:
      if (p.f1_held) {
        p.f1_held = k.down(KEY_F1);
        if (p.f1_held) break;
      }
      if (!leaves_viewer_pause(k)) {
        if (k.down(KEY_F1)) {
          p.screenshot = p.f1_held = true;
          break;
        }
        p.step = step;
        return step ? screen_next::go_on : screen_next::unchanged;
      }
      p.phase = 2;
      [[fallthrough]];
    default:
      if (k.down(KEY_SPACE)) break;
      p.last = k;
      return screen_next::done;
  }
  return screen_next::unchanged;
}

}  // namespace

pause_state start_pause(pause_kind kind, BITMAP *last_frame, DATAFILE *data, bool needs_focus) {
  pause_state p;
  p.kind = kind;
  p.needs_focus = needs_focus;
  if (kind == pause_kind::viewer || !last_frame) return p;
  p.picture = copy_picture(last_frame);
  if (!p.picture) return p;
  BITMAP *b = p.picture.get();
  darken_picture(b);
  if (data) {
    FONT *large = static_cast<FONT *>(data[FONT_CREDITS].dat);
    FONT *big = static_cast<FONT *>(data[FONT_BIG].dat);
    const bool escape = kind == pause_kind::escape;
    textout_centre_ex(b, large, escape ? "CZY NA PEWNO CHCESZ WYJSC? " : "Game Paused", 320, 160, -1, -1);
    textout_centre_ex(b, big, "Kliknij byle co jesli nie", 320, 210, -1, -1);
    if (escape) textout_centre_ex(b, big, "Klik ESC by wyjsc", 320, 240, -1, -1);
  }
  return p;
}

screen_next pause_step(pause_state &p, const screen_input &in, bool focused) {
  if (p.kind == pause_kind::viewer) return viewer_step(p, in);
  // The first step puts the picture up; after that the screen keeps it.
  const screen_next shown = p.drawn ? screen_next::unchanged : screen_next::go_on;
  p.drawn = true;
  const bool any_or_pause = in.player != 0;
  const bool esc = in.held(KEY_ESC);
  const bool escape_kind = p.kind == pause_kind::escape;
  switch (p.phase) {
    case 0:
      // The pause key's own pause lets Escape be held into it; the Escape pause waits for it.
      if (any_or_pause || (escape_kind && esc)) return shown;
      p.phase = 1;
      return shown;
    case 1:
      if (p.needs_focus && !focused) return shown;
      if (in.keys.typed_count == 0 && !any_or_pause && !esc) return shown;
      p.phase = 2;
      // The pause key's pause looks at the release from the next tick on.
      if (!escape_kind) return shown;
      [[fallthrough]];
    default:
      if (escape_kind) {
        // Only a held pause key keeps the Escape pause; Escape held at its end quits.
        if (in.player & ACT_PAUSE) return shown;
        p.quit = esc;
      } else if (any_or_pause || esc) {
        return shown;
      }
      p.last = in.keys;
      return screen_next::done;
  }
}

void draw_pause(const pause_state &p, BITMAP *bitmap) {
  if (p.picture) blit(p.picture.get(), bitmap, 0, 0, 0, 0, bitmap->w, bitmap->h);
}
