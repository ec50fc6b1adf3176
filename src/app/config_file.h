// skyhop.cfg: the config record followed by the fifteen high-score tables, one compressed
// packfile, loaded at start-up and saved after games and at shutdown.
#pragma once

#include "base/config.h"

inline constexpr const char *CONFIG_FILE = "skyhop.cfg";

// Reads skyhop.cfg into current_config and hiscore_tables (start-up).
void config_file_load();
// Writes current_config and hiscore_tables to skyhop.cfg, replacing it only once the new file
// is complete. Returns false (and logs "    *** failed") when it could not be written; the
// callers log what is being saved.
bool config_file_write();
