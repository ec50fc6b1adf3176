/*
 * Holds the live settings record and its fixed 632-byte form. config_defaults fills a fresh
 * record, and config_check derives an integrity value from the rule and text fields. config_encode
 * and config_decode move the record to and from bytes in one fixed field order, and config_write
 * and config_read wrap them around a packfile. A stored record is kept only when it was read whole
 * and its check matches; otherwise the defaults are used. Either way, replay_browser_sort stays in
 * step with replay_sort.
 */
#include "base/config.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/fixed_text.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/le_bytes.h"
#include "base/safe_file.h"

config current_config;
int replay_browser_sort = 1;

namespace {

constexpr const char *DEFAULT_WEB_ADDRESS = "https://skyhop.example.org/?src=sk14_game";

// Zero-fills the whole field before writing, so every byte after the terminator is zero.
// config_check and config_encode cover every byte of the field, not just the text. Text longer
// than N-1 characters is cut short.
template <std::size_t N>
void set_text(char (&field)[N], const char *text) {
  std::memset(field, 0, N);
  std::snprintf(field, N, "%s", text);
}

}  // namespace

void config_defaults(config &cfg) {
  cfg = config{};
  cfg.stars = 0;
  cfg.rejump = 1;
  cfg.fullscreen = 0;
  cfg.floor_shrink = 1;
  cfg.floor_size = 1;
  cfg.start_speed = 5;
  cfg.speed_increase = 1;
  cfg.gravity = 1;
  cfg.music_volume = 150;
  cfg.sound_volume = 150;
  cfg.replay_sort = 1;
  set_text(cfg.date_text_1, "2001-12-22");
  set_text(cfg.date_text_2, "1111-22-33");
  set_text(cfg.web_address, DEFAULT_WEB_ADDRESS);
  set_text(cfg.com_file_name, "default.dat");
  struct stat st;
  // A missing default file gives a size of 0, which enters the check like any other size.
  cfg.com_file_size = ::stat(game_file(COM_DEFAULT_FILE).c_str(), &st) == 0 ? int32_t(st.st_size) : 0;
  set_text(cfg.last_profile, "guest");
  cfg.times_started = 0;
  cfg.check = config_check(cfg);
}

uint32_t config_check(const config &cfg) {
  const int32_t ints[] = {cfg.stars,        cfg.fullscreen,   cfg.rejump,      cfg.music_volume,
                          cfg.sound_volume, cfg.floor_size,   cfg.floor_shrink, cfg.gravity,
                          cfg.start_speed,  cfg.speed_increase, cfg.com_file_size};
  uint32_t sum = 0x2f6b1d3au;
  uint32_t position = 0;
  for (int32_t v : ints) {
    // Each value is weighted by its position, so swapping two fields changes the sum. For example,
    // stars=2 at position 0 adds 2*0x9e37. The sum wraps modulo 2^32, and the position carries on
    // into the text bytes, starting at 11.
    sum += (uint32_t(v) + position) * (2 * position + 0x9e37u);
    position++;
  }
  auto add_bytes = [&](const char *field, std::size_t n) {
    for (std::size_t i = 0; i < n; i++) {
      // Sign-extends each byte through signed char, so a byte of 0x80 or above adds the same
      // wrapped value whatever the platform's char signedness.
      uint32_t byte = uint32_t(int32_t(static_cast<signed char>(field[i])));
      sum += byte * (2 * position + 0x9e37u);
      position++;
    }
  };
  add_bytes(cfg.date_text_1, sizeof cfg.date_text_1);
  add_bytes(cfg.date_text_2, sizeof cfg.date_text_2);
  add_bytes(cfg.web_address, sizeof cfg.web_address);
  add_bytes(cfg.com_file_name, sizeof cfg.com_file_name);
  return le_bytes::mix32(sum);
}

void config_encode(const config &cfg, uint8_t out[CONFIG_SIZE]) {
  le_bytes::writer w{out};
  // This order must match config_decode exactly; check sits second, between stars and rejump.
  w.i32(cfg.stars);
  w.u32(cfg.check);
  w.i32(cfg.rejump);
  w.i32(cfg.fullscreen);
  w.i32(cfg.floor_shrink);
  w.i32(cfg.floor_size);
  w.i32(cfg.start_speed);
  w.i32(cfg.speed_increase);
  w.i32(cfg.gravity);
  w.i32(cfg.music_volume);
  w.i32(cfg.sound_volume);
  w.i32(cfg.replay_sort);
  w.bytes(cfg.date_text_1, sizeof cfg.date_text_1);
  w.bytes(cfg.date_text_2, sizeof cfg.date_text_2);
  w.bytes(cfg.web_address, sizeof cfg.web_address);
  w.bytes(cfg.com_file_name, sizeof cfg.com_file_name);
  w.i32(cfg.com_file_size);
  w.bytes(cfg.last_profile, sizeof cfg.last_profile);
  w.i32(cfg.times_started);
}

void config_decode(config &cfg, const uint8_t in[CONFIG_SIZE]) {
  le_bytes::reader r{in};
  cfg.stars = r.i32();
  cfg.check = r.u32();
  cfg.rejump = r.i32();
  cfg.fullscreen = r.i32();
  cfg.floor_shrink = r.i32();
  cfg.floor_size = r.i32();
  cfg.start_speed = r.i32();
  cfg.speed_increase = r.i32();
  cfg.gravity = r.i32();
  cfg.music_volume = r.i32();
  cfg.sound_volume = r.i32();
  cfg.replay_sort = r.i32();
  r.bytes(cfg.date_text_1, sizeof cfg.date_text_1);
  r.bytes(cfg.date_text_2, sizeof cfg.date_text_2);
  r.bytes(cfg.web_address, sizeof cfg.web_address);
  r.bytes(cfg.com_file_name, sizeof cfg.com_file_name);
  cfg.com_file_size = r.i32();
  r.bytes(cfg.last_profile, sizeof cfg.last_profile);
  cfg.times_started = r.i32();
}

std::string config_web_address(const config &cfg) {
  return field_text(cfg.web_address);
}

bool config_write(config &cfg, PACKFILE *file) {
  cfg.replay_sort = replay_browser_sort;
  cfg.check = config_check(cfg);
  uint8_t bytes[CONFIG_SIZE];
  config_encode(cfg, bytes);
  return pack_fwrite(bytes, CONFIG_SIZE, file) == CONFIG_SIZE;
}

bool config_read(config &cfg, PACKFILE *file) {
  // Zero-initialised so a short read decodes zeros rather than stale stack bytes; the record is
  // still rejected because whole is false.
  uint8_t bytes[CONFIG_SIZE] = {};
  bool whole = pack_fread(bytes, CONFIG_SIZE, file) == CONFIG_SIZE;
  config stored{};
  config_decode(stored, bytes);
  bool kept = whole && stored.check == config_check(stored);
  if (kept) {
    cfg = stored;
  } else {
    config_defaults(cfg);
  }
  // last_profile becomes a path, so it must end inside its field whatever the file held; it is
  // not covered by the check, so this changes nothing that is verified.
  cfg.last_profile[sizeof cfg.last_profile - 1] = 0;
  replay_browser_sort = cfg.replay_sort;
  return kept;
}

