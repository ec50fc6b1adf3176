// Drawing changes nothing: a long bot game drawn every frame, every 4th frame or never is the
// same game tick by tick, view included; a viewed game drawn every frame is, in its rules, the
// game its replay check plays; and the game-over panel after a game moves the finished game on
// the same way however often it is drawn.
#include <gtest/gtest.h>

#include <allegro.h>

#include <array>
#include <cstdio>
#include <vector>

#include "base/timing.h"
#include "game/bot.h"
#include "game/new_game.h"
#include "game/state_hash.h"
#include "media/data_index.h"
#include "play/game_over_screen.h"
#include "play/play_screen.h"
#include "replay/play_session.h"
#include "replay/replay_game.h"
#include "support/game_datafile.h"

namespace {

constexpr uint32_t SEED_TIME = 1700000000u;
constexpr int64_t MAX_TICKS = 20000;

// The timing samples' clocks at exactly real time, so the recording does not depend on the
// machine.
timing_clocks steady_clocks(const play_session &s) {
  const int64_t ms = 20 * s.ticks;
  return timing_clocks{ms, ms, 1000, ms / 1000};
}

struct trace {
  std::vector<uint64_t> hashes;  // the state hash after every step (and its drawing)
  std::vector<play_view> views;  // the view after every step
  int64_t drawn = 0;
};

class DrawRate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = load_game_datafile(); }
  static void TearDownTestSuite() {
    if (data_) unload_datafile(data_);
    data_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(data_, nullptr);
    set_color_depth(16);
    bmp_ = create_bitmap_ex(16, 640, 480);
    for (int n = 0; n < CHARACTER_FRAMES; n++) {
      frames_[std::size_t(n)] = create_bitmap_ex(16, 16 + n, 30);
      clear_to_color(frames_[std::size_t(n)], makecol(10 * n, 200, 40));
    }
    src_.data = data_;
    src_.frames = frames_.data();
    src_.stars = STARS_LOTS;
  }
  void TearDown() override {
    destroy_bitmap(bmp_);
    for (BITMAP *f : frames_) destroy_bitmap(f);
  }

  // Draws the session's frame when this step is one of every `every`th (0: never).
  void maybe_draw(const play_session &s, int every, trace &t) {
    if (every == 0 || s.ticks % every != 0) return;
    src_.replay_index = s.driver.index;
    draw_play_screen(bmp_, *s.game, s.view, src_);
    t.drawn++;
  }

  // A live game of the bot, recorded into rec.
  trace play_live(int every, replay_ptr &rec) {
    trace t;
    play_session s(play_mode::live);
    new_game_setup setup;
    setup.now_seconds = SEED_TIME;
    new_game_settings(*s.game, setup);
    EXPECT_TRUE(replay_start_recording(rec, *s.game, "Hopper"));
    new_game_map(*s.game);
    s.clocks = steady_clocks;
    s.start(rec.get());
    maybe_draw(s, every == 0 ? 0 : 1, t);  // the first picture, before the fade-in
    while (s.ticks < MAX_TICKS) {
      const bool over = s.step(bot_input(*s.game)).over;
      maybe_draw(s, every, t);
      t.hashes.push_back(game_state_hash(*s.game));
      t.views.push_back(s.view);
      if (over) {
        replay_store_results(*rec, *s.game);
        rec->entry_count = s.driver.index + 2;
        break;
      }
    }
    return t;
  }

  // The recorded game played back from its file's bytes, viewed
  // (and drawn every `every`th step) or checked; the hashes leave out the cosmetic part, which a
  // check does not have.
  trace play_back(play_mode mode, int every, const std::vector<uint8_t> &bytes) {
    trace t;
    replay_ptr loaded(replay_from_bytes(bytes.data(), bytes.size()));
    EXPECT_TRUE(loaded);
    if (!loaded) return t;
    replay &rec = *loaded;
    play_session s(mode);
    new_game_setup setup;
    replay_playback_setup(rec, setup);
    new_game_rules(*s.game, setup);
    s.start(&rec);
    src_.replay_name = "Hopper";
    src_.replay_comment = "a long climb with a comment that scrolls";
    src_.replay_entry_count = rec.entry_count;
    if (mode != play_mode::check) start_replay_panel(s.view, src_);
    while (s.ticks < MAX_TICKS) {
      const bool over = s.step(0).over;
      maybe_draw(s, every, t);
      t.hashes.push_back(game_state_hash(*s.game, false));
      t.views.push_back(s.view);
      if (over) break;
    }
    return t;
  }

  // What the panel's steps move, after every step.
  struct panel_trace {
    std::vector<uint64_t> hashes;
    std::vector<play_view> views;
    std::vector<int> shakes, band_positions, slides;
    int64_t drawn = 0;
    int steps = 0;
    int stopped_at = 0;  // the tick the panel stopped sliding
    std::string band_text;
  };

  // A bot game to its end, then its game-over panel stepped through a made-up input (a key
  // typed at key_tick closes it) and drawn every `every`th step (0: never).
  panel_trace panel_after_game(int every, int key_tick = 300) {
    panel_trace t;
    play_session s(play_mode::live);
    new_game_setup setup;
    setup.now_seconds = SEED_TIME;
    new_game_rules(*s.game, setup);
    s.start(nullptr);
    while (s.ticks < MAX_TICKS && !s.step(bot_input(*s.game)).over) {
    }
    sim_counter = 0;
    panel_screen p;
    p.game = s.game.get();
    p.view = &s.view;
    p.sources = src_;
    p.panel = static_cast<BITMAP *>(data_[IMG_GAME_OVER_PANEL].dat);
    p.rank_image = static_cast<BITMAP *>(data_[IMG_RANK_FIRST + 2].dat);
    p.rank_up = true;
    p.band.recording = true;
    p.band.values = {1234, 56, 78};
    for (int tick = 1; tick < 1000; tick++) {
      screen_input in;
      if (tick == key_tick) {
        in.keys.typed[0] = 'a';
        in.keys.typed_count = 1;
      }
      const screen_next next = panel_step(p, in);
      if (next == screen_next::done) break;
      t.steps++;
      if (!p.sliding && t.stopped_at == 0) t.stopped_at = tick;
      if (every != 0 && tick % every == 0) {
        const uint64_t before = game_state_hash(*s.game);
        const panel_screen kept = p;
        draw_panel_screen(p, bmp_);
        t.drawn++;
        EXPECT_EQ(game_state_hash(*s.game), before) << "drawing changed the game at tick " << tick;
        EXPECT_TRUE(s.view == *kept.view);
        EXPECT_EQ(p.slide_y, kept.slide_y);
        EXPECT_EQ(p.band_y, kept.band_y);
        EXPECT_EQ(p.shake_offset, kept.shake_offset);
      }
      t.hashes.push_back(game_state_hash(*s.game));
      t.views.push_back(s.view);
      t.shakes.push_back(p.shake_offset);
      t.band_positions.push_back(p.sliding ? 0 : p.band_shown->scroll.position);
      t.slides.push_back(p.sliding ? int(p.slide_y) : p.panel_y);
    }
    t.band_text = p.band_shown->text;
    return t;
  }

  static constexpr int CHARACTER_FRAMES = 15;
  static inline DATAFILE *data_ = nullptr;
  BITMAP *bmp_ = nullptr;
  std::array<BITMAP *, CHARACTER_FRAMES> frames_{};
  play_screen_sources src_;
};

TEST_F(DrawRate, EveryFrameEveryFourthOrNoneIsTheSameGame) {
  replay_ptr rec_all, rec_fourth, rec_none;
  const trace all = play_live(1, rec_all);
  const trace fourth = play_live(4, rec_fourth);
  const trace none = play_live(0, rec_none);

  // A long climb that moves everything the view follows.
  ASSERT_GT(all.hashes.size(), 5000u);
  ASSERT_LT(all.hashes.size(), std::size_t(MAX_TICKS)) << "the bot's game should end";
  EXPECT_EQ(all.drawn, int64_t(all.hashes.size()) + 1);
  EXPECT_EQ(none.drawn, 0);
  EXPECT_GT(fourth.drawn, 1000);
  EXPECT_GT(all.views.back().blocks, 20);
  int running_steps = 0;
  for (const play_view &v : all.views) running_steps += v.steps > 0;
  EXPECT_GT(running_steps, 50);

  ASSERT_EQ(fourth.hashes.size(), all.hashes.size());
  ASSERT_EQ(none.hashes.size(), all.hashes.size());
  for (std::size_t t = 0; t < all.hashes.size(); t++) {
    ASSERT_EQ(fourth.hashes[t], all.hashes[t]) << "tick " << t + 1;
    ASSERT_EQ(none.hashes[t], all.hashes[t]) << "tick " << t + 1;
    ASSERT_TRUE(fourth.views[t] == all.views[t]) << "tick " << t + 1;
    ASSERT_TRUE(none.views[t] == all.views[t]) << "tick " << t + 1;
  }
}

TEST_F(DrawRate, AViewedGameDrawnEveryFrameIsTheGameItsCheckPlays) {
  replay_ptr rec;
  play_live(1, rec);
  ASSERT_TRUE(rec);
  rec->checksum = replay_checksum(*rec);
  const std::vector<uint8_t> bytes = replay_to_bytes(*rec);
  const trace viewed = play_back(play_mode::viewing, 1, bytes);
  const trace sparse = play_back(play_mode::viewing, 32, bytes);
  const trace check = play_back(play_mode::check, 0, bytes);
  ASSERT_GT(check.hashes.size(), 5000u);
  ASSERT_EQ(viewed.hashes.size(), check.hashes.size());
  ASSERT_EQ(sparse.hashes.size(), check.hashes.size());
  for (std::size_t t = 0; t < check.hashes.size(); t++) {
    ASSERT_EQ(viewed.hashes[t], check.hashes[t]) << "tick " << t + 1;
    ASSERT_EQ(sparse.hashes[t], check.hashes[t]) << "tick " << t + 1;
    ASSERT_TRUE(sparse.views[t] == viewed.views[t]) << "tick " << t + 1;
  }
  // The name line scrolled while the replay was shown; the check's view never moved.
  EXPECT_NE(viewed.views.back().name_offset, 0);
  EXPECT_TRUE(check.views.back() == play_view{});
}

TEST_F(DrawRate, TheGameOverPanelIsTheSameDrawnEveryFrameEveryFourthOrNever) {
  const panel_trace all = panel_after_game(1);
  const panel_trace fourth = panel_after_game(4);
  const panel_trace none = panel_after_game(0);
  // The panel slid in, stopped, held until the key at tick 300; the death fall's impact (250
  // ticks at most) shook the picture and the band scrolled meanwhile. The key's tick starts the
  // closing count of 14, which ends the panel on tick 313 without another picture.
  EXPECT_EQ(all.steps, 312);
  EXPECT_EQ(all.drawn, all.steps);
  EXPECT_EQ(none.drawn, 0);
  EXPECT_EQ(all.slides.front(), 445) << "a tenth of the way from 480 to 130";
  EXPECT_LE(all.slides.back(), 140);
  int shaken = 0;
  for (int shake : all.shakes) shaken += shake >= 0;
  EXPECT_GT(shaken, 0);
  EXPECT_NE(all.band_positions.front(), all.band_positions.back());
  EXPECT_FALSE(all.band_text.empty());

  ASSERT_EQ(fourth.hashes.size(), all.hashes.size());
  ASSERT_EQ(none.hashes.size(), all.hashes.size());
  for (std::size_t t = 0; t < all.hashes.size(); t++) {
    ASSERT_EQ(fourth.hashes[t], all.hashes[t]) << "tick " << t + 1;
    ASSERT_EQ(none.hashes[t], all.hashes[t]) << "tick " << t + 1;
    ASSERT_TRUE(fourth.views[t] == all.views[t]) << "tick " << t + 1;
    ASSERT_TRUE(none.views[t] == all.views[t]) << "tick " << t + 1;
    ASSERT_EQ(none.shakes[t], all.shakes[t]) << "tick " << t + 1;
    ASSERT_EQ(none.band_positions[t], all.band_positions[t]) << "tick " << t + 1;
  }
}

// A key typed on the tick the panel stops sliding was typed while it slid: no answer to it. One
// tick later a key closes it as ever.
TEST_F(DrawRate, AKeyTypedOnTheTickThePanelStopsDoesNotCloseIt) {
  const int stop = panel_after_game(0).stopped_at;
  ASSERT_GT(stop, 1);
  EXPECT_EQ(panel_after_game(0, stop).steps, 999) << "the panel closed on a key typed while it slid in";
  EXPECT_EQ(panel_after_game(0, stop + 1).steps, stop + 13);
}

}  // namespace
