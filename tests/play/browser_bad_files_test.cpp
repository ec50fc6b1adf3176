// A replay folder holds whatever the player or a download put there: files of noise, a good
// replay cut anywhere, an empty file, a huge one, a folder or a dangling link named like a replay.
// The browser lists those that begin like a replay, walks over every one, draws each with the
// real datafile and never offers one that does not load; the good replay still loads and nothing
// in the folder changes.
#include <gtest/gtest.h>

#include <allegro.h>

#include <filesystem>
#include <map>
#include <string>

#include "replay/replay.h"
#include "replays/replay_browser.h"
#include "support/game_datafile.h"
#include "support/replay_files.h"
#include "support/work_dir.h"
#include "ui/test_input.h"

namespace fs = std::filesystem;

namespace {

class BrowserBadFiles : public InWorkDir {
 protected:
  static void SetUpTestSuite() { data_ = load_game_datafile(); }
  static void TearDownTestSuite() {
    if (data_) unload_datafile(data_);
  }
  static inline DATAFILE *data_ = nullptr;
};

std::string noise(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (auto &c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

TEST_F(BrowserBadFiles, EveryEntryIsListedDrawnAndOnlyTheGoodReplayIsOffered) {
  ASSERT_NE(data_, nullptr);
  fs::create_directories("replays/folder.skr");
  ASSERT_TRUE(write_test_replay("replays/", "good.skr", "Ola", 500, 50, 10));
  const std::string good = slurp("replays/good.skr");
  spit("replays/noise.skr", noise(5000, 1));
  spit("replays/empty.skr", "");
  spit("replays/header_only.skr", good.substr(0, 2212));
  spit("replays/cut_in_header.skr", good.substr(0, 700));
  spit("replays/magic_only.skr", good.substr(0, 6));
  spit("replays/one_entry_short.skr", good.substr(0, good.size() - 1));
  spit("replays/huge.skr", good + noise(8 << 20, 2));
  spit("replays/not_a_replay.txt", noise(300, 3));
  fs::create_symlink("/nonexistent/nowhere.skr", "replays/dangling.skr");
  std::map<std::string, std::string> before;
  for (const auto &e : fs::directory_iterator("replays"))
    if (e.is_regular_file()) before[e.path().filename().string()] = slurp(e.path().string());

  set_color_depth(16);
  BITMAP *bmp = create_bitmap(640, 480);
  ASSERT_NE(bmp, nullptr);
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, 10);
  replay_browser_step(s, nothing());  // the first tick lists the folder
  std::string listed;
  for (const browser_entry &e : s.list) listed += browser_entry_name(e) + " ";
  // Folders first, then by name; files that do not begin with "SKR" (noise, the empty one) and
  // other extensions are not listed.
  EXPECT_EQ(listed, ".. folder.skr cut_in_header.skr dangling.skr good.skr header_only.skr huge.skr magic_only.skr "
                    "one_entry_short.skr ");
  int offered = 0, good_loaded = 0;
  for (std::size_t i = 0; i < s.list.size(); i++) {
    replay_browser_step(s, nothing());  // loads the selected entry's record
    draw_replay_browser_screen(s, nullptr, bmp, data_);
    const std::string name = browser_entry_name(s.list[std::size_t(s.selection)]);
    if (s.loaded) {
      EXPECT_EQ(name, "good.skr") << "only the good replay loads";
      good_loaded += name == "good.skr";
    }
    replay_browser_step(s, typed(KEY_DOWN, 0));
  }
  EXPECT_EQ(good_loaded, 1);
  // Back on each bad file: Enter is refused there.
  for (std::size_t i = 0; i < s.list.size(); i++) {
    replay_browser_step(s, typed(KEY_UP, 0));
    replay_browser_step(s, nothing());
    const browser_entry &e = s.list[std::size_t(s.selection)];
    const std::string name = browser_entry_name(e);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".skr" && name != "good.skr" && name != "folder.skr" &&
        !s.loaded) {
      EXPECT_NE(replay_browser_step(s, typed(KEY_ENTER, '\r')), browser_next::done) << name;
      offered += s.result == 1;
    }
  }
  EXPECT_EQ(offered, 0);
  destroy_bitmap(bmp);
  for (const auto &[file, bytes] : before) EXPECT_EQ(slurp("replays/" + file), bytes) << file << " changed";
  EXPECT_TRUE(fs::is_directory("replays/folder.skr"));
}

}  // namespace
