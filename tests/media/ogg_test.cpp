// The Ogg Vorbis adapter: lengths and layout of decoded samples, refusal of other data, silence
// after an early end, and ownership of a file source.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/media_support.h"
#include "media/ogg.h"

namespace {

struct Format {
  int channels, rate, frames;
};

class OggFormats : public ::testing::TestWithParam<Format> {};

TEST_P(OggFormats, DecodesWholeStreamAtItsRateAndLength) {
  const Format f = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(write_ogg("t.ogg", f.channels, f.rate, f.frames));
  std::vector<unsigned char> bytes = read_bytes("t.ogg");

  ogg_source *src = ogg_from_memory(bytes.data(), int(bytes.size()));
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->stereo, f.channels > 1 ? 1 : 0);
  EXPECT_EQ(src->rate, f.rate);
  EXPECT_EQ(src->current_section, -1);
  SAMPLE *s = sample_from_ogg(src);
  ogg_release(src);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bits, 16);
  EXPECT_EQ(s->stereo != 0, f.channels > 1);
  EXPECT_EQ(int(s->freq), f.rate);
  EXPECT_EQ(int(s->len), f.frames);

  // Real sound came out, and for stereo the two channels (different tones) are interleaved.
  const auto *w = static_cast<const uint16_t *>(s->data);
  const int words = int(s->len) * f.channels;
  int loud = 0, channel_differs = 0;
  for (int i = 0; i < words; i++) loud += (w[i] > 0x8000 + 8000 || w[i] < 0x8000 - 8000);
  for (int i = 0; f.channels == 2 && i + 1 < words; i += 2) channel_differs += w[i] != w[i + 1];
  if (f.frames > 100) {
    EXPECT_GT(loud, words / 10);
  }
  if (f.channels == 2) {
    EXPECT_GT(channel_differs, words / 4);
  }
  destroy_sample(s);
}

INSTANTIATE_TEST_SUITE_P(Ogg, OggFormats,
                         ::testing::Values(Format{1, 22050, 5000}, Format{2, 44100, 3000},
                                           Format{1, 44100, 1}));

TEST(Ogg, DataThatIsNotOggVorbisIsRefused) {
  ScratchDir dir;
  write_wav("t.wav", 1, 22050, 1000);
  std::vector<unsigned char> wav = read_bytes("t.wav");
  EXPECT_EQ(ogg_from_memory(wav.data(), int(wav.size())), nullptr);
  EXPECT_EQ(ogg_from_memory(wav.data(), 0), nullptr);
  EXPECT_EQ(ogg_from_memory(nullptr, 10), nullptr);
  ASSERT_TRUE(write_ogg("t.ogg", 1, 22050, 1000));
  std::vector<unsigned char> head = read_bytes("t.ogg");
  head.resize(60);  // the first page is cut: no stream information at all
  EXPECT_EQ(ogg_from_memory(head.data(), int(head.size())), nullptr);
  ogg_release(nullptr);  // releasing none does nothing
}

TEST(Ogg, StreamThatEndsEarlyKeepsItsLengthWithSilenceAtTheEnd) {
  ScratchDir dir;
  ASSERT_TRUE(write_ogg("t.ogg", 1, 22050, 110250));
  std::vector<unsigned char> bytes = read_bytes("t.ogg");
  // Damage the audio in the middle: the stream still announces its full length, but the
  // decoder reports the end before it.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 40; i++) bytes[i] ^= 0x5A;

  ogg_source *src = ogg_from_memory(bytes.data(), int(bytes.size()));
  ASSERT_NE(src, nullptr);
  const long announced = long(ov_pcm_total(&src->vorbis, -1));
  SAMPLE *s = sample_from_ogg(src);
  ogg_release(src);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(long(s->len), announced);
  const auto *w = static_cast<const uint16_t *>(s->data);
  EXPECT_EQ(w[s->len - 1], 0x8000);
  EXPECT_EQ(w[s->len - 5000], 0x8000);
  EXPECT_NE(w[1000], 0x8000);  // the start before the damage did decode
  destroy_sample(s);
}

// The four callbacks a memory source hands to the decoder, driven directly: reads give whole
// items only, seeks stay inside the data, close rewinds without freeing.
TEST(Ogg, MemoryCallbacksKeepInsideTheData) {
  ScratchDir dir;
  ASSERT_TRUE(write_ogg("t.ogg", 1, 22050, 1000));
  std::vector<unsigned char> bytes = read_bytes("t.ogg");
  ogg_source *src = ogg_from_memory(bytes.data(), int(bytes.size()));
  ASSERT_NE(src, nullptr);
  const ov_callbacks io = src->vorbis.callbacks;
  void *h = src->vorbis.datasource;
  ASSERT_EQ(h, src);
  const long size = long(bytes.size());
  unsigned char buf[64];

  struct SeekCase {
    long offset;
    int whence;
    int result;
    long position;  // where tell() stands afterwards
  };
  const SeekCase seeks[] = {
      {10, SEEK_SET, 0, 10},        {5, SEEK_CUR, 0, 15},         {-15, SEEK_CUR, 0, 0},
      {-1, SEEK_CUR, -1, 0},        {-4, SEEK_END, 0, size - 4},  {0, SEEK_END, 0, size},
      {1, SEEK_END, -1, size},      {size + 1, SEEK_SET, -1, size}, {-1, SEEK_SET, -1, size},
      {0, 7, -1, size},             {size, SEEK_SET, 0, size},
  };
  for (const SeekCase &k : seeks) {
    EXPECT_EQ(io.seek_func(h, k.offset, k.whence), k.result) << k.offset << " " << k.whence;
    EXPECT_EQ(io.tell_func(h), k.position) << k.offset << " " << k.whence;
  }

  struct ReadCase {
    long start;  // offset from the end of the data
    size_t item_size, items;
    size_t result;
    long advanced;
  };
  const ReadCase reads[] = {
      {10, 1, 10, 10, 10},  // exactly what is left
      {10, 4, 2, 2, 8},     // fits
      {10, 4, 3, 2, 8},     // 12 bytes asked, 10 left: two whole items
      {10, 3, 5, 3, 9},
      {3, 4, 1, 0, 0},      // less than one item left
      {0, 1, 5, 0, 0},      // at the end
      {10, 0, 5, 5, 0},     // items of no size: all of them, nothing copied
      {10, 2, 0, 0, 0},
  };
  for (const ReadCase &k : reads) {
    ASSERT_EQ(io.seek_func(h, -k.start, SEEK_END), 0);
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(io.read_func(buf, k.item_size, k.items, h), k.result) << k.item_size << "x" << k.items;
    EXPECT_EQ(io.tell_func(h), size - k.start + k.advanced) << k.item_size << "x" << k.items;
    EXPECT_EQ(std::memcmp(buf, bytes.data() + size - k.start, size_t(k.advanced)), 0);
    EXPECT_EQ(buf[k.advanced], 0xEE);  // nothing beyond the items taken
  }

  ASSERT_EQ(io.seek_func(h, 100, SEEK_SET), 0);
  EXPECT_EQ(io.close_func(h), 0);
  EXPECT_EQ(io.tell_func(h), 0);
  EXPECT_EQ(bytes[0], 'O');  // the data are the caller's and stay
  ogg_release(src);
}

// A stdio stream over a byte buffer that counts how often it is closed.
struct CountedFile {
  std::vector<unsigned char> bytes;
  long pos = 0;
  int closes = 0;
};

ssize_t counted_read(void *c, char *buf, size_t n) {
  auto *f = static_cast<CountedFile *>(c);
  size_t left = f->bytes.size() - size_t(f->pos);
  if (n > left) n = left;
  std::memcpy(buf, f->bytes.data() + f->pos, n);
  f->pos += long(n);
  return ssize_t(n);
}
int counted_seek(void *c, off64_t *off, int whence) {
  auto *f = static_cast<CountedFile *>(c);
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : long(f->bytes.size());
  long target = base + long(*off);
  if (target < 0 || target > long(f->bytes.size())) return -1;
  f->pos = target;
  *off = target;
  return 0;
}
int counted_close(void *c) {
  static_cast<CountedFile *>(c)->closes++;
  return 0;
}

FILE *open_counted(CountedFile *f) {
  cookie_io_functions_t io = {counted_read, nullptr, counted_seek, counted_close};
  return fopencookie(f, "rb", io);
}

TEST(Ogg, FileSourceIsClosedExactlyOnceByRelease) {
  ScratchDir dir;
  ASSERT_TRUE(write_ogg("t.ogg", 2, 22050, 4000));
  CountedFile data{read_bytes("t.ogg")};
  FILE *file = open_counted(&data);
  ASSERT_NE(file, nullptr);
  ogg_source *src = ogg_from_file(file);
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->data, nullptr);
  EXPECT_EQ(src->size, int(data.bytes.size()));
  SAMPLE *s = sample_from_ogg(src);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(int(s->len), 4000);
  destroy_sample(s);
  EXPECT_EQ(data.closes, 0);
  ogg_release(src);
  EXPECT_EQ(data.closes, 1);
}

TEST(Ogg, FailedFileSourceLeavesTheFileToTheCaller) {
  ScratchDir dir;
  write_wav("t.wav", 1, 22050, 1000);
  CountedFile data{read_bytes("t.wav")};
  FILE *file = open_counted(&data);
  EXPECT_EQ(ogg_from_file(file), nullptr);
  EXPECT_EQ(data.closes, 0);
  std::fclose(file);
  EXPECT_EQ(data.closes, 1);
}

}  // namespace
