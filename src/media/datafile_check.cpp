#include "media/datafile_check.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

#include "media/png.h"

namespace {

constexpr int32_t UNICODE_LAST = 0x10FFFF;
constexpr int OLD_FONT_GLYPHS = 224;  // the glyph count of the library's two old font layouts

// Reads one stream (the whole file, or one object's bytes) and remembers the first read that
// came up short; every value read after that is 0 and every check fails. Everything read is
// kept as read, for the copy the library loads when the file was compressed.
struct walker {
  PACKFILE *f;
  bool *packed;  // set once any part of the file turns out to be compressed
  std::string copy;
  bool ok = true;

  walker(PACKFILE *file, bool *packed_flag) : f(file), packed(packed_flag) {}

  bool bytes(unsigned char *out, long n) {
    if (ok && pack_fread(out, n, f) != n) ok = false;
    if (ok) copy.append(reinterpret_cast<const char *>(out), std::size_t(n));
    return ok;
  }
  bool skip(int64_t n) {
    unsigned char scrap[4096];
    if (n < 0) ok = false;
    while (ok && n > 0) {
      const long piece = n < int64_t(sizeof scrap) ? long(n) : long(sizeof scrap);
      bytes(scrap, piece);
      n -= piece;
    }
    return ok;
  }
  // An unsigned number of n bytes (up to 4). Object headers and most fields are big-endian;
  // sprite runs little-endian.
  uint32_t number(int n, bool big_endian) {
    unsigned char b[4] = {};
    if (!bytes(b, n)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v |= uint32_t(b[i]) << (8 * (big_endian ? n - 1 - i : i));
    return v;
  }
  uint32_t u8() { return number(1, true); }
  uint32_t be16() { return number(2, true); }
  uint32_t be32() { return number(4, true); }
  uint32_t le16() { return number(2, false); }
  uint32_t le32() { return number(4, false); }
};

// The limits of a picture file; a glyph may also be empty. Sizes are read as 16-bit numbers.
bool size_acceptable(int64_t w, int64_t h, bool empty_allowed) {
  if (empty_allowed && (w == 0 || h == 0)) return w <= PNG_MAX_SIDE && h <= PNG_MAX_SIDE;
  return png_size_within_limits(uint32_t(w), uint32_t(h));
}

// Bytes a stored pixel takes at the depth as stored (negative: with alpha), or 0 for a depth
// the library cannot make a picture of. A 32-bit picture without alpha is stored as RGB.
int stored_pixel_bytes(int bits) {
  switch (bits) {
    case 8: return 1;
    case 15: case 16: return 2;
    case 24: case 32: return 3;
    case -32: return 4;
    default: return 0;
  }
}

// Width, height and pixels of a picture whose depth was read before.
bool picture(walker &r, int bits, bool empty_allowed) {
  const int64_t w = r.be16(), h = r.be16();
  const int pixel = stored_pixel_bytes(bits);
  return r.ok && pixel != 0 && size_acceptable(w, h, empty_allowed) && r.skip(w * h * pixel);
}

bool bitmap_object(walker &r) { return picture(r, int16_t(r.be16()), false); }

// An RLE sprite: the library unpacks the rows into a block of the size the object gives, without
// checking either, and draws the sprite once at load to change its depth. So the rows must end
// within the width, and what they unpack to must fit the block.
bool rle_object(walker &r) {
  const int bits = int16_t(r.be16());
  const int64_t w = r.be16(), h = r.be16();
  const int64_t size = int32_t(r.be32());
  const int pixel = stored_pixel_bytes(bits);
  if (!r.ok || pixel == 0 || !size_acceptable(w, h, false) || size < 0) return false;
  const int unit = bits == 8 ? 1 : (bits == 15 || bits == 16) ? 2 : 4;  // a code or a pixel, unpacked
  // No sprite of this size needs more than a code and a pixel for every pixel and an end per row.
  if (size > (2 * w + 1) * h * unit) return false;
  int64_t unpacked = 0;
  for (int64_t y = 0; y < h; y++) {
    int64_t x = 0;
    for (;;) {
      int64_t code;
      bool row_end;
      if (unit == 1) {
        code = int8_t(r.u8());
        row_end = code == 0;
      } else if (unit == 2) {
        const uint32_t v = r.le16();
        code = int16_t(v);
        row_end = v == MASK_COLOR_16;
      } else {
        const uint32_t v = r.le32();
        code = int32_t(v);
        row_end = v == MASK_COLOR_32;
      }
      if (!r.ok) return false;
      unpacked += unit;
      if (row_end) break;
      if (code < 0) {
        x -= code;  // pixels skipped
      } else {
        x += code;  // a run of pixels that follow
        unpacked += code * unit;
        if (x <= w && !r.skip(code * pixel)) return false;
      }
      if (x > w || unpacked > size) return false;
    }
  }
  // 8-bit rows are stored as the block itself: the library reads all of it.
  return unpacked <= size && (unit != 1 || r.skip(size - unpacked));
}

// Fonts: the two old layouts (224 glyphs of fixed height; up to 224 8-bit pictures until the
// object ends) and ranges of mono or colour glyphs. The library leaves a font of no ranges half
// made (destroying it crashes) and joins ranges of the two kinds as if they were one.
bool font_object(walker &r) {
  const int height = int16_t(r.be16());
  if (!r.ok) return false;
  if (height > 0) return r.skip(int64_t(OLD_FONT_GLYPHS) * height);
  if (height < 0) {
    for (int i = 0; i < OLD_FONT_GLYPHS && !pack_feof(r.f); i++)
      if (!picture(r, 8, true)) return false;
    return true;
  }
  const uint32_t ranges = r.be16();
  if (!r.ok || ranges == 0) return false;
  int kind = -1;
  for (uint32_t i = 0; i < ranges; i++) {
    int depth = int(r.u8());
    const bool mono = depth == 1 || depth == 255;
    if (depth == 0) depth = 8;  // older files mark colour glyphs so
    const int32_t first = int32_t(r.be32()), last = int32_t(r.be32());
    if (!r.ok || first < 0 || last < first || last > UNICODE_LAST) return false;
    if (kind != -1 && kind != int(mono)) return false;
    kind = int(mono);
    for (int64_t c = first; c <= last; c++) {
      if (mono) {
        const int64_t w = r.be16(), h = r.be16();
        if (!r.ok || !size_acceptable(w, h, true) || !r.skip((w + 7) / 8 * h)) return false;
      } else if (!picture(r, depth, true)) {
        return false;
      }
    }
  }
  return true;
}

// Depth (negative: stereo), frequency, length in samples, then the samples.
bool sample_object(walker &r) {
  const int bits = int16_t(r.be16());
  r.be16();
  const int64_t length = r.be32();
  const int channels = bits < 0 ? 2 : 1;
  const int depth = bits < 0 ? -bits : bits;
  if (!r.ok || (depth != 8 && depth != 16)) return false;
  const int64_t bytes = length * channels * (depth / 8);
  return bytes <= INT32_MAX && r.skip(bytes);
}

// Beat divisions, then the library's fixed number of tracks, each its length and bytes.
bool midi_object(walker &r) {
  r.be16();
  for (int t = 0; t < MIDI_TRACKS; t++) {
    const int32_t length = int32_t(r.be32());
    if (!r.ok || length < 0 || !r.skip(length)) return false;
  }
  return true;
}

bool objects(walker &r, int nesting);

void append_be32(std::string &s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
}

// One object: its two sizes, then its data as the loader of its type reads it. The library
// opens the object the same way and hands its loaders the size found here. The copy gets the
// object uncompressed: its bytes as far as they go, and that length as both sizes.
bool object(walker &parent, int32_t type, int nesting) {
  PACKFILE *chunk = pack_fopen_chunk(parent.f, FALSE);
  if (!chunk) return false;
  if (chunk->normal.flags & PACKFILE_FLAG_PACK) *parent.packed = true;
  walker r(chunk, parent.packed);
  const int64_t size = chunk->normal.todo;
  bool ok = size >= 0;
  if (ok) {
    switch (type) {
      case DAT_FILE: ok = nesting < DATAFILE_MAX_NESTING && objects(r, nesting + 1); break;
      case DAT_FONT: ok = font_object(r); break;
      case DAT_SAMPLE: ok = sample_object(r); break;
      case DAT_MIDI: ok = midi_object(r); break;
      case DAT_BITMAP: case DAT_C_SPRITE: case DAT_XC_SPRITE: ok = bitmap_object(r); break;
      case DAT_RLE_SPRITE: ok = rle_object(r); break;
      // The game copies a palette whole.
      case DAT_PALETTE: ok = size >= int64_t(sizeof(PALETTE)) && r.skip(size); break;
      // Everything else is read as a block of its size (a picture object is checked as it loads).
      default: ok = r.skip(size); break;
    }
  }
  // What the loader leaves unread, up to the object's size, belongs to the object all the same.
  unsigned char rest[4096];
  for (int64_t left = size - int64_t(r.copy.size()); ok && left > 0;) {
    const long n = pack_fread(rest, left < int64_t(sizeof rest) ? long(left) : long(sizeof rest), chunk);
    r.copy.append(reinterpret_cast<const char *>(rest), std::size_t(n > 0 ? n : 0));
    if (n <= 0) break;
    left -= n;
  }
  pack_fclose_chunk(chunk);
  if (!ok || pack_ferror(parent.f) || r.copy.size() > INT32_MAX) return false;
  append_be32(parent.copy, uint32_t(r.copy.size()));
  append_be32(parent.copy, uint32_t(r.copy.size()));
  parent.copy += r.copy;
  return true;
}

// A count, then that many objects, each after its properties. An object of the end marker's type
// would be handed to an empty slot of the library's loader table.
bool objects(walker &r, int nesting) {
  const int32_t count = int32_t(r.be32());
  if (!r.ok || count < 0) return false;
  for (int32_t c = 0; c < count;) {
    const int32_t type = int32_t(r.be32());
    if (!r.ok || type == DAT_END) return false;
    if (type == DAT_PROPERTY) {
      r.be32();
      if (!r.skip(int32_t(r.be32()))) return false;
      continue;
    }
    if (!object(r, type, nesting)) return false;
    c++;
  }
  return true;
}

// Walks the datafile; on success copy holds it as an uncompressed datafile (without the first
// magic number) and packed says whether any of it was compressed.
bool walk(const char *path, std::string &copy, bool &packed) {
  PACKFILE *f = pack_fopen(path, F_READ_PACKED);
  if (!f) return false;
  packed = (f->normal.flags & PACKFILE_FLAG_PACK) != 0;
  walker r(f, &packed);
  // A path naming an object inside a datafile ("file.dat#NAME") opens that object's data: the
  // library reads it as a datafile when it is one, with no magic number first.
  bool ok;
  if ((f->normal.flags & PACKFILE_FLAG_CHUNK) && !(f->normal.flags & PACKFILE_FLAG_EXEDAT)) {
    packed = true;  // the copy needs the magic number the object's data lacks
    r.copy = "ALL.";
    ok = _packfile_type == DAT_FILE && objects(r, 1);
  } else {
    ok = int32_t(r.be32()) == DAT_MAGIC && objects(r, 0);
  }
  pack_fclose(f);
  copy = std::move(r.copy);
  return ok;
}

}  // namespace

bool datafile_well_formed(const char *path) {
  std::string copy;
  bool packed = false;
  return walk(path, copy, packed);
}

DATAFILE *load_walked_datafile(const char *path) {
  std::string copy;
  bool packed = false;
  if (!walk(path, copy, packed)) return nullptr;
  if (!packed) return load_datafile(path);
  // The library's decompressor starts from a partly uninitialised window, so damaged compressed
  // data may come out different at every reading: the library is given the bytes the walk
  // approved, as an uncompressed datafile in memory, never the file a second time.
  const int fd = memfd_create("skyhop-datafile", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  copy.insert(0, "slh.");
  bool written = true;
  for (std::size_t at = 0; written && at < copy.size();) {
    const ssize_t n = write(fd, copy.data() + at, copy.size() - at);
    written = n > 0;
    if (written) at += std::size_t(n);
  }
  DATAFILE *d = nullptr;
  if (written) d = load_datafile(("/proc/self/fd/" + std::to_string(fd)).c_str());
  close(fd);
  return d;
}
