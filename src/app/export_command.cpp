/*
 * Runs an export from the command line: the arguments are read, the replay is loaded once as a
 * probe so a refused file is reported in the check's words, then the main datafile, the effects
 * and the default character are loaded and export_begin and export_step are driven until the job
 * finishes, fails or a close is requested. Progress is redrawn on one terminal line. The datafile
 * and character are freed by owner structs on every return, and release_effects is called on each
 * return after load_effects.
 */
#include "app/export_command.h"

#include <allegro.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/close_request.h"
#include "base/data_password.h"
#include "base/paths.h"
#include "base/platform.h"
#include "check/check.h"
#include "media/character.h"
#include "media/data_index.h"
#include "media/sound.h"
#include "replays/replay_export.h"

namespace {

constexpr int MAX_SCALE = 2;
constexpr int PROGRESS_BAR_WIDTH = 30;
constexpr double PROGRESS_EVERY_SECONDS = 0.2;
// The settings' volumes of a new player: a command-line export has no player's settings.
constexpr int DEFAULT_VOLUME = 150;

// Options match in any case, so -EXPORT counts as -export.
bool is_option(const char *arg, const char *option) { return strcasecmp(arg, option) == 0; }

struct datafile_owner {
  DATAFILE *data = nullptr;
  ~datafile_owner() {
    if (data) unload_datafile(data);
  }
};

struct character_owner {
  character c;
  ~character_owner() { character_free(&c); }
};

// The default character, as a new profile plays with it; false when it cannot be drawn.
bool load_default_character(character &c) {
  int uses_datafile = 0;
  PALETTE palette;
  // The preview is drawn only to learn whether the character draws and whether it comes from the
  // datafile, then dropped.
  BITMAP *preview = character_preview(DEFAULT_CHARACTER, &uses_datafile, palette);
  if (!preview) return false;
  destroy_bitmap(preview);
  character_init(&c, DEFAULT_CHARACTER, uses_datafile);
  if (!character_load_frames(&c)) return false;
  character_load_sounds(&c);
  return true;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Scanning stops at "--", so a file named -export after it is not taken as the option.
bool has_export_option(int argc, const char *const *argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; i++)
    if (is_option(argv[i], "-export")) return true;
  return false;
}

export_arguments read_export_arguments(int argc, const char *const *argv) {
  export_arguments a;
  int files = 0;
  bool options_ended = false;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    // After "--" every argument is a file, so a name may start with "-"; so may a lone "-".
    if (options_ended || arg[0] != '-' || arg[1] == '\0') {
      // A third file leaves files above 2, which fails the count check after the loop.
      if (files == 0) a.replay = arg;
      else if (files == 1) a.video = arg;
      files++;
    } else if (std::strcmp(arg, "--") == 0) {
      options_ended = true;
    } else if (is_option(arg, "-export")) {
      a.exporting = true;
    } else if (is_option(arg, "-scale")) {
      char *end = nullptr;
      const long v = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
      // end must reach the string's end, so "2x" is refused as well as "3"; the value is skipped
      // even when refused.
      if (i + 1 >= argc || !end || *end || v < 1 || v > MAX_SCALE) {
        a.problem = "-scale takes 1 or 2";
      } else {
        a.scale = int(v);
      }
      i++;
    } else if (a.problem.empty()) {
      a.problem = std::string("unknown option ") + arg;
    }
  }
  // Only when no other problem was found, so an earlier message stands.
  if (a.problem.empty() && (files != 2 || a.replay.empty() || a.video.empty()))
    a.problem = "name one replay and one video file";
  return a;
}

int run_export_command(int argc, char **argv) {
  const export_arguments args = read_export_arguments(argc, argv);
  if (!args.problem.empty()) {
    // Exit code 2 marks arguments that cannot be used, 1 every other failure.
    std::fprintf(stderr, "skyhop: %s\nusage: skyhop -export [-scale 2] [--] REPLAY.skr OUT.webm\n", args.problem.c_str());
    return 2;
  }
  // A replay the check refuses is told in the check's own words, before anything is loaded.
  const std::string replay_path = caller_path(args.replay);
  {
    replay_ptr probe(load_replay(replay_path));
    if (!probe) {
      std::fputs(check_error_line(args.replay).c_str(), stdout);
      return 1;
    }
  }
  const std::string video_path = caller_output_path(args.video);

  // Ctrl+C and kill end the export between two pictures, without a partial file.
  install_close_handlers();

  // Colour depth and conversion are set before the datafile loads, since its bitmaps are converted
  // to the current depth as they load.
  set_color_depth(16);
  set_color_conversion(COLORCONV_TOTAL);
  datafile_owner data;
  // The password is set for the main datafile only and cleared right after it loads.
  packfile_password(data_password());
  data.data = load_datafile(game_file(MAIN_DATAFILE).c_str());
  packfile_password(nullptr);
  if (!data.data) {
    std::fprintf(stderr, "skyhop: cannot load %s\n", game_file(MAIN_DATAFILE).c_str());
    return 1;
  }
  load_effects();
  character_owner hero;
  const bool have_character = load_default_character(hero.c);
  if (!have_character) std::fprintf(stderr, "skyhop: the character %s does not load; the video shows none\n", DEFAULT_CHARACTER);

  export_sources src;
  src.data = data.data;
  src.chr = have_character ? &hero.c : nullptr;
  src.stars = 0;
  src.sound_volume = DEFAULT_VOLUME;
  src.music_volume = DEFAULT_VOLUME;
  src.scale = args.scale;

  int code = 1;
  {
    replay_export job;
    std::string error;
    if (!export_begin(job, replay_path, video_path, src, error)) {
      if (job.refused) std::fputs(check_error_line(args.replay).c_str(), stdout);
      else std::fprintf(stderr, "skyhop: cannot export %s: %s\n", args.replay.c_str(), error.c_str());
      release_effects();
      return 1;
    }
    // Progress is shown only when standard error is a terminal, so a redirected run gets no
    // carriage-return lines.
    const bool show_progress = isatty(STDERR_FILENO) != 0;
    const auto t0 = std::chrono::steady_clock::now();
    // -1 makes the first step print at once.
    double shown_at = -1;
    export_status status = export_status::running;
    while (status == export_status::running) {
      // A close is checked before each step; the job is abandoned, which leaves no video.
      if (close_requested()) {
        export_abandon(job);
        if (show_progress) std::fputs("\n", stderr);
        std::fprintf(stderr, "skyhop: export stopped; no video written\n");
        release_effects();
        return 1;
      }
      status = export_step(job);
      const double spent = seconds_since(t0);
      // Redrawn at most every 0.2 s, and always after the step that ends the job.
      if (show_progress && (spent - shown_at >= PROGRESS_EVERY_SECONDS || status != export_status::running)) {
        shown_at = spent;
        const std::string text =
            export_progress_text(job.frames_done, job.total_frames, export_seconds_left(job, spent), PROGRESS_BAR_WIDTH);
        std::fprintf(stderr, "\r%s ", text.c_str());
      }
    }
    if (show_progress) std::fputs("\n", stderr);
    if (status == export_status::finished) {
      code = 0;
    } else {
      std::fprintf(stderr, "skyhop: cannot export %s: %s\n", args.replay.c_str(), job.error.c_str());
    }
  }
  release_effects();
  return code;
}
