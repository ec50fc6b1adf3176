// The machine-wide settings record kept at the start of skyhop.cfg, followed there by the
// fifteen high-score tables (the shell loads and saves the whole file). The record and its codec
// live here, at the ground, because every layer reads the live settings.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <string>

inline constexpr int CONFIG_SIZE = 632;
// Only its size is ever taken, when the defaults are made.
inline constexpr const char *COM_DEFAULT_FILE = "data/com/default.dat";

struct config {
  int32_t stars;           // 0 "Lots", 1 "Some", 2 "Brak"; per profile
  uint32_t check;          // integrity value, see config_check
  int32_t rejump;          // 0 off, 1 on; per profile
  int32_t fullscreen;      // 0 window, otherwise full screen (-1 after a failed window)
  int32_t floor_shrink;    // custom-game rules
  int32_t floor_size;
  int32_t start_speed;
  int32_t speed_increase;
  int32_t gravity;
  int32_t music_volume;    // 0-255 as the library takes it; per profile
  int32_t sound_volume;    // per profile
  int32_t replay_sort;     // sort column of the replay browser
  char date_text_1[16];
  char date_text_2[16];
  char web_address[256];
  char com_file_name[256];
  int32_t com_file_size;
  char last_profile[32];
  int32_t times_started;
};

// The live settings for the whole run.
extern config current_config;

// The replay browser's sort order: config_write stores it, config_read sets it.
extern int replay_browser_sort;

void config_defaults(config &cfg);

// Integrity value over every field except check, replay_sort, last_profile and times_started,
// so the game can change those freely.
uint32_t config_check(const config &cfg);

// Field-by-field codec of the 632-byte record (check is stored as it stands in cfg).
void config_encode(const config &cfg, uint8_t out[CONFIG_SIZE]);
void config_decode(config &cfg, const uint8_t in[CONFIG_SIZE]);

// The web address as text; the stored field need not hold a terminator.
std::string config_web_address(const config &cfg);

// Sets replay_sort from the browser, computes check, writes the record. False on a short write.
bool config_write(config &cfg, PACKFILE *file);
// Reads the record; a short read or a wrong check resets it to the defaults. Either way the
// browser's sort order is taken from replay_sort. Returns whether the stored record was kept.
bool config_read(config &cfg, PACKFILE *file);

