#include "base/close_request.h"

#include <allegro.h>

#include <atomic>
#include <csignal>

#include <signal.h>

#include "base/timing.h"

namespace {

std::atomic<bool> requested{false};
std::atomic<bool> lost{false};
std::atomic<int> dialogs_open{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

// Escape into the keyboard buffer, where the library's dialogs read it. Only from the library's
// own threads (the close button's callback, a timer), never from a signal handler.
void nudge_open_dialog() {
  if (dialogs_open.load() > 0 && keyboard_driver) simulate_keypress((KEY_ESC << 8) | 27);
}

void on_close_button() {
  request_close();
  nudge_open_dialog();
}
END_OF_FUNCTION(on_close_button)

void on_signal(int) { request_close(); }

// Once per request: a dialog opened after the nudge is closed by the loops' own checks.
std::atomic<bool> dialog_nudged{false};
void dialog_watch() {
  if (!requested.load(std::memory_order_relaxed) || dialogs_open.load() == 0) return;
  if (!dialog_nudged.exchange(true)) nudge_open_dialog();
}
END_OF_FUNCTION(dialog_watch)

}  // namespace

bool close_requested() { return requested.load(std::memory_order_relaxed); }

void request_close() {
  requested.store(true);
  // A wait for the next tick sleeps until `ticks` changes; one tick more ends it now rather than
  // at the timer's next tick. The notify is a futex wake on the counter, with no lock taken.
  ticks.fetch_add(1);
  ticks.notify_all();
}

bool display_lost() { return lost.load(); }

void note_display_lost() {
  lost.store(true);
  request_close();
}

void withdraw_close_request() {
  requested.store(false);
  dialog_nudged.store(false);
}

bool install_close_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &action, nullptr);
  LOCK_FUNCTION(on_close_button);
  return set_close_button_callback(on_close_button) == 0;
}

library_dialog_open::library_dialog_open() {
  dialogs_open.fetch_add(1);
  // A request that came just before the dialog opened still closes it.
  if (close_requested()) nudge_open_dialog();
}

library_dialog_open::~library_dialog_open() { dialogs_open.fetch_sub(1); }

void watch_library_dialogs() {
  LOCK_FUNCTION(dialog_watch);
  install_int_ex(dialog_watch, MSEC_TO_TIMER(20));
}
