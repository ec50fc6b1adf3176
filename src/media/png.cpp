#include "media/png.h"

#include <loadpng.h>

#include <cstdio>

#include "base/display.h"
#include "base/log.h"

int screenshot_counter = 0;

void register_png() {
  // Registers the ".png" file type and the 'PNG ' datafile object type in one go.
  loadpng_init();
}

int save_screenshot(BITMAP *picture) {
  char name[64];
  int number;
  // The bound is tested after every try, so the last number ever written is 9998, and once the
  // counter has passed 9999 nothing more is written in this run.
  do {
    number = screenshot_counter;
    std::snprintf(name, sizeof name, "screenshots/skyhoppy_%04d.png", number);
    screenshot_counter++;
    if (screenshot_counter > SCREENSHOT_LAST_NUMBER) {
      log_msg("*** Za duzo screenshotow w ich folderze! Usun kilka i sprobuj ponownie.      ");
      return -1;
    }
  } while (exists(name));
  if (!picture) return number;
  PALETTE palette;
  get_palette(palette);
  BITMAP *whole = create_sub_bitmap(picture, 0, 0, picture->w, picture->h);
  if (whole) {
    save_bitmap(name, whole, palette);
    destroy_bitmap(whole);
  }
  return number;
}

int save_screenshot() { return save_screenshot(back_buffer); }
