// The tests' copies of the game come from what the build ships, not from the built folder as a
// player left it: someone who played with ./scripts/play.sh has profiles, settings, a log,
// screenshots and perhaps characters of their own in build/game, and the tests must pass all
// the same and leave every one of those files, and the shipped ones, as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/game_run.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

// Files planted in the built game folder for the length of a test. A file of the player's that
// is already there is neither overwritten nor removed; what was planted is removed at the end.
class PlantedFiles {
 public:
  ~PlantedFiles() {
    std::error_code ignored;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) fs::remove_all(*it, ignored);
  }
  void put(const std::string &relative, const std::string &bytes) {
    const fs::path target = fs::path(SKYHOP_GAME_DIR) / relative;
    if (fs::exists(target)) return;
    // The topmost folder made here goes at the end with all it holds.
    fs::path top;
    for (fs::path p = target.parent_path(); !fs::exists(p); p = p.parent_path()) top = p;
    if (!top.empty()) {
      fs::create_directories(target.parent_path());
      made_.push_back(top);
    }
    spit(target.string(), bytes);
    if (top.empty()) made_.push_back(target);
  }
  // Every file below the built folder, relative path -> content.
  static std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(SKYHOP_GAME_DIR))
      if (e.is_regular_file()) out[fs::relative(e.path(), SKYHOP_GAME_DIR).string()] = read_file(e.path().string());
    return out;
  }

 private:
  std::vector<fs::path> made_;
};

TEST(PlayedGameFolder, TestsCopyOnlyTheShippedFilesAndChangeNothingOfThePlayersOrTheGame) {
  const std::vector<std::string> shipped = shipped_game_files();
  ASSERT_GT(shipped.size(), 4u);
  for (const char *f : {"skyhop", "data/data.dat", "data/sfx13.dat", "data/loading.dat"})
    EXPECT_NE(std::find(shipped.begin(), shipped.end(), f), shipped.end()) << f;

  // What a player leaves after a few sessions, under names no player would take.
  const std::string who = "Planted" + std::to_string(getpid());
  PlantedFiles planted;
  planted.put("skyhop.cfg", "settings of the player");
  planted.put("log.txt", "the player's last log");
  planted.put("gamepad.txt", "[joystick]\n");
  planted.put("profiles/" + who + "/" + who + ".skp", "profile bytes");
  planted.put("profiles/" + who + "/replays/last_game.skr", "replay bytes");
  planted.put("screenshots/" + who + ".png", "picture bytes");
  planted.put("characters/" + who + "/" + who + ".txt", "a character of the player's own");
  const std::map<std::string, std::string> before = PlantedFiles::snapshot();
  ASSERT_TRUE(before.count("profiles/" + who + "/" + who + ".skp"));

  {
    GameFolder copy;
    // The shipped files, byte for byte, and no other file; F1's folder is there and empty.
    std::map<std::string, long> expected;
    for (const std::string &f : shipped) expected[f] = long(before.at(f).size());
    EXPECT_EQ(copy.files(), expected);
    for (const std::string &f : shipped) EXPECT_EQ(copy.read(f), before.at(f)) << f;
    EXPECT_TRUE(fs::is_directory(copy.file("screenshots")));
    EXPECT_TRUE(fs::is_empty(copy.file("screenshots")));
    for (const char *f : {"profiles", "skyhop.cfg", "log.txt", "gamepad.txt"}) EXPECT_FALSE(copy.exists(f)) << f;
    EXPECT_FALSE(copy.exists("characters/" + who));

    // The game run in the copy writes there only.
    const RunResult run = run_game(copy, {}, {"DISPLAY="});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(copy.read("log.txt").find("* Failed to initialize the game *"), std::string::npos);
  }

  // The built folder as it was: the player's files and the shipped ones alike.
  const std::map<std::string, std::string> after = PlantedFiles::snapshot();
  EXPECT_EQ(after.size(), before.size());
  for (const auto &[file, bytes] : before) {
    const auto found = after.find(file);
    if (found == after.end())
      ADD_FAILURE() << file << " is gone";
    else if (found->second != bytes)
      ADD_FAILURE() << file << " changed";
  }
}

}  // namespace
