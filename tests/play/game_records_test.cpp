// What a finished game writes: replay results, profile statistics and bests, best replays and the
// last game, and the texts the game-over screen picks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/log.h"
#include "play/game_records.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in the work directory InWorkDir sets up, with a new profile "Ola", a game state
// carrying bests, and a replay stream ending in its end mark; new_record_flags is global, so SetUp
// clears it before each test.
struct GameOver : InWorkDir {
  controls keys{};
  profile_ptr p;
  std::unique_ptr<game_state> g = std::make_unique<game_state>();
  replay_ptr rec{replay_create(REPLAY_CAPACITY)};
  // Paths are relative to the work directory. The trailing slash matters, because saved_in_order
  // appends file names straight after it.
  std::string dir = "profiles/Ola/replays/";
  // record_finished_game takes this by reference: it holds the written replay's checksum, 0 when
  // the last game could not be written, and is left as it was when nothing is written (the 555
  // case below).
  uint32_t temp = 12345;

  void SetUp() override {
    InWorkDir::SetUp();
    log_start();
    config_defaults(current_config);
    controls_reset(keys);
    p = profile_create("Ola", true, keys);
    ASSERT_TRUE(p);
    clear_new_record_flags();
    // A short stream: entries 0..3, then the end mark the recorder keeps after the current entry.
    rec->entries[1] = {ACT_RIGHT, 20};
    rec->entries[2] = {ACT_JUMP, 3};
    rec->entries[3] = {0, 40};
    rec->entries[4] = {REPLAY_END_MARK, 0};
    rec->floor_shrink = 1;
    rec->floor_size = 1;
    rec->start_speed = 5;
    rec->speed_increase = 1;
    rec->gravity = 1;
    rec->seed = 77;
    player &pl = g->player;
    pl.floor = 120;
    pl.combo_points = 260;  // score 1460
    pl.best_combo = 18;
    pl.no_combo_floor = 40;
    pl.lost_combo = 9;
    // Against cc_best {70,0,…}, slot 0 only ties at 70 while slot 1 (110 over 0) is a new best,
    // "cc2_110". Against in_a_row_best {0,5,…}, 12 beats 0 ("jj1_12") but 3 does not beat 5.
    pl.clock_floor = {70, 110, 0, 0, 0};
    pl.best_in_a_row = {12, 3, 0, 0, 0};
    // These come back as the profile's combos_jumped 4 and combo_length_total 30.
    g->combos_done = 4;
    g->combo_floors_total = 30;
    g->settings.rejump = 1;
  }

  // A recorded game ended normally, neither custom nor quit; 1090 − 1000 gives the 90 seconds of
  // time_played.
  finished_game live_game() const {
    finished_game f;
    f.game = g.get();
    f.rec = rec.get();
    f.replay_index = 3;
    f.recording = true;
    f.start_time = 1000;
    f.end_time = 1090;
    return f;
  }

  // Returns the file names from every "  saving replay: <dir>" line of the log, in the order they
  // were written.
  std::vector<std::string> saved_in_order() const {
    std::vector<std::string> out;
    const std::string log = log_body();
    const std::string mark = "  saving replay: " + dir;
    for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
      out.push_back(log.substr(at + mark.size(), log.find('\n', at) - at - mark.size()));
    return out;
  }
};

// Floor 120 beats 100, so the floor best is replaced. Score 1460 does not beat 9000, so that best
// and its file stay.
TEST_F(GameOver, RaisedBestsWriteOneFilePerCategoryInOrderAndReplaceTheOldBest) {
  p->highest_floor_ever = 100;
  std::snprintf(p->best_replays[2], BEST_REPLAY_NAME_SIZE, "Ola_best_floor_100.skr");
  fs::create_directories(dir);
  spit(dir + "Ola_best_floor_100.skr", "old best");
  spit(dir + "Ola_best_score_9000.skr", "a best the game did not beat");
  p->best_score_ever = 9000;
  std::snprintf(p->best_replays[0], BEST_REPLAY_NAME_SIZE, "Ola_best_score_9000.skr");
  p->cc_best = {70, 0, 0, 0, 0};  // equal is no new best
  p->in_a_row_best = {0, 5, 0, 0, 0};

  // The six raised bests are each written before last_game.skr.
  const game_records out = record_finished_game(live_game(), *p, keys, dir, temp);

  EXPECT_EQ(saved_in_order(), (std::vector<std::string>{
                                  "Ola_best_floor_120.skr", "Ola_best_combo_18.skr",
                                  "Ola_best_no_combo_40.skr", "Ola_best_lost_combo_9.skr",
                                  "Ola_best_cc2_110.skr", "Ola_best_jj1_12.skr", "last_game.skr"}));
  // The old floor file is deleted only because the profile's slot 2 named it.
  EXPECT_FALSE(fs::exists(dir + "Ola_best_floor_100.skr"));
  EXPECT_TRUE(fs::exists(dir + "Ola_best_score_9000.skr"));
  EXPECT_STREQ(p->best_replays[2], "Ola_best_floor_120.skr");
  EXPECT_STREQ(p->best_replays[0], "Ola_best_score_9000.skr");
  EXPECT_EQ(p->highest_floor_ever, 120);
  EXPECT_EQ(out.bests.size(), 6u);
  EXPECT_EQ(new_record_flags, (std::array<int32_t, HISCORE_TABLE_COUNT>{0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));

  // Every file holds the same game: the stream with its end mark and the results.
  const std::string last = slurp(dir + "last_game.skr");
  // Entries 0 to 4: the four stream entries plus the end mark after them.
  EXPECT_EQ(last.size(), REPLAY_HEADER_SIZE + 5 * REPLAY_ENTRY_SIZE);
  // A best replay holds exactly the bytes of the last game.
  EXPECT_EQ(slurp(dir + "Ola_best_jj1_12.skr"), last);
  replay_ptr back{load_replay(dir + "last_game.skr")};
  ASSERT_TRUE(back);
  EXPECT_EQ(back->score, 1460);
  EXPECT_EQ(back->floor, 120);
  EXPECT_EQ(back->combo, 18);
  EXPECT_EQ(back->rejump, 1);
  EXPECT_EQ(back->ccc[1], 110);
  EXPECT_EQ(back->entries[4].flags, REPLAY_END_MARK);
  EXPECT_EQ(temp, replay_checksum(*back));
  EXPECT_FALSE(out.last_game_failed);

  // Statistics, play time, and the saved profile carries them.
  EXPECT_EQ(p->games_played, 1);
  EXPECT_EQ(p->time_played, 90);
  EXPECT_EQ(p->combos_jumped, 4);
  EXPECT_EQ(p->combo_length_total, 30);
  // Loading from disk proves the profile was saved with the new bests and statistics.
  profile_ptr saved = profile_load("Ola", keys);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->highest_floor_ever, 120);
  EXPECT_EQ(saved->games_played, 1);
}

TEST_F(GameOver, WhatEachKindOfEndWrites) {
  struct Case {
    const char *what;
    bool recording, custom, quit;
    std::vector<std::string> files;
    int games, custom_games, time;
  };
  // Custom games count only as custom games yet still write the last game. A quit adds time but
  // writes nothing. A shown replay changes nothing at all.
  const Case cases[] = {
      {"custom rules: the last game only", true, true, false, {"last_game.skr"}, 0, 1, 90},
      {"quit from the pause: nothing but the time", true, false, true, {}, 0, 0, 90},
      {"a shown replay: nothing, no time", false, false, false, {}, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh profile and an empty log.txt, so saved_in_order sees only this case's
    // lines.
    fs::remove_all("profiles");
    p = profile_create("Ola", true, keys);
    spit("log.txt", "");
    current_config.music_volume = 77;  // the options go into the profile after every game
    finished_game f = live_game();
    f.recording = c.recording;
    f.custom_game = c.custom;
    f.quit = c.quit;
    temp = 555;
    record_finished_game(f, *p, keys, dir, temp);
    EXPECT_EQ(saved_in_order(), c.files);
    EXPECT_EQ(p->games_played, c.games);
    EXPECT_EQ(p->custom_games_played, c.custom_games);
    // None of these three ends raises a best, even though the game's floor is 120.
    EXPECT_EQ(p->highest_floor_ever, 0);
    EXPECT_EQ(p->time_played, c.time);
    EXPECT_EQ(new_record_flags, (std::array<int32_t, HISCORE_TABLE_COUNT>{}));
    EXPECT_EQ(temp == 555, c.files.empty());
    profile_ptr saved = profile_load("Ola", keys);
    ASSERT_TRUE(saved);
    // The options are saved with the profile even when the game adds nothing to it.
    EXPECT_EQ(saved->music_volume, 77);
    EXPECT_EQ(saved->time_played, c.time);
  }
}

TEST_F(GameOver, LastGameThatCannotBeWrittenIsReportedAndClearsTheChecksum) {
  fs::remove_all(dir);
  // A plain file in place of the replays folder stops any replay from being written there.
  spit("profiles/Ola/replays", "a file where the folder belongs");
  const game_records out = record_finished_game(live_game(), *p, keys, dir, temp);
  EXPECT_TRUE(out.last_game_failed);
  EXPECT_EQ(temp, 0u);
  EXPECT_EQ(p->games_played, 1);  // the game still counts
}

// A game that ends on a full disk: the new best replay, the last game and the profile cannot be
// written. The previous best replay stays (its slot still names it), as do the last game and the
// profile files, byte for byte and with no temporary left; the game still counts in memory and
// the player is told about the last game. With room again the next best replaces the old one.
TEST_F(GameOver, OnAFullDiskThePreviousBestLastGameAndProfileStay) {
  fs::create_directories(dir);
  p->highest_floor_ever = 100;
  std::snprintf(p->best_replays[2], BEST_REPLAY_NAME_SIZE, "Ola_best_floor_100.skr");
  spit(dir + "Ola_best_floor_100.skr", "the previous best floor");
  spit(dir + "last_game.skr", "the previous last game");
  ASSERT_EQ(profile_save(*p, keys), 0);
  // A snapshot of every file and its bytes, compared after the full disk is lifted.
  const auto before = files_below_here();
  ASSERT_TRUE(before.count("profiles/Ola/Ola.skp") && before.count("profiles/Ola/Ola_stats.txt"));

  game_records out;
  {
    // The disk counts as full only inside this block.
    FullDisk full(100);
    out = record_finished_game(live_game(), *p, keys, dir, temp);
  }
  expect_files_as_before(before);
  EXPECT_TRUE(out.last_game_failed);
  EXPECT_EQ(temp, 0u);
  // The record in memory rises even though its replay could not be written, while slot 2 still
  // names the old file.
  EXPECT_EQ(p->highest_floor_ever, 120) << "the record stands";
  EXPECT_EQ(new_record_flags[2], 1);
  EXPECT_STREQ(p->best_replays[2], "Ola_best_floor_100.skr");
  EXPECT_EQ(p->games_played, 1);

  // Floor 130 beats the 120 now stored, so a new floor best is written. Since slot 2 still names
  // the 100 file, that file is the one replaced.
  g->player.floor = 130;
  out = record_finished_game(live_game(), *p, keys, dir, temp);
  EXPECT_FALSE(out.last_game_failed);
  EXPECT_FALSE(fs::exists(dir + "Ola_best_floor_100.skr"));
  EXPECT_TRUE(fs::exists(dir + "Ola_best_floor_130.skr"));
  EXPECT_STREQ(p->best_replays[2], "Ola_best_floor_130.skr");
  profile_ptr saved = profile_load("Ola", keys);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->games_played, 2);
}

TEST_F(GameOver, OldBestNamesOutsideTheFolderAreNeverDeleted) {
  spit("keep.txt", "not a replay");
  p->highest_floor_ever = 100;
  // A slot naming a path that leaves the folder is never deleted, even when the floor best it
  // stands for is beaten.
  std::snprintf(p->best_replays[2], BEST_REPLAY_NAME_SIZE, "../../../keep.txt");
  record_finished_game(live_game(), *p, keys, dir, temp);
  EXPECT_TRUE(fs::exists("keep.txt"));
  EXPECT_TRUE(fs::exists(dir + "Ola_best_floor_120.skr"));
  // Names with no path separator are plain, ".." inside a name included. Empty, ".", "..", and
  // names holding "/" or "\" are not.
  for (const char *name : {"a", "x.skr", "..a"}) EXPECT_TRUE(is_plain_file_name(name)) << name;
  for (const char *name : {"", ".", "..", "a/b", "..\\x"}) EXPECT_FALSE(is_plain_file_name(name)) << name;
}

TEST(GameOverBand, TextByGameAndProfile) {
  hiscore_values values{};
  // Only indices 3 and 5 appear in the listed records, as "Str. Combo: 9" and
  // HISCORE_SHORT_LABELS[5] with 70, each followed by four spaces.
  values[3] = 9;
  values[5] = 70;
  std::array<int32_t, HISCORE_TABLE_COUNT> score_only{}, clock_one{};
  // Flags 0 to 2 alone never make the records line, so score_only falls through to a tip.
  score_only[0] = score_only[1] = score_only[2] = 1;
  clock_one = score_only;
  clock_one[5] = 1;
  clock_one[3] = 1;
  struct Case {
    const char *what;
    band_choice_input in;
    std::string expected;
  };
  // The last input field chooses the tip: 45 picks GAME_OVER_TIPS[5] and 39 picks
  // GAME_OVER_TIPS[39]. The guest's line is the same with or without a place.
  const Case cases[] = {
      {"a shown replay has no band", {false, false, false, 3, clock_one, values, 0}, ""},
      {"custom rules",
       {true, true, false, 0, {}, values, 0},
       "Custom mode is crazy fun but does not add to your profile. Play Classic Mode to compete in the "
       "highscore lists and climb in rank!"},
      {"new records below the top three",
       {true, false, false, 2, clock_one, values, 0},
       std::string("New personal records!    Str. Combo: 9    ") + HISCORE_SHORT_LABELS[5] + ": 70    "},
      {"score, combo and floor alone are never listed: a tip", {true, false, false, 2, score_only, values, 45}, GAME_OVER_TIPS[5]},
      {"no place: a tip", {true, false, false, 0, clock_one, values, 39}, GAME_OVER_TIPS[39]},
      {"the guest gets its own line", {true, false, true, 2, clock_one, values, 0}, "Grasz w trybie goscia"},
      {"the guest without a place", {true, false, true, 0, {}, values, 0}, "Grasz w trybie goscia"},
  };
  for (const Case &c : cases) EXPECT_EQ(game_over_band_text(c.in), c.expected) << c.what;
}

}  // namespace
