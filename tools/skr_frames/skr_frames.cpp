// skr-frames: plays a replay through the game's own simulation and draws every Nth tick with the
// game's own play screen and datafiles into numbered PNG files, plus one contact sheet of
// chosen frames. Needs no display: everything is drawn into memory bitmaps.
//
//   skr-frames REPLAY.skr OUTDIR [--every N] [--start-floor F] [--stars 0|1|2]
//              [--game DIR] [--character NAME]
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/data_password.h"
#include "base/fixed_text.h"
#include "base/timing.h"
#include "game/new_game.h"
#include "media/character.h"
#include "media/data_index.h"
#include "media/png.h"
#include "play/play_screen.h"
#include "replay/play_session.h"
#include "replay/replay.h"
#include "replay/replay_game.h"

namespace fs = std::filesystem;

namespace {

// The size of the play screen: every saved frame is this size, and the contact sheet shows each
// one at half of it (320 by 240).
constexpr int W = 640;
constexpr int H = 480;
// A stream that has ended leaves the character standing; after this many more ticks the
// tool stops even if the shaft never moved.
constexpr int64_t TICKS_AFTER_STREAM_END = 3000;
// A sheet of 4 by 5 cells holds 20 frames; with a 12-pixel label strip under each cell the sheet
// is 1280 by 1260 pixels.
constexpr int SHEET_COLUMNS = 4;
constexpr int SHEET_ROWS = 5;
constexpr int SHEET_CELLS = SHEET_COLUMNS * SHEET_ROWS;

// With the defaults every tick is saved, the game starts on floor 0 with stars 0, and the game
// folder and character come from the macros SKYHOP_GAME_DIR and DEFAULT_CHARACTER.
struct options {
  std::string replay_path, out_dir;
  int every = 1;
  int start_floor = 0;
  int stars = 0;
  std::string game_dir = SKYHOP_GAME_DIR;
  std::string character_name = DEFAULT_CHARACTER;
};

void usage() {
  std::fprintf(stderr,
               "usage: skr-frames REPLAY.skr OUTDIR [--every N] [--start-floor F] [--stars 0|1|2]\n"
               "                  [--game DIR] [--character NAME]\n");
}

// Accepts only a whole base-10 number within low..high. Text such as "12x", an empty string or an
// overflowing value fails and leaves out unchanged.
bool parse_int(const char *text, int low, int high, int &out) {
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

// Options and the two positionals may come in any order. The value lambda takes the next argument
// by advancing i, so an option given last with no value fails. Any other argument starting with
// "--" fails, while a lone "-" counts as a positional.
bool parse_options(int argc, char **argv, options &o) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
    const char *v = nullptr;
    if (a == "--every") {
      if (!(v = value()) || !parse_int(v, 1, 1000000, o.every)) return false;
    } else if (a == "--start-floor") {
      if (!(v = value()) || !parse_int(v, 0, 9, o.start_floor)) return false;
    } else if (a == "--stars") {
      if (!(v = value()) || !parse_int(v, 0, 2, o.stars)) return false;
    } else if (a == "--game") {
      if (!(v = value())) return false;
      o.game_dir = v;
    } else if (a == "--character") {
      if (!(v = value())) return false;
      o.character_name = v;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return false;
  o.replay_path = positional[0];
  o.out_dir = positional[1];
  return true;
}

// What makes a frame worth a place on the contact sheet; lower ranks are chosen first.
enum frame_rank { RANK_ENDS = 0, RANK_THEME = 1, RANK_FIRST_EVENT = 2, RANK_NEW_FRAME = 3,
                  RANK_EVENT = 4, RANK_ORDINARY = 5 };

// Each saved frame has the tick it was drawn at, the path of its PNG, the reasons it is notable
// and the best rank among them.
struct saved_frame {
  int64_t tick = 0;
  std::string path;
  std::string why;  // empty: an ordinary frame
  int rank = RANK_ORDINARY;
};

// Remembers what has been shown so far and tells what is new in a frame.
struct novelty {
  // Both arrays are indexed by character frame number. last_theme starts at -1, so the first saved
  // frame always reports a theme.
  bool seen_frame[CHARACTER_FRAME_COUNT] = {};
  int64_t first_tick[CHARACTER_FRAME_COUNT] = {};
  int last_theme = -1;
  bool banner_up = false, hurry_up = false;
  bool any_banner = false, any_hurry = false;

  // Runs only on saved frames, so it compares each one with the previous saved frame, not the
  // previous tick. A banner or hurry-up window that falls between two saved frames is never
  // reported. Each reason is appended to f.why, and f.rank drops to the lowest rank added.
  void note(const game_state &g, const character_pose &pose, saved_frame &f) {
    auto add = [&](const std::string &what, int rank) {
      f.why += (f.why.empty() ? "" : ", ") + what;
      if (rank < f.rank) f.rank = rank;
    };
    const int theme = g.map.rows[2].theme;
    // A change to theme 0 ranks with the first and last frames; a change to any other theme gets
    // RANK_THEME.
    if (theme != last_theme) {
      last_theme = theme;
      add("theme " + std::to_string(theme), last_theme == 0 ? RANK_ENDS : RANK_THEME);
    }
    // The range check keeps a negative or too-large pose frame from indexing past the arrays.
    if (pose.frame >= 0 && pose.frame < CHARACTER_FRAME_COUNT && !seen_frame[pose.frame]) {
      seen_frame[pose.frame] = true;
      first_tick[pose.frame] = f.tick;
      add("frame " + std::to_string(pose.frame), pose.frame == FRAME_SOMERSAULT ? RANK_FIRST_EVENT : RANK_NEW_FRAME);
    }
    // A banner once it has grown, the hurry-up sign while it crosses the middle of the screen.
    const bool banner = g.banner_timer > 0 && g.banner_timer <= 60;
    // Reported only on the rising edge, because banner_up is updated after the test. The first
    // banner ranks as a first event and later ones as ordinary events; any_banner is set only when
    // the add runs.
    if (banner && !banner_up) add("banner", any_banner ? RANK_EVENT : RANK_FIRST_EVENT), any_banner = true;
    banner_up = banner;
    const bool hurry = g.hurry_text_y >= 150 && g.hurry_text_y <= 300;
    if (hurry && !hurry_up) add("hurry-up", any_hurry ? RANK_EVENT : RANK_FIRST_EVENT), any_hurry = true;
    hurry_up = hurry;
    // Not edge-triggered: death is added to every saved frame while the death timer is positive.
    if (g.player.death_timer > 0) add("death", RANK_ENDS);
  }
};

// Chooses up to SHEET_CELLS frames by rank (the first and the last frame, theme changes, the
// first banner, hurry-up and somersault, new character frames, other events), fills what is
// left with evenly spread frames, and returns them in tick order.
std::vector<const saved_frame *> choose_sheet(std::vector<saved_frame> &frames) {
  // The returned pointers point into frames, so they stay valid only while that vector is not
  // resized. Ranks are taken in order and ticks in order within a rank, until 20 are chosen;
  // RANK_ORDINARY frames can only come from the spread pass.
  std::vector<const saved_frame *> chosen;
  if (frames.empty()) return chosen;
  // This changes the caller's frames. With a single frame, it is both ends.
  frames.front().rank = frames.back().rank = RANK_ENDS;
  std::vector<bool> take(frames.size(), false);
  int count = 0;
  for (int rank = RANK_ENDS; rank < RANK_ORDINARY; rank++)
    for (std::size_t i = 0; i < frames.size() && count < SHEET_CELLS; i++)
      if (frames[i].rank == rank && !take[i]) take[i] = true, count++;
  const int spare = SHEET_CELLS - count;
  // Example: 100 frames with 8 chosen by rank leaves 12 spare, and the tries land at indices 7,
  // 15, … 92. A try on a taken frame moves forward to the next free one. A try that runs off the
  // end is dropped, so with 20 frames or fewer the result is just every frame.
  for (int k = 1; k <= spare; k++) {
    std::size_t i = frames.size() * k / (spare + 1);
    while (i < frames.size() && take[i]) i++;
    if (i < frames.size()) take[i] = true;
  }
  for (std::size_t i = 0; i < frames.size(); i++)
    if (take[i]) chosen.push_back(&frames[i]);
  return chosen;
}

// Reads each chosen PNG back from disk, shrinks it to half size and writes a label below it. A
// picture that cannot be loaded leaves its cell blank. Returns false only if the sheet cannot be
// created or saved.
bool write_contact_sheet(const std::vector<const saved_frame *> &chosen, const std::string &path,
                         DATAFILE *data) {
  constexpr int TW = W / 2, TH = H / 2, LABEL = 12;
  BITMAP *sheet = create_bitmap(SHEET_COLUMNS * TW, SHEET_ROWS * (TH + LABEL));
  if (!sheet) return false;
  clear_to_color(sheet, makecol(24, 24, 32));
  FONT *small = static_cast<FONT *>(data[FONT_SMALL].dat);
  for (std::size_t n = 0; n < chosen.size(); n++) {
    BITMAP *picture = load_bitmap(chosen[n]->path.c_str(), nullptr);
    if (!picture) continue;
    // Cells fill row by row: n = 5 is column 1, row 1, at x = 320, y = 252.
    const int x = static_cast<int>(n % SHEET_COLUMNS) * TW;
    const int y = static_cast<int>(n / SHEET_COLUMNS) * (TH + LABEL);
    stretch_blit(picture, sheet, 0, 0, picture->w, picture->h, x, y, TW, TH);
    destroy_bitmap(picture);
    std::string label = "t " + std::to_string(chosen[n]->tick);
    if (!chosen[n]->why.empty()) label += ": " + chosen[n]->why;
    // A background colour of -1 draws the text with no background box.
    textout_ex(sheet, small, label.c_str(), x + 2, y + TH + 2, makecol(230, 230, 230), -1);
  }
  const bool ok = save_bitmap(path.c_str(), sheet, nullptr) == 0;
  destroy_bitmap(sheet);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  options o;
  if (!parse_options(argc, argv, o)) {
    usage();
    return 2;
  }
  std::error_code ec;
  // The paths are made absolute before the chdir below, so relative arguments still refer to the
  // starting folder.
  const fs::path replay_path = fs::absolute(o.replay_path, ec);
  const fs::path out_dir = fs::absolute(o.out_dir, ec);
  fs::create_directories(out_dir, ec);
  if (!fs::is_directory(out_dir)) {
    std::fprintf(stderr, "skr-frames: cannot create %s\n", out_dir.c_str());
    return 1;
  }

  // SYSTEM_NONE needs no display. PNG support and a 16-bit depth must be set before any bitmap is
  // loaded, created or saved.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  register_png();
  set_color_depth(16);
  // After this, "data/data.dat" and the character lookup resolve inside the game folder.
  if (chdir(o.game_dir.c_str()) != 0) {
    std::fprintf(stderr, "skr-frames: no game folder %s\n", o.game_dir.c_str());
    return 1;
  }

  replay_ptr rep(load_replay(replay_path.string()));
  if (!rep) {
    std::fprintf(stderr, "skr-frames: %s is not a replay this game can play\n", replay_path.c_str());
    return 1;
  }

  set_color_conversion(COLORCONV_TOTAL);
  // The password applies only to the datafile load and is cleared right after, so later file reads
  // use none.
  packfile_password(data_password());
  DATAFILE *data = load_datafile("data/data.dat");
  packfile_password(nullptr);
  if (!data) {
    std::fprintf(stderr, "skr-frames: cannot load data/data.dat in %s\n", o.game_dir.c_str());
    return 1;
  }

  character hero;
  int uses_datafile = 0;
  PALETTE palette;
  // The preview bitmap is made only to learn uses_datafile and the palette. Without a preview or
  // frames, the screen is drawn with null frames.
  BITMAP *preview = character_preview(o.character_name.c_str(), &uses_datafile, palette);
  if (preview) destroy_bitmap(preview);
  character_init(&hero, o.character_name.c_str(), uses_datafile);
  const bool have_character = preview && character_load_frames(&hero);
  if (!have_character)
    std::fprintf(stderr, "skr-frames: character %s not loaded; drawing without it\n",
                 o.character_name.c_str());

  // The play loop's per-second simulation counter, cleared by its 1 s timer: here every 50 ticks.
  sim_counter = 0;
  // Stars are set before the rules are applied, and the replay's setup is applied before the
  // session starts.
  play_session session(play_mode::viewing);
  session.pace = &sim_counter;
  game_state &game = *session.game;
  game.options.stars = o.stars;
  new_game_setup setup;
  replay_playback_setup(*rep, setup);
  new_game_rules(game, setup);
  session.start(rep.get());

  play_screen_sources src;
  src.data = data;
  src.frames = have_character ? hero.frames : nullptr;
  src.stars = o.stars;
  src.start_floor = o.start_floor;
  src.replay_name = field_view(rep->name);
  src.replay_comment = field_view(rep->comment);
  src.replay_entry_count = rep->entry_count;
  start_replay_panel(session.view, src);

  BITMAP *bmp = create_bitmap(W, H);
  std::vector<saved_frame> saved;
  novelty news;
  // Stays -1 until the first tick on which the replay stream has ended.
  int64_t ended_at = -1;

  for (int64_t tick = 1;; tick++) {
    if ((tick - 1) % 50 == 0) sim_counter = 0;
    const play_step step = session.step(0);
    const bool dead = step.death_timer_after_tick > 0;
    if (ended_at < 0 && replay_stream_ended(*rep, session.driver.index)) ended_at = tick;

    // With --every 10, ticks 10, 20, 30 … are saved, and so is the tick on which the player is
    // dead.
    if (tick % o.every == 0 || dead) {
      src.replay_index = session.driver.index;
      // The pose is taken from the same state that is drawn, and it is used only to judge novelty.
      const character_pose pose =
          character_pose_for(game.player, session.view.steps, game.map.scroll, sim_counter, src.frames);
      draw_play_screen(bmp, game, session.view, src);
      // Shifts the picture up by shake_offset rows as the screen shakes; the bottom rows keep what
      // was drawn there.
      if (step.shake_offset > 0) blit(bmp, bmp, 0, step.shake_offset, 0, 0, W, H);
      char name[32];
      // Six zero-padded digits keep the names in tick order up to tick 999999; tick 42 gives
      // frame_000042.png.
      std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(tick));
      const std::string path = (out_dir / name).string();
      if (save_bitmap(path.c_str(), bmp, nullptr) != 0) {
        std::fprintf(stderr, "skr-frames: cannot write %s\n", path.c_str());
        return 1;
      }
      saved_frame f;
      f.tick = tick;
      f.path = path;
      news.note(game, pose, f);
      saved.push_back(f);
    }
    // Example: if the stream ended at tick 1200, the loop stops at tick 4201. It also stops at
    // once on a dead tick, after that tick's frame is saved.
    if (dead || (ended_at >= 0 && tick - ended_at > TICKS_AFTER_STREAM_END)) {
      std::printf("%lld ticks, floor %d, score %d, %zu frames\n", static_cast<long long>(tick),
                  game.player.floor, game_score(game), saved.size());
      std::printf("first drawn tick of each character frame:");
      for (int n = 0; n < CHARACTER_FRAME_COUNT; n++)
        if (news.seen_frame[n]) std::printf(" %d@%lld", n, static_cast<long long>(news.first_tick[n]));
      std::printf("\n");
      break;
    }
  }

  // The contact sheet is made only after every frame has been written, because it reads the frames
  // back from disk.
  const std::string sheet_path = (out_dir / "contact_sheet.png").string();
  if (!write_contact_sheet(choose_sheet(saved), sheet_path, data)) {
    std::fprintf(stderr, "skr-frames: cannot write %s\n", sheet_path.c_str());
    return 1;
  }
  destroy_bitmap(bmp);
  character_free(&hero);
  unload_datafile(data);
  return 0;
}
// Allegro requires this macro after main.
END_OF_MAIN()
