// The play session: where a tick's events go, when each kind of game is over, and the pace of
// the animation counter.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "check/check.h"
#include "game/bot.h"
#include "game/new_game.h"
#include "profile/game_outcome.h"
#include "profile/profile.h"
#include "replay/play_session.h"
#include "replay/replay_recorder.h"

namespace {

constexpr uint32_t SEED_TIME = 1700000000u;

struct heard {
  std::vector<int32_t> ids;
};

TEST(TickEvents, EachTargetGetsItsPartAndMissingTargetsAreSkipped) {
  tick_events ev;
  ev.combo_count = 2;
  ev.combos[0] = {10, 14, 4};
  ev.combos[1] = {20, 30, 10};
  ev.run_count = 1;
  ev.runs[0] = {5, 2, 3};
  ev.jumps = 2;
  ev.rating_count = 2;
  ev.rating_levels[0] = 3;
  ev.rating_levels[1] = 3;
  ev.sound_count = 3;
  ev.sounds[0].id = EFFECT_LANDING;
  ev.sounds[1].id = EFFECT_COMBO[2];
  ev.sounds[2].id = EFFECT_CLOCK;

  check_record record;
  profile counters{};
  heard sounds;
  play_event_sink sink;
  sink.check_user = &record;
  sink.check = [](void *user, const tick_events &e) { check_add_tick(*static_cast<check_record *>(user), e); };
  sink.tally_user = &counters;
  sink.tallies = [](void *user, const tick_events &e) { profile_count_tallies(*static_cast<profile *>(user), e, true); };
  sink.sound_user = &sounds;
  sink.sound = [](void *user, const sound_event &e) { static_cast<heard *>(user)->ids.push_back(e.id); };
  deliver_tick_events(ev, sink);

  ASSERT_EQ(record.combos.size(), 2u);
  EXPECT_EQ(record.combos[1].start, 20);
  EXPECT_EQ(record.combos[1].end, 30);
  EXPECT_EQ(record.combos[1].floors, 10);
  ASSERT_EQ(record.sequences.size(), 1u);
  EXPECT_EQ(record.sequences[0].dist, 2);
  EXPECT_EQ(record.sequences[0].count, 3);
  EXPECT_EQ(counters.total_jumps, 2);
  EXPECT_EQ(counters.combo_ratings[3], 2);
  EXPECT_EQ(sounds.ids, (std::vector<int32_t>{EFFECT_LANDING, EFFECT_COMBO[2], EFFECT_CLOCK}));

  deliver_tick_events(ev, play_event_sink{});  // no targets: nothing to do, nothing to break
  EXPECT_EQ(counters.total_jumps, 2);
}

// A bot game with no replay at all, stepped until the session says it is over.
struct ended_game {
  int64_t died_at = -1;
  int64_t over_at = -1;
  int died_steps = 0;
};

ended_game play_until_over(play_session &s) {
  ended_game out;
  new_game_setup setup;
  setup.now_seconds = SEED_TIME;
  new_game_rules(*s.game, setup);
  s.start(nullptr);
  while (s.ticks < 30000) {
    const play_step st = s.step(bot_input(*s.game));
    if (st.died) out.died_at = s.ticks, out.died_steps++;
    if (st.over) {
      out.over_at = s.ticks;
      break;
    }
  }
  return out;
}

TEST(PlaySession, EachModeEndsByItsOwnRule) {
  {
    play_session live(play_mode::live);
    const ended_game g = play_until_over(live);
    ASSERT_GT(g.died_at, 0);
    EXPECT_EQ(g.died_steps, 1);
    EXPECT_EQ(g.over_at - g.died_at, 13) << "the fall is shown for 13 more ticks";
    EXPECT_GT(live.game->player.death_timer, 100);
  }
  for (play_mode mode : {play_mode::viewing, play_mode::check}) {
    play_session s(mode);
    const ended_game g = play_until_over(s);
    ASSERT_GT(g.died_at, 0);
    EXPECT_EQ(g.over_at, g.died_at) << "over at the end of the tick of death";
  }
}

// A viewed game plays its recording back to the same results, and the session counts the steps
// after the stream has run out.
TEST(PlaySession, ViewedGameMatchesItsClaimsAndCountsTheTicksAfterItsStream) {
  // The bot climbs until the shaft moves, then stands still until it falls out.
  int bot_ticks = 0;
  auto bot_then_idle = [&](const game_state &g, uint8_t &flags) {
    if (++bot_ticks > 400) return false;
    flags = bot_input(g);
    return true;
  };
  recorded_game rec = record_live_game(1234, classic_settings(1), "Bot", bot_then_idle, 100000);
  ASSERT_TRUE(rec.ended);
  // The idle ticks before the fall are the last entry before the end mark; a stream cut short
  // there gives the same game, as no input is all the idle player had.
  replay_entry &idle = rec.rec->entries[std::size_t(rec.rec->entry_count - 2)];
  ASSERT_EQ(idle.flags, 0);
  ASSERT_GT(idle.repeat, 100);
  idle.repeat = 10;
  play_session s(play_mode::viewing);
  new_game_setup setup;
  replay_playback_setup(*rec.rec, setup);
  new_game_rules(*s.game, setup);
  s.start(rec.rec.get());
  int64_t stream_end = -1;
  while (!s.step(0xFF).over) {
    if (stream_end < 0 && replay_stream_ended(*rec.rec, s.driver.index)) stream_end = s.ticks;
    ASSERT_LT(s.ticks, 100000);
  }
  ASSERT_GT(stream_end, 0) << "the stream ends long before the idle player falls";
  EXPECT_EQ(s.ticks_after_stream, s.ticks - stream_end + 1);
  EXPECT_EQ(count_mismatches(claimed_results(*rec.rec), results_of_game(*s.game)), 0);
}

TEST(PlaySession, AnimationCounterFollowsThePaceCounter) {
  // Running right along the bottom floor: the animation counter is the only thing paced.
  auto run = [](std::atomic<int> *pace, int steps, auto &&between) {
    play_session s(play_mode::check);
    s.pace = pace;
    new_game_setup setup;
    setup.now_seconds = SEED_TIME;
    new_game_rules(*s.game, setup);
    s.start(nullptr);
    std::vector<int32_t> counters{s.game->player.anim_counter};
    for (int i = 0; i < steps; i++) {
      between(i);
      s.step(0);
      counters.push_back(s.game->player.anim_counter);
    }
    return counters;
  };
  const auto own = run(nullptr, 25, [](int) {});
  EXPECT_EQ(own, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                       3, 3, 3, 3, 3}));
  // A pace counter that a timer clears after 4 steps and again after 12.
  std::atomic<int> pace{3};
  const auto paced = run(&pace, 25, [&](int i) {
    if (i == 4 || i == 12) pace = 0;
  });
  std::vector<int32_t> expected(26, 0);
  for (int i = 22; i < 26; i++) expected[std::size_t(i)] = 1;  // the 10th count after the second clear
  EXPECT_EQ(paced, expected);
  EXPECT_EQ(pace, 13);
}

}  // namespace
