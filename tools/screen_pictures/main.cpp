// screen_pictures GAME_DIR OUT_DIR
// Renders every screen of the table below from GAME_DIR's datafiles and characters into
// OUT_DIR/<name>.png. Runs without a display; nothing is written outside OUT_DIR and a
// temporary working folder.
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/data_password.h"
#include "base/display.h"
#include "media/character.h"
#include "media/data_index.h"
#include "media/png.h"
#include "profile/rank.h"
#include "screen_pictures.h"

namespace fs = std::filesystem;

namespace {

// Every group of pictures; a new group is one more line here.
using picture_group = std::vector<picture> (*)();
const picture_group GROUPS[] = {
    menu_pictures,
    score_pictures,
    profile_pictures,
    replay_pictures,
    daily_pictures,
    viewer_pictures,
};

std::vector<picture> all_pictures() {
  std::vector<picture> all;
  for (picture_group group : GROUPS) {
    const std::vector<picture> g = group();
    all.insert(all.end(), g.begin(), g.end());
  }
  return all;
}

void reset_context(picture_context &ctx) {
  config_defaults(ctx.cfg);
  ctx.cfg.sound_volume = 150;
  ctx.cfg.music_volume = 250;
  ctx.cfg.stars = 1;
  controls_reset(ctx.player);
  menu_tree_init(ctx.tree, ctx.cfg, ctx.player);

  // A profile that has climbed past floor 520: start floors up to 5, rank "B"-ish values.
  ctx.prof = picture_profile("Ola");
  ctx.prof.games_played = 42;
  ctx.prof.highest_floor_ever = 520;
  ctx.prof.best_combo_ever = 40;
  ctx.prof.cc_best[0] = 90;
  ctx.prof.start_floor = 3;
  menu_values_from_config(ctx.tree, ctx.cfg, ctx.prof, 0, character_max_index);

  ctx.style = menu_style{};
  ctx.style.font = ctx.font_at(FONT_MENU);
  ctx.style.cursor = ctx.picture_at(IMG_MENU_CURSOR);
  ctx.style.data = ctx.data;
  ctx.style.tiles = floor_tile(ctx.prof.start_floor);
  controls_reset(ctx.style.menu_controls);

  ctx.title = title_screen{};
  title_screen_init(ctx.title, ctx.font_at(FONT_SCROLLER));
  ctx.src = title_sources{};
  ctx.src.data = ctx.data;
  ctx.src.cfg = &ctx.cfg;
  ctx.src.prof = &ctx.prof;
  ctx.src.tree = &ctx.tree;
  ctx.src.style = &ctx.style;
  ctx.src.player = &ctx.player;
  // Nothing here may touch a display, a browser or the screenshot folder.
  ctx.src.apply_display = [](int32_t) {};
  ctx.src.open_browser = [](const char *) { return true; };
  ctx.src.notify = [](const char *, const char *) {};
  ctx.src.screenshot = [] {};
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: screen_pictures GAME_DIR OUT_DIR [NAME...]\n");
    return 2;
  }
  const fs::path game = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
  std::vector<std::string> only(argv + 3, argv + argc);
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  register_png();
  set_uformat(U_ASCII);  // byte 0xA4 is the big font's delete mark
  set_color_depth(16);
  set_color_conversion(COLORCONV_TOTAL);

  // A private working folder: the characters are found as the game finds them, and whatever
  // the screens write (the log) stays out of the game folder.
  const fs::path work = fs::temp_directory_path() / ("skyhop-pictures-" + std::to_string(getpid()));
  fs::create_directories(work);
  fs::create_directory_symlink(game / "characters", work / "characters");
  fs::current_path(work);

  packfile_password(data_password());
  DATAFILE *data = load_datafile((game / "data/data.dat").c_str());
  packfile_password(nullptr);
  if (!data) {
    std::fprintf(stderr, "screen_pictures: cannot load %s/data/data.dat\n", game.c_str());
    return 1;
  }
  scan_characters();
  fs::create_directories(out);

  BITMAP *picture_bitmap = create_bitmap_ex(16, 640, 480);
  back_buffer = create_bitmap_ex(16, 640, 480);
  auto ctx = std::make_unique<picture_context>();
  ctx->data = data;
  int failures = 0;
  for (const picture &p : all_pictures()) {
    if (!only.empty() && std::find(only.begin(), only.end(), p.name) == only.end()) continue;
    reset_context(*ctx);
    clear_bitmap(picture_bitmap);
    p.draw(*ctx, picture_bitmap);
    const std::string file = (out / (std::string(p.name) + ".png")).string();
    PALETTE pal;
    get_palette(pal);
    if (save_bitmap(file.c_str(), picture_bitmap, pal) != 0) {
      std::fprintf(stderr, "screen_pictures: cannot write %s\n", file.c_str());
      failures++;
    }
  }
  destroy_bitmap(picture_bitmap);
  destroy_bitmap(back_buffer);
  back_buffer = nullptr;
  release_characters();
  unload_datafile(data);
  fs::current_path(out);
  fs::remove_all(work);
  return failures ? 1 : 0;
}
