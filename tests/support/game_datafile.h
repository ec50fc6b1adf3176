// Loads a datafile of the built game folder at 16-bit colour, as the game does, for tests that
// read or draw real content. Returns nullptr if it does not load; the caller unloads it.
#pragma once

#include <allegro.h>

#include <string>

#include "base/data_password.h"
#include "media/data_index.h"

inline DATAFILE *load_game_datafile(const std::string &name = MAIN_DATAFILE,
                                    const char *password = data_password()) {
  set_color_depth(16);
  packfile_password(password);
  DATAFILE *d = load_datafile((std::string(SKYHOP_GAME_DIR) + "/" + name).c_str());
  packfile_password(nullptr);
  return d;
}
