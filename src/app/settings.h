// skyhop.cfg: the settings record followed by the fifteen high-score tables, one compressed
// packfile, loaded at start-up and saved after games and at shutdown.
#pragma once

#include "base/config.h"

inline constexpr const char *SETTINGS_FILE = "skyhop.cfg";

// Reads skyhop.cfg into current_config and hiscore_tables (start-up).
void settings_load();
// Writes current_config and hiscore_tables to skyhop.cfg, replacing it only once the new file
// is complete. Returns false (and logs "    *** failed") when it could not be written.
bool settings_save();
// The same write without the game-over screen's log line (the shutdown logs its own).
bool settings_write();
