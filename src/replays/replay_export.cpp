#include "replays/replay_export.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "base/display.h"
#include "base/fixed_text.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/safe_file.h"
#include "check/check.h"
#include "check/check_run.h"
#include "game/new_game.h"
#include "game/rules.h"
#include "media/character.h"
#include "media/data_index.h"
#include "media/sound.h"
#include "replay/replay_game.h"

namespace {

// True when both names lead to one existing file (device and inode, links followed).
bool same_file(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

constexpr int W = 640;
constexpr int H = 480;

// The sound layer's global conditions belong to the game around the export (the browser's
// menus): they are the video's only while one of its steps runs.
struct sound_scope {
  sound_conditions kept = sound_state;
  sound_scope(replay_export &e) {
    sound_state.sound_volume = e.src.sound_volume;
    sound_state.music_volume = e.src.music_volume;
    sound_state.fast_forward = sound_state.skip_ahead = 0;
    install_sound_output(offline_sound_output(e.mixer));
  }
  ~sound_scope() {
    restore_sound_output();
    sound_state = kept;
  }
  sound_scope(const sound_scope &) = delete;
  sound_scope &operator=(const sound_scope &) = delete;
};

// The length of the game as the check plays it, on a copy (playing uses up the repeats).
int64_t ticks_of_game(const replay &r) {
  const std::vector<uint8_t> bytes = replay_to_bytes(r);
  replay_ptr copy(replay_from_bytes_unverified(bytes.data(), bytes.size()));
  if (!copy) return -1;
  check_record record;
  record.rep = copy.get();
  return play_replay_check(*copy, record).ticks;
}


std::vector<std::pair<std::string, std::string>> metadata_of(const replay &r) {
  const std::string name = field_text(r.name);
  const std::string comment = field_text(r.comment);
  std::string description = name + ": score " + std::to_string(r.score) + ", floor " + std::to_string(r.floor) +
                            ", combo " + std::to_string(r.combo);
  if (!comment.empty()) description += " (" + comment + ")";
  std::vector<std::pair<std::string, std::string>> tags = {
      {"title", "Skyhop: " + name + ", " + std::to_string(r.score)}, {"artist", name}};
  // Players' tools read a date tag as ISO 8601; a replay that names no day gets none.
  const std::string date = replay_date_iso(r);
  if (!date.empty()) tags.push_back({"date", date});
  tags.push_back({"comment", description});
  tags.push_back({"score", std::to_string(r.score)});
  tags.push_back({"floor", std::to_string(r.floor)});
  return tags;
}

// Why the finished video could never be put at target, told before any picture is made: a
// folder or a device in its place, or a folder to hold it that is missing or not ours to write.
// Empty when nothing stands in the way.
std::string target_problem(const std::string &target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return target + " is a folder";
    if (!S_ISREG(st.st_mode)) return target + " is not a regular file";
  } else if (errno != ENOENT) {
    return "cannot write " + target + ": " + std::strerror(errno);
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write in the folder " + folder + ": " + std::strerror(errno);
  return {};
}

bool fail(replay_export &e, const std::string &why) {
  e.error = why;
  export_abandon(e);
  return false;
}

// The frame's sound: what the voices play over one picture's time.
bool add_sound(replay_export &e) {
  offline_mix(e.mixer, e.audio.get(), EXPORT_AUDIO_PER_FRAME);
  return video_add_audio(e.video, e.audio.get(), EXPORT_AUDIO_PER_FRAME, e.error);
}

// The per-second counter the play loop's timer clears: here every 50 pictures, as real time
// would at real speed.
void second_tick(replay_export &e) {
  if (e.frames_done % EXPORT_FPS == 0) e.pace = 0;
}

bool game_frame(replay_export &e) {
  second_tick(e);
  play_session &s = *e.session;
  const play_step st = s.step(0);
  if (e.src.chr) play_tick_sounds(s.game->events, *e.src.chr);
  if (st.shake_offset >= 0) e.shake = st.shake_offset;
  e.sources.replay_index = s.driver.index;
  BITMAP *b = e.picture.get();
  draw_play_screen(b, *s.game, s.view, e.sources);
  if (s.game->player.shake_timer != 0) blit(b, b, 0, e.shake, 0, 0, W, H);
  return add_sound(e) && video_add_frame(e.video, b, e.error);
}

bool panel_frame(replay_export &e) {
  if (!e.panel) {
    // The viewer's panel opens after the game's last tick, over its last picture.
    e.sources.replay_index = e.session->driver.index;
    e.panel = std::make_unique<panel_screen>(shown_replay_panel(*e.session, e.src.data, e.src.chr, e.sources));
  }
  second_tick(e);
  panel_step(*e.panel, screen_input{});
  draw_panel_screen(*e.panel, e.picture.get());
  return add_sound(e) && video_add_frame(e.video, e.picture.get(), e.error);
}

}  // namespace

replay_export::~replay_export() { export_abandon(*this); }

bool export_begin(replay_export &e, const std::string &replay_path, const std::string &target,
                  const export_sources &src, std::string &error) {
  e.src = src;
  e.target = target;
  e.rec.reset(load_replay(replay_path));
  if (!e.rec) {
    e.refused = true;
    error = "not a replay this game can play";
    return false;
  }
  // The video renamed over its own replay would destroy it; another spelling of the same path,
  // or a link to it, is the same file.
  if (same_file(replay_path, target)) {
    error = "the video would replace the replay itself; name another file for the video";
    return false;
  }
  error = target_problem(target);
  if (!error.empty()) return false;
  e.game_ticks = ticks_of_game(*e.rec);
  if (e.game_ticks <= 0) {
    error = "the replay cannot be played";
    return false;
  }
  e.total_frames = e.game_ticks + EXPORT_PANEL_FRAMES;
  e.picture.reset(create_bitmap_ex(16, W, H));
  e.audio = std::make_unique<int16_t[]>(std::size_t(EXPORT_AUDIO_PER_FRAME) * 2);
  if (!e.picture) {
    error = "out of memory";
    return false;
  }
  clear_bitmap(e.picture.get());

  video_settings vs;
  vs.width = W;
  vs.height = H;
  vs.scale = src.scale;
  vs.fps = EXPORT_FPS;
  vs.audio_rate = OFFLINE_MIX_RATE;
  vs.metadata = metadata_of(*e.rec);
  const int fd = create_temp_file(target.c_str(), e.temp);
  if (fd < 0) {
    error = "cannot create " + target + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);    // the muxer writes it through a handle of its own
  e.open = true;  // from here a half-made temporary is ours to remove
  if (!video_open(e.video, e.temp, vs, error)) {
    // The temporary's name means nothing to whoever asked for the target.
    for (std::size_t at; (at = error.find(e.temp)) != std::string::npos;) error.replace(at, e.temp.size(), target);
    export_abandon(e);
    return false;
  }

  // The game as the viewer starts it: the replay's rules and seed, the replay panel, the
  // character's greeting and the music.
  e.session = std::make_unique<play_session>(play_mode::viewing);
  play_session &s = *e.session;
  s.pace = &e.pace;
  new_game_setup setup;
  replay_playback_setup(*e.rec, setup);
  new_game_rules(*s.game, setup);
  s.start(e.rec.get());

  e.sources.data = src.data;
  e.sources.frames = src.chr ? src.chr->frames : nullptr;
  e.sources.stars = src.stars;
  e.sources.start_floor = 0;  // a shown replay is drawn from the first floor's look
  e.sources.pace = &e.pace;
  e.sources.replay_name = field_view(e.rec->name);
  e.sources.replay_comment = field_view(e.rec->comment);
  e.sources.replay_entry_count = e.rec->entry_count;
  if (src.data) start_replay_panel(s.view, e.sources);

  const sound_scope sound(e);
  if (src.chr) {
    play_greeting(*src.chr);
    start_game_music(e.music, *src.chr);
  } else {
    character none;
    start_game_music(e.music, none);
  }
  start_reference_voice(e.music);
  return true;
}

export_status export_step(replay_export &e) {
  if (!e.open) return export_status::failed;
  bool ok = true;
  {
    const sound_scope sound(e);
    const bool in_game = !e.panel && e.frames_done < e.game_ticks;
    ok = in_game ? game_frame(e) : panel_frame(e);
  }
  if (!ok) return fail(e, e.error), export_status::failed;
  e.frames_done++;
  // The viewer stops at the end of the tick the player is found dead in, as the check does.
  if (!e.panel && e.frames_done < e.game_ticks && !e.session->alive()) {
    e.game_ticks = e.frames_done;
    e.total_frames = e.game_ticks + EXPORT_PANEL_FRAMES;
  }
  if (e.frames_done < e.total_frames) return export_status::running;

  std::string why;
  if (!video_finish(e.video, why)) return fail(e, why), export_status::failed;
  video_discard(e.video);
  if (!commit_temp_file(e.temp.c_str(), e.target.c_str()))
    return fail(e, "cannot write " + e.target), export_status::failed;
  e.open = false;
  return export_status::finished;
}

void export_abandon(replay_export &e) {
  video_discard(e.video);  // closes the file before it goes
  if (e.open) ::unlink(e.temp.c_str());
  e.open = false;
}

double export_seconds_left(const replay_export &e, double seconds_spent) {
  if (e.frames_done <= 0 || seconds_spent < EXPORT_ESTIMATE_AFTER_SECONDS) return -1;
  return seconds_spent * double(e.total_frames - e.frames_done) / double(e.frames_done);
}

std::string export_file_name_for(const std::string &replay_path) {
  std::string name = file_name_without_folder(replay_path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty()) name = "replay";
  return std::string(VIDEOS_DIR) + name + ".webm";
}

std::string export_progress_text(int64_t done, int64_t total, double seconds_left, int bar_width) {
  const double part = total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 0.0;
  const int filled = int(part * bar_width);
  std::string text = "[" + std::string(std::size_t(filled), '#') + std::string(std::size_t(bar_width - filled), '-') + "]";
  char figures[64];
  if (seconds_left < 0) {
    std::snprintf(figures, sizeof figures, " %3d%%", int(part * 100));
  } else {
    const long s = long(seconds_left + 0.5);
    std::snprintf(figures, sizeof figures, " %3d%%  %ld:%02ld left", int(part * 100), s / 60, s % 60);
  }
  return text + figures;
}

// ---- The screen -------------------------------------------------------------------------------

screen_next export_screen_step(export_screen &s, const screen_input &in, int64_t (*now_ms)()) {
  const bool any_key = in.keys.typed_count > 0;
  if (s.status != export_status::running) {
    // The result stays up until a key is typed.
    return any_key ? screen_next::done : screen_next::go_on;
  }
  if (in.held(KEY_ESC)) {
    export_abandon(s.job);
    s.cancelled = true;
    return screen_next::done;
  }
  const int64_t t0 = now_ms();
  if (s.started_ms == 0) s.started_ms = t0;
  do {
    s.status = export_step(s.job);
  } while (s.status == export_status::running && double(now_ms() - t0) < s.budget_ms);
  s.seconds_spent = double(now_ms() - s.started_ms) / 1000.0;
  return screen_next::go_on;
}

void draw_export_screen(const export_screen &s, BITMAP *b) {
  if (s.backdrop) blit(s.backdrop.get(), b, 0, 0, 0, 0, W, H);
  else clear_bitmap(b);
  FONT *big = s.data ? static_cast<FONT *>(s.data[FONT_BIG].dat) : font;
  FONT *small = s.data ? static_cast<FONT *>(s.data[FONT_SCROLLER].dat) : font;
  const int white = makecol(240, 240, 240);
  const int dark = makecol(20, 20, 28);
  constexpr int BAR_X = 120, BAR_Y = 230, BAR_W = 400, BAR_H = 24;

  // A box of its own, so the texts stand clear of the browser under it.
  rectfill(b, 90, 130, W - 90, 330, makecol(12, 12, 20));
  rect(b, 90, 130, W - 90, 330, makecol(110, 110, 130));
  const char *title = s.status == export_status::finished ? "Video saved"
                      : s.status == export_status::failed ? "The video could not be made"
                                                           : "Making a video...";
  textout_centre_ex(b, big, title, W / 2, 150, -1, -1);
  textout_centre_ex(b, small, s.shown_name.c_str(), W / 2, 200, white, -1);

  const double part = s.job.total_frames > 0 ? double(s.job.frames_done) / double(s.job.total_frames) : 0.0;
  rectfill(b, BAR_X, BAR_Y, BAR_X + BAR_W, BAR_Y + BAR_H, dark);
  rect(b, BAR_X, BAR_Y, BAR_X + BAR_W, BAR_Y + BAR_H, white);
  const int filled = std::clamp(int(part * (BAR_W - 4)), 0, BAR_W - 4);
  if (filled > 0) rectfill(b, BAR_X + 2, BAR_Y + 2, BAR_X + 2 + filled, BAR_Y + BAR_H - 2, makecol(90, 200, 110));

  char line[128];
  if (s.status == export_status::running) {
    const double left = export_seconds_left(s.job, s.seconds_spent);
    if (left < 0) {
      std::snprintf(line, sizeof line, "%d%%", int(part * 100));
    } else {
      const long secs = long(left + 0.5);
      std::snprintf(line, sizeof line, "%d%%   %ld:%02ld left", int(part * 100), secs / 60, secs % 60);
    }
    textout_centre_ex(b, small, line, W / 2, BAR_Y + BAR_H + 12, white, -1);
    textout_centre_ex(b, small, "Escape cancels", W / 2, BAR_Y + BAR_H + 40, white, -1);
  } else if (s.status == export_status::failed) {
    textout_centre_ex(b, small, s.job.error.c_str(), W / 2, BAR_Y + BAR_H + 12, white, -1);
    textout_centre_ex(b, small, "Press a key", W / 2, BAR_Y + BAR_H + 40, white, -1);
  } else {
    textout_centre_ex(b, small, "Press a key", W / 2, BAR_Y + BAR_H + 40, white, -1);
  }
}

namespace {

int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct character_owner {
  character c;
  ~character_owner() { character_free(&c); }
};

}  // namespace

void export_replay_on_screen(const std::string &replay_path, export_sources src, const input_sources &keys) {
  export_screen s;
  s.data = src.data;
  s.backdrop = copy_picture(back_buffer, DIM_LEVEL);
  const std::string target = export_file_name_for(replay_path);
  s.shown_name = target;

  character_owner hero;
  src.chr = nullptr;
  if (character_count > 0 && characters) {
    const int index = character_selected >= 0 && character_selected < character_count ? character_selected : 0;
    character_init(&hero.c, characters[index].name, characters[index].uses_datafile);
    if (character_load_frames(&hero.c)) {
      character_load_sounds(&hero.c);
      src.chr = &hero.c;
    }
  }

  std::string error;
  if (!player_files_kept() || !make_folders(VIDEOS_DIR)) {
    s.status = export_status::failed;
    s.job.error = "The videos folder cannot be made.";
  } else if (!export_begin(s.job, replay_path, target, src, error)) {
    s.status = export_status::failed;
    s.job.error = error;
  }
  log_msg("  video of %s to %s", replay_path.c_str(), target.c_str());
  run_screen(keys, [&s](const screen_input &in) { return export_screen_step(s, in, steady_ms); },
             [&s](BITMAP *b) { draw_export_screen(s, b); });
  if (s.cancelled) log_msg("  video cancelled");
  else if (s.status == export_status::finished) log_msg("  video written");
  else log_msg("  *** video failed: %s", s.job.error.c_str());
  export_abandon(s.job);
}
