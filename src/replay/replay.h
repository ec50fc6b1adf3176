// A replay: the rules settings, the seed and the run-length coded input stream that reproduce a
// game, plus its claimed results, texts for the player and timing samples of the live run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

inline constexpr int32_t REPLAY_CAPACITY = 64000;   // entries of a new recording
inline constexpr int32_t REPLAY_SPARE_ENTRIES = 4;  // allocated beyond entry_count
inline constexpr uint8_t REPLAY_INPUT_MASK = 0x93;  // left, right, jump and the end-mark bit
inline constexpr uint8_t REPLAY_END_MARK = 0x80;
inline constexpr int REPLAY_SAMPLES = 100;
inline constexpr int REPLAY_LAST_SAMPLE = REPLAY_SAMPLES - 1;

// The replay of the newest game, in the replays folder, replaced by every recorded game.
inline constexpr const char *LAST_GAME_FILE = "last_game.skr";

inline constexpr std::size_t REPLAY_MAGIC_SIZE = 6;
inline constexpr std::size_t REPLAY_NAME_SIZE = 32;
inline constexpr std::size_t REPLAY_DATE_SIZE = 32;
inline constexpr std::size_t REPLAY_COMMENT_SIZE = 42;
inline constexpr std::size_t REPLAY_HEADER_SIZE = 2212;
inline constexpr std::size_t REPLAY_ENTRY_SIZE = 5;
inline constexpr const char *REPLAY_MAGIC = "SKR140";

struct replay_entry {
  uint8_t flags = 0;   // input_flags & REPLAY_INPUT_MASK, or REPLAY_END_MARK
  int32_t repeat = 0;  // further ticks with the same flags
};

struct replay {
  char magic[REPLAY_MAGIC_SIZE] = {};
  int32_t entry_count = 0;  // entries in the stream (the capacity while recording)
  char name[REPLAY_NAME_SIZE] = {};
  char date[REPLAY_DATE_SIZE] = {};
  uint32_t checksum = 0;
  int32_t score = 0, floor = 0, combo = 0, no_combo_floor = 0, lost_combo = 0;
  int32_t ccc[5] = {};
  int32_t js[5] = {};
  int32_t floor_shrink = 0, floor_size = 0, start_speed = 0, speed_increase = 0, gravity = 0;
  int32_t rejump = 0;
  int32_t seed = 0;
  char comment[REPLAY_COMMENT_SIZE] = {};
  int32_t sample_count = 0;
  float clk[REPLAY_SAMPLES] = {}, qpc[REPLAY_SAMPLES] = {}, tme[REPLAY_SAMPLES] = {},
        dns[REPLAY_SAMPLES] = {}, flr[REPLAY_SAMPLES] = {};
  // entry_count + REPLAY_SPARE_ENTRIES entries, fixed at creation.
  std::unique_ptr<replay_entry[]> entries;
  int32_t entries_allocated = 0;
};

// A new record with room for `capacity` entries (plus the spares): magic "SKR140", name
// "Hopster", date "no date", everything else zero. Nothing when the memory cannot be had or the
// capacity is outside 0..REPLAY_CAPACITY.
replay *replay_create(int32_t capacity);
void replay_free(replay *r);

struct replay_deleter {
  void operator()(replay *r) const { replay_free(r); }
};
using replay_ptr = std::unique_ptr<replay, replay_deleter>;

// The entries of the stream there are to read: entry_count, never more than were allocated (a
// record being recorded or loaded from a stranger's file may claim more).
inline int32_t replay_stored_entries(const replay &r) {
  return r.entry_count < r.entries_allocated ? r.entry_count : r.entries_allocated;
}

// Recording half of the replay step: appends this tick's live flags (masked) to the stream while
// the player lives, and rewrites the end mark after the current entry once it has died. A change
// that would leave no room for the end mark extends the current entry instead, so the stream
// keeps the game's length and always fits the file's entry limit.
void replay_record_step(replay &r, int32_t &index, uint8_t live_flags, bool player_alive);

// Playback half: replaces `flags` with the recorded ones. The read position is entry index - 1
// with `used` of its repeats presented; the stream is only read, so a record plays any number of
// times and a position saved and put back plays on exactly as before. Each input is presented
// two ticks after the tick it was recorded in.
void replay_play_step(const replay &r, int32_t &index, int32_t &used, uint8_t &flags);

// True once playback has run past the last entry (every further tick gets no input).
inline bool replay_stream_ended(const replay &r, int32_t index) { return index - 1 >= r.entry_count; }

// Number of ticks a stream covers when played back (entries 0..entry_count-1).
int64_t replay_stream_ticks(const replay &r);

// Timing samples: how fast real time ran while a live game was recorded (50 = real time).
struct timing_clocks {
  int64_t clock_ms = 0;  // monotonic wall clock in milliseconds
  int64_t counter = 0;   // monotonic high-resolution counter
  int64_t counter_frequency = 1;
  int64_t seconds = 0;   // calendar time
};
timing_clocks read_timing_clocks();

struct timing_window {
  int32_t ticks = 0;
  timing_clocks start;
  int32_t music_ticks = 0;
  int32_t last_position = 0;
  int32_t music_rate = 0;  // samples per second of the measured music; 0: not measured
  int32_t n = 0;
  float s = 0;
};

void clear_timing_samples(replay &r);
// reference_position < 0: there is no reference voice. Positions are in samples of the music,
// which plays w.music_rate of them per second.
void open_timing_window(timing_window &w, const timing_clocks &now, int32_t reference_position);
void sample_music_position(timing_window &w, int32_t position);
void take_timing_sample(replay &r, timing_window &w, int32_t player_floor, const timing_clocks &now);

// The 32-bit integrity value of everything a game's verification rests on; see replay_file.cpp.
uint32_t replay_checksum(const replay &r);

// The file: 2212-byte header and 5 bytes per entry, little-endian.
std::vector<uint8_t> replay_to_bytes(const replay &r);
// Nothing for a wrong magic, a length that does not match its entry count, a count outside
// 0..REPLAY_CAPACITY, rules settings no game can have, or a checksum mismatch.
replay *replay_from_bytes(const uint8_t *data, std::size_t size);
// The same, without the checksum test: for the fuzz target, which must reach the check with
// content the checksum would turn away.
replay *replay_from_bytes_unverified(const uint8_t *data, std::size_t size);

// Writes the date field: the filler text, then "%2d %3s %4d" over its start.
void replay_write_date(replay &r, const std::tm &local);
// The date field as ISO 8601 ("2026-12-14"), as players' tools read a date; empty when the field
// holds no day of the calendar in the form above ("no date", a stranger's text).
std::string replay_date_iso(const replay &r);

// Returns 0, or -1 when the file cannot be written. The file is replaced safely: written beside
// the target, then renamed over it.
int save_replay(const std::string &folder, const std::string &file_name, replay &r,
                int32_t entry_count, bool with_date);
replay *load_replay(const std::string &path);

// The first max_bytes of a regular file (fewer if it is shorter), opened without waiting on a
// pipe; with follow_links false a link is refused rather than followed.
enum class file_start { read, cannot_open, link, not_a_file };
file_start read_file_start(const std::string &path, std::vector<uint8_t> &out, std::size_t max_bytes,
                           bool follow_links = true);

// What the replay browser shows without loading the file: 2 score, 3 combo, 4 floor.
// 0 unreadable file (or any other `what`), -1000 not a replay, -1001 "SKR001", -1130 "SKR130",
// -1 an entry count no record can be made for.
int32_t replay_file_value(const std::string &path, int what);

// "a/b/c.skr" -> "c.skr".
std::string file_name_without_folder(const std::string &path);
