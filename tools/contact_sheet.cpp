// contact_sheet GAME_DIR OUT_DIR
// Loads the game's main datafile as the game does (16-bit colour, full conversion) and renders
// every picture, labelled with its index, into OUT_DIR/contact_sheet.png, and a sample of each
// font (with its special glyphs) into OUT_DIR/font_50.png .. font_54.png. For reviewing art.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/data_password.h"
#include "media/data_index.h"
#include "media/png.h"

namespace {

constexpr int SHEET_W = 1280;

// Counts entries up to the DAT_END terminator, which is excluded.
int object_count(const DATAFILE *d) {
  int n = 0;
  while (d[n].type != DAT_END) n++;
  return n;
}

// Fills the area with alternating 8x8 grey squares, so masked pixels of a picture drawn over it
// stay visible; squares at the right and bottom edges are clipped to w and h.
void checker(BITMAP *b, int x0, int y0, int w, int h) {
  for (int y = 0; y < h; y += 8)
    for (int x = 0; x < w; x += 8)
      rectfill(b, x0 + x, y0 + y, x0 + std::min(x + 7, w - 1), y0 + std::min(y + 7, h - 1),
               ((x + y) / 8) % 2 ? makecol(150, 150, 160) : makecol(120, 120, 130));
}

bool write_contact_sheet(DATAFILE *d, const std::string &out) {
  FONT *label = static_cast<FONT *>(d[FONT_SMALL].dat);
  const int n = object_count(d);
  // Lay out first to know the height: pictures wider than 320 are shown at half size.
  struct Place { int index, x, y, w, h; };
  std::vector<Place> places;
  int x = 8, y = 8, row_h = 0;
  for (int i = 0; i < n; i++) {
    if (d[i].type != DAT_BITMAP) continue;
    auto *b = static_cast<BITMAP *>(d[i].dat);
    int w = b->w, h = b->h;
    // For example, a 640x480 picture is placed as 320x240.
    if (w > 320) { w /= 2; h /= 2; }
    // A picture wraps to a new row when it plus the 8-pixel margin would pass the sheet edge; the
    // row drops by its tallest picture plus 22 pixels for the labels.
    if (x + w + 8 > SHEET_W) { x = 8; y += row_h + 22; row_h = 0; }
    // The extra 12 pixels leave room for the index label above the picture.
    places.push_back({i, x, y + 12, w, h});
    // Advancing by at least 30 pixels leaves room for the label beside a narrow picture.
    x += std::max(w, 30) + 10;
    row_h = std::max(row_h, h);
  }
  // The height comes from the last row placed in the layout pass.
  BITMAP *sheet = create_bitmap_ex(16, SHEET_W, y + row_h + 30);
  clear_to_color(sheet, makecol(60, 60, 70));
  for (const Place &p : places) {
    auto *b = static_cast<BITMAP *>(d[p.index].dat);
    checker(sheet, p.x, p.y, p.w, p.h);
    // A width equal to the source's means the picture was not halved, so it is drawn unscaled;
    // both paths skip mask-coloured pixels so the checker shows through.
    if (p.w == b->w) draw_sprite(sheet, b, p.x, p.y);
    else masked_stretch_blit(b, sheet, 0, 0, b->w, b->h, p.x, p.y, p.w, p.h);
    textprintf_ex(sheet, label, p.x, p.y - 11, makecol(255, 255, 160), -1, "%d%s", p.index,
                  p.w == b->w ? "" : " (1/2)");
  }
  PALETTE pal;
  get_palette(pal);
  const bool ok = save_bitmap(out.c_str(), sheet, pal) == 0;
  destroy_bitmap(sheet);
  return ok;
}

bool write_font_sample(DATAFILE *d, int index, const std::string &out) {
  // Entries are looked up by index - FONT_CREDITS, so index must lie in the
  // FONT_CREDITS..FONT_SCROLLER range that main loops over.
  static const char *const names[] = {"credits font", "menu font", "big font", "small font",
                                      "scroller font"};
  FONT *f = static_cast<FONT *>(d[index].dat);
  FONT *label = static_cast<FONT *>(d[FONT_SMALL].dat);
  // Colour fonts keep their own colours when drawn with colour -1; other fonts get a light band
  // and dark ink.
  const bool colour = is_color_font(f);
  const int h = text_height(f);
  const char *lines[] = {
      " !\"#$%&'()*+,-./0123456789:;<=>?",
      "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
      "`abcdefghijklmnopqrstuvwxyz{|}~",
      index == FONT_MENU ? "Glosnosc: }}}}}}{{{{  Postac" :
      index == FONT_BIG ? "wynik: 12345   ABC \xA4  %" :
      index == FONT_SCROLLER ? "~ nowy profil   } folder   { plik.skr" :
      index == FONT_SMALL ? "1. Hopster   12345   profile: guest" : "CZY NA PEWNO CHCESZ WYJSC? 42",
  };
  // The height covers the 24-pixel header, four lines of h + 6 pixels each and a 10-pixel bottom
  // margin.
  BITMAP *b = create_bitmap_ex(16, 640, 24 + 4 * (h + 6) + 10);
  clear_to_color(b, makecol(70, 110, 170));
  rectfill(b, 0, 0, 639, 17, makecol(40, 40, 50));
  textprintf_ex(b, label, 6, 4, makecol(255, 255, 255), -1, "font %d: %s, %s, height %d", index,
                names[index - FONT_CREDITS], colour ? "own colours" : "drawn in any colour", h);
  for (int i = 0; i < 4; i++) {
    const int y = 24 + i * (h + 6);
    if (colour) {
      textout_ex(b, f, lines[i], 8, y, -1, -1);
    } else {
      rectfill(b, 4, y - 1, 635, y + h, makecol(250, 240, 215));
      textout_ex(b, f, lines[i], 8, y, makecol(30, 20, 10), -1);
    }
  }
  PALETTE pal;
  get_palette(pal);
  const bool ok = save_bitmap(out.c_str(), b, pal) == 0;
  destroy_bitmap(b);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: contact_sheet GAME_DIR OUT_DIR\n");
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  register_png();
  set_uformat(U_ASCII);  // byte 0xA4 is the big font's delete mark
  set_color_depth(16);
  set_color_conversion(COLORCONV_TOTAL);
  const std::string game = argv[1], out = argv[2];
  // The password is set only while the datafile loads and is cleared afterwards.
  packfile_password(data_password());
  DATAFILE *d = load_datafile((game + "/data/data.dat").c_str());
  packfile_password(nullptr);
  if (!d) {
    std::fprintf(stderr, "contact_sheet: cannot load %s/data/data.dat\n", game.c_str());
    return 1;
  }
  bool ok = write_contact_sheet(d, out + "/contact_sheet.png");
  for (int i = FONT_CREDITS; i <= FONT_SCROLLER; i++)
    ok &= write_font_sample(d, i, out + "/font_" + std::to_string(i) + ".png");
  unload_datafile(d);
  return ok ? 0 : 1;
}
