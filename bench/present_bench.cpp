// Cost of putting one 640x480 picture into a window enlarged 2x or 3x, with memory bitmaps: the
// widening into the window-sized picture, and the whole present (that plus the copy into a
// window-sized stand-in for the screen, which leaves out the library's copy to X). The library's
// own stretch stands beside it for comparison. A frame has a 20 ms tick; the present must stay
// well under 2 ms.
#include <benchmark/benchmark.h>

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

#include "base/display.h"

namespace {

struct pictures {
  BITMAP *picture = nullptr;
  BITMAP *target = nullptr;
  BITMAP *stand_in_screen = nullptr;
};

pictures make_pictures(int scale) {
  if (!system_driver) install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(16);
  pictures p;
  p.picture = create_bitmap(640, 480);
  p.target = create_bitmap(640 * scale, 480 * scale);
  p.stand_in_screen = create_bitmap(640 * scale, 480 * scale);
  // A busy picture, so no copy can take a short cut on runs of one colour.
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) putpixel(p.picture, x, y, makecol((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255));
  return p;
}

void free_pictures(pictures &p) {
  destroy_bitmap(p.picture);
  destroy_bitmap(p.target);
  destroy_bitmap(p.stand_in_screen);
}

void BM_EnlargePicture(benchmark::State &state) {
  const int scale = int(state.range(0));
  pictures p = make_pictures(scale);
  for (auto _ : state) {
    enlarge_picture(p.picture, p.target, scale);
    benchmark::ClobberMemory();
  }
  free_pictures(p);
}
BENCHMARK(BM_EnlargePicture)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The present as the window gets it: enlarge, then one blit of the window-sized picture.
void BM_PresentEnlarged(benchmark::State &state) {
  const int scale = int(state.range(0));
  pictures p = make_pictures(scale);
  for (auto _ : state) {
    enlarge_picture(p.picture, p.target, scale);
    blit(p.target, p.stand_in_screen, 0, 0, 0, 0, p.target->w, p.target->h);
    benchmark::ClobberMemory();
  }
  free_pictures(p);
}
BENCHMARK(BM_PresentEnlarged)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_LibraryStretch(benchmark::State &state) {
  const int scale = int(state.range(0));
  pictures p = make_pictures(scale);
  for (auto _ : state) {
    stretch_blit(p.picture, p.target, 0, 0, 640, 480, 0, 0, 640 * scale, 480 * scale);
    benchmark::ClobberMemory();
  }
  free_pictures(p);
}
BENCHMARK(BM_LibraryStretch)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
