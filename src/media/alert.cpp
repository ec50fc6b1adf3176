#include "media/alert.h"

#include <allegro.h>

#include <cstdio>

#include "base/close_request.h"
#include "base/platform.h"

void media_alert(const char *line1, const char *line2, const char *line3, const char *button) {
  // Closing: the box would hold up the shutdown; the lines go where an unattended run puts them.
  if (running_unattended() || !screen || close_requested()) {
    std::fprintf(stderr, "%s\n%s\n%s\n[%s]\n", line1 ? line1 : "", line2 ? line2 : "",
                 line3 ? line3 : "", button ? button : "");
    return;
  }
  const int fg = gui_fg_color, bg = gui_bg_color;
  gui_fg_color = makecol(255, 255, 255);
  gui_bg_color = makecol(0, 0, 0);
  {
    const library_dialog_open open;
    alert(line1, line2, line3, button, nullptr, 0, 0);
  }
  gui_fg_color = fg;
  gui_bg_color = bg;
}
