// The live and viewing loops driven headless through the frame driver: a scripted player, a
// clock that moves one tick per look, and a calendar the script can push forward. The replay a
// live game saves must check as "match".
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/config_file.h"
#include "base/close_request.h"
#include "base/config.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/input.h"
#include "base/log.h"
#include "base/timing.h"
#include "check/check_run.h"
#include "game/bot.h"
#include "game/new_game.h"
#include "game/state_hash.h"
#include "play/daily.h"
#include "play/game_over_screen.h"
#include "play/game_setup.h"
#include "play/ghost.h"
#include "play/play_loop.h"
#include "profile/hiscore.h"
#include "profile/profile.h"
#include "replays/replay_list.h"
#include "support/game_datafile.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;

int64_t calendar = 0;
int64_t calendar_now() { return calendar; }

// One look at the input: what the script holds at it.
struct look {
  uint8_t flags = 0;
  bool esc = false, f1 = false, right = false, space = false;
  bool left = false, down = false, comma = false, stop = false, up = false;
  int typed = 0;  // a key typed since the previous look (its ASCII)
};

struct script {
  play_session *session = nullptr;
  std::function<look(script &)> next;
  int64_t looks = 0;
  int64_t presents = 0;
  // Pictures presented from look record_from to record_to, as hashes of rows 40 to 379: the
  // shaft, without the top line (whose counters a seek does not put back) and the replay's
  // position line below.
  int64_t record_from = -1, record_to = -1;
  std::vector<std::pair<int64_t, uint64_t>> pictures;  // look, hash
  bool died = false;  // once dead, the game-over screens set death_timer back to 0
  bool alive() {
    died = died || session->game->player.death_timer != 0;
    return !died;
  }
};

void script_sample(void *user, controls &c, int, tick_keys &keys) {
  auto &s = *static_cast<script *>(user);
  s.looks++;
  const look l = s.next(s);
  c.input_flags = l.flags;
  if (l.esc) keys.held.set(KEY_ESC);
  if (l.f1) keys.held.set(KEY_F1);
  if (l.right) keys.held.set(KEY_RIGHT);
  if (l.space) keys.held.set(KEY_SPACE);
  if (l.left) keys.held.set(KEY_LEFT);
  if (l.down) keys.held.set(KEY_DOWN);
  if (l.up) keys.held.set(KEY_UP);
  if (l.comma) keys.held.set(KEY_COMMA);
  if (l.stop) keys.held.set(KEY_STOP);
  if (l.typed) {
    keys.typed[0] = l.typed;
    keys.typed_count = 1;
  }
}
void script_yield(void *) { tick_callback(); }
void script_present(void *user, BITMAP *picture) {
  auto &s = *static_cast<script *>(user);
  s.presents++;
  if (s.looks < s.record_from || s.looks > s.record_to) return;
  uint64_t hash = 1469598103934665603ull;
  for (int y = 40; y < 380; y++)
    for (int x = 0; x < 640; x++) hash = (hash ^ uint64_t(getpixel(picture, x, y))) * 1099511628211ull;
  s.pictures.emplace_back(s.looks, hash);
}

// After the game the screens ask for a key now and then: Enter typed and Space held on every
// other look, so "released, then pressed" waits end too.
look after_game_keys(script &s) {
  look l;
  if (s.looks % 2 == 0) {
    l.space = true;
    l.typed = 13;
  }
  return l;
}

class PlayLoop : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    log_start();
    check_mode = 0;
    data_ = load_game_datafile();
    ASSERT_NE(data_, nullptr);
    back_buffer = create_bitmap(640, 480);
    ASSERT_NE(back_buffer, nullptr);
    controls_reset(controls_);
    prof_ = profile_create("tester", true, controls_);
    ASSERT_NE(prof_, nullptr);
    replays_dir = "profiles/tester/replays/";
    ASSERT_TRUE(hiscore_tables_create(hiscore_tables));
    calendar = 1700000000;
  }
  void TearDown() override {
    restore_frame_driver();
    hiscore_tables_free(hiscore_tables);
    if (back_buffer) destroy_bitmap(back_buffer);
    back_buffer = nullptr;
    if (data_) unload_datafile(data_);
    InWorkDir::TearDown();
  }

  play_context context(replay *rec) {
    play_context ctx;
    ctx.data = data_;
    ctx.game_controls = &controls_;
    ctx.rec = rec;
    ctx.prof = prof_.get();
    ctx.replays_dir = replays_dir;
    ctx.now = calendar_now;
    if (adjust_) adjust_(ctx);
    return ctx;
  }

  // A live game from the menu's point of view: new_game, then play_game under the script.
  play_outcome play_live(const std::function<look(script &)> &next, int64_t *ticks = nullptr,
                         int32_t *scroll = nullptr, int32_t *samples = nullptr) {
    play_session s(play_mode::live);
    script sc;
    sc.session = &s;
    sc.next = next;
    install_frame_driver({script_sample, script_yield, script_present, &sc});
    game_setup_inputs in;
    in.current_replay = &current_;
    in.prof = prof_.get();
    in.game_controls = &controls_;
    in.now_seconds = 1700000123;
    in.chosen_seed = chosen_seed_;
    EXPECT_TRUE(new_game(s, in));
    const play_outcome out = play_game(s, context(current_.get()));
    // The menu itself is the after-game tests' (after_game_test.cpp); here only that it follows.
    if (out.after_game_menu) {
      after_game_calls_++;
      leave_game_over();
    }
    if (ticks) *ticks = s.ticks;
    if (scroll) *scroll = s.game->map.scroll;
    if (samples) *samples = current_->sample_count;
    restore_frame_driver();
    return out;
  }

  // A replay watched as the menu starts it: new_game on current_, then play_game under the
  // script. -1 when the game cannot start.
  int watch_current(play_session &s, script &sc, play_outcome &out) {
    install_frame_driver({script_sample, script_yield, script_present, &sc});
    game_setup_inputs in;
    in.current_replay = &current_;
    in.prof = prof_.get();
    in.game_controls = &controls_;
    int result = -1;
    if (new_game(s, in)) {
      out = play_game(s, context(current_.get()));
      result = out.after_game_menu ? 1 : 0;
      if (out.after_game_menu) after_game_calls_++;
    }
    restore_frame_driver();
    return result;
  }

  std::string check_last_game() {
    replay_ptr saved(load_replay(replays_dir + "last_game.skr"));
    if (!saved) return "no last game";
    report_options tiny;
    tiny.tiny = true;
    return check_replay(*saved, tiny);
  }

  DATAFILE *data_ = nullptr;
  controls controls_{};
  profile_ptr prof_;
  replay_ptr current_;
  int after_game_calls_ = 0;
  std::function<void(play_context &)> adjust_;  // what a test hands the loop besides the above
  int32_t chosen_seed_ = -1;                      // a daily climb's seed
};

// The bot climbs for a while, then stands still until the shaft takes it.
look bot_then_idle(script &s, int64_t bot_looks) {
  if (!s.alive()) return after_game_keys(s);
  look l;
  if (s.looks < bot_looks) l.flags = bot_input(*s.session->game);
  return l;
}

TEST_F(PlayLoop, ALiveGameSavesAReplayThatChecksAsMatch) {
  int64_t ticks = 0;
  const play_outcome out = play_live([](script &s) { return bot_then_idle(s, 4000); }, &ticks);
  EXPECT_FALSE(out.quit);
  EXPECT_EQ(after_game_calls_, 1);
  EXPECT_NE(check_last_game().find("<result>match</result>"), std::string::npos) << check_last_game();
  EXPECT_EQ(prof_->games_played, 1);
  // One drawn frame per tick, and the first picture before the first tick.
  EXPECT_EQ(out.frames_drawn, ticks + 1);
  const std::string log = log_body();
  EXPECT_NE(log.find(" setting up play data\n"), std::string::npos);
  EXPECT_NE(log.find(" play started\n"), std::string::npos);
  EXPECT_NE(log.find(" play ended\n"), std::string::npos);
  EXPECT_LT(log.find(" play started\n"), log.find(" play ended\n"));
}

// A game that ends while the disk is full: the best replays, the last game, the profile and the
// settings file with the high scores cannot be written. The player is told about the last game,
// the profile and the scores, the game goes on to the after-game menu, and every file of the game
// before stays byte for byte, with no temporary left. With room again the next game saves
// everything.
TEST_F(PlayLoop, AGameEndingOnAFullDiskKeepsThePreviousFilesAndGoesOn) {
  config_defaults(current_config);
  std::vector<std::string> told;
  std::vector<bool> settings_saved;
  adjust_ = [&](play_context &ctx) {
    ctx.notify = [&](const char *title, const char *text) { told.push_back(std::string(title) + " " + text); };
    ctx.save_config_file = [&] {
      settings_saved.push_back(config_file_write());
      return settings_saved.back();
    };
  };
  play_live([](script &s) { return bot_then_idle(s, 1500); });
  ASSERT_TRUE(told.empty());
  ASSERT_EQ(settings_saved, std::vector<bool>{true});
  const int32_t first_floor = prof_->highest_floor_ever;
  const auto before = files_below_here();
  ASSERT_TRUE(before.count(replays_dir + "last_game.skr") && before.count("skyhop.cfg") &&
              before.count("profiles/tester/tester.skp") && before.count("profiles/tester/tester_stats.txt"));

  {
    FullDisk full(100);
    current_.reset();  // a new game records anew, as the menu's loop has it
    play_live([](script &s) { return bot_then_idle(s, 4000); });
  }
  EXPECT_GT(prof_->highest_floor_ever, first_floor) << "the game raised bests whose replays could not be written";
  EXPECT_EQ(told, (std::vector<std::string>{"Failed to save replay. (last_game.skr)", "Ooops! Failed to save profile.",
                                             "Ooops! Failed to save scores."}));
  EXPECT_EQ(settings_saved, (std::vector<bool>{true, false}));
  EXPECT_EQ(after_game_calls_, 2);
  EXPECT_EQ(prof_->games_played, 2);
  expect_files_as_before(before);

  current_.reset();
  play_live([](script &s) { return bot_then_idle(s, 4000); });
  EXPECT_EQ(told.size(), 3u) << "nothing more to tell once there is room again";
  EXPECT_EQ(settings_saved.back(), true);
  EXPECT_NE(check_last_game().find("<result>match</result>"), std::string::npos) << check_last_game();
  profile_ptr saved = profile_load("tester", controls_);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->games_played, 3);
  for (const auto &[file, bytes] : files_below_here()) EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
}

TEST_F(PlayLoop, TheLiveGameEndsThirteenTicksAfterDeath) {
  int64_t died_at = -1, ticks = 0;
  play_live(
      [&](script &s) {
        if (!s.alive() && died_at < 0) died_at = s.session->ticks;
        return bot_then_idle(s, 1500);
      },
      &ticks);
  ASSERT_GT(died_at, 0);
  // death_timer is 1 on the tick of death and grows by 8 a tick: above 100 thirteen ticks later.
  EXPECT_EQ(ticks - died_at, 13);
}

TEST_F(PlayLoop, EscapeAfterDeathEndsAtOnceAndStillSaves) {
  int64_t died_at = -1, ticks = 0;
  const play_outcome out = play_live(
      [&](script &s) {
        look l = bot_then_idle(s, 1500);
        if (!s.alive() && died_at < 0) died_at = s.session->ticks;
        if (!s.alive() && s.session->ticks == died_at + 2) l.esc = true;
        return l;
      },
      &ticks);
  EXPECT_EQ(ticks, died_at + 3) << "the look of a tick comes before it runs";
  EXPECT_FALSE(out.quit);
  EXPECT_NE(log_body().find("  player quit after dying\n"), std::string::npos);
  EXPECT_NE(check_last_game().find("<result>match</result>"), std::string::npos);
  EXPECT_EQ(prof_->games_quit, 0);
  EXPECT_EQ(after_game_calls_, 1);
}

// A minute in the Escape pause, half a minute holding F1 and 45 seconds in the P pause: none of
// it is play time.
TEST_F(PlayLoop, PausesAndScreenshotsAreNoPlayTime) {
  fs::create_directory("screenshots");
  int pause_look = 0, f1_looks = 0, p_looks = 0;
  play_live([&](script &s) {
    if (!s.alive()) return after_game_keys(s);
    look l;
    if ((s.session->ticks >= 300 && pause_look == 0) || (pause_look > 0 && pause_look < 6)) {
      // Escape held for two looks (the pause opens, waits for it to go), a minute passes, then
      // a typed key goes back to the game.
      pause_look++;
      if (pause_look <= 2) l.esc = true;
      if (pause_look == 3) calendar += 60;
      if (pause_look == 5) l.typed = 'a';
      return l;
    }
    if ((s.session->ticks >= 600 && f1_looks == 0) || (f1_looks > 0 && f1_looks < 4)) {
      f1_looks++;
      l.f1 = f1_looks < 4;
      if (f1_looks == 2) calendar += 30;
      return l;
    }
    if ((s.session->ticks >= 900 && p_looks == 0) || (p_looks > 0 && p_looks < 6)) {
      // The pause key held for two looks (the pause opens, waits for it to go), 45 seconds pass,
      // then a typed key goes back to the game.
      p_looks++;
      if (p_looks <= 2) l.flags = ACT_PAUSE;
      if (p_looks == 4) calendar += 45;
      if (p_looks == 5) l.typed = 'a';
      return l;
    }
    if (s.session->ticks < 1200) l.flags = bot_input(*s.session->game);
    return l;
  });
  EXPECT_EQ(p_looks, 6);
  EXPECT_EQ(prof_->time_played, 0);
  EXPECT_FALSE(fs::is_empty("screenshots")) << "F1 saved the picture";
  const std::string log = log_body();
  EXPECT_NE(log.find("  game paused with esc\n gra unpaused\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  game paused with pause key\n gra unpaused\n"), std::string::npos) << log;
  EXPECT_EQ(prof_->games_quit, 0);
  EXPECT_NE(check_last_game().find("<result>match</result>"), std::string::npos);
}

// Without a move the shaft stands still: no timing sample, and only the Escape pause ends the
// game; quitting there counts a quit and saves nothing.
TEST_F(PlayLoop, APlayerWhoNeverMovesQuitsFromTheEscapePause) {
  int64_t ticks = 0;
  int32_t scroll = -1, samples = -1;
  int esc_looks = 0;
  const play_outcome out = play_live(
      [&](script &s) {
        look l;
        if (s.session->ticks >= 2000) {
          esc_looks++;
          // held, released, held again: the pause opens, waits, and is left with Escape
          l.esc = esc_looks != 2;
        }
        return l;
      },
      &ticks, &scroll, &samples);
  EXPECT_EQ(ticks, 2001) << "the look before tick 2001 held Escape";
  EXPECT_EQ(scroll, 0);
  EXPECT_EQ(samples, 0);
  EXPECT_TRUE(out.quit);
  EXPECT_EQ(prof_->games_quit, 1);
  EXPECT_EQ(prof_->games_played, 0);
  EXPECT_FALSE(fs::exists(replays_dir + "last_game.skr"));
  EXPECT_EQ(after_game_calls_, 0);
  const std::string log = log_body();
  EXPECT_NE(log.find("  game paused with esc\n  game quit from esc pause\n gra unpaused\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("saving config and scores"), std::string::npos) << "a quit skips the game-over screens";
}

TEST_F(PlayLoop, ThePauseKeyDoesNothingAfterDeath) {
  play_live([](script &s) {
    look l = bot_then_idle(s, 800);
    if (!s.alive()) l.flags |= ACT_PAUSE;
    return l;
  });
  EXPECT_EQ(log_body().find("paused with pause key"), std::string::npos);
}

// Watching the saved game: every 4th tick drawn while Right is held, every tick otherwise; the
// panel only, and no after-game menu.
TEST_F(PlayLoop, AViewedReplayDrawsEveryFourthTickWhileFastForwarding) {
  play_live([](script &s) { return bot_then_idle(s, 3000); });
  ASSERT_EQ(after_game_calls_, 1);
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "fast-forward" : "normal");
    replay_ptr shown(load_replay(replays_dir + "last_game.skr"));
    ASSERT_NE(shown, nullptr);
    const int32_t claimed_floor = shown->floor;
    current_ = std::move(shown);
    play_session s(play_mode::viewing);
    script sc;
    sc.session = &s;
    sc.next = [&](script &sc_) {
      if (!sc_.alive()) return after_game_keys(sc_);
      look l;
      l.right = right;
      return l;
    };
    play_outcome out;
    EXPECT_EQ(watch_current(s, sc, out), 0);
    EXPECT_EQ(s.game->player.floor, claimed_floor);
    if (right)
      EXPECT_EQ(out.frames_drawn, 1 + s.ticks / 4);
    else
      EXPECT_EQ(out.frames_drawn, 1 + s.ticks);
    EXPECT_EQ(after_game_calls_, 1);
    EXPECT_TRUE(!out.band || out.band->text.empty());
  }
}

// Rewinding, skipping back and stepping in the pause while watching: the game still ends in the
// state a straight playback ends in, rewinding draws every fourth tick, and the log says where
// each move went.
TEST_F(PlayLoop, AViewedReplayGoesBackAndStepsAndStillEndsAsAStraightPlayback) {
  play_live([](script &s) { return bot_then_idle(s, 3000); });
  ASSERT_EQ(after_game_calls_, 1);
  replay_ptr shown(load_replay(replays_dir + "last_game.skr"));
  ASSERT_NE(shown, nullptr);

  play_session straight(play_mode::viewing);
  new_game_setup setup;
  replay_playback_setup(*shown, setup);
  new_game_rules(*straight.game, setup);
  profile straight_counts{};
  straight.events.tally_user = &straight_counts;
  straight.events.tallies = [](void *user, const tick_events &e) {
    profile_count_tallies(*static_cast<profile *>(user), e, true);
  };
  straight.start(shown.get());
  while (!straight.step(0).over) {}
  ASSERT_GT(straight_counts.total_jumps, 0);

  current_ = std::move(shown);
  const auto jumps_before = prof_->total_jumps;
  play_session s(play_mode::viewing);
  script sc;
  sc.session = &s;
  int64_t drawn_while_rewinding = 0, rewinding_looks = 0;
  int64_t frames_before = -1;
  sc.next = [&](script &sc_) {
    look l;
    if (!sc_.alive()) return after_game_keys(sc_);
    const int64_t n = sc_.looks;
    if (n > 600 && n <= 700) l.left = true;  // a hundred ticks back, drawn every fourth
    if (n == 601) frames_before = sc_.presents;
    if (n == 701) drawn_while_rewinding = sc_.presents - frames_before;
    if (n > 600 && n <= 700) rewinding_looks++;
    l.down = n == 900;                       // back to the start of the hundred
    l.space = n == 1000 || n == 1010;        // the pause, left with Space
    l.comma = n == 1002 || n == 1004;        // two ticks back
    l.stop = n == 1006 || n == 1008;         // two forward, to the paused tick again
    return l;
  };
  sc.record_from = 990;
  sc.record_to = 1009;
  play_outcome out;
  ASSERT_GE(watch_current(s, sc, out), 0);

  EXPECT_FALSE(out.quit);
  EXPECT_EQ(s.ticks, straight.ticks);
  // The game-over screens move the game on after the loop; the log has its state at the end.
  EXPECT_EQ(s.game->player.floor, straight.game->player.floor);
  EXPECT_EQ(prof_->total_jumps - jumps_before, straight_counts.total_jumps) << "a jump watched twice counts once";
  EXPECT_EQ(rewinding_looks, 100);
  EXPECT_EQ(drawn_while_rewinding, 25);
  const std::string log = log_body();
  EXPECT_NE(log.find("  replay rewound to tick 500\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  replay skipped back to tick 0\n"), std::string::npos) << log;
  // Paused at tick 100: two ticks back, one forward.
  const std::size_t first = log.find("  replay stepped to tick 99\n");
  const std::size_t second = log.find("  replay stepped to tick 98\n", first);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(second, std::string::npos) << log;
  const std::size_t third = log.find("  replay stepped to tick 99\n", second);
  EXPECT_NE(third, std::string::npos) << log;
  EXPECT_NE(log.find("  replay stepped to tick 100\n", third), std::string::npos) << log;
  // The pause shows the tick it stands at: the last picture before the first `,` is that tick's,
  // the first `,` shows another, and stepping forward again brings the paused picture back.
  auto shown_at = [&](int64_t look) {  // the picture on the screen after that look
    uint64_t hash = 0;
    for (const auto &[at, h] : sc.pictures)
      if (at <= look) hash = h;
    return hash;
  };
  ASSERT_FALSE(sc.pictures.empty());
  const uint64_t paused = shown_at(1001), back1 = shown_at(1002), back2 = shown_at(1004);
  EXPECT_NE(back1, paused) << "the first step back changed nothing on the screen";
  EXPECT_NE(back2, back1);
  EXPECT_EQ(shown_at(1006), back1);
  EXPECT_EQ(shown_at(1008), paused) << "back at the paused tick, the picture is another";
  char end_line[96];
  std::snprintf(end_line, sizeof end_line, "  replay ended at tick %lld, state %016llx\n",
                static_cast<long long>(straight.ticks),
                static_cast<unsigned long long>(game_state_hash(*straight.game, false)));
  EXPECT_NE(log.find(end_line), std::string::npos) << log;
}

// Left and Up held together while watching: Up skips ahead as it does alone, and the replay never
// runs back (rewinding under a skip would go back 32 ticks for every frame drawn).
TEST_F(PlayLoop, LeftHeldWithUpSkipsAheadInsteadOfRewinding) {
  play_live([](script &s) { return bot_then_idle(s, 3000); });
  ASSERT_EQ(after_game_calls_, 1);
  current_ = replay_ptr(load_replay(replays_dir + "last_game.skr"));
  ASSERT_NE(current_, nullptr);
  ASSERT_GT(current_->floor, 30) << "the bot's game must leave room to skip";
  play_session s(play_mode::viewing);
  script sc;
  sc.session = &s;
  int64_t ticks_at_start = -1, ticks_at_end = -1, presents_at_start = 0, drawn = 0;
  sc.next = [&](script &sc_) {
    look l;
    if (!sc_.alive()) return after_game_keys(sc_);
    const int64_t n = sc_.looks;
    if (n == 301) ticks_at_start = sc_.session->ticks, presents_at_start = sc_.presents;
    if (n == 401) ticks_at_end = sc_.session->ticks, drawn = sc_.presents - presents_at_start;
    l.left = l.up = n > 300 && n <= 400;
    return l;
  };
  play_outcome out;
  ASSERT_GE(watch_current(s, sc, out), 0);

  ASSERT_GE(ticks_at_end, 0) << "the replay ended before the keys were let go";
  EXPECT_EQ(ticks_at_end - ticks_at_start, 100) << "a tick forward for every look";
  EXPECT_LE(drawn, 4) << "skipping draws every 32nd tick";
  EXPECT_EQ(log_body().find("replay rewound"), std::string::npos);
}

// The window's close button or a signal mid-game: the game ends before its next tick the way a
// player would end it. Still going: as quit from the Escape pause (a quit, no result, no replay,
// no after-game menu); in the Escape pause itself the same; after death: as Escape after death,
// the game counts in full.
class PlayLoopClosing : public PlayLoop {
 protected:
  void TearDown() override {
    withdraw_close_request();
    PlayLoop::TearDown();
  }
};

TEST_F(PlayLoopClosing, ALiveGameEndsAtTheRequestAsAQuitOrAfterDeathInFull) {
  enum class when { playing, in_escape_pause, after_death };
  const struct {
    when at;
    const char *name;
    bool quit;
    int32_t games_quit, games_played;
    int after_game_calls;
    const char *log_line;
  } cases[] = {
      {when::playing, "playing", true, 1, 0, 0, "  game quit by a close request\n"},
      {when::in_escape_pause, "in the Escape pause", true, 1, 0, 0,
       "  game paused with esc\n  game quit by a close request\n"},
      {when::after_death, "after death", false, 0, 1, 1, "  player quit after dying (close request)\n"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    withdraw_close_request();
    prof_->games_quit = prof_->games_played = 0;
    after_game_calls_ = 0;
    fs::remove(replays_dir + "last_game.skr");
    current_.reset();
    log_start();
    int64_t raised_at = -1, died_at = -1, ticks = 0;
    int esc_looks = 0;
    const play_outcome out = play_live(
        [&](script &s) {
          look l = bot_then_idle(s, k.at == when::after_death ? 1500 : 100000);
          if (raised_at >= 0) return l;
          const int64_t t = s.session->ticks;
          if (k.at == when::playing && t == 500) {
            raised_at = t;
            request_close();
          } else if (k.at == when::in_escape_pause && t >= 300) {
            // Escape opens the pause; the request comes at the pause's second look.
            l = look{};
            l.esc = esc_looks == 0;
            if (++esc_looks == 3) {
              raised_at = t;
              request_close();
            }
          } else if (k.at == when::after_death && !s.alive()) {
            if (died_at < 0) died_at = t;
            if (t == died_at + 2) {
              raised_at = t;
              request_close();
            }
          }
          return l;
        },
        &ticks);
    ASSERT_GE(raised_at, 0) << "the script never raised the request";
    // The look that saw the request belongs to a tick that still runs; none runs after it. In the
    // pause no tick runs at all.
    EXPECT_EQ(ticks, raised_at + (k.at == when::in_escape_pause ? 0 : 1));
    EXPECT_EQ(out.quit, k.quit);
    EXPECT_EQ(prof_->games_quit, k.games_quit);
    EXPECT_EQ(prof_->games_played, k.games_played);
    EXPECT_EQ(after_game_calls_, k.after_game_calls);
    EXPECT_EQ(fs::exists(replays_dir + "last_game.skr"), !k.quit);
    if (!k.quit) {
      EXPECT_NE(check_last_game().find("<result>match</result>"), std::string::npos);
    }
    EXPECT_NE(log_body().find(k.log_line), std::string::npos) << log_body();
  }
}

// A shown replay stops at the request as Escape stops it.
TEST_F(PlayLoopClosing, AShownReplayStopsAtTheRequest) {
  play_live([](script &s) { return bot_then_idle(s, 3000); });
  replay_ptr shown(load_replay(replays_dir + "last_game.skr"));
  ASSERT_NE(shown, nullptr);
  current_ = std::move(shown);
  const int32_t played = prof_->games_played, quit = prof_->games_quit;
  play_session s(play_mode::viewing);
  script sc;
  sc.session = &s;
  sc.next = [](script &sc_) {
    if (sc_.session->ticks == 200) request_close();
    return look{};
  };
  play_outcome out;
  EXPECT_EQ(watch_current(s, sc, out), 0);
  EXPECT_TRUE(out.quit);
  EXPECT_EQ(s.ticks, 201);
  EXPECT_EQ(prof_->games_played, played);
  EXPECT_EQ(prof_->games_quit, quit);
  EXPECT_NE(log_body().find("  quit from replay (close request)\n"), std::string::npos);
}

}  // namespace

namespace {

// The notice comes with the first game that reaches a new hundred below 1000.
TEST(StartFloorNotice, OnlyForANewLevelBelowTen) {
  const struct {
    int32_t floor;
    int old_level;
    bool shown;
  } cases[] = {{300, 2, true},  {299, 2, false}, {300, 3, false}, {950, 8, true},
               {1000, 9, false}, {1200, 3, false}, {99, 0, false}, {100, 0, true}};
  for (const auto &c : cases)
    EXPECT_EQ(shows_start_floor_notice(c.floor, c.old_level), c.shown) << c.floor << " after level " << c.old_level;
}

TEST(PauseDarkening, KeepsOnlyOddColumnsOfOddRows) {
  set_color_depth(16);
  BITMAP *b = create_bitmap(640, 480);
  ASSERT_NE(b, nullptr);
  const int white = makecol(255, 255, 255);
  clear_to_color(b, white);
  darken_picture(b);
  int kept = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      const bool keeps = (x % 2 == 1) && (y % 2 == 1);
      if (getpixel(b, x, y) == white) kept++;
      if (keeps != (getpixel(b, x, y) == white)) ADD_FAILURE() << x << "," << y;
    }
  EXPECT_EQ(kept, 640 * 480 / 4);
  destroy_bitmap(b);
}

// After death the fall ends in an impact that shakes the screen: at 5 floors' worth of ticks,
// or at 250 whatever the floor.
TEST(GameOverTick, TheImpactComesByTheFloorOrAt250) {
  for (const auto &[floor, impact_at] : std::vector<std::pair<int32_t, int>>{{10, 51}, {30, 151}, {80, 251}}) {
    game_state g;
    g.player.floor = floor;
    g.fall_timer = 1;
    int ticks = 0;
    while (g.fall_timer != 0 && ticks < 1000) {
      game_over_tick(g, nullptr);
      ticks++;
    }
    EXPECT_EQ(g.fall_timer, 0);
    EXPECT_EQ(g.player.shake_timer, 24) << floor;
    // fall_timer runs from 1; the tick that takes it past the limit is the impact.
    EXPECT_EQ(ticks + 1, impact_at) << floor;
  }
}

// Every row of every table as stored.
std::vector<uint8_t> hiscore_tables_bytes(const hiscore_table_set &tables) {
  std::vector<uint8_t> out;
  for (const hiscore_table_ptr &t : tables)
    for (const hiscore_entry &row : t->rows) {
      uint8_t bytes[HISCORE_ROW_BYTES];
      hiscore_encode_row(row, bytes);
      out.insert(out.end(), bytes, bytes + HISCORE_ROW_BYTES);
    }
  return out;
}

// Two daily climbs of one day in a fresh folder: the first without a ghost, the second raced
// against the first. Both are kept out of the tables and the best replays and count as
// custom-rules games; the day's file is the better climb, and every replay checks as "match".
TEST_F(PlayLoop, TwoDailyClimbsKeepTheDaysBestAndLeaveTheTablesAlone) {
  daily_climb day = start_daily_climb(calendar, replays_dir, prof_->name);
  chosen_seed_ = day.seed;
  const std::vector<uint8_t> tables_before = hiscore_tables_bytes(hiscore_tables);
  std::unique_ptr<ghost> rival;
  adjust_ = [&](play_context &ctx) {
    ctx.daily = &day;
    ctx.race_ghost = rival.get();
  };

  daily_choice first_choice = choose_daily_ghost(day.folder, day.seed);
  EXPECT_EQ(first_choice.ghost, nullptr);
  play_live([](script &s) { return bot_then_idle(s, 1500); });
  EXPECT_TRUE(day.kept);
  const std::string own = day.folder + day.own_file;
  replay_ptr first{load_replay(own)};
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->seed, day.seed);
  EXPECT_EQ(day.day_best, first->score);
  EXPECT_EQ(check_last_game().find("<result>match</result>") != std::string::npos, true) << check_last_game();

  daily_choice second_choice = choose_daily_ghost(day.folder, day.seed);
  ASSERT_NE(second_choice.ghost, nullptr);
  day.had_ghost = true;
  day.ghost_score = second_choice.score;
  rival = start_ghost(std::move(second_choice.ghost));
  ASSERT_NE(rival, nullptr);
  current_.reset();
  int64_t ticks = 0;
  play_live([](script &s) { return bot_then_idle(s, 4000); }, &ticks);
  // One ghost tick per live tick, until it has fallen out.
  if (rival->gone)
    EXPECT_LT(rival->session->ticks, ticks);
  else
    EXPECT_EQ(rival->session->ticks, ticks);
  EXPECT_GT(rival->session->ticks, 100);
  replay_ptr best{load_replay(own)};
  ASSERT_NE(best, nullptr);
  EXPECT_GT(best->score, first->score) << "the better climb replaced the day's file";
  EXPECT_EQ(day.day_best, best->score);
  EXPECT_NE(check_last_game().find("<result>match</result>"), std::string::npos) << check_last_game();
  report_options tiny;
  tiny.tiny = true;
  EXPECT_NE(check_replay(*best, tiny).find("<result>match</result>"), std::string::npos);

  EXPECT_EQ(hiscore_tables_bytes(hiscore_tables), tables_before);
  EXPECT_EQ(prof_->games_played, 0);
  EXPECT_EQ(prof_->custom_games_played, 2);
  EXPECT_GT(prof_->total_jumps, 0);
  for (int32_t n : prof_->combo_ratings) EXPECT_EQ(n, 0) << "combo ratings are a classic game's";
  for (const auto &e : fs::directory_iterator(replays_dir))
    EXPECT_TRUE(e.path().filename() == "last_game.skr" || e.path().filename() == "daily") << e.path();
  // The replay list shows the day's folder as a folder to open.
  browser_list listed;
  scan_replay_folder(replays_dir, 0, listed);
  bool daily_folder_listed = false;
  for (const browser_entry &e : listed)
    daily_folder_listed |= e.is_folder && !e.is_parent && browser_entry_name(e) == "daily";
  EXPECT_TRUE(daily_folder_listed);
}

}  // namespace
