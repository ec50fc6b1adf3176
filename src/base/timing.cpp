/*
 * Holds the game clock's shared counters. The 20 ms timer callback counts ticks and wakes any
 * waiters, the 1000 ms callback clears the per-second counters, and the focus callbacks set
 * has_focus.
 */
#include "base/timing.h"

#include <allegro.h>

std::atomic<int> ticks{0};
std::atomic<int> frames_drawn{0};
std::atomic<int> sim_counter{0};
std::atomic<int> has_focus{1};
int last_focus = 1;

// Wakes the main thread sleeping in await_tick().
void tick_callback() {
  ticks.fetch_add(1, std::memory_order_relaxed);
  ticks.notify_all();
}
END_OF_FUNCTION(tick_callback)

void statistics_callback() {
  frames_drawn.store(0, std::memory_order_relaxed);
  sim_counter.store(0, std::memory_order_relaxed);
}
END_OF_FUNCTION(statistics_callback)

void focus_in_callback() { has_focus.store(1, std::memory_order_relaxed); }
void focus_out_callback() { has_focus.store(0, std::memory_order_relaxed); }

bool install_timers() {
  if (install_timer() != 0) return false;
  LOCK_FUNCTION(tick_callback);
  LOCK_FUNCTION(statistics_callback);
  const bool ok = install_int_ex(statistics_callback, MSEC_TO_TIMER(1000)) == 0 &&
                  install_int_ex(tick_callback, MSEC_TO_TIMER(20)) == 0;
  frames_drawn = 0;
  ticks = 0;
  return ok;
}

focus_change take_focus_change() {
  const int now = has_focus.load();
  // Returns FOCUS_SAME until has_focus differs from last_focus. For example, has_focus 0 after
  // last_focus 1 gives FOCUS_LOST once and stores 0, so the next call gives FOCUS_SAME.
  if (now == last_focus) return FOCUS_SAME;
  last_focus = now;
  return now ? FOCUS_REGAINED : FOCUS_LOST;
}
