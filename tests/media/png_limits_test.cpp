// A PNG from the game folder that claims a picture too large to hold is refused before the
// library reads it (the library does not survive such a picture).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <zlib.h>

#include "media/png.h"
#include "support/work_dir.h"

namespace {

class PngLimits : public InWorkDir {};

void be32(std::string &s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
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

TEST_F(PngLimits, HugeOrEmptyPicturesAreRefusedEverythingElseIsLeftToTheLibrary) {
  struct Case {
    const char *what;
    std::string bytes;
    bool acceptable;
  } cases[] = {
      {"a sheet", png_header(617, 49), true},
      {"as wide as allowed", png_header(16384, 1024), true},
      {"as many pixels as allowed", png_header(4096, 4096), true},
      {"one column too wide", png_header(16385, 1), false},
      {"one row too tall", png_header(1, 16385), false},
      {"too many pixels", png_header(4097, 4096), false},
      {"huge both ways", png_header(30000, 30000), false},
      {"the largest the format can claim", png_header(0xffffffffu, 0xffffffffu), false},
      {"no width", png_header(0, 10), false},
      {"no height", png_header(10, 0), false},
      {"cut inside the header", png_header(30000, 30000).substr(0, 20), true},
      {"not a PNG", std::string(100, 'x'), true},
      {"empty", "", true},
  };
  for (const Case &c : cases) {
    spit("picture.png", c.bytes);
    EXPECT_EQ(png_size_acceptable("picture.png"), c.acceptable) << c.what;
  }
  EXPECT_TRUE(png_size_acceptable("missing.png"));
}

}  // namespace
