/*
 * make_test_replay fills a two-entry replay with the given name, results and seed, plus fixed
 * settings. write_test_replay saves that replay under the folder and file name given.
 */
#include "support/replay_files.h"

#include <cstdio>
#include <cstring>

replay_ptr make_test_replay(const char *name, int32_t score, int32_t floor, int32_t combo, int32_t seed) {
  replay_ptr r(replay_create(2));
  std::snprintf(r->name, sizeof r->name, "%s", name);
  r->score = score, r->floor = floor, r->combo = combo;
  r->floor_shrink = 1, r->floor_size = 1, r->start_speed = 5, r->speed_increase = 1, r->gravity = 1;
  r->rejump = 1, r->seed = seed;
  r->entries[0] = {0x02, 40};
  r->entries[1] = {REPLAY_END_MARK, 0};
  r->entry_count = 2;
  return r;
}

bool write_test_replay(const std::string &folder, const std::string &file_name, const char *name, int32_t score,
                       int32_t floor, int32_t combo, int32_t seed) {
  replay_ptr r = make_test_replay(name, score, floor, combo, seed);
  // Success means save_replay returned 0.
  return save_replay(folder, file_name, *r, 2, true) == 0;
}
