// asset_gen ASSETS_DIR STAGE_DIR
// Draws every datafile object of the game into numbered source files under STAGE_DIR/{loading,data,sfx}
// and writes a manifest per datafile ("TYPE FILE" per line, in object order) for pack_datafile.sh.
// Runs with the library's no-display driver, so it works on build machines without X.
#include <allegro.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The main datafile has this many objects: index 0 is the palette, and 1 to 139 are pictures or
// fonts, in that order in its manifest.
constexpr int MAIN_OBJECT_COUNT = 140;  // indices 0 .. 139
// Objects FIRST_FONT to LAST_FONT inclusive (five of them) become grid fonts; every other index
// from 1 up becomes a picture card.
constexpr int FIRST_FONT = 50;
constexpr int LAST_FONT = 54;
constexpr int SFX_COUNT = 22;

// Files are numbered in the order add is called, so call order defines object order; the manifest
// file opens on construction and closes when the Manifest leaves its scope.
struct Manifest {
  std::string dir;
  std::ofstream out;
  int next = 0;
  explicit Manifest(const std::string &d) : dir(d), out(d + "/manifest") {}
  std::string add(const char *type, const std::string &stem, const char *ext) {
    char name[64];
    // The three-digit counter keeps names sorted in object order, e.g. the fourth add with stem
    // "image" gives "003_image.bmp".
    std::snprintf(name, sizeof name, "%03d_%s.%s", next++, stem.c_str(), ext);
    out << type << ' ' << name << '\n';
    return dir + "/" + name;
  }
};

void make_palette(PALETTE pal) {
  for (int i = 0; i < 256; i++) {
    if (i < 216) {
      // The first 216 entries form a 6x6x6 cube on the 0..63 palette scale with i = 36r + 6g + b,
      // e.g. i = 215 gives 5*63/5 = 63 for all three.
      pal[i].r = (i / 36) * 63 / 5;
      pal[i].g = ((i / 6) % 6) * 63 / 5;
      pal[i].b = (i % 6) * 63 / 5;
    } else {
      // The last 40 entries are a grey ramp from 0 at i = 216 to 63 at i = 255.
      int g = (i - 216) * 63 / 39;
      pal[i].r = pal[i].g = pal[i].b = g;
    }
  }
  pal[0].r = pal[0].g = pal[0].b = 0;
}

bool save_palette_image(const std::string &path, PALETTE pal) {
  BITMAP *b = create_bitmap_ex(8, 16, 16);
  // A 16x16 image holds each palette index once, row by row, so the saved file carries the whole
  // palette.
  for (int i = 0; i < 256; i++) putpixel(b, i % 16, i / 16, i);
  bool ok = save_bitmap(path.c_str(), b, pal) == 0;
  destroy_bitmap(b);
  return ok;
}

// A placeholder picture: a framed colour card with its index written on it.
bool save_card(const std::string &path, int index, int w, int h) {
  BITMAP *b = create_bitmap_ex(24, w, h);
  // Multiplying by 47 spreads neighbouring indices across the hue circle, e.g. index 1 gives 47
  // degrees and index 2 gives 94.
  int hue = (index * 47) % 360;
  int r, g, bl;
  hsv_to_rgb(float(hue), 0.5f, 0.9f, &r, &g, &bl);
  // Magenta is the library's mask colour for 24-bit bitmaps, so the one-pixel outer edge stays
  // transparent.
  clear_to_color(b, makecol_depth(24, 255, 0, 255));
  rectfill(b, 1, 1, w - 2, h - 2, makecol_depth(24, r, g, bl));
  rect(b, 1, 1, w - 2, h - 2, makecol_depth(24, 40, 40, 60));
  textprintf_centre_ex(b, font, w / 2, h / 2 - 4, makecol_depth(24, 20, 20, 30), -1, "%d", index);
  bool ok = save_bitmap(path.c_str(), b, nullptr) == 0;
  destroy_bitmap(b);
  return ok;
}

// An 8-bit grid font (border 255, background 0, ink 1) covering 0x20..0xFF from the built-in font.
bool save_grid_font(const std::string &path, int scale) {
  const int first = 0x20, last = 0xFF, count = last - first + 1, per_row = 16;
  const int cw = 8 * scale, ch = 8 * scale;
  const int rows = (count + per_row - 1) / per_row;
  // Cells are separated by one-pixel border lines, plus one closing line, e.g. at scale 1: 16*9+1
  // = 145 by 14*9+1 = 127 for the 224 characters.
  BITMAP *grid = create_bitmap_ex(8, per_row * (cw + 1) + 1, rows * (ch + 1) + 1);
  BITMAP *glyph = create_bitmap_ex(8, 8, 8);
  clear_to_color(grid, 255);
  int old_format = get_uformat();
  // ASCII mode makes each byte of s one glyph, so codes 0x80..0xFF are drawn singly; the previous
  // format is restored after the loop.
  set_uformat(U_ASCII);
  for (int i = 0; i < count; i++) {
    int x = 1 + (i % per_row) * (cw + 1), y = 1 + (i / per_row) * (ch + 1);
    clear_to_color(glyph, 0);
    char s[2] = {char(first + i), 0};
    textout_ex(glyph, font, s, 0, 0, 1, 0);
    // Each 8x8 glyph is scaled up to fill its cw by ch cell.
    stretch_blit(glyph, grid, 0, 0, 8, 8, x, y, cw, ch);
  }
  set_uformat(old_format);
  PALETTE pal;
  make_palette(pal);
  // Ink (index 1) shows as white and the border (255) as yellow.
  pal[1].r = pal[1].g = pal[1].b = 63;
  pal[255].r = 63; pal[255].g = 63; pal[255].b = 0;
  bool ok = save_bitmap(path.c_str(), grid, pal) == 0;
  destroy_bitmap(glyph);
  destroy_bitmap(grid);
  return ok;
}

// Writes the low `bytes` bytes of v, least significant first, as the WAV header fields need.
void put_le(std::ofstream &f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) f.put(char((v >> (8 * i)) & 0xFF));
}

// A short mono 22050 Hz tone whose pitch rises with the index.
bool save_tone_wav(const std::string &path, int index, double seconds) {
  const int rate = 22050;
  // Each sample is 16-bit, so the data holds 2n bytes, e.g. 0.25 s gives 5512 samples and 11024
  // bytes.
  const int n = int(rate * seconds);
  std::ofstream f(path, std::ios::binary);
  // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
  f.write("RIFF", 4); put_le(f, 36 + n * 2, 4); f.write("WAVEfmt ", 8);
  put_le(f, 16, 4); put_le(f, 1, 2); put_le(f, 1, 2); put_le(f, rate, 4); put_le(f, rate * 2, 4);
  put_le(f, 2, 2); put_le(f, 16, 2); f.write("data", 4); put_le(f, n * 2, 4);
  // Each index raises the pitch by a semitone from 220 Hz, e.g. index 12 gives 440 Hz.
  double freq = 220.0 * std::pow(2.0, index / 12.0);
  for (int i = 0; i < n; i++) {
    // The amplitude falls linearly from 0.4 of full scale to zero at the last sample.
    double env = 1.0 - double(i) / n;
    double v = std::sin(2 * M_PI * freq * i / rate) * env * 0.4;
    // Going through int16_t and masking keeps the two's-complement low 16 bits of negative
    // samples.
    put_le(f, uint32_t(int16_t(v * 32767)) & 0xFFFF, 2);
  }
  return bool(f);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: asset_gen ASSETS_DIR STAGE_DIR\n");
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  std::string stage = argv[2];
  bool ok = true;
  PALETTE pal;
  make_palette(pal);

  {
    std::string dir = stage + "/loading";
    // The mkdir result is not checked; an existing directory is reused.
    mkdir(dir.c_str(), 0755);
    Manifest m(dir);
    ok &= save_palette_image(m.add("PAL", "palette", "bmp"), pal);
    ok &= save_card(m.add("BMP", "logo", "bmp"), 1, 320, 160);
  }
  {
    std::string dir = stage + "/data";
    mkdir(dir.c_str(), 0755);
    Manifest m(dir);
    ok &= save_palette_image(m.add("PAL", "palette", "bmp"), pal);
    for (int i = 1; i < MAIN_OBJECT_COUNT; i++) {
      // Index 52 is drawn at scale 2, giving 16x16 cells.
      if (i >= FIRST_FONT && i <= LAST_FONT)
        ok &= save_grid_font(m.add("FONT", "font", "pcx"), i == 52 ? 2 : 1);
      else
        ok &= save_card(m.add("BMP", "image", "bmp"), i, 64, 48);
    }
  }
  {
    std::string dir = stage + "/sfx";
    mkdir(dir.c_str(), 0755);
    Manifest m(dir);
    // Sounds 20 and 21 last 2 seconds and the rest 0.25 s; the manifest lists them as OGG although
    // WAV files are written.
    for (int i = 0; i < SFX_COUNT; i++) ok &= save_tone_wav(m.add("OGG", "sound", "wav"), i, i >= 20 ? 2.0 : 0.25);
  }
  // One failed save clears ok, but every remaining file is still attempted.
  if (!ok) {
    std::fprintf(stderr, "asset_gen: failed to write a file under %s\n", stage.c_str());
    return 1;
  }
  return 0;
}
