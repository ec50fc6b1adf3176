#include "media/png.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/display.h"
#include "base/log.h"

int screenshot_counter = 0;

bool register_png() {
  // Opened here rather than by the loader at start-up: a replay check never reads a picture, and
  // a score service pays for every library mapped and relocated, once per uploaded file. The
  // handle stays open for the whole run, since the library's loaders are registered with ours.
  static const bool registered = [] {
    void *library = dlopen(SKYHOP_LOADPNG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    // Registers the ".png" file type and the 'PNG ' datafile object type in one go.
    using init_function = int (*)();
    const auto init = reinterpret_cast<init_function>(dlsym(library, "loadpng_init"));
    if (!init) return false;
    init();
    return true;
  }();
  return registered;
}

bool png_size_acceptable(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return true;
  unsigned char head[24];
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (got < 8 || std::memcmp(head, signature, 8) != 0) return true;
  // The header chunk comes first: length, "IHDR", then width and height, big-endian. A file too
  // short to hold them is left to the library, which refuses it.
  if (got < sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0) return true;
  auto be32 = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | uint32_t(head[at + 3]);
  };
  const uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0 || w > uint32_t(PNG_MAX_SIDE) || h > uint32_t(PNG_MAX_SIDE)) return false;
  return uint64_t(w) * uint64_t(h) <= uint64_t(PNG_MAX_PIXELS);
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
