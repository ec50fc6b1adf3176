// The encoder alone, on pictures and sounds made here, read back by ffmpeg and ffprobe: the
// enlarged picture keeps every row and column, the last audio that fills no whole encoder frame
// is heard, and a stretch of one unchanging picture costs almost nothing and decodes unchanged.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/video_encoder.h"
#include "support/game_run.h"
#include "support/work_dir.h"

namespace {

constexpr int PICTURE_W = 640;
constexpr int PICTURE_H = 480;
constexpr int VIDEO_FPS = 50;
constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_PER_PICTURE = AUDIO_RATE / VIDEO_FPS;
// What a second of a still picture may cost once it is made: the video alone, so that with the
// sound's 8 kB a second a minute of standing stays under 1 MB. And how many of its pixels may
// change from one decoded picture to the next.
constexpr double STILL_BYTES_PER_SECOND = 8000;
constexpr int STILL_CHANGED_PIXELS = 300;

struct picture_owner {
  BITMAP *b = create_bitmap_ex(16, PICTURE_W, PICTURE_H);
  ~picture_owner() { destroy_bitmap(b); }
};

// Squares of `size` pixels in eight colours, bright and dark side by side: every row and column
// of the picture matters, and a row of black shows.
int square_colour(int x, int y, int size) {
  static const int rgb[8][3] = {{240, 240, 240}, {200, 40, 40},  {40, 200, 40},  {40, 40, 200},
                                {220, 200, 60},  {60, 200, 200}, {180, 60, 180}, {120, 120, 120}};
  const int *c = rgb[(x / size + 3 * (y / size)) % 8];
  return makecol16(c[0], c[1], c[2]);
}

void draw_squares(BITMAP *b, int size) {
  for (int y = 0; y < PICTURE_H; y++)
    for (int x = 0; x < PICTURE_W; x++) putpixel(b, x, y, square_colour(x, y, size));
}

// A busy still picture, as a game's shaft is: small squares in many colours, with a thin grid.
void draw_busy_picture(BITMAP *b) {
  for (int y = 0; y < PICTURE_H; y++)
    for (int x = 0; x < PICTURE_W; x++) {
      const unsigned h = unsigned(x / 6) * 2654435761u ^ unsigned(y / 6) * 40503u;
      putpixel(b, x, y, x % 6 == 0 || y % 6 == 0 ? makecol16(20, 20, 30) : makecol16(h & 0xff, (h >> 8) & 0xff, (h >> 16) & 0xff));
    }
}

// Writes `pictures` copies of the picture (and a tone of `audio_frames` sample frames, none: as
// much silence as the pictures last) into path. False with the encoder's reason.
bool encode_video(const std::string &path, BITMAP *picture, int pictures, int scale, int audio_frames,
                  std::string &error) {
  video_settings s;
  s.scale = scale;
  video_encoder v;
  if (!video_open(v, path, s, error)) return false;
  if (audio_frames < 0) audio_frames = pictures * AUDIO_PER_PICTURE;
  std::vector<int16_t> tone(std::size_t(audio_frames) * 2);
  for (int i = 0; i < audio_frames; i++)
    tone[std::size_t(i) * 2] = tone[std::size_t(i) * 2 + 1] = int16_t(12000 * std::sin(i * 2 * M_PI * 440 / AUDIO_RATE));
  for (int i = 0; i < pictures; i++)
    if (!video_add_frame(v, picture, error)) return false;
  return video_add_audio(v, tone.data(), audio_frames, error) && video_finish(v, error);
}

// The decoded pictures first .. first + count - 1 as RGB, one string of bytes each.
std::vector<std::string> decoded_pictures(const std::string &ffmpeg, const std::string &video, int first, int count,
                                          int width, int height) {
  const std::string raw = video + ".rgb";
  const RunResult r = run_program(ffmpeg, {"-v", "error", "-y", "-i", video, "-vf",
                                           "select=between(n\\," + std::to_string(first) + "\\," +
                                               std::to_string(first + count - 1) + ")",
                                           "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24", raw},
                                  ".", {}, 120);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = read_file(raw);
  std::remove(raw.c_str());
  const std::size_t size = std::size_t(width) * std::size_t(height) * 3;
  std::vector<std::string> pictures;
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) pictures.push_back(bytes.substr(at, size));
  return pictures;
}

class VideoEncoder : public InWorkDir {};

// Each output pixel against the picture's pixel it enlarges, for every row and column.
TEST_F(VideoEncoder, TheEnlargedPictureKeepsEveryRowAndColumn) {
  NEED_PROGRAM(ffmpeg, "ffmpeg", "ffmpeg");
  picture_owner picture;
  constexpr int SQUARE = 16;
  draw_squares(picture.b, SQUARE);
  for (const int scale : {1, 2}) {
    const std::string video = "scale" + std::to_string(scale) + ".webm";
    std::string error;
    ASSERT_TRUE(encode_video(video, picture.b, 2, scale, -1, error)) << error;
    const int w = PICTURE_W * scale, h = PICTURE_H * scale;
    const std::vector<std::string> decoded = decoded_pictures(ffmpeg, video, 0, 1, w, h);
    ASSERT_EQ(decoded.size(), 1u) << scale;
    // Mean difference per colour channel, row by row: a lost row differs by about half of
    // the picture's brightness, a codec's error by a few steps.
    int worst_row = -1;
    double worst = 0;
    for (int y = 0; y < h; y++) {
      double sum = 0;
      for (int x = 0; x < w; x++) {
        const int c = square_colour(x / scale, y / scale, SQUARE);
        const int expected[3] = {getr16(c), getg16(c), getb16(c)};
        for (int k = 0; k < 3; k++)
          sum += std::abs(int(uint8_t(decoded[0][(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(k)])) -
                          expected[k]);
      }
      if (sum / (w * 3) > worst) worst = sum / (w * 3), worst_row = y;
    }
    EXPECT_LT(worst, 12.0) << "scale " << scale << ", row " << worst_row;
  }
}

// Sound that fills no whole encoder frame at the end is encoded too (padded with silence), not
// dropped: the decoded stream is as long as what was handed in, and its last part is the tone.
TEST_F(VideoEncoder, TheLastPartialAudioFrameIsHeard) {
  NEED_PROGRAM(ffmpeg, "ffmpeg", "ffmpeg");
  picture_owner picture;
  clear_to_color(picture.b, makecol16(30, 30, 60));
  constexpr int PICTURES = 10;
  constexpr int AUDIO = PICTURES * AUDIO_PER_PICTURE + AUDIO_PER_PICTURE / 2;
  std::string error;
  ASSERT_TRUE(encode_video("sound.webm", picture.b, PICTURES, 1, AUDIO, error)) << error;
  const RunResult r = run_program(ffmpeg, {"-v", "error", "-y", "-i", "sound.webm", "-map", "0:a", "-f", "s16le",
                                           "-ac", "1", "-ar", std::to_string(AUDIO_RATE), "sound.pcm"},
                                  ".", {}, 60);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string pcm = read_file("sound.pcm");
  const std::size_t samples = pcm.size() / 2;
  ASSERT_GE(samples, std::size_t(AUDIO));
  // The tone is at about 8,500 RMS; silence or a lost frame is near 0.
  double energy = 0;
  const int tail_from = PICTURES * AUDIO_PER_PICTURE;
  for (int i = tail_from; i < AUDIO - 48; i++) {
    const int16_t v = int16_t(uint8_t(pcm[std::size_t(i) * 2]) | uint8_t(pcm[std::size_t(i) * 2 + 1]) << 8);
    energy += double(v) * v;
  }
  EXPECT_GT(std::sqrt(energy / (AUDIO - 48 - tail_from)), 4000.0);
}

// A stretch of one unchanging picture (a player standing before the shaft moves) costs almost
// nothing once its first pictures are made, and decodes as the same picture again and again: the
// bits a constant rate would leave over are not spent drawing it anew, a little differently.
TEST_F(VideoEncoder, AStillStretchCostsLittleAndStaysStill) {
  NEED_PROGRAM(ffmpeg, "ffmpeg", "ffmpeg");
  NEED_PROGRAM(ffprobe, "ffprobe", "ffmpeg");
  picture_owner picture;
  draw_busy_picture(picture.b);
  constexpr int PICTURES = 6 * VIDEO_FPS;
  std::string error;
  ASSERT_TRUE(encode_video("still.webm", picture.b, PICTURES, 1, -1, error)) << error;
  const RunResult r = run_program(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "packet=pts_time,size", "-of", "csv=p=0", "still.webm"},
                                  ".", {}, 60);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Every second after the first: the first picture is a keyframe, and may cost what it costs.
  long bytes = 0;
  int packets = 0;
  std::size_t at = 0;
  while (at < r.out.size()) {
    const std::size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? r.out.size() : end + 1;
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    packets++;
    if (std::atof(line.c_str()) >= 1.0) bytes += std::atol(line.c_str() + comma + 1);
  }
  ASSERT_EQ(packets, PICTURES);
  const double per_second = double(bytes) / (PICTURES / VIDEO_FPS - 1);
  EXPECT_LT(per_second, STILL_BYTES_PER_SECOND) << "a minute of it would be " << per_second * 60 / 1e6 << " MB";

  const std::vector<std::string> decoded = decoded_pictures(ffmpeg, "still.webm", 2 * VIDEO_FPS, 40, PICTURE_W, PICTURE_H);
  ASSERT_EQ(decoded.size(), 40u);
  int most_changed = 0;
  for (std::size_t i = 1; i < decoded.size(); i++) {
    int changed = 0;
    for (std::size_t p = 0; p < decoded[i].size(); p += 3)
      changed += decoded[i].compare(p, 3, decoded[i - 1], p, 3) != 0;
    most_changed = std::max(most_changed, changed);
  }
  EXPECT_LE(most_changed, STILL_CHANGED_PIXELS) << "of " << PICTURE_W * PICTURE_H;
}

}  // namespace
