/*
 * Gives the Vorbis decoder an Ogg stream from either a block of the caller's memory, read through
 * four callbacks that move a cursor over it, or an open file. It then decodes the whole stream
 * into one new 16-bit unsigned sample. A source comes from ogg_from_memory or ogg_from_file and is
 * freed by ogg_release. Each decode seeks the stream back to its first frame, so a source may be
 * decoded more than once.
 */
#include "media/ogg.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

size_t memory_read(void *buffer, size_t item_size, size_t count, void *handle) {
  auto *s = static_cast<ogg_source *>(handle);
  const size_t left = size_t(s->data + s->size - s->cursor);
  // Everything asked for fits (a request for nothing included); otherwise whole items only.
  if (item_size == 0 || count <= left / item_size) {
    std::memcpy(buffer, s->cursor, item_size * count);
    s->cursor += item_size * count;
    return count;
  }
  // Example: with items of 4 bytes, 10 bytes left and 5 items asked for, 2 items (8 bytes) are
  // copied and the last 2 bytes wait for the next call.
  const size_t items = left / item_size;
  if (items == 0) return 0;
  std::memcpy(buffer, s->cursor, items * item_size);
  s->cursor += items * item_size;
  return items;
}

int memory_seek(void *handle, ogg_int64_t offset, int whence) {
  auto *s = static_cast<ogg_source *>(handle);
  const unsigned char *base;
  switch (whence) {
    case SEEK_SET: base = s->data; break;
    case SEEK_CUR: base = s->cursor; break;
    case SEEK_END: base = s->data + s->size; break;
    default: return -1;
  }
  // Compare as offsets from the start so a wild offset never forms an out-of-range pointer.
  const ogg_int64_t target = ogg_int64_t(base - s->data) + offset;
  // A target equal to the size is allowed, leaving the cursor just past the last byte as at the
  // end of a file.
  if (target < 0 || target > s->size) return -1;
  s->cursor = s->data + target;
  return 0;
}

// The bytes belong to the caller, so closing only rewinds the cursor.
int memory_close(void *handle) {
  auto *s = static_cast<ogg_source *>(handle);
  s->cursor = s->data;
  return 0;
}

long memory_tell(void *handle) {
  auto *s = static_cast<ogg_source *>(handle);
  return long(s->cursor - s->data);
}

void read_format(ogg_source *s) {
  vorbis_info *info = ov_info(&s->vorbis, -1);
  // Any channel count above one counts as stereo, and a missing info record leaves the rate 0.
  s->stereo = info && info->channels > 1;
  s->rate = info ? int(info->rate) : 0;
  s->current_section = -1;
}

}  // namespace

ogg_source *ogg_from_memory(const void *data, int size) {
  if (!data || size < 0) return nullptr;
  auto *s = new (std::nothrow) ogg_source;
  if (!s) return nullptr;
  s->data = s->cursor = static_cast<const unsigned char *>(data);
  s->size = size;
  const ov_callbacks callbacks = {memory_read, memory_seek, memory_close, memory_tell};
  if (ov_open_callbacks(s, &s->vorbis, nullptr, 0, callbacks) < 0) {
    delete s;
    return nullptr;
  }
  read_format(s);
  return s;
}

ogg_source *ogg_from_file(FILE *file) {
  if (!file) return nullptr;
  auto *s = new (std::nothrow) ogg_source;
  if (!s) return nullptr;
  // The size is measured at the end of the file and the position put back, so the decoder starts
  // where the caller left the file.
  const long here = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  s->size = int(std::ftell(file));
  std::fseek(file, here, SEEK_SET);
  // ov_open takes the file over only when it succeeds; on failure the caller closes it.
  if (ov_open(file, &s->vorbis, nullptr, 0) < 0) {
    delete s;
    return nullptr;
  }
  read_format(s);
  return s;
}

SAMPLE *sample_from_ogg(ogg_source *s) {
  if (!s) return nullptr;
  const ogg_int64_t frames = ov_pcm_total(&s->vorbis, -1);
  // The cap keeps the byte count (four bytes per stereo frame) within a 32-bit int; 48000 stereo
  // frames, for example, give 192000 bytes.
  if (frames <= 0 || frames > INT32_MAX / 4) return nullptr;
  const long bytes = long(frames) * (s->stereo ? 4 : 2);
  SAMPLE *sample = create_sample(16, s->stereo, s->rate, int(frames));
  if (!sample) return nullptr;
  // Every decode starts at the first frame and seeks back there when it ends or fails, so the same
  // source can be decoded again.
  ov_pcm_seek(&s->vorbis, 0);
  auto *words = static_cast<uint16_t *>(sample->data);
  for (long i = 0; i < bytes / 2; i++) words[i] = 0x8000;  // unsigned 16-bit silence

  char *out = static_cast<char *>(sample->data);
  long left = bytes;
  while (left > 0) {
    // Little-endian, 16-bit words, unsigned: the game library's own sample layout.
    const long got = ov_read(&s->vorbis, out, int(left > 1 << 30 ? 1 << 30 : left), 0, 2, 0,
                             &s->current_section);
    if (got == 0) break;
    if (got == OV_HOLE) continue;
    if (got < 0) {
      ov_pcm_seek(&s->vorbis, 0);
      destroy_sample(sample);
      return nullptr;
    }
    out += got;
    left -= got;
  }
  ov_pcm_seek(&s->vorbis, 0);
  return sample;
}

void ogg_release(ogg_source *s) {
  if (!s) return;
  ov_clear(&s->vorbis);
  delete s;
}
