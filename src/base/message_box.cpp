// The player's last resort when there is no game screen: the library's message box, or standard
// error when nobody could click it. Kept apart from the rest of the platform layer, which needs
// no game library, so the headless replay check builds for any target.
#include <allegro.h>
#include <xalleg.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include "base/platform.h"

namespace {

// The library's box on X is the xmessage program, which it starts under that program's own name,
// so a taskbar lists a window called "xmessage". The same box with the game's name instead. The
// message is one argument of its own, never read by a shell. False when xmessage could not be
// started, and the caller falls back.
bool game_message_box(const char *message) {
  if (!system_driver || system_driver->id != SYSTEM_XWINDOWS) return false;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execlp("xmessage", "xmessage", "-title", "Skyhop", "-name", "skyhop", "-buttons", "OK:101", "-default", "OK",
           "-center", message, static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return true;
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

}  // namespace

bool running_unattended() {
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) return true;
  if (std::getenv("SKYHOP_HEADLESS")) return true;
  return system_driver && system_driver->id == SYSTEM_NONE;
}

void text_mode_message(const char *message) {
  if (running_unattended()) {
    std::fprintf(stderr, "%s\n", message);
    return;
  }
  if (system_driver) {
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    if (!game_message_box(message)) allegro_message("%s", message);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
}
