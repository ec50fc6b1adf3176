#include "base/desktop.h"

#include <allegro.h>
// The game library's X driver: its display connection, its top-level window and the lock that
// keeps its input thread off the connection while we use it.
#include <xalleg.h>
#include <X11/Xatom.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "window_icon.h"

// The library takes its window icon from this XPM pointer when its X driver starts; the name is
// the library's, not declared in its headers.
extern "C" void *allegro_icon;

namespace {

bool on_x() { return system_driver && system_driver->id == SYSTEM_XWINDOWS && _xwin.display; }

// One whole property of 32-bit items; Xlib hands them over as longs.
std::vector<long> cardinals(Display *display, Window window, const char *name) {
  std::vector<long> values;
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &left,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && data) {
    const long *items = reinterpret_cast<const long *>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace

void prepare_game_window() {
  xwin_set_window_name(WINDOW_CLASS, WINDOW_CLASS);
  allegro_icon = const_cast<char **>(window_icon_xpm);
}

void set_window_icon() {
  if (!on_x() || _xwin.wm_window == None) return;
  // Format 32 properties travel as longs in Xlib, whatever the size of a long.
  std::vector<long> icon(std::begin(window_icon_argb), std::end(window_icon_argb));
  XLOCK();
  const Atom property = XInternAtom(_xwin.display, "_NET_WM_ICON", False);
  XChangeProperty(_xwin.display, _xwin.wm_window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(icon.data()), int(icon.size()));
  // The process behind the window, with the machine it runs on, which the pid is only good for:
  // how a desktop offers to end a game that no longer answers.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    const long pid = long(getpid());
    XChangeProperty(_xwin.display, _xwin.wm_window, XInternAtom(_xwin.display, "_NET_WM_PID", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char *>(&pid), 1);
    XChangeProperty(_xwin.display, _xwin.wm_window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(host), int(std::strlen(host)));
  }
  XFlush(_xwin.display);
  XUNLOCK();
}

bool desktop_work_area(int &width, int &height) {
  if (!on_x()) return false;
  XLOCK();
  const Window root = DefaultRootWindow(_xwin.display);
  const std::vector<long> area = cardinals(_xwin.display, root, "_NET_WORKAREA");
  const std::vector<long> current = cardinals(_xwin.display, root, "_NET_CURRENT_DESKTOP");
  XUNLOCK();
  return pick_work_area(area, current, width, height);
}

bool pick_work_area(const std::vector<long> &area, const std::vector<long> &current, int &width, int &height) {
  // x, y, width, height for each desktop; the current one's, or the first when none is named.
  if (area.size() < 4) return false;
  std::size_t desktop = current.empty() || current[0] < 0 ? 0 : std::size_t(current[0]);
  if (desktop >= area.size() / 4) desktop = 0;
  const long w = area[4 * desktop + 2], h = area[4 * desktop + 3];
  if (w <= 0 || h <= 0 || w > 1000000 || h > 1000000) return false;
  width = int(w);
  height = int(h);
  return true;
}
