#include "media/video_encoder.h"

#include <allegro.h>

#include <dlfcn.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// FFmpeg's libraries are opened by name when the first video is made, not linked: linked, they and
// their hundred and more dependencies would be loaded at every start of the game, a replay check
// included. Every function of theirs used here is called through this table.
#define SKYHOP_LIBAV_FUNCTIONS(X) \
  X(av_channel_layout_copy, avutil) \
  X(av_channel_layout_default, avutil) \
  X(av_dict_free, avutil) \
  X(av_dict_set, avutil) \
  X(av_frame_alloc, avutil) \
  X(av_frame_free, avutil) \
  X(av_frame_get_buffer, avutil) \
  X(av_frame_make_writable, avutil) \
  X(av_interleaved_write_frame, avformat) \
  X(av_log_set_level, avutil) \
  X(av_packet_alloc, avcodec) \
  X(av_packet_free, avcodec) \
  X(av_packet_rescale_ts, avcodec) \
  X(av_strerror, avutil) \
  X(av_write_trailer, avformat) \
  X(avcodec_alloc_context3, avcodec) \
  X(avcodec_find_encoder_by_name, avcodec) \
  X(avcodec_free_context, avcodec) \
  X(avcodec_open2, avcodec) \
  X(avcodec_parameters_from_context, avcodec) \
  X(avcodec_receive_packet, avcodec) \
  X(avcodec_send_frame, avcodec) \
  X(avcodec_version, avcodec) \
  X(avformat_alloc_output_context2, avformat) \
  X(avformat_free_context, avformat) \
  X(avformat_new_stream, avformat) \
  X(avformat_version, avformat) \
  X(avformat_write_header, avformat) \
  X(avio_closep, avformat) \
  X(avio_flush, avformat) \
  X(avio_open, avformat) \
  X(avio_seek, avformat) \
  X(sws_freeContext, swscale) \
  X(sws_getContext, swscale) \
  X(sws_scale, swscale) \
  X(swscale_version, swscale)

struct libav_api {
#define SKYHOP_LIBAV_POINTER(name, lib) decltype(&::name) name = nullptr;
  SKYHOP_LIBAV_FUNCTIONS(SKYHOP_LIBAV_POINTER)
#undef SKYHOP_LIBAV_POINTER
};

// The table, filled once; nothing when a library or a function is missing, with the reason.
const libav_api *libav(std::string *why = nullptr) {
  struct loaded {
    libav_api api;
    std::string error;
    bool ok = false;
  };
  static const loaded state = [] {
    loaded l;
    struct library {
      const char *soname;
      void *handle;
    };
    library avutil{SKYHOP_AVUTIL_LIBRARY, nullptr}, avcodec{SKYHOP_AVCODEC_LIBRARY, nullptr},
        avformat{SKYHOP_AVFORMAT_LIBRARY, nullptr}, swscale{SKYHOP_SWSCALE_LIBRARY, nullptr};
    // Held for the rest of the process: encoders may be made again, and closing FFmpeg's
    // libraries while threads of theirs may linger is not safe.
    for (library *lib : {&avutil, &avcodec, &avformat, &swscale}) {
      lib->handle = dlopen(lib->soname, RTLD_NOW | RTLD_LOCAL);
      if (!lib->handle) {
        l.error = std::string("FFmpeg's library ") + lib->soname + " could not be opened";
        return l;
      }
    }
#define SKYHOP_LIBAV_FIND(name, lib)                                                  \
  l.api.name = reinterpret_cast<decltype(&::name)>(dlsym(lib.handle, #name));        \
  if (!l.api.name) {                                                                  \
    l.error = std::string(#name " is missing from ") + lib.soname;                    \
    return l;                                                                         \
  }
    SKYHOP_LIBAV_FUNCTIONS(SKYHOP_LIBAV_FIND)
#undef SKYHOP_LIBAV_FIND
    l.ok = true;
    return l;
  }();
  if (!state.ok) {
    if (why) *why = state.error;
    return nullptr;
  }
  return &state.api;
}

// The table of a process that has made an encoder (every call below comes after video_open).
const libav_api &lib() { return *libav(); }

struct format_deleter {
  void operator()(AVFormatContext *f) const {
    if (!f) return;
    if (f->pb) lib().avio_closep(&f->pb);
    lib().avformat_free_context(f);
  }
};
struct codec_deleter {
  void operator()(AVCodecContext *c) const { lib().avcodec_free_context(&c); }
};
struct frame_deleter {
  void operator()(AVFrame *f) const { lib().av_frame_free(&f); }
};
struct packet_deleter {
  void operator()(AVPacket *p) const { lib().av_packet_free(&p); }
};
struct scaler_deleter {
  void operator()(SwsContext *s) const { lib().sws_freeContext(s); }
};

using format_owner = std::unique_ptr<AVFormatContext, format_deleter>;
using codec_owner = std::unique_ptr<AVCodecContext, codec_deleter>;
using frame_owner = std::unique_ptr<AVFrame, frame_deleter>;
using packet_owner = std::unique_ptr<AVPacket, packet_deleter>;
using scaler_owner = std::unique_ptr<SwsContext, scaler_deleter>;

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  lib().av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

struct video_encoder_parts {
  video_settings settings;
  format_owner format;
  codec_owner video, audio;
  AVStream *video_stream = nullptr;  // owned by the format context
  AVStream *audio_stream = nullptr;
  frame_owner picture, sound;
  packet_owner packet;
  scaler_owner scaler;
  struct colour { uint8_t r, g, b; };
  std::vector<colour> colours;         // every 16-bit colour in 8-bit red, green, blue
  std::vector<uint8_t> rgb;          // the picture at the output size, before conversion
  std::vector<int16_t> pending;      // audio not yet a whole encoder frame
  int64_t audio_pts = 0;
  bool header_written = false;
  bool finished = false;
};

video_encoder::video_encoder() = default;
video_encoder::~video_encoder() = default;

namespace {

// Sends one frame (none: flush) and writes every packet the encoder has ready.
bool encode(video_encoder &v, AVCodecContext *codec, AVStream *stream, AVFrame *frame, std::string &error) {
  video_encoder_parts &p = *v.parts;
  int r = lib().avcodec_send_frame(codec, frame);
  if (r < 0) {
    error = "encoding failed: " + av_text(r);
    return false;
  }
  for (;;) {
    r = lib().avcodec_receive_packet(codec, p.packet.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) {
      error = "encoding failed: " + av_text(r);
      return false;
    }
    lib().av_packet_rescale_ts(p.packet.get(), codec->time_base, stream->time_base);
    p.packet->stream_index = stream->index;
    r = lib().av_interleaved_write_frame(p.format.get(), p.packet.get());
    if (r < 0 || p.format->pb->error < 0) {
      error = "cannot write the video: " + av_text(r < 0 ? r : p.format->pb->error);
      return false;
    }
    v.bytes = lib().avio_seek(p.format->pb, 0, SEEK_CUR);
  }
}

bool open_video_stream(video_encoder_parts &p, std::string &error) {
  const video_settings &s = p.settings;
  const AVCodec *codec = lib().avcodec_find_encoder_by_name("libvpx-vp9");
  if (!codec) {
    error = "this FFmpeg has no VP9 encoder (libvpx-vp9)";
    return false;
  }
  p.video.reset(lib().avcodec_alloc_context3(codec));
  AVCodecContext *c = p.video.get();
  if (!c) return error = "out of memory", false;
  c->width = s.width * s.scale;
  c->height = s.height * s.scale;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, s.fps};
  c->framerate = AVRational{s.fps, 1};
  c->bit_rate = s.video_bit_rate;
  // The rate is a cap, constant as streaming encoders run it: with an average rate the bits a
  // still stretch (a player standing) left unused were spent all at once when the climb started,
  // at several times the rate for many seconds; the buffer of two seconds bounds what a climb
  // after a still stretch may spend above it. Under the cap the quantizer goes no finer than the
  // quality floor. At the rate alone a still stretch cost as much as a climb: the encoder spent the
  // bits it did not need coding the same picture finer and finer, never twice alike (8 MB a minute,
  // and thousands of pixels changing from one decoded picture to the next). At the floor an
  // unchanged picture is coded once; its copies cost a few bytes each and decode unchanged.
  c->rc_min_rate = c->rc_max_rate = s.video_bit_rate;
  c->rc_buffer_size = int(s.video_bit_rate * 2);
  c->qmin = s.quality_floor;
  c->gop_size = s.keyframe_interval;
  c->thread_count = s.threads;
  // The conversion below is BT.601 in the limited range; say so, so every player agrees.
  c->colorspace = AVCOL_SPC_SMPTE170M;
  c->color_primaries = AVCOL_PRI_SMPTE170M;
  c->color_trc = AVCOL_TRC_SMPTE170M;
  c->color_range = AVCOL_RANGE_MPEG;
  if (p.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Real-time mode: one pass, no look-ahead, a fast speed setting; rows in parallel. Speed 6
  // keeps the busiest pictures of a climb above 35 dB under the cap, where 7 fell to 34.4; with
  // the floor, an export of a still stretch and a climb took the same processor time at 6 as at 7.
  // 8, the fastest, lost another 1.5 dB on busy frames.
  AVDictionary *options = nullptr;
  lib().av_dict_set(&options, "deadline", "realtime", 0);
  lib().av_dict_set(&options, "cpu-used", "6", 0);
  lib().av_dict_set(&options, "lag-in-frames", "0", 0);
  lib().av_dict_set(&options, "row-mt", "1", 0);
  lib().av_dict_set(&options, "tile-columns", "1", 0);
  // The game's pictures are sharp-edged drawings, not camera footage.
  lib().av_dict_set(&options, "tune-content", "screen", 0);
  const int r = lib().avcodec_open2(c, codec, &options);
  lib().av_dict_free(&options);
  if (r < 0) return error = "cannot start the VP9 encoder: " + av_text(r), false;
  p.video_stream = lib().avformat_new_stream(p.format.get(), nullptr);
  if (!p.video_stream) return error = "out of memory", false;
  p.video_stream->time_base = c->time_base;
  p.video_stream->avg_frame_rate = c->framerate;
  if (lib().avcodec_parameters_from_context(p.video_stream->codecpar, c) < 0) return error = "out of memory", false;

  p.picture.reset(lib().av_frame_alloc());
  if (!p.picture) return error = "out of memory", false;
  p.picture->format = c->pix_fmt;
  p.picture->width = c->width;
  p.picture->height = c->height;
  if (lib().av_frame_get_buffer(p.picture.get(), 0) < 0) return error = "out of memory", false;

  // Each 16-bit colour as the library itself reads it back (getr16 and the others scale 5 and 6
  // bits up to 8 its own way), so the video holds the colours the game shows.
  p.colours.resize(65536);
  for (int c = 0; c < 65536; c++)
    p.colours[std::size_t(c)] = {uint8_t(getr16(c)), uint8_t(getg16(c)), uint8_t(getb16(c))};
  // Equal sizes: any enlargement is done beforehand by repeating pixels, so the conversion only
  // changes the colour model and nothing is blurred.
  p.scaler.reset(lib().sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height, AV_PIX_FMT_YUV420P,
                                SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!p.scaler) return error = "cannot convert the pictures", false;
  p.rgb.assign(std::size_t(c->width) * std::size_t(c->height) * 3, 0);
  return true;
}

bool open_audio_stream(video_encoder_parts &p, std::string &error) {
  const video_settings &s = p.settings;
  const AVCodec *codec = lib().avcodec_find_encoder_by_name("libopus");
  if (!codec) return error = "this FFmpeg has no Opus encoder (libopus)", false;
  p.audio.reset(lib().avcodec_alloc_context3(codec));
  AVCodecContext *c = p.audio.get();
  if (!c) return error = "out of memory", false;
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  c->sample_rate = s.audio_rate;
  lib().av_channel_layout_default(&c->ch_layout, 2);
  c->bit_rate = s.audio_bit_rate;
  c->time_base = AVRational{1, s.audio_rate};
  if (p.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int r = lib().avcodec_open2(c, codec, nullptr);
  if (r < 0) return error = "cannot start the Opus encoder: " + av_text(r), false;
  p.audio_stream = lib().avformat_new_stream(p.format.get(), nullptr);
  if (!p.audio_stream) return error = "out of memory", false;
  p.audio_stream->time_base = c->time_base;
  if (lib().avcodec_parameters_from_context(p.audio_stream->codecpar, c) < 0) return error = "out of memory", false;

  p.sound.reset(lib().av_frame_alloc());
  if (!p.sound) return error = "out of memory", false;
  p.sound->format = c->sample_fmt;
  p.sound->sample_rate = c->sample_rate;
  p.sound->nb_samples = c->frame_size > 0 ? c->frame_size : s.audio_rate / s.fps;
  if (lib().av_channel_layout_copy(&p.sound->ch_layout, &c->ch_layout) < 0) return error = "out of memory", false;
  if (lib().av_frame_get_buffer(p.sound.get(), 0) < 0) return error = "out of memory", false;
  return true;
}

// Encodes the pending audio a whole encoder frame at a time; with `last`, the rest padded with
// silence.
bool drain_audio(video_encoder &v, bool last, std::string &error) {
  video_encoder_parts &p = *v.parts;
  const std::size_t per_frame = std::size_t(p.sound->nb_samples) * 2;
  std::size_t used = 0;
  while (p.pending.size() - used >= per_frame || (last && p.pending.size() > used)) {
    if (lib().av_frame_make_writable(p.sound.get()) < 0) return error = "out of memory", false;
    const std::size_t n = std::min(per_frame, p.pending.size() - used);
    auto *out = reinterpret_cast<int16_t *>(p.sound->data[0]);
    std::memcpy(out, p.pending.data() + used, n * sizeof(int16_t));
    std::memset(out + n, 0, (per_frame - n) * sizeof(int16_t));
    p.sound->pts = p.audio_pts;
    p.audio_pts += p.sound->nb_samples;
    used += n;
    if (!encode(v, p.audio.get(), p.audio_stream, p.sound.get(), error)) return false;
  }
  p.pending.erase(p.pending.begin(), p.pending.begin() + std::ptrdiff_t(used));
  return true;
}

}  // namespace

bool video_open(video_encoder &v, const std::string &path, const video_settings &s, std::string &error) {
  if (!libav(&error)) return false;
  v.parts = std::make_unique<video_encoder_parts>();
  video_encoder_parts &p = *v.parts;
  p.settings = s;
  // The libraries' own chatter (the encoder's version line) is no part of our output; failures
  // come back as codes and are told in our words.
  lib().av_log_set_level(AV_LOG_QUIET);
  if (s.scale < 1 || s.width <= 0 || s.height <= 0 || s.fps <= 0) return error = "bad video settings", false;
  AVFormatContext *format = nullptr;
  int r = lib().avformat_alloc_output_context2(&format, nullptr, "webm", path.c_str());
  if (r < 0 || !format) return error = "this FFmpeg cannot write WebM: " + av_text(r), false;
  p.format.reset(format);
  for (const auto &[key, value] : s.metadata) lib().av_dict_set(&p.format->metadata, key.c_str(), value.c_str(), 0);

  if (!open_video_stream(p, error) || !open_audio_stream(p, error)) return false;

  r = lib().avio_open(&p.format->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return error = "cannot create " + path + ": " + av_text(r), false;
  r = lib().avformat_write_header(p.format.get(), nullptr);
  if (r < 0) return error = "cannot write " + path + ": " + av_text(r), false;
  p.header_written = true;
  p.packet.reset(lib().av_packet_alloc());
  if (!p.packet) return error = "out of memory", false;
  return true;
}

bool video_add_frame(video_encoder &v, BITMAP *picture, std::string &error) {
  if (!v.parts || !v.parts->header_written || v.parts->finished) return error = "the video is not open", false;
  video_encoder_parts &p = *v.parts;
  const video_settings &s = p.settings;
  if (!picture || picture->w != s.width || picture->h != s.height || bitmap_color_depth(picture) != 16)
    return error = "a picture of the wrong size or depth", false;

  // Every pixel repeated scale times across and every row scale times down.
  const int out_w = s.width * s.scale;
  const std::size_t row_bytes = std::size_t(out_w) * 3;
  for (int y = 0; y < s.height; y++) {
    const auto *row = reinterpret_cast<const uint16_t *>(picture->line[y]);
    uint8_t *out = p.rgb.data() + std::size_t(y) * std::size_t(s.scale) * row_bytes;
    uint8_t *o = out;
    for (int x = 0; x < s.width; x++) {
      const video_encoder_parts::colour &c = p.colours[row[x]];
      for (int k = 0; k < s.scale; k++) {
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
        o += 3;
      }
    }
    for (int k = 1; k < s.scale; k++) std::memcpy(out + std::size_t(k) * row_bytes, out, row_bytes);
  }
  if (lib().av_frame_make_writable(p.picture.get()) < 0) return error = "out of memory", false;
  const uint8_t *planes[1] = {p.rgb.data()};
  const int strides[1] = {int(row_bytes)};
  lib().sws_scale(p.scaler.get(), planes, strides, 0, p.picture->height, p.picture->data, p.picture->linesize);
  p.picture->pts = v.frames;
  v.frames++;
  return encode(v, p.video.get(), p.video_stream, p.picture.get(), error);
}

bool video_add_audio(video_encoder &v, const int16_t *samples, int frames, std::string &error) {
  if (!v.parts || !v.parts->header_written || v.parts->finished) return error = "the video is not open", false;
  if (frames <= 0) return true;
  v.parts->pending.insert(v.parts->pending.end(), samples, samples + std::size_t(frames) * 2);
  v.audio_frames += frames;
  return drain_audio(v, false, error);
}

bool video_finish(video_encoder &v, std::string &error) {
  if (!v.parts || !v.parts->header_written || v.parts->finished) return error = "the video is not open", false;
  video_encoder_parts &p = *v.parts;
  p.finished = true;
  if (!drain_audio(v, true, error)) return false;
  if (!encode(v, p.video.get(), p.video_stream, nullptr, error)) return false;
  if (!encode(v, p.audio.get(), p.audio_stream, nullptr, error)) return false;
  int r = lib().av_write_trailer(p.format.get());
  if (r < 0) return error = "cannot finish the video: " + av_text(r), false;
  lib().avio_flush(p.format->pb);
  if (p.format->pb->error < 0) return error = "cannot write the video: " + av_text(p.format->pb->error), false;
  v.bytes = lib().avio_seek(p.format->pb, 0, SEEK_CUR);
  r = lib().avio_closep(&p.format->pb);
  if (r < 0) return error = "cannot close the video: " + av_text(r), false;
  return true;
}

void video_discard(video_encoder &v) { v.parts.reset(); }
