// The replay-to-video driver in this process: its length (the check's ticks and the panel), the
// command line's arguments, the progress line, the browser's file name, and what a cancel or a
// full disk leaves behind: no temporary, and an older video as it was.
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/export_command.h"
#include "check/check.h"
#include "check/check_run.h"
#include "replay/replay_recorder.h"
#include "replays/replay_export.h"
#include "support/game_datafile.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

class ReplayExport : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    data = load_game_datafile();
    ASSERT_TRUE(data);
    recorded_game g = record_scripted_game(77, classic_settings(1), "Ola",
                                           {{0x10, 30}, {0x12, 40}, {0x11, 60}, {0x10, 200}, {0x12, 100}}, 3000);
    ASSERT_TRUE(g.ended);
    ASSERT_EQ(save_replay("./", "game.skr", *g.rec, g.rec->entry_count, false), 0);
    replay_ptr copy(load_replay("game.skr"));
    ASSERT_TRUE(copy);
    check_record record;
    record.rep = copy.get();
    ticks = play_replay_check(*copy, record).ticks;
    src.data = data;
  }
  void TearDown() override {
    if (data) unload_datafile(data);
    InWorkDir::TearDown();
  }
  DATAFILE *data = nullptr;
  int64_t ticks = 0;
  export_sources src;
};

TEST_F(ReplayExport, OneFramePerTickOfTheGameThenThePanel) {
  replay_export e;
  std::string error;
  ASSERT_TRUE(export_begin(e, "game.skr", "game.webm", src, error)) << error;
  EXPECT_EQ(e.game_ticks, ticks);
  EXPECT_EQ(e.total_frames, ticks + EXPORT_PANEL_FRAMES);
  export_status status = export_status::running;
  int64_t panel_from = -1;
  while (status == export_status::running) {
    status = export_step(e);
    if (e.panel && panel_from < 0) panel_from = e.frames_done;
  }
  EXPECT_EQ(status, export_status::finished) << e.error;
  EXPECT_EQ(panel_from, ticks + 1) << "the panel opens after the game's last tick";
  EXPECT_EQ(e.video.frames, ticks + EXPORT_PANEL_FRAMES);
  EXPECT_EQ(e.video.audio_frames, (ticks + EXPORT_PANEL_FRAMES) * EXPORT_AUDIO_PER_FRAME);
  EXPECT_TRUE(fs::is_regular_file("game.webm"));
  EXPECT_FALSE(fs::exists("game.webm.tmp"));
}

TEST_F(ReplayExport, ACancelOrAFullDiskLeavesTheOlderVideoAndNoTemporary) {
  spit("game.webm", "older video");
  {
    replay_export e;
    std::string error;
    ASSERT_TRUE(export_begin(e, "game.skr", "game.webm", src, error)) << error;
    for (int i = 0; i < 20; i++) ASSERT_EQ(export_step(e), export_status::running);
    EXPECT_TRUE(fs::exists("game.webm.tmp"));
    export_abandon(e);
    EXPECT_FALSE(fs::exists("game.webm.tmp"));
  }
  {
    replay_export e;  // let go midway: the same
    std::string error;
    ASSERT_TRUE(export_begin(e, "game.skr", "game.webm", src, error)) << error;
    export_step(e);
  }
  EXPECT_FALSE(fs::exists("game.webm.tmp"));
  const bool failed_cleanly = with_file_size_limit(60000, [&] {
    replay_export e;
    std::string error;
    if (!export_begin(e, "game.skr", "game.webm", src, error)) return !fs::exists("game.webm.tmp");
    export_status status = export_status::running;
    while (status == export_status::running) status = export_step(e);
    return status == export_status::failed && !e.error.empty() && !fs::exists("game.webm.tmp");
  });
  EXPECT_TRUE(failed_cleanly);
  EXPECT_EQ(slurp("game.webm"), "older video");
}

TEST_F(ReplayExport, ADamagedReplayIsRefused) {
  std::string bytes = slurp("game.skr");
  bytes[74] ^= 0x40;
  spit("edited.skr", bytes);
  replay_export e;
  std::string error;
  EXPECT_FALSE(export_begin(e, "edited.skr", "x.webm", src, error));
  EXPECT_TRUE(e.refused);
  EXPECT_FALSE(fs::exists("x.webm.tmp"));
}

int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms += 5; }  // every look at the clock is 5 ms later

TEST_F(ReplayExport, TheScreenWorksInSlicesAndEscapeCancels) {
  export_screen s;
  s.data = data;
  std::string error;
  fs::create_directories("videos");
  ASSERT_TRUE(export_begin(s.job, "game.skr", "videos/game.webm", src, error)) << error;
  s.budget_ms = 12;  // three pictures a tick at 5 ms a look
  screen_input none;
  EXPECT_EQ(export_screen_step(s, none, fake_clock), screen_next::go_on);
  EXPECT_EQ(s.job.frames_done, 3);
  EXPECT_EQ(s.status, export_status::running);
  BITMAP *b = create_bitmap(640, 480);
  draw_export_screen(s, b);  // draws; changes nothing
  destroy_bitmap(b);
  EXPECT_EQ(s.job.frames_done, 3);
  screen_input escape;
  escape.keys.held.set(KEY_ESC);
  EXPECT_EQ(export_screen_step(s, escape, fake_clock), screen_next::done);
  EXPECT_TRUE(s.cancelled);
  EXPECT_FALSE(fs::exists("videos/game.webm.tmp"));
  EXPECT_FALSE(fs::exists("videos/game.webm"));
}

TEST_F(ReplayExport, AFailureStaysOnTheScreenUntilAKey) {
  export_screen s;
  s.status = export_status::failed;
  s.job.error = "The videos folder cannot be made.";
  screen_input none;
  EXPECT_EQ(export_screen_step(s, none, fake_clock), screen_next::go_on);
  screen_input typed;
  typed.keys.typed_count = 1;
  typed.keys.typed[0] = KEY_ENTER << 8 | 13;
  EXPECT_EQ(export_screen_step(s, typed, fake_clock), screen_next::done);
}

TEST(ExportArguments, AnyOrderAnyCaseLikeTheCheck) {
  struct case_t {
    std::vector<const char *> args;
    std::string replay, video;
    int scale;
    bool ok;
  };
  const case_t cases[] = {
      {{"skyhop", "-export", "a.skr", "b.webm"}, "a.skr", "b.webm", 1, true},
      {{"skyhop", "a.skr", "-SCALE", "2", "b.webm", "-Export"}, "a.skr", "b.webm", 2, true},
      {{"skyhop", "-export", "a.skr"}, "a.skr", "", 1, false},
      {{"skyhop", "-export", "a.skr", "b.webm", "c"}, "a.skr", "b.webm", 1, false},
      {{"skyhop", "-export", "a.skr", "b.webm", "-scale", "0"}, "a.skr", "b.webm", 1, false},
      {{"skyhop", "-export", "a.skr", "b.webm", "-scale", "2x"}, "a.skr", "b.webm", 1, false},
  };
  for (const case_t &c : cases) {
    const export_arguments a = read_export_arguments(int(c.args.size()), c.args.data());
    EXPECT_TRUE(a.exporting);
    EXPECT_EQ(a.problem.empty(), c.ok) << a.problem;
    EXPECT_EQ(a.replay, c.replay);
    EXPECT_EQ(a.video, c.video);
    EXPECT_EQ(a.scale, c.scale);
  }
  const char *plain[] = {"skyhop", "-check", "a.skr"};
  EXPECT_FALSE(has_export_option(3, plain));
}

TEST(ExportProgress, BarPercentAndTimeLeft) {
  EXPECT_EQ(export_progress_text(0, 100, -1, 10), "[----------]   0%");
  EXPECT_EQ(export_progress_text(42, 100, 72.4, 10), "[####------]  42%  1:12 left");
  EXPECT_EQ(export_progress_text(100, 100, 0, 10), "[##########] 100%  0:00 left");
  EXPECT_EQ(export_progress_text(5, 0, -1, 4), "[----]   0%");
}

TEST(ExportProgress, TheBrowsersFileIsNamedForTheReplay) {
  EXPECT_EQ(export_file_name_for("/home/ola/replays/best_score.skr"), "videos/best_score.webm");
  EXPECT_EQ(export_file_name_for("last_game.SKR"), "videos/last_game.webm");
  EXPECT_EQ(export_file_name_for("folder/.skr"), "videos/.skr.webm");
}

}  // namespace
