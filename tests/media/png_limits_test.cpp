// A PNG from the game folder that claims a picture too large to hold is refused before the
// library reads it (the library does not survive such a picture), and so is one the library would
// give up on partway (it would keep the bitmap it was filling): a sheet on disk and a picture
// object inside a datafile alike. The cases run under the leak checker in the sanitizer build.
#include <allegro.h>
#include <gtest/gtest.h>
#include <loadpng.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "media/png.h"
#include "support/game_run.h"
#include "support/work_dir.h"

namespace {

class PngLimits : public InWorkDir {};

void be32(std::string &s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
}

void png_chunk(std::string &png, const char *type, const std::string &data) {
  be32(png, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()))));
}

std::string png_header(uint32_t w, uint32_t h) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string body = "IHDR";
  be32(body, w);
  be32(body, h);
  body += std::string("\x08\x02\x00\x00\x00", 5);
  be32(png, 13);
  png += body;
  be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()))));
  return png;
}

void append_bytes(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), n);
}
void no_flush(png_structp) {}

// A w x h truecolour picture of stripes, written by the PNG library, interlaced or not.
std::string png_picture(uint32_t w, uint32_t h, bool interlaced) {
  std::string out;
  std::vector<png_byte> pixels(std::size_t(w) * h * 3);
  for (std::size_t i = 0; i < pixels.size(); i++) pixels[i] = png_byte(i * 7 % 251);
  std::vector<png_bytep> rows(h);
  for (uint32_t y = 0; y < h; y++) rows[y] = pixels.data() + std::size_t(y) * w * 3;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(png, &out, append_bytes, no_flush);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

uint32_t be32_at(const std::string &s, std::size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}

// Where the chunk of that type begins (its length field).
std::size_t chunk_at(const std::string &png, const char *type) {
  for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + be32_at(png, at))
    if (png.compare(at + 4, 4, type) == 0) return at;
  return std::string::npos;
}

// The picture with its (one) data chunk holding other bytes under a right checksum.
std::string with_picture_data(const std::string &png, const std::string &data) {
  const std::size_t at = chunk_at(png, "IDAT");
  std::string out = png.substr(0, at);
  png_chunk(out, "IDAT", data);
  return out + png.substr(at + 12 + be32_at(png, at));
}

// The picture's rows as stored (a filter byte before each), taken out of its data chunk.
std::string stored_rows(const std::string &png, std::size_t raw_size) {
  const std::size_t at = chunk_at(png, "IDAT");
  std::string raw(raw_size, '\0');
  uLongf got = uLongf(raw.size());
  uncompress(reinterpret_cast<Bytef *>(raw.data()), &got, reinterpret_cast<const Bytef *>(png.data() + at + 8),
             be32_at(png, at));
  raw.resize(got);
  return raw;
}

std::string compressed(const std::string &raw) {
  std::string out(compressBound(uLong(raw.size())), '\0');
  uLongf size = uLongf(out.size());
  compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.data()), uLong(raw.size()));
  out.resize(size);
  return out;
}

struct Damage {
  const char *what;
  std::string bytes;
  bool reads_cleanly;
};

std::vector<Damage> damaged_pictures() {
  const uint32_t w = 40, h = 30;
  const std::string good = png_picture(w, h, false);
  const std::size_t idat = chunk_at(good, "IDAT"), iend = chunk_at(good, "IEND");
  std::string bad_sum = good;
  bad_sum[idat + 8 + 5] = char(bad_sum[idat + 8 + 5] ^ 0x55);
  std::string rows = stored_rows(good, std::size_t(h) * (1 + w * 3));
  std::string bad_filter = rows;
  bad_filter[std::size_t(h / 2) * (1 + w * 3)] = 9;  // filters are numbered 0-4
  return {
      {"a whole picture", good, true},
      {"a whole interlaced picture", png_picture(33, 17, true), true},
      {"bytes after the end chunk", good + "trailing", true},
      {"cut inside the picture data", good.substr(0, idat + 8 + be32_at(good, idat) / 2), false},
      {"cut after the header", good.substr(0, chunk_at(good, "IDAT")), false},
      {"cut before the end chunk", good.substr(0, iend), false},
      {"an interlaced picture cut short", png_picture(33, 17, true).substr(0, 200), false},
      {"picture data whose checksum is wrong", bad_sum, false},
      {"picture data of noise under a right checksum", with_picture_data(good, std::string(300, '\x5a')), false},
      {"a row with an unknown filter", with_picture_data(good, compressed(bad_filter)), false},
      {"half the rows", with_picture_data(good, compressed(rows.substr(0, rows.size() / 2))), false},
      {"a header claiming a huge picture", png_header(30000, 30000), false},
      {"a whole picture as wide as allowed", png_picture(16384, 1, false), true},
      {"a whole picture one column too wide", png_picture(16385, 1, false), false},
      {"a signature and nothing else", std::string("\x89PNG\r\n\x1a\n", 8), false},
  };
}

TEST_F(PngLimits, PicturesTheLibraryWouldGiveUpOnAreRefusedBeforeItDecodesThem) {
  for (const Damage &d : damaged_pictures()) {
    SCOPED_TRACE(d.what);
    ASSERT_FALSE(d.bytes.empty());
    EXPECT_EQ(png_bytes_read_cleanly(d.bytes.data(), d.bytes.size()), d.reads_cleanly);
    spit("picture.png", d.bytes);
    EXPECT_EQ(png_file_reads_cleanly("picture.png"), d.reads_cleanly);
    // The library agrees on the pictures let through.
    if (d.reads_cleanly) {
      BITMAP *b = load_png("picture.png", nullptr);
      EXPECT_NE(b, nullptr);
      if (b) destroy_bitmap(b);
    }
  }
  // What is no PNG at all is the library's to refuse (it does so without harm).
  for (const std::string &other : {std::string(100, 'x'), std::string("\x89PN", 4), std::string()}) {
    EXPECT_FALSE(png_bytes_read_cleanly(other.data(), other.size()));
    spit("picture.png", other);
    EXPECT_TRUE(png_file_reads_cleanly("picture.png"));
  }
  EXPECT_TRUE(png_file_reads_cleanly("missing.png"));
}

// Picture objects inside a datafile (the library's type 'PNG ') meet the same check: the datafile
// with a damaged or huge one does not load, one with a whole picture does. A refused object is
// never a failed object to the library's loader (whose error path would free the object's name
// twice): it loads as a stand-in that the checked load turns into a failed datafile.
TEST_F(PngLimits, DatafilePictureObjectsAreCheckedTheSameWay) {
  std::vector<Damage> cases = damaged_pictures();
  cases.push_back({"noise", std::string(3000, '\x33'), false});
  for (const Damage &d : cases) {
    SCOPED_TRACE(d.what);
    std::filesystem::remove_all("src");
    std::filesystem::create_directories("src");
    spit("src/picture.png", d.bytes);
    std::filesystem::remove("pictures.dat");
    const std::string here = std::filesystem::current_path().string() + "/";
    const RunResult made =
        run_program("/usr/bin/dat", {"-a", "-t", "PNG", here + "pictures.dat", here + "src/picture.png"}, here);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;

    DATAFILE *checked = load_datafile_checked("pictures.dat");
    EXPECT_EQ(checked != nullptr, d.reads_cleanly);
    if (checked) unload_datafile(checked);

    DATAFILE *data = load_datafile("pictures.dat");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data[0].type, DAT_ID('P', 'N', 'G', ' '));
    EXPECT_EQ(png_object_refused(data[0].dat), !d.reads_cleanly);
    if (d.reads_cleanly) {
      auto *picture = static_cast<BITMAP *>(data[0].dat);
      BITMAP *direct = load_memory_png(d.bytes.data(), int(d.bytes.size()), nullptr);
      ASSERT_NE(direct, nullptr);
      EXPECT_EQ(picture->w, direct->w);
      EXPECT_EQ(picture->h, direct->h);
      EXPECT_EQ(bitmap_color_depth(picture), bitmap_color_depth(direct));
      destroy_bitmap(direct);
    }
    unload_datafile(data);
  }
}

TEST(PngSizeLimits, HugeOrEmptyPicturesAreRefused) {
  struct Case {
    const char *what;
    uint32_t w, h;
    bool within;
  } cases[] = {
      {"a sheet", 617, 49, true},
      {"as wide as allowed", 16384, 1024, true},
      {"as many pixels as allowed", 4096, 4096, true},
      {"one column too wide", 16385, 1, false},
      {"one row too tall", 1, 16385, false},
      {"too many pixels", 4097, 4096, false},
      {"huge both ways", 30000, 30000, false},
      {"the largest the format can claim", 0xffffffffu, 0xffffffffu, false},
      {"no width", 0, 10, false},
      {"no height", 10, 0, false},
  };
  for (const Case &c : cases) EXPECT_EQ(png_size_within_limits(c.w, c.h), c.within) << c.what;
}

}  // namespace
