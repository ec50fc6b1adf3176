#include "app/lost_display.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <thread>

#include "base/close_request.h"
#include "base/display.h"
#include "base/log.h"

namespace {

pthread_t main_thread;
void (*save_files)() = nullptr;
// Who saves: the first to take it. A second saver would race the first over the same files.
std::atomic<bool> ending{false};

// A main thread stuck for this long in the copy to the display waits on a lock that a parked
// thread holds, and never returns: the handler saves for it.
constexpr auto STUCK_COPY = std::chrono::milliseconds(500);
// Past this, the main thread is taken as stuck wherever it is. The library's background thread,
// which reads the X input, also mixes the sound under the same lock: parked here, it holds that
// lock, and the main thread's next sound call (stopping the game's music and voices on its way
// out) waits for ever. Unwinding without that takes a few ticks.
constexpr auto NEVER_CAME = std::chrono::seconds(2);

[[noreturn]] void park() {
  for (;;) pause();
}

[[noreturn]] void save_and_end() {
  if (ending.exchange(true)) park();
  log_msg("\nThe display server is gone: saving and ending");
  if (save_files) save_files();
  log_msg("Done (display lost)");
  // Not exit(): the library's exit handlers would talk to the broken connection.
  _exit(1);
}

// Xlib ends the process if the handler returns, so it never does. On the main thread the game
// was drawing, so its state is whole: save now. On another thread the main thread sees the close
// request and unwinds, unless it is stuck on a lock this thread holds.
int on_connection_lost(Display *) {
  note_display_lost();
  if (pthread_equal(pthread_self(), main_thread)) save_and_end();
  const auto noticed = std::chrono::steady_clock::now();
  auto copying_since = noticed;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ending.load()) park();
    const auto now = std::chrono::steady_clock::now();
    if (!picture_copy_under_way()) copying_since = now;
    if (now - copying_since >= STUCK_COPY || now - noticed >= NEVER_CAME) save_and_end();
  }
}

}  // namespace

void install_lost_display_handler(void (*save)()) {
  main_thread = pthread_self();
  save_files = save;
  // A write into the dead server's socket raises SIGPIPE, whose default ends the process at once,
  // before or in the middle of the saving: the write fails instead, and Xlib reports the loss.
  std::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(on_connection_lost);
}

void end_if_display_lost() {
  if (display_lost()) save_and_end();
}
