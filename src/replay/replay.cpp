// The replay record, the replay step (recording and playback) and the timing samples.
#include "replay/replay.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <time.h>

#include "base/platform.h"

replay *replay_create(int32_t capacity) {
  if (capacity < 0 || capacity > REPLAY_CAPACITY) return nullptr;
  replay *r = new (std::nothrow) replay;
  if (!r) return nullptr;
  const int32_t allocated = capacity + REPLAY_SPARE_ENTRIES;
  r->entries.reset(new (std::nothrow) replay_entry[std::size_t(allocated)]);
  if (!r->entries) {
    delete r;
    return nullptr;
  }
  r->entries_allocated = allocated;
  std::memcpy(r->magic, REPLAY_MAGIC, REPLAY_MAGIC_SIZE);
  r->entry_count = capacity;
  std::strncpy(r->name, "Hopster", sizeof r->name - 1);
  std::strncpy(r->date, "no date", sizeof r->date - 1);
  return r;
}

void replay_free(replay *r) { delete r; }

void replay_record_step(replay &r, int32_t &index, uint8_t live_flags, bool player_alive) {
  replay_entry *e = r.entries.get();
  if (player_alive && e[index].flags != REPLAY_END_MARK) {
    const uint8_t f = live_flags & REPLAY_INPUT_MASK;
    // A saved stream holds index + 2 entries (up to the end mark), never more than entry_count.
    if (f == e[index].flags || index + 3 > r.entry_count) {
      e[index].repeat++;
    } else {
      index++;
      e[index] = replay_entry{f, 0};
    }
  } else {
    e[index + 1] = replay_entry{REPLAY_END_MARK, 0};
    e[index + 2] = replay_entry{0, 0};
  }
}

void replay_play_step(const replay &r, int32_t &index, int32_t &used, uint8_t &flags) {
  const int32_t j = index - 1;
  if (j < 0) {
    index = 1;
  } else if (j < r.entry_count) {
    // An entry lasts repeat + 1 ticks; a negative repeat, which only a damaged file holds, one.
    const replay_entry &e = r.entries[j];
    flags = e.flags;
    if (used < e.repeat) {
      used++;
    } else {
      index++;
      used = 0;
    }
  } else {
    flags = 0;
  }
}

int64_t replay_stream_ticks(const replay &r) {
  // The first playback tick presents nothing; each entry then lasts repeat + 1 ticks.
  int64_t ticks = 1;
  for (int32_t i = 0; i < r.entry_count; i++) ticks += int64_t(std::max(r.entries[i].repeat, 0)) + 1;
  return ticks;
}

timing_clocks read_timing_clocks() {
  timing_clocks c;
  // Wall time, not the processor time the game used: a game that waits for its timer at real
  // speed must read 50 here too.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  c.clock_ms = int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  c.counter = perf_counter();
  c.counter_frequency = perf_frequency();
  c.seconds = int64_t(std::time(nullptr));
  return c;
}

void clear_timing_samples(replay &r) {
  r.sample_count = 0;
  std::fill(std::begin(r.clk), std::end(r.clk), 0.0f);
  std::fill(std::begin(r.qpc), std::end(r.qpc), 0.0f);
  std::fill(std::begin(r.tme), std::end(r.tme), 0.0f);
  std::fill(std::begin(r.dns), std::end(r.dns), 0.0f);
  std::fill(std::begin(r.flr), std::end(r.flr), 0.0f);
}

void open_timing_window(timing_window &w, const timing_clocks &now, int32_t reference_position) {
  w.ticks = 0;
  w.start = now;
  w.n = 0;
  w.s = 0;
  if (reference_position >= 0 && w.music_rate > 0)
    w.music_ticks = int32_t(int64_t(reference_position) * 50 / w.music_rate);
}

void sample_music_position(timing_window &w, int32_t position) {
  // A position counts samples at the music's own rate; without it there is nothing to measure.
  if (w.music_rate <= 0) return;
  if (position < w.last_position) w.music_ticks = 0;  // the music looped
  const float p = float(position) / float(w.music_rate);
  const float c = float(w.music_ticks) / 50.0f;
  if (p > 0.01f) {
    w.n++;
    w.s += c / p;
  }
  w.last_position = position;
}

void take_timing_sample(replay &r, timing_window &w, int32_t player_floor, const timing_clocks &now) {
  const int i = std::clamp(r.sample_count, 0, REPLAY_LAST_SAMPLE);
  const float clock_ticks = float(now.clock_ms - w.start.clock_ms) * 50.0f / 1000.0f;
  r.clk[i] = clock_ticks > 0 ? clock_ticks / 20.0f : -0.05f;
  const int64_t frequency = now.counter_frequency > 0 ? now.counter_frequency : 1;
  r.qpc[i] = float(double(now.counter - w.start.counter) * 50.0 / double(frequency) / 20.0);
  r.tme[i] = float(double(now.seconds - w.start.seconds) * 50.0 / 20.0);
  r.flr[i] = float(player_floor);
  if (w.n > 0) r.dns[i] = w.s * 50.0f / float(w.n);
  r.sample_count = std::min(i + 1, REPLAY_LAST_SAMPLE);
  w.ticks = 0;
  w.n = 0;
  w.s = 0;
  w.start = now;
}
