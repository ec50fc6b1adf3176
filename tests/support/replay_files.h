// Small valid replay files for the screens' tests: a named game with chosen results.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay.h"

// A short valid record: two entries (an input run and the end mark), standard rules.
replay_ptr make_test_replay(const char *name, int32_t score, int32_t floor, int32_t combo, int32_t seed = 7);

// Saves such a record into folder (which ends in "/") as file_name; false if it cannot.
bool write_test_replay(const std::string &folder, const std::string &file_name, const char *name, int32_t score,
                       int32_t floor, int32_t combo, int32_t seed = 7);
