// The replay-to-video driver in this process: its length (the check's ticks and the panel), the
// command line's arguments, the progress line, the browser's file name, and what a cancel or a
// full disk leaves behind: no temporary, and an older video as it was.
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/export_command.h"
#include "base/safe_file.h"
#include "check/check.h"
#include "check/check_run.h"
#include "replay/replay_recorder.h"
#include "replays/replay_export.h"
#include "support/game_datafile.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

// An export's temporary beside target is still there.
bool has_temporary(const char *target) { return !temp_files_of(target).empty(); }

// Fixture that records a scripted game, saves it as game.skr in the work folder, reloads that file
// and runs the check on the copy. The check's tick count is what every export length below is
// compared against, so it is taken from the same file the export reads and not from the recorder's
// own record.
class ReplayExport : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    // The datafile is loaded first so that TearDown can free it even when a later assertion ends
    // SetUp early.
    data = load_game_datafile();
    ASSERT_TRUE(data);
    // The game must reach its end within the given limit, or the ended check below stops the
    // fixture.
    recorded_game g = record_scripted_game(77, classic_settings(1), "Ola",
                                           {{0x10, 30}, {0x12, 40}, {0x11, 60}, {0x10, 200}, {0x12, 100}}, 3000);
    ASSERT_TRUE(g.ended);
    // A result of 0 means the save worked; the replay-file tests show -1 when it fails.
    ASSERT_EQ(save_replay("./", "game.skr", *g.rec, g.rec->entry_count, false), 0);
    replay_ptr copy(load_replay("game.skr"));
    ASSERT_TRUE(copy);
    check_record record;
    record.rep = copy.get();
    // The check record only points at the copy, so the copy must outlive this call, which the
    // scope guarantees.
    ticks = play_replay_check(*copy, record).ticks;
    // Each test hands src to export_begin, and src needs the loaded datafile.
    src.data = data;
  }
  void TearDown() override {
    // data stays null if loading failed, so it is freed only when it was loaded.
    if (data) unload_datafile(data);
    InWorkDir::TearDown();
  }
  DATAFILE *data = nullptr;
  int64_t ticks = 0;
  export_sources src;
};

// The video has one frame per game tick followed by EXPORT_PANEL_FRAMES frames of the closing
// panel. Its audio length follows from the frame count.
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
    // This takes the frames_done count after the first step that leaves the panel showing. With N
    // ticks, that is N + 1, because the panel's first frame comes right after the last game frame.
    if (e.panel && panel_from < 0) panel_from = e.frames_done;
  }
  EXPECT_EQ(status, export_status::finished) << e.error;
  EXPECT_EQ(panel_from, ticks + 1) << "the panel opens after the game's last tick";
  EXPECT_EQ(e.video.frames, ticks + EXPORT_PANEL_FRAMES);
  EXPECT_EQ(e.video.audio_frames, (ticks + EXPORT_PANEL_FRAMES) * EXPORT_AUDIO_PER_FRAME);
  EXPECT_TRUE(fs::is_regular_file("game.webm"));
  EXPECT_FALSE(has_temporary("game.webm"));
}

TEST_F(ReplayExport, ACancelOrAFullDiskLeavesTheOlderVideoAndNoTemporary) {
  // The existing older video must still be there byte for byte after all three failed exports
  // below.
  spit("game.webm", "older video");
  {
    replay_export e;
    std::string error;
    ASSERT_TRUE(export_begin(e, "game.skr", "game.webm", src, error)) << error;
    // The game is longer than 20 ticks, so every one of these steps still reports running and a
    // temporary must exist.
    for (int i = 0; i < 20; i++) ASSERT_EQ(export_step(e), export_status::running);
    EXPECT_TRUE(has_temporary("game.webm"));
    // An explicit abandon removes the temporary at once.
    export_abandon(e);
    EXPECT_FALSE(has_temporary("game.webm"));
  }
  {
    replay_export e;  // let go midway: the same
    std::string error;
    ASSERT_TRUE(export_begin(e, "game.skr", "game.webm", src, error)) << error;
    export_step(e);
  }
  EXPECT_FALSE(has_temporary("game.webm"));
  // Under this size limit, either export_begin already fails, and then only the absence of a
  // temporary is required, or the steps run until one fails. A failure must come with an error
  // text and must leave no temporary behind.
  const bool failed_cleanly = with_file_size_limit(60000, [&] {
    replay_export e;
    std::string error;
    if (!export_begin(e, "game.skr", "game.webm", src, error)) return !has_temporary("game.webm");
    export_status status = export_status::running;
    while (status == export_status::running) status = export_step(e);
    return status == export_status::failed && !e.error.empty() && !has_temporary("game.webm");
  });
  EXPECT_TRUE(failed_cleanly);
  // The rename onto the target happens only on success, so none of the three attempts touched the
  // older file.
  EXPECT_EQ(slurp("game.webm"), "older video");
}

// Two exports to one file at once each write their own temporary: both finish, each reports its
// own outcome truly, and the file is one whole video.
TEST_F(ReplayExport, TwoExportsToOneFileBothFinishWhole) {
  // Both jobs target one file. Each writes its own temporary, so neither sees the other's
  // half-written bytes.
  replay_export first, second;
  std::string error;
  ASSERT_TRUE(export_begin(first, "game.skr", "game.webm", src, error)) << error;
  ASSERT_TRUE(export_begin(second, "game.skr", "game.webm", src, error)) << error;
  EXPECT_NE(first.temp, second.temp);
  export_status a = export_status::running, b = export_status::running;
  // The steps are interleaved so that both temporaries exist at the same time. A job that has
  // stopped running is not stepped again.
  while (a == export_status::running || b == export_status::running) {
    if (a == export_status::running) a = export_step(first);
    if (b == export_status::running) b = export_step(second);
  }
  EXPECT_EQ(a, export_status::finished) << first.error;
  EXPECT_EQ(b, export_status::finished) << second.error;
  EXPECT_FALSE(has_temporary("game.webm"));
  // The last rename wins whole. The encoder's threads make no two files alike byte for byte, so
  // the file is judged by its mark and its size.
  EXPECT_GT(fs::file_size("game.webm"), 100000u);
  // The check looks only at the leading bytes the test names as the format's mark, since the whole
  // contents differ from run to run.
  EXPECT_EQ(slurp("game.webm").substr(0, 4), "\x1a\x45\xdf\xa3") << "a WebM file's mark";
}

// The replay's own file is no place for its video, under any spelling: refused, and the replay is
// as it was.
TEST_F(ReplayExport, TheReplaysOwnFileIsRefused) {
  // The replay's bytes are kept to show that a refused export never writes into it.
  const std::string bytes = slurp("game.skr");
  fs::create_directories("sub");
  // A symlink in a subfolder leads back to game.skr, so the target refusal must follow links, not
  // just compare names.
  fs::create_symlink("../game.skr", "sub/link.webm");
  for (const char *target : {"game.skr", "./game.skr", "sub/../game.skr", "sub/link.webm"}) {
    replay_export e;
    std::string error;
    EXPECT_FALSE(export_begin(e, "game.skr", target, src, error)) << target;
    // refused is reserved for a bad replay. A bad target gives false from export_begin with an
    // error, but leaves refused unset.
    EXPECT_FALSE(e.refused) << "the replay itself is fine";
    EXPECT_NE(error.find("would replace the replay itself"), std::string::npos) << error;
    EXPECT_EQ(slurp("game.skr"), bytes) << target;
    EXPECT_FALSE(has_temporary(target)) << target;
  }
}

TEST_F(ReplayExport, ADamagedReplayIsRefused) {
  std::string bytes = slurp("game.skr");
  // Offset 74 holds the score's first byte in the layout the file tests check. The checksum covers
  // it, so this one flipped bit makes the replay itself refused.
  bytes[74] ^= 0x40;
  spit("edited.skr", bytes);
  replay_export e;
  std::string error;
  EXPECT_FALSE(export_begin(e, "edited.skr", "x.webm", src, error));
  EXPECT_TRUE(e.refused);
  EXPECT_FALSE(has_temporary("x.webm"));
}

// A target the finished video could never replace is refused before a picture is made, with the
// reason; a file in its place may be replaced.
TEST_F(ReplayExport, AnUnusableTargetIsRefusedBeforeAnyPicture) {
  // A folder, a named pipe and a folder without write permission each occupy or block the target.
  fs::create_directories("a_folder.webm");
  ASSERT_EQ(mkfifo("a_pipe.webm", 0600), 0);
  fs::create_directories("locked");
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  // If write access is still granted, for example to root, the locked case cannot fail and is
  // skipped.
  const bool root_ignores_modes = access("locked", W_OK) == 0;
  struct case_t {
    std::string target, reason;
  };
  // Each reason is matched as a substring of the error. The game.skr case asks for a file inside a
  // regular file.
  std::vector<case_t> cases = {{"a_folder.webm", "a_folder.webm is a folder"},
                               {"a_pipe.webm", "a_pipe.webm is not a regular file"},
                               {"no/such/v.webm", "no/such: No such file or directory"},
                               {"game.skr/v.webm", "Not a directory"}};
  if (!root_ignores_modes) cases.push_back({"locked/v.webm", "locked: Permission denied"});
  for (const case_t &c : cases) {
    replay_export e;
    std::string error;
    EXPECT_FALSE(export_begin(e, "game.skr", c.target, src, error)) << c.target;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.target << ": " << error;
    EXPECT_FALSE(e.refused) << c.target;
    // No frame is encoded and no output is open, so the refusal came before any work.
    EXPECT_EQ(e.video.frames, 0) << c.target;
    EXPECT_FALSE(e.open) << c.target;
  }
  // The refused export left the folder standing where it was.
  EXPECT_TRUE(fs::is_directory("a_folder.webm"));
  // Write permission is restored so that the work folder can be removed later.
  fs::permissions("locked", fs::perms::owner_all);
  spit("old.webm", "older video");
  replay_export e;
  std::string error;
  // A regular file at the target is fine: the finished video will replace it.
  EXPECT_TRUE(export_begin(e, "game.skr", "old.webm", src, error)) << error;
}

int64_t fake_ms = 0;
// Each call moves the clock forward 5 ms, so the number of frames per screen step depends only on
// how often the step reads the clock.
int64_t fake_clock() { return fake_ms += 5; }  // every look at the clock is 5 ms later

TEST_F(ReplayExport, TheScreenWorksInSlicesAndEscapeCancels) {
  export_screen s;
  s.data = data;
  std::string error;
  fs::create_directories("videos");
  ASSERT_TRUE(export_begin(s.job, "game.skr", "videos/game.webm", src, error)) << error;
  // With a 12 ms budget and 5 ms per reading, one step fits three frames, as the next checks
  // confirm.
  s.budget_ms = 12;  // three pictures a tick at 5 ms a look
  screen_input none;
  EXPECT_EQ(export_screen_step(s, none, fake_clock), screen_next::go_on);
  EXPECT_EQ(s.job.frames_done, 3);
  EXPECT_EQ(s.status, export_status::running);
  BITMAP *b = create_bitmap(640, 480);
  // Drawing only shows progress: frames_done is checked again afterwards to prove nothing
  // advanced.
  draw_export_screen(s, b);  // draws; changes nothing
  destroy_bitmap(b);
  EXPECT_EQ(s.job.frames_done, 3);
  screen_input escape;
  // A held Escape ends the screen, cancels the job and removes its temporary. No earlier video
  // existed, so no file is left at the target.
  escape.keys.held.set(KEY_ESC);
  EXPECT_EQ(export_screen_step(s, escape, fake_clock), screen_next::done);
  EXPECT_TRUE(s.cancelled);
  EXPECT_FALSE(has_temporary("videos/game.webm"));
  EXPECT_FALSE(fs::exists("videos/game.webm"));
}

TEST_F(ReplayExport, AFailureStaysOnTheScreenUntilAKey) {
  export_screen s;
  // The job is never begun. The screen only shows the failure text until a key is typed.
  s.status = export_status::failed;
  s.job.error = "The videos folder cannot be made.";
  screen_input none;
  EXPECT_EQ(export_screen_step(s, none, fake_clock), screen_next::go_on);
  screen_input typed;
  typed.keys.typed_count = 1;
  // The typed value follows Allegro's readkey packing, with the scancode in the high byte and the
  // character in the low byte.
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
  // Options match in any letter case and in any position. -scale takes a positive whole number.
  // After "--", every argument is a file name, even one that starts with a dash. An unknown
  // option, an extra name, a bad scale or an absent video name sets problem, and the fields read
  // so far are still filled in.
  const case_t cases[] = {
      {{"skyhop", "-export", "a.skr", "b.webm"}, "a.skr", "b.webm", 1, true},
      {{"skyhop", "a.skr", "-SCALE", "2", "b.webm", "-Export"}, "a.skr", "b.webm", 2, true},
      {{"skyhop", "-export", "a.skr"}, "a.skr", "", 1, false},
      {{"skyhop", "-export", "a.skr", "b.webm", "c"}, "a.skr", "b.webm", 1, false},
      {{"skyhop", "-export", "a.skr", "b.webm", "-scale", "0"}, "a.skr", "b.webm", 1, false},
      {{"skyhop", "-export", "a.skr", "b.webm", "-scale", "2x"}, "a.skr", "b.webm", 1, false},
      {{"skyhop", "-export", "-bogus", "a.skr", "b.webm"}, "a.skr", "b.webm", 1, false},
      {{"skyhop", "-export", "a.skr", "-b.webm"}, "a.skr", "", 1, false},
      {{"skyhop", "-export", "--", "-a.skr", "-b.webm"}, "-a.skr", "-b.webm", 1, true},
      {{"skyhop", "-scale", "2", "-export", "a.skr", "--", "-export"}, "a.skr", "-export", 2, true},
  };
  for (const case_t &c : cases) {
    const export_arguments a = read_export_arguments(int(c.args.size()), c.args.data());
    // Each case names -export before any "--", so exporting is always set, even when problem is
    // not empty.
    EXPECT_TRUE(a.exporting);
    EXPECT_EQ(a.problem.empty(), c.ok) << a.problem;
    EXPECT_EQ(a.replay, c.replay);
    EXPECT_EQ(a.video, c.video);
    EXPECT_EQ(a.scale, c.scale);
  }
  const char *plain[] = {"skyhop", "-check", "a.skr"};
  EXPECT_FALSE(has_export_option(3, plain));
  const char *named[] = {"skyhop", "-check", "--", "-export"};
  // "-export" after "--" is a file name, not the option.
  EXPECT_FALSE(has_export_option(4, named)) << "a file named -export";
}

TEST(ExportProgress, BarPercentAndTimeLeft) {
  // The last argument is the bar width. A negative time leaves out the time-left part. With a
  // total of 0 the bar is empty and the percentage is 0, so nothing is divided by zero.
  EXPECT_EQ(export_progress_text(0, 100, -1, 10), "[----------]   0%");
  // 42 of 100 frames fills 4.2, shown as 4, of 10 cells. 72.4 s is shown as 1:12.
  EXPECT_EQ(export_progress_text(42, 100, 72.4, 10), "[####------]  42%  1:12 left");
  EXPECT_EQ(export_progress_text(100, 100, 0, 10), "[##########] 100%  0:00 left");
  EXPECT_EQ(export_progress_text(5, 0, -1, 4), "[----]   0%");
}

// The first pictures cost many times what the rest do: no time is told before a few seconds of
// work, then the pace so far.
TEST(ExportProgress, TheTimeLeftWaitsForAFewSecondsOfWork) {
  replay_export e;
  e.total_frames = 2400;
  struct case_t {
    int64_t done;
    double spent, left;
  };
  // Below EXPORT_ESTIMATE_AFTER_SECONDS of work, or with nothing done, the result is -1, meaning
  // no estimate. After that it is the pace so far times the frames left. For example, 150 frames
  // done at the threshold leaves 2250 frames at threshold/150 s each. Likewise 1200 frames in 20 s
  // leaves 1200 more, which is 20 s.
  const case_t cases[] = {
      {0, 5.0, -1}, {10, 0.2, -1}, {150, EXPORT_ESTIMATE_AFTER_SECONDS - 0.1, -1},
      {150, EXPORT_ESTIMATE_AFTER_SECONDS, EXPORT_ESTIMATE_AFTER_SECONDS * 2250 / 150}, {1200, 20.0, 20.0},
      {2400, 40.0, 0.0},
  };
  for (const case_t &c : cases) {
    e.frames_done = c.done;
    EXPECT_DOUBLE_EQ(export_seconds_left(e, c.spent), c.left) << c.done << " done in " << c.spent << " s";
  }
}

TEST(ExportProgress, TheBrowsersFileIsNamedForTheReplay) {
  // The folder part is dropped, the extension is replaced regardless of case, and the name goes
  // into videos/. A name that is only ".skr" has no stem, so it is kept whole and .webm is added.
  EXPECT_EQ(export_file_name_for("/home/ola/replays/best_score.skr"), "videos/best_score.webm");
  EXPECT_EQ(export_file_name_for("last_game.SKR"), "videos/last_game.webm");
  EXPECT_EQ(export_file_name_for("folder/.skr"), "videos/.skr.webm");
}

}  // namespace
