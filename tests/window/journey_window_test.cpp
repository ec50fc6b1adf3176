// A player's first session, from the keyboard: the first-run dialog names a profile, a classic
// game is climbed and lost, the game-over panel and the after-game menu follow, the game is saved
// under its proposed name, found in the replay browser and watched, and the player quits. The
// saved replay must check as "match". Pictures are taken with F1 where the game offers it (and
// from the window elsewhere); with SKYHOP_JOURNEY_OUT set they are copied there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/game_run.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

bool wait_until(const std::function<bool()> &done, int timeout_seconds, const std::function<void()> &retry = {},
                int retry_ms = 1000) {
  const auto deadline = clock_type::now() + std::chrono::seconds(timeout_seconds);
  auto next_retry = clock_type::now() + std::chrono::milliseconds(retry_ms);
  while (clock_type::now() < deadline) {
    if (done()) return true;
    if (retry && clock_type::now() >= next_retry) {
      retry();
      next_retry = clock_type::now() + std::chrono::milliseconds(retry_ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

int count_in_log(const GameFolder &folder, const std::string &line) {
  const std::string log = folder.read("log.txt");
  int n = 0;
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) n++;
  return n;
}

int screenshots_taken(const GameFolder &folder) {
  int n = 0;
  std::error_code ignored;
  for (const auto &e : fs::directory_iterator(folder.file("screenshots"), ignored))
    if (e.path().extension() == ".png") n++;
  return n;
}

// The first file the save dialog wrote besides the last game and the best replays.
std::string saved_replay(const GameFolder &folder, const std::string &dir) {
  std::error_code ignored;
  for (const auto &e : fs::directory_iterator(folder.file(dir), ignored)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("Ann_", 0) == 0 && name.find("_best_") == std::string::npos) return name;
  }
  return "";
}

// A tap with a pause after it, so a menu sees the key go up before the next one.
void tap(GameWindow &game, const char *key) {
  game.press(key);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void hold(const std::string &key, bool down) {
  command_output({"/usr/bin/xdotool", down ? "keydown" : "keyup", key});
}

TEST(JourneyWindow, FirstRunGameSaveBrowseWatchAndQuit) {
  GameFolder folder;
  GameWindow game(folder);
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  auto logged = [&](const std::string &line, int times = 1) {
    return [&folder, line, times] { return count_in_log(folder, line) >= times; };
  };
  // F1 saves the picture of the moment; wait until the file is there.
  auto f1 = [&] {
    const int before = screenshots_taken(folder);
    return wait_until([&] { return screenshots_taken(folder) > before; }, 10, [&] { game.press("F1", 0.1); }, 700);
  };
  const std::string pictures = folder.file("journey");
  fs::create_directories(pictures);
  // The pictures leave the game's folder before it is removed, also after a failure.
  struct keep_pictures {
    const GameFolder &folder;
    std::string pictures;
    ~keep_pictures() {
      const char *out = std::getenv("SKYHOP_JOURNEY_OUT");
      if (!out) return;
      std::error_code ignored;
      fs::create_directories(out, ignored);
      for (const std::string &from : {pictures, folder.file("screenshots")})
        for (const auto &e : fs::directory_iterator(from, ignored))
          fs::copy_file(e.path(), fs::path(out) / e.path().filename(), fs::copy_options::overwrite_existing,
                        ignored);
    }
  } keep{folder, pictures};
  auto window_picture = [&](const std::string &name) { game.screenshot(pictures + "/" + name); };

  ASSERT_TRUE(wait_until(logged("\nMOJE MENU LOOP\n"), 60)) << folder.read("log.txt");
  const std::string shot = folder.file("shot.png");
  ASSERT_TRUE(wait_until([&] {
    if (!game.screenshot(shot)) return false;
    const Rgb panel = pixel_at(shot, 300, 230);
    return panel.r > 200 && panel.g > 200;
  }, 20));
  for (const char *k : {"A", "n", "n"}) game.press(k, 0.08);
  window_picture("01_first_run_dialog.png");
  game.press("Return", 0.08);
  ASSERT_TRUE(wait_until([&] { return folder.exists("profiles/Ann/Ann.skp"); }, 20)) << folder.read("log.txt");
  // The welcome notice takes keys once every key has been let go and it has opened.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  game.press("Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  ASSERT_TRUE(f1());  // the main menu
  ASSERT_TRUE(wait_until(logged(" play started\n"), 30, [&] { game.press("Return"); })) << folder.read("log.txt");

  // Climb: jump all the time and run across the shaft, turning every second, until the shaft
  // moves by itself; then let go and fall.
  // A death during the climb ends it at once: a jump key still held would close the panel and
  // choose in the after-game menu.
  bool ended = false;
  for (int round = 0; round < 4 && !ended; round++) {
    hold("space", true);
    for (int turn = 0; turn < 16 && !ended; turn++) {
      const char *side = turn % 2 ? "Right" : "Left";
      hold(side, true);
      // Watch for the end while running, so the keys are let go before the panel could take the
      // held jump as its answer.
      for (int slice = 0; slice < 10 && !ended; slice++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = count_in_log(folder, " play ended\n") > 0;
      }
      hold(side, false);
      if (ended) hold("space", false);
      if (round == 0 && turn == 12 && !ended) f1();  // the game under way
    }
    hold("space", false);
    ended = ended || wait_until(logged(" play ended\n"), 45);
  }
  ASSERT_TRUE(ended) << folder.read("log.txt");

  // The panel slides in; F1 pictures it, Return closes it (and a start-floor notice).
  ASSERT_TRUE(wait_until(logged("qualif"), 10));
  ASSERT_TRUE(f1());
  ASSERT_TRUE(wait_until(logged(" replay_menu launched\n"), 30, [&] { game.press("Return"); }, 2500));
  // Let go of everything the game has seen pressed, so the menu's held-key rule starts clean.
  for (const char *k : {"Return", "space", "Left", "Right", "F1"}) hold(k, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  window_picture("04_after_game_menu.png");  // the menus take no F1 (only the title screen does)

  // "Zapisz pow.": the dialog opens on the file name it proposes; Return twice saves.
  tap(game, "Down");
  tap(game, "Down");
  ASSERT_TRUE(wait_until(logged("  save replay selected\n"), 10, [&] { game.press("Return"); }))
      << folder.read("log.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  window_picture("05_save_dialog.png");
  ASSERT_TRUE(wait_until([&] { return !saved_replay(folder, "profiles/Ann/replays").empty(); }, 20,
                         [&] { game.press("Return"); }, 1500))
      << folder.read("log.txt");
  const std::string saved = saved_replay(folder, "profiles/Ann/replays");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  window_picture("06_replay_saved.png");
  game.press("Return");  // "Replay saved."

  // Back to the main menu: Escape walks to "Moje Menu" and chooses it.
  // (Exactly two: one more would walk the main menu's cursor to "Wyjdz".)
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  tap(game, "Escape");
  tap(game, "Escape");
  ASSERT_TRUE(wait_until(logged(" freeing custom data\n"), 20)) << folder.read("log.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the menu fades in

  // "Powtorka": the browser lists the parent folder first, then the saved game by name.
  for (int i = 0; i < 4; i++) tap(game, "Down");
  ASSERT_TRUE(wait_until(logged(" load replay selected\n"), 10, [&] { game.press("Return"); }))
      << folder.read("log.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  tap(game, "Down");
  window_picture("08_replay_browser.png");
  ASSERT_TRUE(wait_until(logged("Running replay.\n"), 10, [&] { game.press("Return"); })) << folder.read("log.txt");
  ASSERT_TRUE(wait_until(logged(" play started\n", 2), 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(f1());  // watching
  ASSERT_TRUE(wait_until(logged("  replay ended after death\n"), 120)) << folder.read("log.txt");
  ASSERT_TRUE(wait_until(logged(" play ended\n", 2), 10));
  ASSERT_TRUE(f1());  // the panel of a watched replay
  ASSERT_TRUE(wait_until(logged(" freeing custom data\n", 2), 30, [&] { game.press("Return"); }));

  int exit_code = -1;
  for (int i = 0; i < 40 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  ASSERT_EQ(exit_code, 0) << folder.read("log.txt");
  EXPECT_NE(folder.read("log.txt").find("Saving profile 'Ann'\n"), std::string::npos);
  EXPECT_EQ(count_in_log(folder, " replay_menu launched\n"), 1) << "a watched replay has no after-game menu";

  const RunResult check = run_game(folder, {"-check", "profiles/Ann/replays/" + saved, "-tiny"});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_NE(check.out.find("<result>match</result>"), std::string::npos) << check.out;

}

}  // namespace
