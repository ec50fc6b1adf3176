// The replay record and the replay step: recording, playback and the timing samples.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "game/game_state.h"
#include "replay/replay.h"
#include "replay/replay_game.h"

namespace {

struct recorded {
  replay_ptr rec;
  int32_t index = 0;
};

// Records one tick per flags byte with the player alive, then `dead_ticks` ticks after death.
recorded record(const std::vector<uint8_t> &ticks, int dead_ticks = 1, int32_t capacity = REPLAY_CAPACITY) {
  recorded out{replay_ptr(replay_create(capacity)), 0};
  for (uint8_t f : ticks) replay_record_step(*out.rec, out.index, f, true);
  for (int i = 0; i < dead_ticks; i++) replay_record_step(*out.rec, out.index, 0, false);
  out.rec->entry_count = out.index + 2;  // what the game-over sequence saves
  return out;
}

std::vector<uint8_t> play(replay &r, int ticks) {
  std::vector<uint8_t> out;
  int32_t index = 0, used = 0;
  uint8_t flags = 0;
  for (int i = 0; i < ticks; i++) {
    replay_play_step(r, index, used, flags);
    out.push_back(flags);
  }
  return out;
}

TEST(ReplayRecord, NewRecordHasItsDefaults) {
  replay_ptr r(replay_create(10));
  ASSERT_TRUE(r);
  EXPECT_EQ(std::string(r->magic, 6), "SKR140");
  EXPECT_EQ(r->entry_count, 10);
  EXPECT_EQ(r->entries_allocated, 14);
  EXPECT_STREQ(r->name, "Hopster");
  EXPECT_STREQ(r->date, "no date");
  EXPECT_STREQ(r->comment, "");
  EXPECT_EQ(r->score, 0);
  for (int i = 0; i < r->entries_allocated; i++) {
    EXPECT_EQ(r->entries[i].flags, 0);
    EXPECT_EQ(r->entries[i].repeat, 0);
  }
  EXPECT_EQ(replay_create(-1), nullptr);
  EXPECT_EQ(replay_create(REPLAY_CAPACITY + 1), nullptr);
  replay_free(nullptr);
}

TEST(ReplayRecord, RecordingRunLengthCodesTheMaskedInput) {
  struct entry {
    uint8_t flags;
    int32_t repeat;
  };
  struct case_t {
    const char *what;
    std::vector<uint8_t> ticks;
    std::vector<entry> expected;  // the saved stream, end mark included
  };
  const std::vector<case_t> cases = {
      {"no action at all", std::vector<uint8_t>(7, 0), {{0, 7}, {0x80, 0}}},
      {"action on the first tick", {0x10, 0x10, 0}, {{0, 0}, {0x10, 1}, {0, 0}, {0x80, 0}}},
      {"up, down, select and pause are not recorded", {0x04, 0x08, 0x20, 0x40, 0x01}, {{0, 4}, {0x01, 0}, {0x80, 0}}},
      {"masked bits only", {0x13, 0x17, 0x02}, {{0, 0}, {0x13, 1}, {0x02, 0}, {0x80, 0}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    recorded r = record(c.ticks, 5);
    ASSERT_EQ(r.rec->entry_count, int32_t(c.expected.size()));
    for (std::size_t i = 0; i < c.expected.size(); i++) {
      EXPECT_EQ(r.rec->entries[i].flags, c.expected[i].flags) << i;
      EXPECT_EQ(r.rec->entries[i].repeat, c.expected[i].repeat) << i;
    }
    EXPECT_EQ(r.rec->entries[c.expected.size()].flags, 0);  // the blank entry after the end mark
  }
}

TEST(ReplayRecord, PlaybackPresentsEveryInputTwoTicksLater) {
  std::mt19937 random(7);
  std::vector<uint8_t> live;
  for (int i = 0; i < 3000; i++) live.push_back(uint8_t(random() % 4 == 0 ? random() & 0x7f : (i / 40) & 0x13));
  recorded r = record(live);
  // The spare entry after the last one is no part of the stream, whatever it holds.
  ASSERT_LT(r.rec->entry_count, r.rec->entries_allocated);
  r.rec->entries[std::size_t(r.rec->entry_count)] = replay_entry{0x13, 0};
  const std::vector<uint8_t> shown = play(*r.rec, int(live.size()) + 10);
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[1], 0);
  for (std::size_t t = 0; t < live.size(); t++) ASSERT_EQ(shown[t + 2], live[t] & REPLAY_INPUT_MASK) << t;
  EXPECT_EQ(shown[live.size() + 2], REPLAY_END_MARK);
  for (std::size_t t = live.size() + 3; t < shown.size(); t++) EXPECT_EQ(shown[t], 0) << t;
  EXPECT_EQ(replay_stream_ticks(*record(live).rec), int64_t(live.size()) + 3);
}

TEST(ReplayRecord, PlaybackOnlyReadsTheStreamSoAPositionPlaysOnAlike) {
  recorded r = record({0, 0, 0x10, 0x10, 0x10, 0x01, 0, 0x12, 0x12});
  const std::vector<uint8_t> bytes = replay_to_bytes(*r.rec);
  const auto first = play(*r.rec, 16);
  EXPECT_NE(first, std::vector<uint8_t>(16, 0));
  EXPECT_EQ(replay_to_bytes(*r.rec), bytes) << "the record is unchanged by playback";
  EXPECT_EQ(play(*r.rec, 16), first) << "a second playback shows the same";

  // A position taken at any tick and put back later plays on as from that tick.
  for (int at = 0; at < 16; at++) {
    int32_t index = 0, used = 0;
    uint8_t flags = 0;
    for (int t = 0; t < at; t++) replay_play_step(*r.rec, index, used, flags);
    const int32_t kept_index = index, kept_used = used;
    for (int t = 0; t < 5; t++) replay_play_step(*r.rec, index, used, flags);
    index = kept_index;
    used = kept_used;
    flags = 0;  // what the first tick is given, and keeps
    for (int t = at; t < 16; t++) {
      replay_play_step(*r.rec, index, used, flags);
      ASSERT_EQ(flags, first[std::size_t(t)]) << "from " << at << ", tick " << t;
    }
  }

  int32_t index = 0, used = 0;
  uint8_t flags = 0x55;
  replay_play_step(*r.rec, index, used, flags);
  EXPECT_EQ(flags, 0x55) << "the first tick keeps the flags it had";
  EXPECT_EQ(index, 1);
}

// A damaged file may hold negative repeats: such an entry lasts one tick, as a repeat of 0.
TEST(ReplayRecord, ANegativeRepeatLastsOneTick) {
  replay_ptr r(replay_create(3));
  r->entries[0] = replay_entry{0x01, -5};
  r->entries[1] = replay_entry{0x02, 1};
  r->entries[2] = replay_entry{REPLAY_END_MARK, 0};
  EXPECT_EQ(play(*r, 7), (std::vector<uint8_t>{0, 0x01, 0x02, 0x02, REPLAY_END_MARK, 0, 0}));
}

TEST(ReplayRecord, RecorderStopsTakingChangesAtCapacityButKeepsTheTicks) {
  std::vector<uint8_t> live;
  for (int i = 0; i < 40; i++) live.push_back(i % 2 ? 0x01 : 0x02);
  recorded r = record(live, 3, 8);
  EXPECT_LE(r.rec->entry_count, 8) << "the saved stream must fit the capacity, end mark included";
  EXPECT_EQ(r.rec->entries[r.rec->entry_count - 1].flags, REPLAY_END_MARK);
  // The stream still lasts as long as the game did.
  EXPECT_EQ(replay_stream_ticks(*r.rec), int64_t(live.size()) + 3);
  // The changes that fitted play back exactly.
  const auto shown = play(*r.rec, 8);
  for (int t = 0; t < 6; t++) EXPECT_EQ(shown[t + 2], live[t]) << t;
}

TEST(ReplayRecord, EndMarkIsRewrittenAfterEveryTickOfDeath) {
  recorded r = record({0x10, 0x01}, 20);
  EXPECT_EQ(r.index, 2);
  EXPECT_EQ(r.rec->entries[3].flags, REPLAY_END_MARK);
  EXPECT_EQ(r.rec->entries[3].repeat, 0);
  EXPECT_EQ(r.rec->entries[2].repeat, 0) << "dead ticks are not added to the last input";
}

// The recording takes the player's name as a string copy over "Hopster": what follows the
// terminator is stored and enters the checksum, so it must be the same in every build.
TEST(ReplayRecord, RecordingStartStoresNameSettingsAndSeed) {
  struct case_t {
    const char *player;
    std::string name_field;  // all 32 bytes
  };
  const std::string long_name(40, 'x');
  const case_t cases[] = {
      {"Al", std::string("Al\0ster\0", 9) + std::string(23, '\0')},
      {"Bartholomew", std::string("Bartholomew\0", 12) + std::string(20, '\0')},
      {nullptr, std::string("Hopster\0", 8) + std::string(24, '\0')},
      {long_name.c_str(), std::string(31, 'x') + std::string(1, '\0')},
  };
  game_state g;
  g.settings = {0, 3, 2, 1, 2, 1};
  g.seed = 12345;
  for (const auto &c : cases) {
    replay_ptr r;
    ASSERT_TRUE(replay_start_recording(r, g, c.player));
    EXPECT_EQ(std::string(r->name, sizeof r->name), c.name_field) << (c.player ? c.player : "(none)");
    EXPECT_EQ(r->entry_count, REPLAY_CAPACITY);
    EXPECT_EQ(r->floor_shrink, 0);
    EXPECT_EQ(r->floor_size, 3);
    EXPECT_EQ(r->start_speed, 2);
    EXPECT_EQ(r->speed_increase, 1);
    EXPECT_EQ(r->gravity, 2);
    EXPECT_EQ(r->rejump, 0) << "stored when the game ends";
    EXPECT_EQ(r->seed, 12345);
  }
}

TEST(TimingSamples, SampleValuesAreFiftyAtRealTime) {
  // The music's position counts samples at its own rate, whatever that rate is.
  for (const int32_t rate : {22050, 44100}) {
    SCOPED_TRACE(rate);
    replay_ptr r(replay_create(4));
    r->clk[3] = 9;
    clear_timing_samples(*r);
    EXPECT_EQ(r->clk[3], 0.0f);
    EXPECT_EQ(r->sample_count, 0);

    timing_window w;
    w.music_rate = rate;
    timing_clocks start{1000, 5'000'000'000, 1'000'000'000, 100};
    open_timing_window(w, start, rate * 3);
    EXPECT_EQ(w.music_ticks, 150);
    // Music playing at real time: 20 s of position for 1000 ticks.
    w.music_ticks = 0;
    w.last_position = 0;
    for (int t = 1; t <= 1000; t++) {
      w.ticks++;
      w.music_ticks++;
      sample_music_position(w, t * rate / 50);
    }
    timing_clocks later{21000, 25'000'000'000, 1'000'000'000, 120};
    take_timing_sample(*r, w, 37, later);
    EXPECT_FLOAT_EQ(r->clk[0], 50.0f);
    EXPECT_FLOAT_EQ(r->qpc[0], 50.0f);
    EXPECT_FLOAT_EQ(r->tme[0], 50.0f);
    EXPECT_NEAR(r->dns[0], 50.0f, 0.01f);
    EXPECT_EQ(r->flr[0], 37.0f);
    EXPECT_EQ(r->sample_count, 1);
    EXPECT_EQ(w.ticks, 0);
    EXPECT_EQ(w.n, 0);

    // No music measurement: dns keeps its value; no time passed: -0.05.
    r->dns[1] = 7;
    take_timing_sample(*r, w, 40, later);
    EXPECT_EQ(r->dns[1], 7.0f);
    EXPECT_FLOAT_EQ(r->clk[1], -0.05f);

    // From the hundredth sample on, the last slot is overwritten.
    for (int i = 0; i < 150; i++) take_timing_sample(*r, w, i, later);
    EXPECT_EQ(r->sample_count, 99);
    EXPECT_EQ(r->flr[99], 149.0f);
  }
}

TEST(TimingSamples, MusicOfUnknownRateIsNotMeasured) {
  timing_window w;  // no rate: no reference music was started
  w.music_ticks = 500;
  open_timing_window(w, timing_clocks{}, 44100 * 3);
  EXPECT_EQ(w.music_ticks, 500);
  sample_music_position(w, 44100 * 4);
  EXPECT_EQ(w.n, 0);
}

// clk is wall time: a game that spends its ticks waiting for the timer (using next to no
// processor time) at real speed must still read 50.
TEST(TimingSamples, ClkCountsWallTimeWhileTheGameSleeps) {
  const timing_clocks before = read_timing_clocks();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const timing_clocks after = read_timing_clocks();
  EXPECT_GE(after.clock_ms - before.clock_ms, 120);
  EXPECT_GE(after.counter - before.counter, 120 * after.counter_frequency / 1000);
}

TEST(TimingSamples, LoopedMusicRestartsTheMusicTickCount) {
  timing_window w;
  w.music_rate = 44100;
  w.music_ticks = 500;
  w.last_position = 44100 * 10;
  sample_music_position(w, 100);
  EXPECT_EQ(w.music_ticks, 0);
  EXPECT_EQ(w.n, 0) << "a position of 100 samples is too short to measure";
  EXPECT_EQ(w.last_position, 100);
}

}  // namespace
