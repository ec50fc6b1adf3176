// skr-frames end to end: a replay recorded here from scripted input, drawn by the tool.
#include <gtest/gtest.h>

#include <allegro.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "game/new_game.h"
#include "game/tick.h"
#include "replay/replay.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

// This carries the replay and its write position to record_step through the hooks' void pointer.
struct recorder {
  replay *r = nullptr;
  int32_t index = 0;
};
void record_step(void *user, const game_state &g, uint8_t *flags) {
  auto *rec = static_cast<recorder *>(user);
  // The flags are recorded with whether the player is alive. The index the save uses later is
  // rec.index.
  replay_record_step(*rec->r, rec->index, *flags, g.player.death_timer == 0);
}

// Runs right with jumps (or, when idle, stands still) until the character falls out of the
// shaft or 20000 ticks have passed. Returns the number of ticks played.
int record_scripted_game(const std::string &folder, const std::string &file, bool idle = false) {
  // replay_ptr owns the replay, so it is freed on every return path.
  replay_ptr rep(replay_create(REPLAY_CAPACITY));
  recorder rec{rep.get(), 0};
  game_state g;
  g.hooks.input_step = record_step;
  g.hooks.user = &rec;
  new_game_setup setup;
  setup.now_seconds = 77;
  new_game_rules(g, setup);
  // The game's rules and seed are copied into the replay before start_play, so the tool can
  // rebuild the same game from the file.
  rep->floor_shrink = g.settings.floor_shrink;
  rep->floor_size = g.settings.floor_size;
  rep->start_speed = g.settings.start_speed;
  rep->speed_increase = g.settings.speed_increase;
  rep->gravity = g.settings.gravity;
  rep->rejump = g.settings.rejump;
  rep->seed = g.seed;
  start_play(g);
  int tick = 0;
  for (tick = 1; tick < 20000; tick++) {
    uint8_t flags = 0;
    // For the first 400 ticks the input runs right on ticks 1–99 and 200–299 and left on 100–199
    // and 300–399. Jump is added on the first three ticks of every 25.
    if (!idle && tick < 400) flags = (tick / 100) % 2 ? ACT_LEFT : ACT_RIGHT;
    if (!idle && tick < 400 && tick % 25 < 3) flags |= ACT_JUMP;
    // An idle game never dies, so it stops after 2000 ticks instead.
    if (idle && tick > 2000) break;
    loop_step_result r = run_loop_iteration(g, flags, tick % 10 == 0);
    // The loop stops at the first tick after which the death timer is running.
    if (r.death_timer_after_tick > 0) break;
  }
  // The live loop records a few more ticks after death; one is enough to place the end mark.
  uint8_t none = 0;
  record_step(&rec, g, &none);
  // The length passed is rec.index + 2, and saving must return 0.
  EXPECT_EQ(save_replay(folder, file, *rep, rec.index + 2, true), 0);
  return tick;
}

TEST(SkrFrames, DrawsEveryNthTickAndAContactSheet) {
  // The process id keeps parallel test runs from sharing the folder.
  const fs::path dir = fs::temp_directory_path() / ("skyhop-frames-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const int ticks = record_scripted_game(dir.string() + "/", "game.skr");
  ASSERT_GT(ticks, 50);
  ASSERT_LT(ticks, 20000) << "the scripted game should end";

  const std::string tool = std::string(SKYHOP_TOOLS_DIR) + "/skr-frames";
  // DISPLAY is emptied, so the tool has to draw without a display.
  RunResult r = run_program(tool, {(dir / "game.skr").string(), (dir / "out").string(), "--every", "10", "--stars", "1"},
                            dir.string(), {"DISPLAY="}, 120);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Playback presents every input two ticks after it was recorded, so the same game ends two
  // ticks later.
  const int viewed = ticks + 2;
  EXPECT_NE(r.out.find(std::to_string(viewed) + " ticks"), std::string::npos) << r.out;

  int frames = 0;
  for (const auto &e : fs::directory_iterator(dir / "out"))
    if (e.path().filename().string().rfind("frame_", 0) == 0) frames++;
  // Frames are one per ten ticks plus the last tick. For example, 523 viewed ticks give 52 + 1 =
  // 53 files.
  EXPECT_EQ(frames, viewed / 10 + (viewed % 10 ? 1 : 0)) << "every 10th tick plus the tick of death";
  EXPECT_TRUE(fs::exists(dir / "out" / "frame_000010.png"));
  // Frame names are zero-padded to six digits, such as frame_000523.png.
  EXPECT_TRUE(fs::exists(dir / "out" / ("frame_" + std::string(6 - std::to_string(viewed).size(), '0') +
                                        std::to_string(viewed) + ".png")));

  BITMAP *frame = load_bitmap((dir / "out" / "frame_000010.png").c_str(), nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->w, 640);
  EXPECT_EQ(frame->h, 480);
  destroy_bitmap(frame);
  BITMAP *sheet = load_bitmap((dir / "out" / "contact_sheet.png").c_str(), nullptr);
  ASSERT_NE(sheet, nullptr);
  // Four 320-wide half-size frames give 1280.
  EXPECT_EQ(sheet->w, 1280) << "four half-size frames a row";
  destroy_bitmap(sheet);
  fs::remove_all(dir);
}

// A replay whose character never dies still ends once its stream has run out for a while.
TEST(SkrFrames, StandingStillEndsAfterTheStream) {
  const fs::path dir = fs::temp_directory_path() / ("skyhop-frames-idle-" + std::to_string(getpid()));
  fs::create_directories(dir);
  record_scripted_game(dir.string() + "/", "idle.skr", true);
  const std::string tool = std::string(SKYHOP_TOOLS_DIR) + "/skr-frames";
  RunResult r = run_program(tool, {(dir / "idle.skr").string(), (dir / "out").string(), "--every", "1000"},
                            dir.string(), {"DISPLAY="}, 120);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // With no floors climbed, the tool's summary reports floor 0 and score 0.
  EXPECT_NE(r.out.find("floor 0, score 0"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "out" / "contact_sheet.png"));
  fs::remove_all(dir);
}

TEST(SkrFrames, RefusesBadArgumentsAndFiles) {
  const std::string tool = std::string(SKYHOP_TOOLS_DIR) + "/skr-frames";
  const fs::path dir = fs::temp_directory_path() / ("skyhop-frames-bad-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "junk.skr") << "not a replay";
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {{{}, 2},
               {{"a.skr"}, 2},
               {{"a.skr", "out", "--every", "0"}, 2},
               {{"a.skr", "out", "--stars", "3"}, 2},
               {{"a.skr", "out", "--start-floor", "10"}, 2},
               {{"a.skr", "out", "--bogus"}, 2},
               {{(dir / "missing.skr").string(), (dir / "out").string()}, 1},
               {{(dir / "junk.skr").string(), (dir / "out").string()}, 1}};
  for (const auto &k : cases) {
    RunResult r = run_program(tool, k.args, dir.string(), {"DISPLAY="});
    EXPECT_EQ(r.exit_code, k.code) << (k.args.empty() ? "" : k.args.back()) << "\n" << r.err;
  }
  fs::remove_all(dir);
}

}  // namespace
