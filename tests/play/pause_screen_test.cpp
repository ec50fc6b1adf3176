// The pauses and the start-floor notice as screens: which tick of a made-up input ends them and
// how, that a game pause puts its picture up once and keeps it, and that drawing changes nothing.
#include <gtest/gtest.h>

#include <allegro.h>

#include <string>
#include <vector>

#include "play/game_over_screen.h"
#include "play/pause_screen.h"
#include "support/game_datafile.h"
#include "ui/test_input.h"

namespace {

struct tick {
  screen_input in;
  bool focused = true;
};
tick t(screen_input in, bool focused = true) { return {in, focused}; }

// Steps the pause through the ticks; the 1-based tick at which it ended, 0 if it did not.
int run_pause_steps(pause_state &p, const std::vector<tick> &ticks, std::vector<screen_next> *nexts = nullptr,
                    int *screenshots = nullptr) {
  for (std::size_t i = 0; i < ticks.size(); i++) {
    const screen_next next = pause_step(p, ticks[i].in, ticks[i].focused);
    if (nexts) nexts->push_back(next);
    if (screenshots && p.screenshot) ++*screenshots;
    if (next == screen_next::done) return int(i + 1);
  }
  return 0;
}

TEST(PauseScreen, EachPauseEndsOnTheTickItsKeysSay) {
  const screen_input pause_key = player_bits(ACT_PAUSE);
  const screen_input esc = key_down(KEY_ESC);
  const screen_input a = typed(KEY_A, 'a');
  const struct {
    const char *name;
    pause_kind kind;
    bool needs_focus;
    std::vector<tick> ticks;
    int ends_at;
    bool quit;
  } cases[] = {
      // The pause key held into it, released, a key typed; its release is looked at a tick later.
      {"pause key, a typed key", pause_kind::pause_key, false,
       {t(pause_key), t(pause_key), t(nothing()), t(a), t(nothing())}, 5, false},
      {"pause key, a held action waits for its release", pause_kind::pause_key, false,
       {t(pause_key), t(nothing()), t(player_bits(ACT_LEFT)), t(player_bits(ACT_LEFT)), t(player_bits(ACT_LEFT)),
        t(nothing())},
       6, false},
      {"pause key, Escape only goes on", pause_kind::pause_key, false,
       {t(nothing()), t(esc), t(esc), t(nothing())}, 4, false},
      // Escape held into it, released, then Escape again: quit at once.
      {"escape, left with Escape", pause_kind::escape, false, {t(esc), t(nothing()), t(esc)}, 3, true},
      {"escape, left with a typed key", pause_kind::escape, false, {t(esc), t(esc), t(nothing()), t(a)}, 4, false},
      {"escape, a held pause key keeps it", pause_kind::escape, false,
       {t(esc), t(nothing()), t(pause_key), t(pause_key), t(nothing())}, 5, false},
      // Entered on a lost focus: keys count only once the window has the focus again.
      {"lost focus, keys without the focus", pause_kind::pause_key, true,
       {t(nothing(), false), t(a, false), t(player_bits(ACT_JUMP), false), t(nothing(), true), t(a, true),
        t(nothing(), true)},
       6, false},
      {"lost focus, never back", pause_kind::pause_key, true,
       {t(nothing(), false), t(a, false), t(a, false), t(a, false)}, 0, false},
      // The viewer's Space pause: Space released, then Right leaves it (and fast-forwards).
      {"viewer, Right", pause_kind::viewer, false,
       {t(key_down(KEY_SPACE)), t(nothing()), t(a), t(key_down(KEY_RIGHT))}, 4, false},
      {"viewer, Space pressed and released", pause_kind::viewer, false,
       {t(key_down(KEY_SPACE)), t(nothing()), t(key_down(KEY_SPACE)), t(key_down(KEY_SPACE)), t(nothing())}, 5,
       false},
      {"viewer, typed keys and actions do not leave", pause_kind::viewer, false,
       {t(nothing()), t(a), t(player_bits(ACT_JUMP)), t(key_down(KEY_LEFT))}, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pause_state p = start_pause(c.kind, nullptr, nullptr, c.needs_focus);
    EXPECT_EQ(run_pause_steps(p, c.ticks), c.ends_at);
    EXPECT_EQ(p.quit, c.quit);
  }
}

TEST(PauseScreen, TheViewersPauseTakesOneScreenshotPerF1AndKeepsTheLastKeys) {
  pause_state p = start_pause(pause_kind::viewer, nullptr, nullptr);
  int shots = 0;
  std::vector<screen_next> nexts;
  const int ended = run_pause_steps(p,
                                    {t(nothing()), t(key_down(KEY_F1)), t(key_down(KEY_F1)), t(nothing()),
                                     t(key_down(KEY_F1)), t(key_down(KEY_UP) | key_down(KEY_F1))},
                                    &nexts, &shots);
  EXPECT_EQ(ended, 0) << "Up with F1 still held from its screenshot waits for F1";
  EXPECT_EQ(shots, 2);
  EXPECT_EQ(run_pause_steps(p, {t(key_down(KEY_UP))}, &nexts), 1);
  EXPECT_TRUE(p.last.down(KEY_UP));
  // The viewer's pause leaves the last frame on the screen: it never draws.
  for (std::size_t i = 0; i + 1 < nexts.size(); i++) EXPECT_EQ(nexts[i], screen_next::unchanged) << i;
}

// `,` and `.` ask for one tick back or forward per press and for the picture to be put up; the
// keys that leave the pause still leave it, and F1 still takes the picture.
TEST(PauseScreen, TheViewersPauseStepsOneTickPerPressOfCommaOrFullStop) {
  const screen_input comma = key_down(KEY_COMMA), stop = key_down(KEY_STOP);
  const struct {
    const char *what;
    std::vector<tick> ticks;
    std::vector<int> steps;  // p.step after each tick
    int ends_at;
  } cases[] = {
      {"taps", {t(nothing()), t(comma), t(nothing()), t(comma), t(stop), t(nothing())}, {0, -1, 0, -1, 1, 0}, 0},
      {"held keys step once", {t(comma), t(comma), t(comma), t(stop), t(stop)}, {-1, 0, 0, 1, 0}, 0},
      {"not while Space that opened it is held", {t(key_down(KEY_SPACE) | comma), t(comma), t(nothing()), t(stop)},
       {0, 0, 0, 1}, 0},
      {"F1 takes the picture instead", {t(nothing()), t(key_down(KEY_F1) | comma), t(comma)}, {0, 0, 0}, 0},
      {"Right leaves as before", {t(comma), t(key_down(KEY_RIGHT) | stop)}, {-1, 0}, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pause_state p = start_pause(pause_kind::viewer, nullptr, nullptr);
    std::vector<int> steps;
    int ended = 0;
    for (std::size_t i = 0; i < c.ticks.size() && !ended; i++) {
      const screen_next next = pause_step(p, c.ticks[i].in, true);
      steps.push_back(p.step);
      EXPECT_EQ(next == screen_next::go_on, p.step != 0) << i << ": a step is drawn, nothing else";
      if (next == screen_next::done) ended = int(i + 1);
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(ended, c.ends_at);
  }
}

class PausePicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = load_game_datafile(); }
  static void TearDownTestSuite() {
    if (data_) unload_datafile(data_);
    data_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(data_, nullptr);
    set_color_depth(16);
    frame_ = create_bitmap(640, 480);
    out_ = create_bitmap(640, 480);
    clear_to_color(frame_, makecol(255, 255, 255));
  }
  void TearDown() override {
    destroy_bitmap(frame_);
    destroy_bitmap(out_);
  }
  static bool same(BITMAP *a, BITMAP *b) {
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++)
        if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
    return true;
  }
  static inline DATAFILE *data_ = nullptr;
  BITMAP *frame_ = nullptr;
  BITMAP *out_ = nullptr;
};

// The picture is the darkened last frame with the pause's title; it is put up on the first tick
// only, and drawing it twice gives the same picture and leaves the state alone.
TEST_F(PausePicture, AGamePauseShowsItsPictureOnceAndDrawingChangesNothing) {
  for (const pause_kind kind : {pause_kind::pause_key, pause_kind::escape}) {
    pause_state p = start_pause(kind, frame_, data_);
    ASSERT_TRUE(p.picture);
    EXPECT_EQ(getpixel(frame_, 0, 0), makecol(255, 255, 255)) << "the game's own frame is not touched";
    EXPECT_EQ(pause_step(p, nothing(), true), screen_next::go_on);
    EXPECT_EQ(pause_step(p, nothing(), true), screen_next::unchanged);
    const int phase = p.phase;
    draw_pause(p, out_);
    EXPECT_EQ(getpixel(out_, 0, 0), makecol(0, 0, 0)) << "even columns are darkened";
    EXPECT_EQ(getpixel(out_, 1, 1), makecol(255, 255, 255)) << "odd columns of odd rows stay";
    BITMAP *again = create_bitmap(640, 480);
    clear_to_color(again, makecol(1, 2, 3));
    draw_pause(p, again);
    EXPECT_TRUE(same(out_, again));
    destroy_bitmap(again);
    EXPECT_EQ(p.phase, phase);
    EXPECT_TRUE(p.drawn);
  }
  // The two pauses differ by their texts.
  pause_state key = start_pause(pause_kind::pause_key, frame_, data_);
  pause_state esc = start_pause(pause_kind::escape, frame_, data_);
  EXPECT_FALSE(same(key.picture.get(), esc.picture.get()));
}

TEST_F(PausePicture, TheStartFloorNoticeWaitsForHeldKeysToGoThenForOne) {
  notice_screen n = start_floor_notice_screen(data_);
  ASSERT_TRUE(n.picture);
  const std::vector<screen_input> ins = {key_down(KEY_ENTER), key_down(KEY_ENTER), nothing(),
                                         typed(KEY_A, 'a'), key_down(KEY_A), key_down(KEY_SPACE)};
  std::vector<screen_next> nexts;
  for (const screen_input &in : ins) {
    nexts.push_back(notice_step(n, in));
    if (nexts.back() == screen_next::done) break;
    const int phase = n.phase;
    draw_notice(n, out_);
    EXPECT_EQ(n.phase, phase);
  }
  ASSERT_EQ(nexts.size(), ins.size());
  EXPECT_EQ(nexts.front(), screen_next::go_on);
  for (std::size_t i = 1; i + 1 < nexts.size(); i++) EXPECT_EQ(nexts[i], screen_next::unchanged) << i;
  EXPECT_EQ(nexts.back(), screen_next::done);
  EXPECT_TRUE(same(out_, n.picture.get()));
}

}  // namespace
