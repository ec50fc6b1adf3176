// A replay as a video: the game played from the replay tick by tick as the viewer shows it at
// real speed (one picture per tick, 50 per second), then the first seconds of the game-over
// panel, with the music and effects the viewer would start, mixed in memory, into a WebM file.
//
// The file is written beside the target under a temporary name and renamed over the target only
// once it is complete, so a failure, a cancel or a signal never leaves a partial video and an
// existing file is replaced only by a finished one.
//
//   replay_export e;
//   if (!export_begin(e, "game.skr", "game.webm", sources, error)) ...   // e.refused: not a replay
//   while (export_step(e) == export_status::running) { ...progress... }
//   (export_abandon(e), or letting e go, removes the temporary)
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "media/game_sound.h"
#include "media/offline_mix.h"
#include "media/video_encoder.h"
#include "play/game_over_screen.h"
#include "play/play_screen.h"
#include "replay/play_session.h"
#include "replay/replay.h"
#include "ui/screen.h"

struct DATAFILE;
struct character;

// How much of the game-over panel follows the game: long enough for it to slide in and settle
// with its message band moving.
inline constexpr int EXPORT_PANEL_SECONDS = 3;
inline constexpr int EXPORT_FPS = 50;
inline constexpr int EXPORT_PANEL_FRAMES = EXPORT_PANEL_SECONDS * EXPORT_FPS;
// The audio of one picture at the mixing rate.
inline constexpr int EXPORT_AUDIO_PER_FRAME = OFFLINE_MIX_RATE / EXPORT_FPS;
// The videos made from the replay browser go into this folder among the player's files.
inline constexpr const char *VIDEOS_DIR = "videos/";

// What the video is drawn and heard with.
struct export_sources {
  DATAFILE *data = nullptr;   // the main datafile
  character *chr = nullptr;   // the character, frames and sounds loaded; none: drawn without
  int32_t stars = 0;          // the stars setting
  int sound_volume = 150;     // the settings' volumes, 0-255
  int music_volume = 150;
  int scale = 1;              // 1 or 2: the picture enlarged without blur
};

enum class export_status { running, finished, failed };

struct replay_export {
  replay_export() = default;
  ~replay_export();
  replay_export(const replay_export &) = delete;
  replay_export &operator=(const replay_export &) = delete;

  export_sources src;
  replay_ptr rec;                         // played (its repeats are used up) as the video goes on
  std::unique_ptr<play_session> session;
  play_screen_sources sources;
  std::atomic<int> pace{0};               // the per-second counter the animation keeps time by
  offline_mixer mixer;
  game_music music;
  bitmap_owner picture;                   // one frame at 640x480
  std::unique_ptr<int16_t[]> audio;       // one frame's audio
  video_encoder video;
  std::unique_ptr<panel_screen> panel;    // once the game is over
  int32_t shake = 0;

  std::string target, temp;
  bool refused = false;                   // the replay does not load: the check's error line
  bool open = false;                      // the temporary exists and is ours to remove
  int64_t game_ticks = 0;                 // ticks from the start to the end of the game
  int64_t total_frames = 0;               // game_ticks + the panel's frames
  int64_t frames_done = 0;
  std::string error;
};

// Loads the replay (as the check loads it), learns its length with a headless pass, opens the
// video. False with the reason in error; refused is set when the replay itself was refused.
bool export_begin(replay_export &e, const std::string &replay_path, const std::string &target,
                  const export_sources &src, std::string &error);

// One picture and its sound. After the last one the file is finished and renamed over the
// target (finished), or on any failure removed (failed, with e.error).
export_status export_step(replay_export &e);

// Stops here and removes the temporary; nothing is left of the video.
void export_abandon(replay_export &e);

// The first pictures cost far more than the rest (the encoders start, the first keyframe): a
// pace taken from them promised minutes for a job of seconds. No estimate before this much work.
inline constexpr double EXPORT_ESTIMATE_AFTER_SECONDS = 3.0;

// Seconds of work still to do at the pace so far, or -1 before there is a pace worth telling:
// nothing done yet, or less than EXPORT_ESTIMATE_AFTER_SECONDS spent.
double export_seconds_left(const replay_export &e, double seconds_spent);

// "videos/<replay file's name>.webm": the browser's file for a replay.
std::string export_file_name_for(const std::string &replay_path);

// A progress bar and its figures as the command line and the screen show them:
// "[#####-----]  42%  0:12 left".
std::string export_progress_text(int64_t done, int64_t total, double seconds_left, int bar_width);

// ---- The export as a screen of the replay browser ---------------------------------------------

struct export_screen {
  replay_export job;
  bitmap_owner backdrop;          // the browser's picture, darkened
  DATAFILE *data = nullptr;
  std::string shown_name;         // where the video goes, as the player reads it
  int64_t started_ms = 0;
  double seconds_spent = 0;
  double budget_ms = 14;          // work per tick, leaving the rest of the tick to the screen
  export_status status = export_status::running;
  bool cancelled = false;
};

// The step: Escape cancels; otherwise pictures are made until budget_ms has passed (now_ms gives
// the time); once done or failed the result stays up until a key.
screen_next export_screen_step(export_screen &s, const screen_input &in, int64_t (*now_ms)());
void draw_export_screen(const export_screen &s, BITMAP *bitmap);

// The whole export of one replay from the browser: the character chosen in the options loaded
// for it, the video written to videos/<replay's name>.webm among the player's files, on the
// screen above over the browser's picture (back_buffer) until a key after the end or Escape.
// src.chr is ignored: the selected character is loaded and released here.
void export_replay_on_screen(const std::string &replay_path, export_sources src, const input_sources &keys);
