// Seeking in a viewed replay: every seek lands on the state a straight playback has at that tick,
// the replay's stream stays as it was, and a game that went back and forth ends with the check's
// report.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "check/check_run.h"
#include "game/bot.h"
#include "game/new_game.h"
#include "game/state_hash.h"
#include "play/replay_seek.h"
#include "replay/play_session.h"
#include "replay/replay_recorder.h"

namespace {

const report_options FULL_REPORT{true, true, true, true, false};

// A bot's classic-rules game on wide floors, the bot stopping after `bot_ticks`.
replay_ptr bot_game(int64_t bot_ticks, int32_t seed) {
  int64_t played = 0;
  recorded_game g = record_live_game(
      seed, {0, 0, 5, 0, 1, 1}, "Seeker",
      [&](const game_state &gs, uint8_t &flags) {
        if (played++ >= bot_ticks) return false;
        flags = bot_input(gs);
        return true;
      },
      30000);
  EXPECT_TRUE(g.ended);
  return std::move(g.rec);
}

void start_viewing(play_session &s, replay &r) {
  new_game_setup setup;
  replay_playback_setup(r, setup);
  new_game_rules(*s.game, setup);
  s.start(&r);
}

// A straight playback: the state and the view at every tick, and where it ends.
struct straight_run {
  std::vector<uint64_t> hash;
  std::vector<play_view> view;
  std::vector<int32_t> floor;
};

straight_run play_straight(replay &r) {
  straight_run out;
  play_session s(play_mode::viewing);
  start_viewing(s, r);
  auto note = [&] {
    out.hash.push_back(game_state_hash(*s.game));
    out.view.push_back(s.view);
    out.floor.push_back(s.game->player.floor);
  };
  note();
  while (!s.step(0).over) note();
  note();
  return out;
}

class ReplaySeek : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rec_ = bot_game(20000, 4321).release();
    straight_ = new straight_run(play_straight(*rec_));
  }
  static void TearDownTestSuite() {
    replay_free(rec_);
    delete straight_;
  }
  static replay *rec_;
  static straight_run *straight_;
};
replay *ReplaySeek::rec_ = nullptr;
straight_run *ReplaySeek::straight_ = nullptr;

TEST_F(ReplaySeek, ThePassAtLoadFindsTheEndAndTheFirstTickOfEveryHundred) {
  const replay_timeline t = scan_replay(*rec_);
  const straight_run &s = *straight_;
  EXPECT_EQ(t.end_tick, int64_t(s.hash.size()) - 1);
  ASSERT_GT(s.floor.back(), 300) << "the bot climbs past a few hundreds";
  ASSERT_EQ(t.hundreds.size(), std::size_t(s.floor.back() / 100 + 1));
  EXPECT_EQ(t.hundreds[0], 0);
  for (std::size_t k = 1; k < t.hundreds.size(); k++) {
    const int64_t at = t.hundreds[k];
    EXPECT_GE(s.floor[std::size_t(at)], int32_t(100 * k)) << k;
    EXPECT_LT(s.floor[std::size_t(at - 1)], int32_t(100 * k)) << k;
    for (int64_t i = 0; i < at; i++) ASSERT_LT(s.floor[std::size_t(i)], int32_t(100 * k)) << "first reached at " << i;
  }
}

TEST(ReplaySeekSkipBack, GoesToTheStartOfTheHundredOrTheOneBelow) {
  replay_timeline t;
  t.end_tick = 9000;
  t.hundreds = {0, 1000, 2500, 4000};
  const struct {
    int32_t floor;
    int64_t tick, expected;
  } cases[] = {
      {250, 3000, 2500},  // within the hundred: its first tick
      {200, 2500, 1000},  // already at its first tick: a hundred further
      {100, 1000, 0},     // and then the start
      {40, 600, 0},
      {0, 0, -1},         // at the start nothing happens
      {0, 3, 0},
      {330, 4500, 4000},
      {470, 8000, 4000},  // a hundred the pass did not see is taken as the last one it did
      {180, 5000, 1000},  // fallen back below a hundred already passed: the floor's own hundred
  };
  for (const auto &c : cases)
    EXPECT_EQ(skip_back_tick(t, c.floor, c.tick), c.expected) << c.floor << " at " << c.tick;
}

// The seeker's session goes back, forward, a tick either way and to the hundreds at random; after
// each seek its whole state (cosmetic part and view included) is that of the straight playback at
// the same tick. Then it plays on to the end, and its report is the check's.
TEST_F(ReplaySeek, RandomSeeksLandOnTheStraightStatesAndTheGameEndsWithTheChecksReport) {
  const straight_run &straight = *straight_;
  const std::vector<uint8_t> bytes = replay_to_bytes(*rec_);
  const int64_t end = int64_t(straight.hash.size()) - 1;

  play_session s(play_mode::viewing);
  check_record record;
  record.rep = rec_;
  s.events.check_user = &record;
  s.events.check = [](void *user, const tick_events &ev) { check_add_tick(*static_cast<check_record *>(user), ev); };
  start_viewing(s, *rec_);
  replay_seeker k;
  seeker_start(k, s, *rec_);
  ASSERT_EQ(k.timeline.end_tick, end);

  std::mt19937 random(99);
  auto below = [&](int64_t n) { return n > 0 ? int64_t(random() % uint64_t(n)) : 0; };
  int skips = 0;
  for (int op = 0; op < 400; op++) {
    const char *what = "";
    switch (random() % 5) {
      case 0:
        what = "back";
        seek_to(k, s, below(s.ticks + 1));
        break;
      case 1:
        what = "forward";
        seek_to(k, s, s.ticks + 1 + below(3000));
        break;
      case 2:
        what = "play";
        for (int64_t n = 1 + below(400); n > 0 && s.ticks < end; n--) seeker_step(k, s, 0);
        break;
      case 3:
        what = "step";
        seek_to(k, s, s.ticks + (random() % 2 ? 1 : -1));
        break;
      default: {
        what = "skip back";
        const int64_t to = skip_back_tick(k.timeline, s.game->player.floor, s.ticks);
        if (to >= 0) {
          seek_to(k, s, to);
          skips++;
        }
      }
    }
    ASSERT_GE(s.ticks, 0);
    ASSERT_LE(s.ticks, end) << what;
    ASSERT_EQ(game_state_hash(*s.game), straight.hash[std::size_t(s.ticks)]) << what << " to tick " << s.ticks;
    ASSERT_TRUE(s.view == straight.view[std::size_t(s.ticks)]) << what << " to tick " << s.ticks;
  }
  EXPECT_GT(skips, 10);

  bool died = false;
  while (s.ticks < end + 10 && !died) died = seeker_step(k, s, 0).over != 0;
  ASSERT_TRUE(died);
  EXPECT_EQ(s.ticks, end);
  EXPECT_EQ(game_state_hash(*s.game), straight.hash.back());
  fill_check_record(record, results_of_game(*s.game));
  record.unfinished = false;
  EXPECT_EQ(build_check_report(record, FULL_REPORT), check_replay(*rec_, FULL_REPORT));
  EXPECT_EQ(replay_to_bytes(*rec_), bytes) << "seeking leaves the replay as it was";

  // A copy every interval, the last at or before the end.
  EXPECT_EQ(int64_t(k.snapshots.size()), end / SEEK_INTERVAL + 1);
  for (std::size_t i = 0; i < k.snapshots.size(); i++) EXPECT_EQ(k.snapshots[i].ticks, int64_t(i) * SEEK_INTERVAL);
}

// Seeks to the ends and past them stay inside the game.
TEST_F(ReplaySeek, SeeksBeyondEitherEndStopThere) {
  const int64_t end = int64_t(straight_->hash.size()) - 1;
  play_session s(play_mode::viewing);
  start_viewing(s, *rec_);
  replay_seeker k;
  seeker_start(k, s, *rec_);
  EXPECT_EQ(seek_to(k, s, -5), 0);
  EXPECT_EQ(game_state_hash(*s.game), straight_->hash[0]);
  EXPECT_EQ(seek_to(k, s, end + 1000), end);
  EXPECT_EQ(game_state_hash(*s.game), straight_->hash.back());
  EXPECT_FALSE(s.alive());
  EXPECT_EQ(seek_to(k, s, 0), 0);
  EXPECT_EQ(game_state_hash(*s.game), straight_->hash[0]);
}

}  // namespace
