#include "media/png.h"

#include <allegro.h>
#include <loadpng.h>

void register_png() {
  // Registers the ".png" file type and the 'PNG ' datafile object type in one go.
  loadpng_init();
}
