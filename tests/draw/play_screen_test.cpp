// The play screen's choices (character frame, banner, clock, tiles, progress line) and whole
// frames drawn with the real main datafile into memory bitmaps, without a display.
#include <gtest/gtest.h>

#include <allegro.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/data_password.h"
#include "base/timing.h"
#include "game/new_game.h"
#include "game/state_hash.h"
#include "support/game_datafile.h"
#include "play/play_screen.h"

namespace {

// Fifteen solid frames, each its own colour and width, all 30 pixels high.
class Frames {
 public:
  // Frame n is 20 + 2n pixels wide and 30 high, so frame 0 is 20 wide and frame 14 is 48. The
  // distinct widths let the tests check centring, and the distinct colours let a single screen
  // pixel tell which frame was drawn.
  Frames() {
    for (int n = 0; n < 15; n++) {
      frames[n] = create_bitmap_ex(16, 20 + 2 * n, 30);
      clear_to_color(frames[n], colour(n));
    }
  }
  // Frames owns all fifteen bitmaps, so it must outlive any draw that was handed frames.data().
  ~Frames() {
    for (BITMAP *f : frames) destroy_bitmap(f);
  }
  // Each channel steps by +16, -16 or +8 per frame, so the fifteen colours differ. For example, n
  // = 9 gives (154, 111, 112). The colour is made at depth 16 so it equals what getpixel returns
  // from the tests' 16-bit bitmaps.
  static int colour(int n) { return makecol_depth(16, 10 + 16 * n, 255 - 16 * n, 40 + 8 * n); }
  std::array<BITMAP *, 15> frames{};
};

// The default vx of 0.001 is below the running threshold the table below shows: 0.019 still
// stands, while 0.02 runs.
player standing(double vx = 0.001) {
  player p;
  p.vx = vx;
  return p;
}

player airborne(int32_t state, double vy, double vx = 3) {
  player p;
  p.state = state;
  p.vy = vy;
  p.vx = vx;
  return p;
}

// The table pins the thresholds. Idle shows frame 9 for sim 0–11, frame 0 for 12–24, frame 10 for
// 25–36 and frame 0 again from 37. Rising shows 5 below vy -3 and 6 at -3. Peaked shows 6 up to vy
// 3 and 7 above it. In the air, |vx| under 0.01 picks frame 8 whatever the state.
TEST(CharacterPose, FrameForEachState) {
  Frames f;
  const struct {
    const char *what;
    player p;
    int32_t scroll;
    int sim;
    int frame;
  } cases[] = {
      {"idle, first part of the second", standing(), 0, 0, 9},
      {"idle 11", standing(), 0, 11, 9},
      {"idle 12", standing(), 0, 12, 0},
      {"idle 24", standing(), 0, 24, 0},
      {"idle 25", standing(), 0, 25, 10},
      {"idle 36", standing(), 0, 36, 10},
      {"idle 37", standing(), 0, 37, 0},
      {"slow enough to stand", standing(0.019), 0, 0, 9},
      {"running", standing(0.02), 0, 0, 1},
      {"rising fast", airborne(rising, -3.01), 0, 0, 5},
      {"rising slowly", airborne(rising, -3), 0, 0, 6},
      {"rising straight up", airborne(rising, -10, 0.009), 0, 0, 8},
      {"peaked", airborne(peaked, 3), 0, 0, 6},
      {"peaked, falling fast", airborne(peaked, 3.01), 0, 0, 7},
      {"falling", airborne(falling, 12), 0, 0, 7},
      {"falling straight down", airborne(falling, 12, -0.005), 0, 0, 8},
      {"falling slowly", airborne(falling, 1), 0, 0, 6},
  };
  for (auto k : cases) {
    // The arguments after the player are the running step count, the map scroll, the sim counter
    // and the frame table. None of these cases is rotated.
    character_pose pose = character_pose_for(k.p, 0, k.scroll, k.sim, f.frames.data());
    EXPECT_EQ(pose.frame, k.frame) << k.what;
    EXPECT_FALSE(pose.rotated) << k.what;
  }
}

// In these cases the scared frame 11 needs scroll above 200 and y above 400. Scroll 200, or y
// exactly 400 even at scroll 5000, keeps the idle frame 9.
TEST(CharacterPose, ScaredNearTheBottomOnlyOnceTheShaftMoves) {
  Frames f;
  const struct {
    int32_t scroll;
    double y;
    int frame;
  } cases[] = {{201, 400.5, 11}, {201, 479, 11}, {200, 470, 9}, {5000, 400, 9}, {0, 470, 9}};
  for (const auto &k : cases) {
    player p = standing();
    p.y = k.y;
    EXPECT_EQ(character_pose_for(p, 0, k.scroll, 0, f.frames.data()).frame, k.frame)
        << "scroll " << k.scroll << " y " << k.y;
  }
}

// At vx 5 the frame is 1 + steps for steps 0–3, and settled_steps keeps the count. At 4 the cycle
// wraps to frame 1 and the count goes back to 0.
TEST(CharacterPose, RunningStepsCycleAndAirborneResetsTheCounter) {
  Frames f;
  player p = standing(5);
  for (int steps = 0; steps <= 3; steps++) {
    EXPECT_EQ(character_pose_for(p, steps, 0, 0, f.frames.data()).frame, 1 + steps);
    EXPECT_EQ(settled_steps(p, steps), steps);
  }
  EXPECT_EQ(character_pose_for(p, 4, 0, 0, f.frames.data()).frame, 1);
  EXPECT_EQ(settled_steps(p, 4), 0);
  // vx 0.19 is above the running threshold, so it shows frame 1, but it is too slow for the step
  // count to advance.
  p = standing(0.19);
  EXPECT_EQ(character_pose_for(p, 2, 0, 0, f.frames.data()).frame, 1) << "too slow to take steps";
  EXPECT_EQ(settled_steps(p, 2), 0);
  // Being airborne picks the falling frame 7 and drops any step count to 0.
  p = airborne(falling, 8);
  EXPECT_EQ(character_pose_for(p, 2, 0, 0, f.frames.data()).frame, 7);
  EXPECT_EQ(settled_steps(p, 2), 0);
  p = standing();
  EXPECT_EQ(settled_steps(p, 2), 0) << "standing";
}

// x is truncated (300.7 to 300) and then centred on the chosen frame: frame 2 is 24 wide, so x is
// 288. y always uses frame 0's 30-pixel height, so the feet land one pixel below p.y.
TEST(CharacterPose, PositionAndFacing) {
  Frames f;
  player p = standing(4);
  p.x = 300.7;
  p.y = 431;
  character_pose pose = character_pose_for(p, 1, 0, 0, f.frames.data());
  ASSERT_EQ(pose.frame, 2);
  EXPECT_EQ(pose.x, 300 - f.frames[2]->w / 2);
  EXPECT_EQ(pose.y, 431 + 1 - 30) << "feet on y: one pixel below, frame 0's height up";
  EXPECT_FALSE(pose.mirrored);
  // The facing is mirrored for any vx of zero or less, as the vx 0 case below confirms.
  p.vx = -4;
  EXPECT_TRUE(character_pose_for(p, 0, 0, 0, f.frames.data()).mirrored);
  p = standing(0);
  EXPECT_TRUE(character_pose_for(p, 0, 0, 0, f.frames.data()).mirrored) << "vx 0 faces left";
}

// With edge_state 1 the frame depends on sim: 13 at sim 8, and 14 at sims 7 and 16. It is drawn
// unmirrored at x 189, which is 11 left of p.x. With edge_state 2 it is mirrored frame 14, ending
// at 211, so x is 211 - 48 = 163.
TEST(CharacterPose, BalancingOnAFloorEnd) {
  Frames f;
  player p = standing();
  p.x = 200;
  p.edge_state = 1;
  character_pose pose = character_pose_for(p, 0, 0, 8, f.frames.data());
  EXPECT_EQ(pose.frame, 13);
  EXPECT_EQ(pose.x, 189);
  EXPECT_FALSE(pose.mirrored);
  EXPECT_EQ(character_pose_for(p, 0, 0, 7, f.frames.data()).frame, 14);
  EXPECT_EQ(character_pose_for(p, 0, 0, 16, f.frames.data()).frame, 14);
  p.edge_state = 2;
  pose = character_pose_for(p, 0, 0, 0, f.frames.data());
  EXPECT_EQ(pose.frame, 14);
  EXPECT_TRUE(pose.mirrored);
  EXPECT_EQ(pose.x, 211 - f.frames[14]->w);
  p.y = 450;  // near the bottom: balancing wins over the scared face
  // Scroll 1000 with y 450 would pick the scared frame 11 if balancing did not take precedence.
  EXPECT_EQ(character_pose_for(p, 0, 1000, 0, f.frames.data()).frame, 14);
}

// A spinning jump uses frame 12 rotated by spin_angle, an Allegro fixed angle where 256 << 16 is a
// whole turn. It is centred on x like the other frames, but its top is at y - 8 - 30, nine pixels
// higher than the standing placement.
TEST(CharacterPose, SomersaultTurnsFrame12) {
  Frames f;
  player p = airborne(rising, -23, 11.5);
  p.spinning = 1;
  p.spin_angle = 40 << 16;
  p.x = 250;
  p.y = 300;
  character_pose pose = character_pose_for(p, 0, 0, 0, f.frames.data());
  EXPECT_EQ(pose.frame, 12);
  EXPECT_TRUE(pose.rotated);
  EXPECT_EQ(pose.angle, 40 << 16);
  EXPECT_EQ(pose.x, 250 - f.frames[12]->w / 2);
  EXPECT_EQ(pose.y, 300 - 8 - 30);
  p.state = on_floor;  // standing cancels the somersault picture even if the flag lingers
  p.vx = 0;
  EXPECT_FALSE(character_pose_for(p, 0, 0, 0, f.frames.data()).rotated);
}

// Scale is 16.16 fixed point. At full scale x is 320 - 200/2 = 220 and y is 360 - 1.5 × 60 = 270,
// so the box is centred at (320, 300). At half scale x is 270, y is 315 and the angle is half a
// turn. At scale 3277, 201 × 0.05 truncates to 10, giving x 315, and 61 × 0.05 × 1.5 truncates to
// 4, giving y 356.
TEST(BannerPlacement, LotsSpinsAndGrowsAboutItsCentre) {
  banner_place b = banner_lots_place(200, 60, 65536);
  EXPECT_EQ(b.x, 220);
  EXPECT_EQ(b.y, 360 - 90);
  EXPECT_EQ(b.scale, 65536);
  EXPECT_EQ(b.angle, 0) << "one whole turn";
  b = banner_lots_place(200, 60, 32768);
  EXPECT_EQ(b.x, 270);
  EXPECT_EQ(b.y, 360 - 45);
  EXPECT_EQ(b.angle, 128 << 16) << "half a turn at half size";
  b = banner_lots_place(201, 61, 3277);  // first tick of the zoom
  EXPECT_EQ(b.x, 320 - 5);
  EXPECT_EQ(b.y, 360 - 4);
  EXPECT_EQ(banner_lots_place(200, 60, 0).scale, 0);
}

// The picture is stretched to w × scale by h × scale, with x at 320 minus half the width and y at
// 360 minus the height. Rounding shows in the cases: half of 61 becomes 31 while the top stays
// 330. Scale 65540 keeps 201 × 61 but moves the top to 299. Scale 0 returns all zeros, not a point
// at (320, 360).
TEST(BannerPlacement, SomeStretchesWithItsBottomNear360) {
  const struct {
    int w, h;
    int32_t scale;
    int x, y, sw, sh;
  } cases[] = {{200, 60, 65536, 220, 300, 200, 60},
               {200, 60, 32768, 270, 330, 100, 30},
               {200, 61, 32768, 270, 330, 100, 31},
               {201, 61, 65540, 220, 299, 201, 61},
               {200, 60, 0, 0, 0, 0, 0}};
  for (const auto &k : cases) {
    banner_place b = banner_some_place(k.w, k.h, k.scale);
    EXPECT_EQ(b.x, k.x) << k.scale;
    EXPECT_EQ(b.y, k.y) << k.scale;
    EXPECT_EQ(b.w, k.sw) << k.scale;
    EXPECT_EQ(b.h, k.sh) << k.scale;
  }
}

// The table matches index × 117 / count, truncated and capped at 116. For example, 50/100 gives
// 58, 29744/30000 gives 116 and 29743/30000 gives 115. A zero count or a negative index gives 0,
// and an index past the end stays at 116.
TEST(ReplayProgress, LineGrowsToItsFullLengthAtTheStreamsEnd) {
  const struct {
    int32_t index, count;
    int pixels;
  } cases[] = {{0, 100, 0},       {1, 100, 1},         {50, 100, 58},     {99, 100, 115},
               {100, 100, 116},   {101, 100, 116},     {116, 117, 116},   {115, 116, 115},
               {0, 0, 0},         {5, 0, 0},           {-3, 10, 0},       {29743, 30000, 115},
               {29744, 30000, 116}, {64003, 64000, 116}};
  for (const auto &k : cases)
    EXPECT_EQ(replay_progress_pixels(k.index, k.count), k.pixels) << k.index << "/" << k.count;
  // A stream of up to 116 entries reaches 116 only past its last entry; longer ones within the
  // last 1/117 of their entries.
  for (int32_t count = 1; count <= 116; count++)
    for (int32_t index = 0; index < count; index++)
      ASSERT_LT(replay_progress_pixels(index, count), 116) << index << "/" << count;
}

// The shaking rows have hurry_y between 201 and 479. Hurry_y 200, 480 and -50 give all zeros.
// Every offset stays within one pixel and changes with both hurry_y and sim, as the rows at 250
// and 251 with sim 0 show.
TEST(ClockJitter, ShakesOnlyWhileTheHurrySignIsLow) {
  const struct {
    int32_t hurry_y;
    int sim;
    clock_jitter j;
  } cases[] = {{480, 0, {0, 0, 0, 0}},    {250, 0, {0, 0, 1, -1}},  {200, 4, {0, 0, 0, 0}},
               {251, 0, {-1, 0, 1, -1}},  {479, 1, {0, 1, -1, 0}},  {201, 2, {0, 0, 0, 1}},
               {-50, 7, {0, 0, 0, 0}}};
  for (const auto &k : cases) {
    clock_jitter j = clock_jitter_for(k.hurry_y, k.sim);
    EXPECT_EQ(j.face_x, k.j.face_x) << k.hurry_y << " " << k.sim;
    EXPECT_EQ(j.face_y, k.j.face_y) << k.hurry_y << " " << k.sim;
    EXPECT_EQ(j.hand_x, k.j.hand_x) << k.hurry_y << " " << k.sim;
    EXPECT_EQ(j.hand_y, k.j.hand_y) << k.hurry_y << " " << k.sim;
  }
}

// The result is an Allegro fixed angle, 256 << 16 to the turn. Counter 1500 completes a turn and
// wraps to 0, 750 is half a turn, and 1499 gives 1499 × 256 / 1500 ≈ 255.83.
TEST(ClockHand, OneTurnPerThirtySeconds) {
  EXPECT_EQ(clock_hand_angle(0), 0);
  EXPECT_EQ(clock_hand_angle(1500), 0);
  EXPECT_NEAR(clock_hand_angle(750) / 65536.0, 128.0, 0.01);
  EXPECT_NEAR(clock_hand_angle(1499) / 65536.0, 255.83, 0.01);
  // At the top speed the counter runs below zero and the hand turns backward.
  EXPECT_NEAR(clock_hand_angle(-750) / 65536.0, -128.0, 0.01);
  EXPECT_EQ(clock_hand_angle(-3000), 0);
}

// The top piece starts above the screen; its position is truncated toward zero as a whole.
TEST(Walls, PiecesMoveAtTheirOwnSpeedAndRepeatEvery84Pixels) {
  // All pieces repeat every 84 of scroll. Pieces 1 and 4 keep the same offset, 372 apart (three
  // 124-pixel steps). The top piece starts at -124 and is truncated as a whole, so at scroll 42 it
  // is at -62 while the others have moved 61.
  const struct {
    int32_t scroll;
    int top, second, bottom;
  } cases[] = {{0, -124, 0, 372},   {1, -122, 1, 373},   {42, -62, 61, 433},
               {83, -1, 122, 494},  {84, -124, 0, 372},  {85, -122, 1, 373}};
  for (const auto &k : cases) {
    EXPECT_EQ(wall_piece_y(0, k.scroll), k.top) << k.scroll;
    EXPECT_EQ(wall_piece_y(1, k.scroll), k.second) << k.scroll;
    EXPECT_EQ(wall_piece_y(4, k.scroll), k.bottom) << k.scroll;
  }
}

// In every row the floor image is 17 + 3k and the sign image is 100 + k for the same k. Theme 1
// gives 20 and 101. Theme 3 with start floor 2 gives 32 and 105, so the start floor moves k too.
// Theme 10 with start floor 9 stays at 47 and 110.
TEST(TileSets, ThemeAndStartFloorPickTheImages) {
  const struct {
    int32_t theme, counter, start_floor;
    int floor_image, sign_image;
  } cases[] = {{0, 1, 0, 17, 100},     {1, 501, 0, 20, 101},    {3, 1751, 2, 32, 105},
               {9, 4951, 0, 44, 109},  {10, 5001, 0, 47, 110},  {10, 9001, 9, 47, 110},
               {2, 1001, 9, 44, 109},  {0, 1, 9, 44, 109}};
  for (const auto &k : cases) {
    floor_row row;
    row.kind = ROW_FLOOR;
    row.theme = k.theme;
    row.counter = k.counter;
    EXPECT_EQ(floor_tile_image(row, k.start_floor), k.floor_image) << k.theme << " " << k.start_floor;
    EXPECT_EQ(sign_image(row, k.start_floor), k.sign_image) << k.theme << " " << k.start_floor;
  }
}

// Whole frames with the real datafile.
class DrawnFrame : public ::testing::Test {
 protected:
  // The datafile is loaded once and shared by every DrawnFrame test. Any test that swaps an entry
  // must put it back, or later tests draw the wrong picture.
  static void SetUpTestSuite() {
    data_ = load_game_datafile();
  }
  // The null check covers a failed load, which SetUp then reports through its ASSERT.
  static void TearDownTestSuite() {
    if (data_) unload_datafile(data_);
    data_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(data_, nullptr);
    // Allegro's makecol follows the current colour depth, so setting 16 here keeps the tests'
    // colours equal to the pixels read from 16-bit bitmaps.
    set_color_depth(16);
    frames_ = std::make_unique<Frames>();
    bmp_ = create_bitmap_ex(16, 640, 480);
    new_game_setup setup;
    // A fixed start time makes new_game_rules build the same game in every test.
    setup.now_seconds = 1234;
    new_game_rules(game_, setup);
    view_ = new_play_view(game_.player.anim_counter);
    src_.data = data_;
    src_.frames = frames_->frames.data();
    // sim_counter is shared with the drawing code. It is reset each time so that a value one test
    // sets does not carry into the next.
    sim_counter = 40;
  }
  // Only bmp_ is a raw Allegro bitmap. The Frames bitmaps are freed by the unique_ptr's
  // destructor.
  void TearDown() override { destroy_bitmap(bmp_); }
  // Draws a frame and returns a copy of the bitmap's pixels.
  std::vector<int> draw() {
    // Clearing to one fixed colour makes the pixels a frame leaves untouched the same on every
    // draw, so whole-frame comparisons only see drawn changes.
    clear_to_color(bmp_, makecol(1, 2, 3));
    draw_play_screen(bmp_, game_, view_, src_);
    std::vector<int> pixels;
    // Pixels are stored row by row, so screen (x, y) is at index y × 640 + x.
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) pixels.push_back(getpixel(bmp_, x, y));
    return pixels;
  }
  static inline DATAFILE *data_ = nullptr;
  std::unique_ptr<Frames> frames_;
  BITMAP *bmp_ = nullptr;
  game_state game_;
  play_view view_;
  play_screen_sources src_;
};

TEST_F(DrawnFrame, CharacterFrameAppearsWhereThePlayerStands) {
  game_.player.x = 300;
  game_.player.y = 431;
  game_.player.vx = 0.001;
  // Sim 5 falls in the first twelve ticks, so the standing frame is 9. Frame 9 is 38 wide and
  // covers rows 402–431, which includes (300, 420).
  sim_counter = 5;
  draw();
  // Standing at the start of a second: frame 9, its feet on y.
  EXPECT_EQ(getpixel(bmp_, 300, 420), Frames::colour(9));
  game_.map.scroll = 500;
  game_.player.y = 430;
  draw();
  // Scroll 500 and y 430 are both past the scared thresholds tested above.
  EXPECT_EQ(getpixel(bmp_, 300, 420), Frames::colour(11)) << "scared near the bottom";
  game_.player.state = falling;
  game_.player.vy = 6;
  game_.player.vx = 2;
  game_.player.y = 300;
  draw();
  EXPECT_EQ(getpixel(bmp_, 300, 290), Frames::colour(7));
}

// Scroll 778 is three whole blocks of 256, and the first step takes all three, using effect
// randomness. A second step at the same scroll finds no new block and draws nothing.
TEST_F(DrawnFrame, TheViewStepAdvancesTheBackgroundOnceAndDrawingChangesNothing) {
  frames_drawn = 0;
  game_.map.scroll = 256 * 3 + 10;
  const double random_before = game_.effect_random_state;
  play_view_step(view_, game_);
  EXPECT_EQ(view_.blocks, 3);
  EXPECT_NE(game_.effect_random_state, random_before);
  const double random_after = game_.effect_random_state;
  play_view_step(view_, game_);
  EXPECT_EQ(game_.effect_random_state, random_after) << "no new block, no draw";
  for (int32_t tile : view_.slots) EXPECT_TRUE(tile == 0 || tile == 1) << tile;
  // Drawing only counts the frame.
  const uint64_t hash = game_state_hash(game_);
  // The view is copied so the check can show that drawing leaves it unchanged, while frames_drawn
  // counts each draw.
  const play_view seen = view_;
  draw();
  draw();
  EXPECT_EQ(frames_drawn, 2);
  EXPECT_EQ(game_state_hash(game_), hash);
  EXPECT_TRUE(view_ == seen);
}

// In check mode, one step leaves both game and view exactly as they were. This holds although
// scroll 778 would add blocks and name_delay 0 would start the name line moving.
TEST_F(DrawnFrame, NothingMovesInTheReplayCheck) {
  game_.options.check_mode = 1;
  game_.recording = 0;
  game_.map.scroll = 256 * 3 + 10;
  game_.player.anim_counter = 7;
  src_.replay_name = "Hopper";
  src_.replay_comment = "a fine climb";
  start_replay_panel(view_, src_);
  view_.name_delay = 0;
  const uint64_t hash = game_state_hash(game_);
  const play_view seen = view_;
  play_view_step(view_, game_);
  EXPECT_EQ(game_state_hash(game_), hash);
  EXPECT_TRUE(view_ == seen);
}

// Plain is drawn before the banner timer and hurry sign are set, so any difference from none comes
// from those two. Columns left of 100, where the meter's combo count sits, are skipped.
TEST_F(DrawnFrame, BannerAndHurrySignFollowTheStarsSetting) {
  game_.banner_image = 4;
  game_.banner_scale = 65536;
  game_.player.last_combo = 12;
  std::vector<int> plain = draw();
  game_.banner_timer = 40;
  game_.hurry_text_y = 150;
  src_.stars = STARS_NONE;
  std::vector<int> none = draw();
  // With "Brak" only the combo count at the meter shows that a banner is running.
  int differing_outside_meter = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 100; x < 640; x++) differing_outside_meter += plain[y * 640 + x] != none[y * 640 + x];
  EXPECT_EQ(differing_outside_meter, 0);
  src_.stars = STARS_SOME;
  std::vector<int> some = draw();
  // Stars 0 is the spinning "Lots" mode, as BannerCoversItsBoxInBothModes shows with its top at
  // 270.
  src_.stars = 0;
  std::vector<int> lots = draw();
  EXPECT_NE(some, none);
  EXPECT_NE(lots, none);
  // The hurry-up sign at y 150 shows with "Some".
  int changed_row_150 = 0;
  // Row 160 lies ten pixels below the sign's y of 150.
  for (int x = 100; x < 540; x++) changed_row_150 += some[160 * 640 + x] != none[160 * 640 + x];
  EXPECT_GT(changed_row_150, 0);
}

TEST_F(DrawnFrame, ReplayMarksOnlyWhileViewing) {
  // Recording 1 is the live game, which shows no replay panel.
  game_.recording = 1;
  std::vector<int> live = draw();
  game_.recording = 0;
  src_.replay_name = "Hopper";
  src_.replay_comment = "";
  src_.replay_entry_count = 10;
  src_.replay_index = 10;
  // A panel of known size, so the line's place does not depend on the artwork.
  BITMAP *panel = create_bitmap_ex(16, 200, 60);
  clear_to_color(panel, makecol(9, 9, 9));
  // The artwork is swapped by hand and restored before any check, so later tests see the real
  // panel.
  void *art = data_[126].dat;
  data_[126].dat = panel;
  std::vector<int> viewed = draw();
  std::vector<int> halfway;
  src_.replay_index = 5;
  halfway = draw();
  data_[126].dat = art;
  destroy_bitmap(panel);
  EXPECT_NE(live, viewed);
  // (445, 445) is the 200 × 60 panel's top-left corner, where the progress line starts. A line of
  // n pixels covers x0 through x0 + n.
  const int x0 = 645 - 200, y0 = 505 - 60;
  const int green = makecol(50, 200, 50);
  EXPECT_EQ(viewed[y0 * 640 + x0], green);
  EXPECT_EQ(viewed[y0 * 640 + x0 + 116], green) << "the full line ends 116 pixels on";
  EXPECT_NE(viewed[y0 * 640 + x0 + 117], green);
  // Index 5 of 10 gives 5 × 117 / 10 = 58.5, truncated to 58.
  EXPECT_EQ(halfway[y0 * 640 + x0 + 58], green);
  EXPECT_NE(halfway[y0 * 640 + x0 + 59], green);
}

// Without a comment, 150 steps leave the line still with the delay at 100. With a comment the
// delay counts down one per step, and the offset starts moving by one per step on the 101st.
TEST_F(DrawnFrame, NameLineScrollsOnlyWithAComment) {
  game_.recording = 0;
  src_.replay_name = "Hopper";
  src_.replay_comment = "";
  start_replay_panel(view_, src_);
  for (int i = 0; i < 150; i++) play_view_step(view_, game_);
  EXPECT_EQ(view_.name_offset, 0);
  EXPECT_EQ(view_.name_delay, 100);
  src_.replay_comment = "a fine climb";
  start_replay_panel(view_, src_);
  for (int i = 0; i < 100; i++) play_view_step(view_, game_);
  EXPECT_EQ(view_.name_delay, 0);
  EXPECT_EQ(view_.name_offset, 0);
  play_view_step(view_, game_);
  EXPECT_EQ(view_.name_offset, 1);
  for (int i = 0; i < 5; i++) draw();
  EXPECT_EQ(view_.name_offset, 1) << "drawing does not move the line";
  // Once half the offset passes the text's width it starts again from the right.
  FONT *small = static_cast<FONT *>(data_[53].dat);
  const int width = text_length(small, "Hopper - a fine climb");
  EXPECT_EQ(view_.name_width, width);
  // Once the offset is past twice the width, the next step sets it to -250, so the text enters
  // again from the right.
  view_.name_offset = 2 * width;
  play_view_step(view_, game_);
  EXPECT_EQ(view_.name_offset, 2 * width + 1);
  play_view_step(view_, game_);
  EXPECT_EQ(view_.name_offset, -250);
  // A live game shows no replay panel: the line stays.
  game_.recording = 1;
  // With recording set, the step leaves the offset untouched.
  play_view_step(view_, game_);
  EXPECT_EQ(view_.name_offset, -250);
}

// Puts a solid picture in place of a datafile image for one test.
class SwappedImage {
 public:
  // The slot is held by reference and its old pointer saved. The solid picture then stands in
  // until the destructor puts the original back and frees the picture.
  SwappedImage(DATAFILE *data, int index, int w, int h, int colour)
      : slot_(data[index]), saved_(data[index].dat), picture_(create_bitmap_ex(16, w, h)) {
    clear_to_color(picture_, colour);
    slot_.dat = picture_;
  }
  ~SwappedImage() {
    slot_.dat = saved_;
    destroy_bitmap(picture_);
  }
  BITMAP *picture() { return picture_; }

 private:
  // This is a reference into the shared datafile, so a SwappedImage must not outlive DrawnFrame's
  // loaded data.
  DATAFILE &slot_;
  void *saved_;
  BITMAP *picture_;
};

// Floor pieces, signs and walls at their places, with solid pictures of known size.
TEST_F(DrawnFrame, FloorsSignsAndWallsSitWhereTheMapPutsThem) {
  const int left_end = makecol(200, 0, 0), middle = makecol(0, 200, 0), right_end = makecol(0, 0, 200);
  const int sign_colour = makecol(200, 200, 0), near_wall = makecol(0, 200, 200),
            far_wall = makecol(200, 0, 200);
  // Entries 17–19 are theme 0's floor images, per the TileSets table: left end, middle and right
  // end, each 16 × 8.
  SwappedImage l(data_, 17, 16, 8, left_end), m(data_, 18, 16, 8, middle), r(data_, 19, 16, 8, right_end);
  SwappedImage sign(data_, 100, 40, 20, sign_colour);
  // The wall's left half (the side that faces the shaft) in one colour, the rest in another.
  SwappedImage wall(data_, 99, 132, 124, far_wall);
  // Columns 0–65 get the near colour, and 66–131 keep the far one.
  rectfill(wall.picture(), 0, 0, 65, 123, near_wall);

  src_.frames = nullptr;
  // Every row is cleared so that only the three rows put below are drawn.
  for (floor_row &row : game_.map.rows) row = floor_row{};
  // The surfaces noted below fit 464 - 16 × index + scroll. For example, row 10 gives 464 - 160 +
  // 3 = 307.
  game_.map.scroll = 3;
  // Left and right are 16-pixel cell columns. A label of 10 gives that row a sign, and label 0
  // gives none.
  auto put = [&](int index, int left, int right, int label) {
    floor_row &row = game_.map.rows[index];
    row.kind = ROW_FLOOR;
    row.left = left;
    row.right = right;
    row.counter = 1;
    row.label = label;
  };
  put(10, 8, 12, 10);  // surface y 307: a floor with a middle, and a sign
  put(15, 20, 21, 0);  // y 227: ends only
  put(20, 30, 30, 0);  // y 147: one cell
  draw();
  auto at = [&](int x, int y) { return getpixel(bmp_, x, y); };

  // Tiles start 6 above the surface, so y10 is one row inside them. The left end begins 5 pixels
  // left of its column, at x 123, the middle fills columns 9–11, and the right end covers 192–207.
  const int y10 = 307 - 6 + 1;
  EXPECT_EQ(at(16 * 8 - 5, y10), left_end);
  EXPECT_NE(at(16 * 8 - 6, y10), left_end);
  EXPECT_EQ(at(16 * 9, y10), middle);
  EXPECT_EQ(at(16 * 11 + 15, y10), middle);
  EXPECT_EQ(at(16 * 12, y10), right_end);
  EXPECT_EQ(at(16 * 12 + 15, y10), right_end);
  EXPECT_NE(at(16 * 13, y10), right_end);
  EXPECT_NE(at(16 * 12, 307 - 7), right_end) << "tiles start 6 pixels above the surface";

  const int y15 = 227 - 6 + 1;
  EXPECT_EQ(at(16 * 20 - 5, y15), left_end);
  EXPECT_EQ(at(16 * 21, y15), right_end);
  // With left and right one column apart, the ends touch and no middle is drawn.
  for (int x = 16 * 20; x < 16 * 22; x++) EXPECT_NE(at(x, y15), middle) << x;

  const int y20 = 147 - 6 + 1;
  EXPECT_EQ(at(16 * 30 - 5, y20), left_end);
  // Even when left equals right, the right end is drawn one column on, so a one-cell floor is two
  // pieces wide.
  EXPECT_EQ(at(16 * 31, y20), right_end) << "the right end follows the left one";

  // Sign of floor 10 under its floor, centred on the floor's middle column, with the number
  // written on it in white over a dark outline.
  const int xs = 16 * (8 + 2), ys = 307 + 10;
  // The 40 × 20 sign spans x 160–199 and y 317–336.
  EXPECT_EQ(at(xs, ys), sign_colour);
  EXPECT_EQ(at(xs + 39, ys + 19), sign_colour);
  EXPECT_NE(at(xs - 1, ys), sign_colour);
  EXPECT_NE(at(xs, ys + 20), sign_colour);
  int white = 0, dark = 0;
  for (int y = ys; y < ys + 20; y++)
    for (int x = xs; x < xs + 40; x++) {
      white += at(x, y) == makecol(255, 255, 255);
      dark += at(x, y) == makecol(55, 55, 55);
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(dark, 0);
  // Rows 297–316 directly above the sign hold no sign colour.
  for (int y = 317 - 20; y < ys; y++) EXPECT_NE(at(xs, y), sign_colour) << "only one sign";

  // Right wall as it is at 565, left wall mirrored at -57: both show their shaft side inward.
  EXPECT_EQ(at(565, 380), near_wall);
  EXPECT_NE(at(564, 380), near_wall);
  EXPECT_EQ(at(630, 380), near_wall);
  EXPECT_EQ(at(631, 380), far_wall);
  EXPECT_EQ(at(8, 380), far_wall);
  EXPECT_EQ(at(9, 380), near_wall);
  EXPECT_EQ(at(74, 380), near_wall);
  EXPECT_NE(at(75, 380), near_wall);
}

// The combo meter, the shaking clock and the replay panel's input marks, with solid pictures.
TEST_F(DrawnFrame, HudPiecesSitAtTheirPlaces) {
  const int frame_colour = makecol(90, 90, 90), upper = makecol(250, 0, 0), lower = makecol(0, 250, 0),
            bubble = makecol(0, 0, 250), face = makecol(250, 250, 0), hand = makecol(0, 250, 250);
  SwappedImage meter_frame(data_, 16, 30, 140, frame_colour);
  SwappedImage fill(data_, 15, 16, 100, lower);
  rectfill(fill.picture(), 0, 0, 15, 49, upper);  // rows 0-49 upper, 50-99 lower
  SwappedImage bubble_image(data_, 14, 20, 20, bubble);
  SwappedImage face_image(data_, 12, 40, 40, face);
  SwappedImage hand_image(data_, 13, 8, 8, hand);
  auto at = [&](int x, int y) { return getpixel(bmp_, x, y); };

  src_.frames = nullptr;
  // Seventy of the fill's 100 rows show, bottom-aligned. Upper rows 30–49 land on 149–168, and
  // lower rows 50–99 land on 169–218.
  game_.player.combo_timer = 70;  // source rows 30-99 to screen rows 149-218
  game_.player.combo_floors = 7;
  game_.hurry_text_y = 300;       // low sign: both clock parts shake
  game_.clock_counter = 0;
  sim_counter = 0;                // face (-1, 0), hand (1, -1)
  draw();
  // The fill occupies x 33–48. Columns 32 and 49, and row 148, still show the meter frame.
  EXPECT_EQ(at(22, 100), frame_colour);
  EXPECT_EQ(at(33, 148), frame_colour);
  EXPECT_EQ(at(33, 149), upper);
  EXPECT_EQ(at(48, 168), upper);
  EXPECT_EQ(at(33, 169), lower);
  EXPECT_EQ(at(48, 200), lower);
  EXPECT_EQ(at(32, 180), frame_colour);
  EXPECT_EQ(at(49, 180), frame_colour);
  EXPECT_EQ(at(0, 210), bubble);
  EXPECT_EQ(at(11, 229), bubble);
  // The face shakes by (-1, 0), so it covers x 5–44 and y 10–49. The hand shakes by (1, -1), so
  // its top-left is at (35, 27) instead of (34, 28).
  EXPECT_EQ(at(5, 10), face);
  EXPECT_EQ(at(44, 49), face);
  EXPECT_NE(at(45, 10), face);
  EXPECT_EQ(at(35, 27), hand);
  EXPECT_EQ(at(42, 34), hand);
  EXPECT_NE(at(34, 27), hand);
  EXPECT_NE(at(35, 26), hand);

  // No combo and no banner: only the empty meter. Sign up high: a still clock.
  game_.player.combo_timer = 0;
  game_.hurry_text_y = 480;
  draw();
  EXPECT_EQ(at(33, 200), frame_colour);
  EXPECT_NE(at(0, 215), bubble);
  EXPECT_EQ(at(6, 10), face);
  EXPECT_NE(at(5, 10), face);
  EXPECT_EQ(at(34, 28), hand);

  // A viewed replay shows the held actions beside its panel while the player lives.
  const int left_colour = makecol(200, 0, 120), jump_colour = makecol(250, 128, 0),
            right_colour = makecol(128, 0, 250);
  SwappedImage panel(data_, 126, 200, 60, makecol(9, 9, 9));
  SwappedImage left_mark(data_, 127, 8, 8, left_colour);
  SwappedImage right_mark(data_, 128, 8, 8, right_colour);
  SwappedImage jump_mark(data_, 129, 8, 8, jump_colour);
  game_.recording = 0;
  game_.input_flags = ACT_LEFT | ACT_JUMP | ACT_RIGHT;
  draw();
  // The marks are 8 × 8 at y 420, ten pixels apart: left at 532, jump at 542 and right at 552.
  // (559, 427) is the right mark's far corner.
  EXPECT_EQ(at(435, 415), makecol(9, 9, 9));
  EXPECT_EQ(at(532, 420), left_colour);
  EXPECT_EQ(at(542, 420), jump_colour);
  EXPECT_EQ(at(552, 420), right_colour);
  EXPECT_EQ(at(559, 427), right_colour);
  game_.input_flags = ACT_JUMP;
  draw();
  EXPECT_NE(at(532, 420), left_colour);
  EXPECT_EQ(at(542, 420), jump_colour);
  EXPECT_NE(at(552, 420), right_colour);
  game_.input_flags = ACT_LEFT | ACT_JUMP | ACT_RIGHT;
  // A running death timer hides all three marks although the flags are still held.
  game_.player.death_timer = 1;
  draw();
  EXPECT_NE(at(532, 420), left_colour);
  EXPECT_NE(at(542, 420), jump_colour);
  EXPECT_NE(at(552, 420), right_colour);
}

// The name line is written twice (dark, then the name in light one pixel on) and never leaves
// its window in the panel, whichever way it has scrolled.
TEST_F(DrawnFrame, NameLineStaysInsideItsWindow) {
  SwappedImage panel(data_, 126, 200, 60, makecol(9, 9, 9));  // window x 445-623, text at y 429
  game_.recording = 0;
  src_.replay_name = "Hopper";
  src_.replay_comment = "a comment far too long for the little window of the replay panel";
  const int dark = makecol(150, 150, 160), light = makecol(200, 200, 210);
  // The delay is held at 100 for each offset. Offset 0 and offset 100 cover the line before and
  // after it has scrolled.
  for (int32_t offset : {0, 100}) {
    view_.name_offset = offset;
    view_.name_delay = 100;
    draw();
    int inside_dark = 0, inside_light = 0, outside = 0;
    for (int y = 420; y < 460; y++)
      for (int x = 300; x < 640; x++) {
        const int c = getpixel(bmp_, x, y);
        // Only pixels in the two text colours count. Anything else inside the probed area is
        // ignored.
        if (c != dark && c != light) continue;
        if (x < 445 || x > 623)
          outside++;
        else
          (c == dark ? inside_dark : inside_light)++;
      }
    EXPECT_EQ(outside, 0) << offset;
    EXPECT_GT(inside_dark, 0) << offset;
    EXPECT_GT(inside_light, 0) << offset;
  }
}

// The banner's picture lands where its mode puts it. At full size: spinning in ("Lots") it is
// centred at (320, 300); stretched ("Some") its bottom edge is at 359.
TEST_F(DrawnFrame, BannerCoversItsBoxInBothModes) {
  BITMAP *banner = create_bitmap_ex(16, 200, 60);
  const int gold = makecol(250, 200, 0);
  clear_to_color(banner, gold);
  // Banner pictures are read from entry 89 + banner_image, so image 3 uses entry 92. It is
  // restored by hand at the end.
  void *art = data_[89 + 3].dat;
  data_[89 + 3].dat = banner;
  game_.banner_image = 3;
  game_.banner_timer = 40;
  game_.banner_scale = 65536;
  const struct {
    int32_t stars;
    int top;
  } modes[] = {{0, 270}, {1, 300}};
  for (const auto &m : modes) {
    src_.stars = m.stars;
    draw();
    EXPECT_EQ(getpixel(bmp_, 221, m.top + 1), gold) << m.stars;
    EXPECT_EQ(getpixel(bmp_, 418, m.top + 58), gold) << m.stars;
    EXPECT_NE(getpixel(bmp_, 320, m.top - 4), gold) << m.stars;
    EXPECT_NE(getpixel(bmp_, 320, m.top + 64), gold) << m.stars;
    EXPECT_NE(getpixel(bmp_, 216, m.top + 30), gold) << m.stars;
    EXPECT_NE(getpixel(bmp_, 424, m.top + 30), gold) << m.stars;
  }
  // At half size the spinning banner (half a turn, so the solid box looks the same) is centred
  // at (320, 330); the stretched one still ends at 359. Both are 100 x 30.
  game_.banner_scale = 32768;
  const struct {
    int32_t stars;
    int top;
  } half[] = {{0, 315}, {1, 330}};
  for (const auto &m : half) {
    src_.stars = m.stars;
    draw();
    EXPECT_EQ(getpixel(bmp_, 272, m.top + 2), gold) << m.stars;
    EXPECT_EQ(getpixel(bmp_, 367, m.top + 27), gold) << m.stars;
    EXPECT_NE(getpixel(bmp_, 266, m.top + 15), gold) << m.stars;
    EXPECT_NE(getpixel(bmp_, 373, m.top + 15), gold) << m.stars;
    EXPECT_NE(getpixel(bmp_, 320, m.top - 4), gold) << m.stars;
    EXPECT_NE(getpixel(bmp_, 320, m.top + 34), gold) << m.stars;
  }
  data_[89 + 3].dat = art;
  destroy_bitmap(banner);
}

}  // namespace
