// A WebM file written through FFmpeg's libraries: VP9 video from the game's 16-bit pictures and
// Opus audio from 16-bit stereo, interleaved by the muxer. Every library object has an owner that
// frees it, so any failure on the way simply returns and leaves nothing allocated; the caller
// decides what becomes of the file written so far.
//
//   video_encoder v;
//   if (!video_open(v, "out.webm.tmp", settings, error)) ...
//   per frame: video_add_frame(v, bitmap) and video_add_audio(v, pcm, frames)
//   video_finish(v, error);   // flushes both encoders, writes the index, closes the file
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct BITMAP;

struct video_settings {
  int width = 640, height = 480;  // the pictures handed in
  int scale = 1;                  // each picture pixel becomes scale x scale pixels, unblurred
  int fps = 50;
  int audio_rate = 48000;         // stereo, interleaved 16-bit
  int64_t video_bit_rate = 1300000;  // the cap: with the audio at most 9.8 MB a minute
  // The finest quantizer (VP9's scale, 0 best to 63) a picture is coded at: the quality a climb
  // keeps under the cap, and the one at which a still picture is done and costs nothing more.
  int quality_floor = 20;
  int64_t audio_bit_rate = 64000;
  int threads = 2;
  // A keyframe costs the bits of many frames; one every 20 s still lets a player seek quickly.
  int keyframe_interval = 1000;
  // Stored in the file's tags (title, artist, date, comment, ...).
  std::vector<std::pair<std::string, std::string>> metadata;
};

struct video_encoder_parts;  // the library objects, owned

struct video_encoder {
  video_encoder();
  ~video_encoder();
  video_encoder(const video_encoder &) = delete;
  video_encoder &operator=(const video_encoder &) = delete;

  std::unique_ptr<video_encoder_parts> parts;
  int64_t frames = 0;        // pictures handed in
  int64_t audio_frames = 0;  // audio sample frames handed in
  int64_t bytes = 0;         // written to the file so far, for the progress display
};

// Creates the file and both encoders. False with a reason in error.
bool video_open(video_encoder &v, const std::string &path, const video_settings &s, std::string &error);
// One picture: a 16-bit memory bitmap of the settings' size, in the pixel layout the library
// uses at the moment (it changes once a graphics mode is set).
bool video_add_frame(video_encoder &v, BITMAP *picture, std::string &error);
// Audio sample frames (left, right interleaved); any count, cut into the encoder's frames.
bool video_add_audio(video_encoder &v, const int16_t *samples, int frames, std::string &error);
// Flushes the encoders and finishes the file. Only after true is the file complete and playable.
bool video_finish(video_encoder &v, std::string &error);

// Closes the file as it is and frees every library object; finished or not.
void video_discard(video_encoder &v);

