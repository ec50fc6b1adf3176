// The daily climb: the day's seed, the choice of the ghost among strangers' files, the ghost as
// a replay played beside the live game, and what it leaves: the kept file, the panel line and
// the ghost option's file.
#include <gtest/gtest.h>

#include <allegro.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "check/check_run.h"
#include "game/bot.h"
#include "game/new_game.h"
#include "game/rules.h"
#include "game/state_hash.h"
#include "play/daily.h"
#include "play/ghost.h"
#include "play/play_screen.h"
#include "replay/replay_game.h"
#include "replay/replay_recorder.h"
#include "support/game_datafile.h"
#include "support/work_dir.h"
#include "ui/screen.h"

namespace {

namespace fs = std::filesystem;

TEST(DailySeed, FixedDatesGiveFixedSeedsAndDayTexts) {
  const struct {
    int64_t seconds;
    int32_t seed;
    const char *day;
  } cases[] = {
      {0, 0, "19700101"},
      {86399, 0, "19700101"},            // the last second of a day
      {86400, 1, "19700102"},            // midnight UTC starts the next
      {-1, 32767, "19691231"},           // before 1970 the day rounds down
      {946684800, 10957, "20000101"},
      {1797120000, 20800, "20261213"},
      {1797206399, 20800, "20261213"},
      {2831155199, 32767, "20590918"},  // the last day of the first period...
      {2831155200, 0, "20590919"},       // ...and the seeds start again
      {4102444800, 14714, "21000101"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(daily_seed(c.seconds), c.seed) << c.seconds;
    EXPECT_EQ(utc_day_text(c.seconds), c.day) << c.seconds;
  }
  EXPECT_EQ(daily_file_name("Ola", 1797120000), "daily_20261213_Ola.skr");
  // A long profile name is shortened so the file name keeps to 31 characters.
  EXPECT_EQ(daily_file_name("Bartholomew_Longname_Kowalski", 1797120000), "daily_20261213_Bartholomew_.skr");
}

TEST(DailySeed, ANewGameOnAChosenSeedKeepsItInTheFifteenBits) {
  for (const int32_t chosen : {0, 20800, 32767, 32768 + 5}) {
    game_state g;
    new_game_setup setup;
    setup.now_seconds = 1797120000;
    setup.chosen_seed = chosen;
    new_game_rules(g, setup);
    EXPECT_EQ(g.seed, chosen % 32768);
    EXPECT_TRUE(is_classic(g.settings));
    EXPECT_EQ(g.custom_game, 0);
  }
}

constexpr int64_t DAY = 1797120000;  // 2026-12-13
const int32_t SEED = daily_seed(DAY);

// A bot climb on a seed: the bot for `bot_ticks`, then idle until the shaft takes it.
replay_ptr bot_climb(int32_t seed, int bot_ticks, const game_settings &rules = classic_settings(1),
                     const char *name = "Bot") {
  int ticks = 0;
  auto input = [&](const game_state &g, uint8_t &flags) {
    if (++ticks > bot_ticks) return false;
    flags = bot_input(g);
    return true;
  };
  recorded_game rec = record_live_game(seed, rules, name, input, 100000);
  EXPECT_TRUE(rec.ended);
  return std::move(rec.rec);
}

void save(const std::string &folder, const std::string &file, replay &r) {
  ASSERT_EQ(save_replay(folder, file, r, r.entry_count, true), 0) << file;
}

class DailyFolder : public InWorkDir {
 protected:
  const std::string folder = "daily/";
  void SetUp() override {
    InWorkDir::SetUp();
    fs::create_directories(folder);
  }
};

// Every kind of file a stranger can leave in the folder is passed over, with its reason, and the
// one good replay is still found.
TEST_F(DailyFolder, HostileFilesArePassedOverAndTheGoodOneIsChosen) {
  replay_ptr good = bot_climb(SEED, 600);
  save(folder, "good.skr", *good);
  const int32_t good_score = good->score;

  replay_ptr better = bot_climb(SEED, 1500);
  ASSERT_GT(better->score, good_score);
  save("", "outside.skr", *better);  // a better replay outside the folder, reached by links only
  replay_ptr other_day = bot_climb(SEED + 1, 1500);
  save(folder, "other_day.skr", *other_day);
  game_settings heavy = classic_settings(1);
  heavy.gravity = 2;
  replay_ptr custom = bot_climb(SEED, 1500, heavy);
  save(folder, "custom.skr", *custom);
  replay_ptr lying = bot_climb(SEED, 600);
  lying->score = better->score + 1000;  // the checksum is right, the claim is not
  save(folder, "lying.skr", *lying);

  std::string damaged = slurp(folder + "good.skr");
  damaged[100] ^= 0x40;
  spit(folder + "damaged.skr", damaged);
  const std::string whole = slurp(folder + "good.skr");
  spit(folder + "cut.skr", whole.substr(0, whole.size() - 7));
  spit(folder + "empty.skr", "");
  std::string huge = slurp(folder + "good.skr");
  huge.resize(DAILY_FILE_LIMIT + 1, '\0');
  spit(folder + "huge.skr", huge);
  // As large as a replay can be: read (and then refused for its content, not its size).
  huge.resize(DAILY_FILE_LIMIT);
  spit(folder + "at_the_cap.skr", huge);
  ASSERT_EQ(::symlink("../outside.skr", (folder + "link.skr").c_str()), 0);
  fs::create_directories(folder + "folder.skr");
  ASSERT_EQ(::mkfifo((folder + "pipe.skr").c_str(), 0600), 0);
  spit(folder + "notes.txt", "gg");

  const daily_choice c = choose_daily_ghost(folder, SEED);
  ASSERT_NE(c.ghost, nullptr);
  EXPECT_EQ(c.file, "good.skr");
  EXPECT_EQ(c.score, good_score);
  EXPECT_EQ(c.verified, 2) << "the lying file first, then the good one";

  const struct {
    const char *file;
    const char *reason;
  } expected[] = {
      {"at_the_cap.skr", "damaged or not a replay"},
      {"custom.skr", "not the classic rules"},
      {"cut.skr", "damaged or not a replay"},
      {"damaged.skr", "damaged or not a replay"},
      {"empty.skr", "damaged or not a replay"},
      {"folder.skr", "not a plain file"},
      {"huge.skr", "too large for a replay"},
      {"link.skr", "a link, not a file"},
      {"lying.skr", "does not match its claimed results"},
      {"notes.txt", "not a replay file name"},
      {"other_day.skr", "not the day's"},
      {"pipe.skr", "not a plain file"},
  };
  ASSERT_EQ(c.passed_over.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); i++) {
    EXPECT_EQ(c.passed_over[i].file, expected[i].file);
    EXPECT_NE(c.passed_over[i].reason.find(expected[i].reason), std::string::npos)
        << c.passed_over[i].file << ": " << c.passed_over[i].reason;
  }
  // The log names every file passed over with its reason.
  const std::string log = log_body();
  for (const auto &e : expected) EXPECT_NE(log.find(std::string("daily: ") + e.file + " passed over"), std::string::npos) << e.file;
}

TEST_F(DailyFolder, TheHighestMatchingScoreWinsAndLowerOnesAreNotReplayed) {
  replay_ptr low = bot_climb(SEED, 500, classic_settings(1), "Low");
  replay_ptr high = bot_climb(SEED, 1500, classic_settings(0), "High");  // rejump is the player's own
  ASSERT_LT(low->score, high->score);
  save(folder, "a_low.skr", *low);
  save(folder, "b_high.skr", *high);

  const daily_choice c = choose_daily_ghost(folder, SEED);
  ASSERT_NE(c.ghost, nullptr);
  EXPECT_EQ(c.file, "b_high.skr");
  EXPECT_EQ(std::string(c.ghost->name), "High");
  EXPECT_EQ(c.verified, 1);
  ASSERT_EQ(c.passed_over.size(), 1u);
  EXPECT_EQ(c.passed_over[0].file, "a_low.skr");
  EXPECT_NE(c.passed_over[0].reason.find("no more than the ghost"), std::string::npos);

  // The chosen replay is ready to play from its start: a check of it matches.
  check_record record;
  play_replay_check(*c.ghost, record);
  EXPECT_FALSE(record.unfinished);
  EXPECT_EQ(count_mismatches(claimed_results(*c.ghost), record.actual), 0);
}

TEST_F(DailyFolder, NoFolderOrNoCandidateMeansNoGhost) {
  EXPECT_EQ(choose_daily_ghost("missing/", SEED).ghost, nullptr);
  replay_ptr other_day = bot_climb(SEED + 3, 300);
  save(folder, "x.skr", *other_day);
  const daily_choice c = choose_daily_ghost(folder, SEED);
  EXPECT_EQ(c.ghost, nullptr);
  EXPECT_EQ(c.score, -1);
  EXPECT_EQ(c.verified, 0);
}

// The ghost is its replay: at every tick it stands where a headless check of its file stands.
TEST_F(DailyFolder, TheGhostFollowsAHeadlessRunOfItsFileTickByTick) {
  replay_ptr best = bot_climb(SEED, 2500);
  save(folder, "best.skr", *best);
  daily_choice c = choose_daily_ghost(folder, SEED);
  ASSERT_NE(c.ghost, nullptr);
  std::unique_ptr<ghost> g = start_ghost(std::move(c.ghost));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->name, "Bot");

  replay_ptr file{load_replay(folder + "best.skr")};
  ASSERT_NE(file, nullptr);
  play_session headless(play_mode::check);
  new_game_setup setup;
  replay_playback_setup(*file, setup);
  new_game_rules(*headless.game, setup);
  headless.start(file.get());

  int64_t ticks = 0;
  for (;;) {
    ghost_step(*g);
    const bool over = headless.step(0).over;
    ticks++;
    const game_state &a = *g->session->game, &b = *headless.game;
    ASSERT_EQ(a.player.x, b.player.x) << "tick " << ticks;
    ASSERT_EQ(a.player.y, b.player.y) << "tick " << ticks;
    ASSERT_EQ(a.map.scroll, b.map.scroll) << "tick " << ticks;
    ASSERT_EQ(a.player.floor, b.player.floor) << "tick " << ticks;
    ASSERT_EQ(game_state_hash(a, false), game_state_hash(b, false)) << "tick " << ticks;
    if (over) break;
    ASSERT_LT(ticks, 200000);
  }
  EXPECT_EQ(results_of_game(*g->session->game).score, best->score);
  // Dead, the ghost falls on as long as a live game shows the fall and is then gone.
  int fall = 0;
  while (!g->gone && fall < 1000) {
    ghost_step(*g);
    fall++;
  }
  EXPECT_TRUE(g->gone);
  EXPECT_EQ(fall, 13);
  game_state live;
  EXPECT_EQ(ghost_place_for(*g, live, 40).where, ghost_where::gone);
}

TEST(GhostPlace, AboveShownOrBelowTheLiveViewWithTheFloorsBetween) {
  auto g = start_ghost(bot_climb(SEED, 300));
  ASSERT_NE(g, nullptr);
  game_state &own = *g->session->game;
  own.player.floor = 30;
  own.map.scroll = 500;
  game_state live;
  live.player.floor = 25;
  live.map.scroll = 400;
  // World height is y less scroll, so the live view sees the ghost 100 rows higher than its own.
  const struct {
    double ghost_y;
    ghost_where where;
    int screen_y;
  } table[] = {
      {99, ghost_where::above, -1},
      {100, ghost_where::shown, 0},
      {300, ghost_where::shown, 200},
      {619, ghost_where::shown, 519},  // the head (40 rows up) still shows
      {620, ghost_where::below, 520},
  };
  for (const auto &t : table) {
    own.player.y = t.ghost_y;
    const ghost_place at = ghost_place_for(*g, live, 40);
    EXPECT_EQ(at.where, t.where) << t.ghost_y;
    EXPECT_EQ(at.y, t.screen_y) << t.ghost_y;
    EXPECT_EQ(at.floors, 5);
  }
}

// Fifteen plain frames stand in for a character.
struct test_frames {
  std::array<BITMAP *, 15> frames{};
  test_frames() {
    for (int n = 0; n < 15; n++) {
      frames[std::size_t(n)] = create_bitmap_ex(16, 20, 30);
      clear_to_color(frames[std::size_t(n)], makecol_depth(16, 200, 40 + 10 * n, 60));
    }
  }
  ~test_frames() {
    for (BITMAP *f : frames) destroy_bitmap(f);
  }
};

timing_clocks fixed_clocks(const play_session &s) {
  timing_clocks c;
  c.clock_ms = s.ticks * 20;
  c.counter = s.ticks * 20;
  c.counter_frequency = 1000;
  c.seconds = 1797120000 + s.ticks / 50;
  return c;
}

struct live_run {
  std::vector<uint64_t> hashes;
  std::vector<uint8_t> inputs;
  std::vector<uint8_t> replay_bytes;
  int64_t ghost_ticks = 0;
};

// A live daily game fed `inputs` (empty: the bot's, which are then kept), drawn every tick, with
// or without a ghost; the full state hash after every tick.
live_run play_live_daily(const std::vector<uint8_t> &inputs, ghost *g, DATAFILE *data) {
  live_run out;
  test_frames f;
  bitmap_owner buffer(create_bitmap_ex(16, 640, 480));
  bitmap_owner scratch(create_bitmap_ex(16, ghost_scratch_size(f.frames.data()), ghost_scratch_size(f.frames.data())));
  play_session s(play_mode::live);
  s.clocks = fixed_clocks;
  new_game_setup setup;
  setup.now_seconds = DAY;
  setup.chosen_seed = SEED;
  new_game_rules(*s.game, setup);
  replay_ptr rec;
  EXPECT_TRUE(replay_start_recording(rec, *s.game, "Live"));
  s.start(rec.get());

  struct overlay_args {
    ghost *g;
    const game_state *live;
    ghost_look look;
  } args{g, s.game.get(), {f.frames.data(), font, scratch.get()}};
  play_screen_sources src;
  src.data = data;
  src.frames = f.frames.data();
  if (g) {
    src.overlay_user = &args;
    src.overlay = [](void *user, BITMAP *b) {
      auto &a = *static_cast<overlay_args *>(user);
      draw_ghost(b, *a.g, *a.live, a.look);
    };
  }
  for (std::size_t i = 0;; i++) {
    uint8_t flags = 0;
    if (inputs.empty())
      flags = s.ticks < 3000 ? bot_input(*s.game) : 0;
    else
      flags = i < inputs.size() ? inputs[i] : 0;
    out.inputs.push_back(flags);
    const play_step st = s.step(flags);
    if (g) {
      ghost_step(*g);
      out.ghost_ticks++;
    }
    draw_play_screen(buffer.get(), *s.game, s.view, src);
    out.hashes.push_back(game_state_hash(*s.game, true));
    if (st.over || s.ticks > 100000) break;
  }
  replay_store_results(*rec, *s.game);
  rec->entry_count = s.driver.index + 2;  // as the game saves it: the stream and its end mark
  rec->checksum = replay_checksum(*rec);
  out.replay_bytes = replay_to_bytes(*rec);
  return out;
}

// The live game is the same with and without a ghost: the ghost's game, random state, sounds and
// particles are its own, and drawing it changes nothing.
TEST_F(DailyFolder, TheLiveGameIsTheSameWithAndWithoutAGhost) {
  DATAFILE *data = load_game_datafile();
  ASSERT_NE(data, nullptr);
  replay_ptr best = bot_climb(SEED, 3500);
  save(folder, "best.skr", *best);

  const live_run alone = play_live_daily({}, nullptr, data);
  daily_choice c = choose_daily_ghost(folder, SEED);
  ASSERT_NE(c.ghost, nullptr);
  std::unique_ptr<ghost> g = start_ghost(std::move(c.ghost));
  ASSERT_NE(g, nullptr);
  const live_run raced = play_live_daily(alone.inputs, g.get(), data);

  ASSERT_GT(alone.hashes.size(), 1000u);
  ASSERT_EQ(raced.hashes.size(), alone.hashes.size());
  for (std::size_t i = 0; i < alone.hashes.size(); i++) ASSERT_EQ(raced.hashes[i], alone.hashes[i]) << "tick " << i + 1;
  EXPECT_EQ(raced.replay_bytes, alone.replay_bytes);
  EXPECT_EQ(raced.ghost_ticks, int64_t(raced.hashes.size()));

  // The daily climb's replay is a classic game's: recorded from the same inputs on the same seed
  // as a classic game, it checks as "match" with the same report.
  std::size_t tick = 0;
  recorded_game classic = record_live_game(
      SEED, classic_settings(1), "Live",
      [&](const game_state &, uint8_t &flags) {
        if (tick >= alone.inputs.size()) return false;
        flags = alone.inputs[tick++];
        return true;
      },
      100000);
  ASSERT_TRUE(classic.ended);
  replay_ptr daily{replay_from_bytes(raced.replay_bytes.data(), raced.replay_bytes.size())};
  ASSERT_NE(daily, nullptr);
  report_options all;
  all.jumps = all.combos = all.keys = true;
  report_options tiny;
  tiny.tiny = true;
  replay_ptr again{replay_from_bytes(raced.replay_bytes.data(), raced.replay_bytes.size())};
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(check_replay(*again, tiny), "<skrcheck_results file_status=\"ok\" header=\"SKR140\" date=\"no date\">\n"
                                        "  <result>match</result>\n</skrcheck_results>\n");
  const std::string daily_report = check_replay(*daily, all);
  EXPECT_EQ(daily_report, check_replay(*classic.rec, all));
  unload_datafile(data);
}

TEST_F(DailyFolder, AClimbIsKeptOnlyWhenItBeatsTheProfilesBestOfTheDay) {
  daily_climb d = start_daily_climb(DAY + 3600, "", "Ola");
  EXPECT_EQ(d.seed, SEED);
  EXPECT_EQ(d.folder, "daily/");
  EXPECT_EQ(d.own_file, "daily_20261213_Ola.skr");
  replay_ptr first = bot_climb(SEED, 800);
  replay_ptr worse = bot_climb(SEED, 300);
  replay_ptr better = bot_climb(SEED, 2000);
  ASSERT_LT(worse->score, first->score);
  ASSERT_LT(first->score, better->score);

  fs::remove_all(folder);  // the first climb makes the folder
  ASSERT_TRUE(keep_daily_replay(d, *first, first->entry_count));
  EXPECT_TRUE(d.kept);
  EXPECT_EQ(d.day_best, first->score);
  EXPECT_EQ(daily_panel_line(d, first->score), "Rekord dnia: " + std::to_string(first->score));

  const std::string kept = slurp(folder + d.own_file);
  d.had_ghost = true;
  d.ghost_name = "Ola";
  d.ghost_score = first->score;
  ASSERT_TRUE(keep_daily_replay(d, *worse, worse->entry_count));
  EXPECT_FALSE(d.kept);
  EXPECT_EQ(slurp(folder + d.own_file), kept);
  EXPECT_EQ(d.day_best, first->score);
  EXPECT_EQ(daily_panel_line(d, worse->score), "Rekord dnia: " + std::to_string(first->score) + " - duch wygral");
  // A tie beats nobody: neither the ghost nor the day's file, which stays as it was.
  EXPECT_EQ(daily_panel_line(d, first->score), "Rekord dnia: " + std::to_string(first->score) + " - duch wygral");
  replay_ptr tie = bot_climb(SEED, 800);
  ASSERT_EQ(tie->score, first->score);
  std::strncpy(tie->name, "Tie", sizeof tie->name);  // the same score in other bytes
  ASSERT_TRUE(keep_daily_replay(d, *tie, tie->entry_count));
  EXPECT_FALSE(d.kept);
  EXPECT_TRUE(slurp(folder + d.own_file) == kept) << "the day's file was replaced";
  // With the ghost hidden ("Duch: NIE") there was no race: the panel names none.
  d.ghost_raced = false;
  EXPECT_EQ(daily_panel_line(d, worse->score), "Rekord dnia: " + std::to_string(first->score));
  EXPECT_EQ(daily_panel_line(d, first->score + 1), "Rekord dnia: " + std::to_string(first->score));
  d.ghost_raced = true;

  ASSERT_TRUE(keep_daily_replay(d, *better, better->entry_count));
  EXPECT_TRUE(d.kept);
  EXPECT_EQ(d.day_best, better->score);
  EXPECT_EQ(daily_panel_line(d, better->score),
            "Rekord dnia: " + std::to_string(better->score) + " - duch pokonany!");
  replay_ptr back{load_replay(folder + d.own_file)};
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->score, better->score);
}

TEST_F(DailyFolder, TheGhostOptionFileMissingOrDamagedMeansShown) {
  EXPECT_TRUE(read_ghost_option("ghost.cfg"));
  ASSERT_TRUE(write_ghost_option("ghost.cfg", false));
  EXPECT_EQ(slurp("ghost.cfg"), "ghost=0\n");
  EXPECT_FALSE(read_ghost_option("ghost.cfg"));
  ASSERT_TRUE(write_ghost_option("ghost.cfg", true));
  EXPECT_EQ(slurp("ghost.cfg"), "ghost=1\n");
  EXPECT_TRUE(read_ghost_option("ghost.cfg"));
  for (const char *text : {"", "ghost=", "ghost=2\n", "garbage", "\xff\xfe"}) {
    spit("ghost.cfg", text);
    EXPECT_TRUE(read_ghost_option("ghost.cfg")) << text;
  }
  spit("ghost.cfg", "ghost=0\r\n");
  EXPECT_FALSE(read_ghost_option("ghost.cfg"));
  spit("ghost.cfg", std::string(1000, 'x'));
  EXPECT_TRUE(read_ghost_option("ghost.cfg"));
}

}  // namespace
