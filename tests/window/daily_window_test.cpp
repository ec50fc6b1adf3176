// Two daily climbs through the real keyboard in a fresh folder: "Graj", "Wyzwanie Dnia", a climb
// played out, then "Od nowa" for a second climb of the same day raced against the first, whose
// ghost is on the screen beside the player at the start. The day's file is kept, the high-score
// tables stay as they were, and every replay of the two climbs checks as "match".
#include <gtest/gtest.h>

#include <allegro.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/safe_file.h"
#include "profile/hiscore.h"
#include "support/game_run.h"
#include "window/window_fixture.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Every row of the fifteen tables in skyhop.cfg, read with the game's own reader.
std::vector<uint8_t> saved_tables(const GameFolder &folder) {
  static const bool library = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
  std::vector<uint8_t> out;
  if (!library) return out;
  PACKFILE *file = pack_fopen(folder.file("skyhop.cfg").c_str(), "rp");
  if (!file) return out;
  hiscore_table_set tables;
  config cfg{};
  if (hiscore_tables_create(tables)) {
    config_read(cfg, file);
    hiscore_tables_read(tables, file);
    for (const auto &t : tables)
      for (const hiscore_entry &row : t->rows) {
        uint8_t bytes[HISCORE_ROW_BYTES];
        hiscore_encode_row(row, bytes);
        out.insert(out.end(), bytes, bytes + HISCORE_ROW_BYTES);
      }
    hiscore_tables_free(tables);
  }
  pack_fclose(file);
  return out;
}

// The pixels of a rectangle of a PNG, as r, g, b bytes.
std::string region(const std::string &png, int x, int y, int w, int h) {
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", w, h, x, y);
  return command_output({"/usr/bin/convert", png, "-crop", crop, "+repage", "-depth", "8", "rgb:-"});
}

// How many pixels of the region are the ghost's pale blue (its name and see-through body).
int ghost_blue_pixels(const std::string &rgb) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int r = (unsigned char)rgb[i], g = (unsigned char)rgb[i + 1], b = (unsigned char)rgb[i + 2];
    if (r >= 150 && r <= 195 && g >= 205 && g <= 235 && b >= 240) n++;
  }
  return n;
}

std::string check_report(const GameFolder &folder, const std::string &file) {
  return run_game(folder, {"-check", "-tiny", file}).out;
}

// Climbs at random (running right or left in short bursts, jumping three times in each) until
// the shaft moves, then stands still until it falls out. The view scrolls by itself only once the
// climb has pushed it, so a round of bursts that left the player low is followed by another. Each
// burst is short and none starts once the game has ended, so no held key reaches the screens
// after it. Jumps are pressed anew each time: a held jump key jumps once unless the player's
// rejump option is on.
void climb_and_fall(const GameFolder &folder, int ended_before) {
  auto ended = [&] { return count_in_log(folder, " play ended\n") > ended_before; };
  for (int attempt = 0; attempt < 12 && !ended(); attempt++) {
    for (int burst = 0; burst < 8 && !ended(); burst++) {
      const char *side = burst % 4 < 2 ? "Right" : "Left";
      command_output({"/usr/bin/xdotool", "keydown", side});
      for (int jump = 0; jump < 3; jump++) {
        command_output({"/usr/bin/xdotool", "keydown", "space"});
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        command_output({"/usr/bin/xdotool", "keyup", "space"});
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
      command_output({"/usr/bin/xdotool", "keyup", side});
    }
    if (wait_until(ended, 10)) return;
  }
}

TEST(DailyWindow, TwoDailyClimbsTheSecondRacesTheFirstsGhost) {
  GameFolder folder;
  GameWindow game(folder);
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  auto logged = [&](const std::string &line, int times = 1) {
    return [&folder, line, times] { return count_in_log(folder, line) >= times; };
  };
  ASSERT_TRUE(wait_until(logged("\nMOJE MENU LOOP\n"), 60)) << folder.read("log.txt");
  const std::string shot = folder.file("shot.png");
  auto dialog_up = [&] {
    const Rgb panel = game.pixel(300, 230);
    return panel.r > 200 && panel.g > 200;
  };
  ASSERT_TRUE(wait_until(dialog_up, 20));
  for (const char *k : {"R", "a", "c", "e", "r", "Return"}) game.press(k, 0.08);
  ASSERT_TRUE(wait_until([&] { return folder.exists("profiles/Racer/Racer.skp"); }, 20)) << folder.read("log.txt");
  // The welcome popup goes with Return; the menu is then there to walk.
  ASSERT_TRUE(wait_until([&] { return !dialog_up(); }, 20, [&] { game.press("Return"); }));
  const std::vector<uint8_t> tables_before = saved_tables(folder);
  ASSERT_FALSE(tables_before.empty());

  // "Graj", down twice to "Wyzwanie Dnia", and in.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const char *k : {"Return", "Down", "Down", "Return"}) {
    game.press(k);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(wait_until(logged(" play started\n"), 30)) << folder.read("log.txt");
  EXPECT_EQ(count_in_log(folder, " daily climb selected\n"), 1) << folder.read("log.txt");
  EXPECT_EQ(count_in_log(folder, "   daily: no ghost\n"), 1) << "a fresh folder has no ghost";

  climb_and_fall(folder, 0);
  ASSERT_TRUE(wait_until(logged(" play ended\n"), 5)) << folder.read("log.txt");
  ASSERT_TRUE(wait_until([&] { return folder.exists("profiles/Racer/replays/last_game.skr"); }, 10));
  const std::string first_game = folder.file("first_game.skr");
  fs::copy_file(folder.file("profiles/Racer/replays/last_game.skr"), first_game);

  // Any key closes the panel; "Od nowa" starts the same day's climb again, now with the ghost.
  ASSERT_TRUE(wait_until(logged(" play started\n", 2), 40, [&] { game.press("Return"); })) << folder.read("log.txt");
  EXPECT_EQ(count_in_log(folder, " daily climb selected\n"), 1) << "Od nowa, not the menu";
  ASSERT_EQ(count_in_log(folder, "   daily: ghost daily_"), 1) << folder.read("log.txt");
  // Both stand at the start: the live character and the see-through ghost with its name.
  ASSERT_TRUE(game.screenshot(shot));
  const int blue = ghost_blue_pixels(region(shot, 150, 340, 120, 100));
  fs::copy_file(shot, folder.file("ghost_shot.png"));
  if (const char *keep = std::getenv("SKYHOP_DAILY_PICTURE")) fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
  EXPECT_GT(blue, 10) << "the ghost's name and body beside the player";

  climb_and_fall(folder, 1);
  ASSERT_TRUE(wait_until(logged(" play ended\n", 2), 5)) << folder.read("log.txt");
  ASSERT_TRUE(wait_until(logged("  saving config and scores\n", 2), 30, [&] { game.press("Return"); }));
  // Out of the after-game menu and the game: Escape walks to the last item and takes it.
  int exit_code = -1;
  for (int i = 0; i < 60 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  ASSERT_EQ(exit_code, 0) << folder.read("log.txt");

  // The day's file is kept, in the profile's daily folder, and nothing else is.
  std::vector<std::string> daily_files;
  for (const auto &e : fs::directory_iterator(folder.file("profiles/Racer/replays/daily")))
    daily_files.push_back(e.path().filename().string());
  ASSERT_EQ(daily_files.size(), 1u);
  EXPECT_EQ(daily_files[0].rfind("daily_", 0), 0u);
  EXPECT_NE(daily_files[0].find("_Racer.skr"), std::string::npos);
  for (const auto &e : fs::directory_iterator(folder.file("profiles/Racer/replays")))
    EXPECT_TRUE(e.path().filename() == "last_game.skr" || e.path().filename() == "daily") << e.path();
  EXPECT_EQ(saved_tables(folder), tables_before) << "a daily climb enters no table";

  for (const std::string &file : {first_game, folder.file("profiles/Racer/replays/last_game.skr"),
                                  folder.file("profiles/Racer/replays/daily/" + daily_files[0])}) {
    const std::string report = check_report(folder, file);
    EXPECT_NE(report.find("<result>match</result>"), std::string::npos) << file << "\n" << report;
  }
  const std::string stats = folder.read("profiles/Racer/Racer_stats.txt");
  EXPECT_NE(stats.find("Custom games played:      2\n"), std::string::npos) << stats;
}

}  // namespace

namespace {

// "Duch: NIE" chosen in "Opcje Grafiki" is kept, on leaving the menu, in its own small file beside
// skyhop.cfg, and read back at the next start.
TEST(DailyWindow, TheGhostOptionIsKeptInItsOwnFile) {
  GameFolder folder;
  {
    GameWindow game(folder);
    ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    ASSERT_TRUE(wait_until([&] { return count_in_log(folder, "\nMOJE MENU LOOP\n") == 1; }, 60));
    auto dialog_up = [&] {
      const Rgb panel = game.pixel(300, 230);
      return panel.r > 200 && panel.g > 200;
    };
    ASSERT_TRUE(wait_until(dialog_up, 20));
    // Escape leaves the first-run dialog on the guest profile.
    ASSERT_TRUE(wait_until([&] { return !dialog_up(); }, 20, [&] { game.press("Escape"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // "Opcje", "Opcje Grafiki", down to "Duch", left to "NIE", then Escape twice: out of the menu.
    const std::vector<const char *> keys = {"Down", "Down", "Down", "Down", "Down", "Return", "Return",
                                            "Down", "Down", "Down", "Down", "Left", "Escape", "Escape"};
    for (const char *k : keys) {
      game.press(k);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(wait_until([&] { return folder.read("ghost.cfg") == "ghost=0\n"; }, 10))
        << "ghost.cfg: '" << folder.read("ghost.cfg") << "'\n" << folder.read("log.txt");
    int exit_code = -1;
    for (int i = 0; i < 60 && exit_code == -1; i++) {
      game.press("Escape");
      exit_code = game.wait_exit(1);
    }
    ASSERT_EQ(exit_code, 0) << folder.read("log.txt");
  }
  EXPECT_EQ(folder.read("ghost.cfg"), "ghost=0\n");
  EXPECT_TRUE(temp_files_of(folder.file("ghost.cfg").c_str()).empty());

  GameWindow again(folder);
  ASSERT_TRUE(again.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  ASSERT_TRUE(wait_until([&] { return count_in_log(folder, "\nMOJE MENU LOOP\n") == 1; }, 60));
  EXPECT_EQ(count_in_log(folder, "Ghost of the daily climb (ghost.cfg): NIE\n"), 1) << folder.read("log.txt");
  int exit_code = -1;
  for (int i = 0; i < 60 && exit_code == -1; i++) {
    again.press("Escape");
    exit_code = again.wait_exit(1);
  }
  EXPECT_EQ(exit_code, 0);
}

}  // namespace
