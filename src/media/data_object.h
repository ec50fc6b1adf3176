// The objects of the main datafile as the screens draw them. Without a datafile (screens driven
// headless) or for an index outside it a picture is none and a font is the library's own, so a
// screen still runs and draws its texts.
#pragma once

#include <allegro.h>

#include "media/data_index.h"

inline BITMAP *data_picture(DATAFILE *data, int index) {
  if (!data || index < 0 || index >= MAIN_OBJECT_COUNT) return nullptr;
  return static_cast<BITMAP *>(data[index].dat);
}

inline FONT *data_font(DATAFILE *data, int index) {
  if (!data || index < 0 || index >= MAIN_OBJECT_COUNT) return font;
  return static_cast<FONT *>(data[index].dat);
}
