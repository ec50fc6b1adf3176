#include "media/offline_mix.h"

#include <algorithm>

namespace {

constexpr int FULL_VOLUME = 255;
constexpr int FULL_PAN = 255;
constexpr uint64_t ONE = uint64_t(1) << 32;  // one sample frame in 32.32 fixed point

offline_mixer &mixer_of(void *user) { return *static_cast<offline_mixer *>(user); }

// One channel of one frame as a signed 16-bit value: the library keeps samples unsigned.
int sample_value(const SAMPLE &s, unsigned long frame, int channel) {
  const unsigned long index = s.stereo ? frame * 2 + unsigned(channel) : frame;
  if (s.bits == 8) return (int(static_cast<const uint8_t *>(s.data)[index]) - 0x80) * 256;
  return int(static_cast<const uint16_t *>(s.data)[index]) - 0x8000;
}

// The end of what a voice plays: the loop's end for a looped voice, else the whole sample.
unsigned long end_of(const offline_voice &v) {
  const SAMPLE &s = *v.sample;
  if (v.loop && s.loop_end > s.loop_start && s.loop_end <= s.len) return s.loop_end;
  return s.len;
}

int start_voice(void *user, SAMPLE *sample, int volume, int pan, int frequency, bool loop) {
  offline_mixer &m = mixer_of(user);
  if (!sample || !sample->data || sample->len == 0 || frequency <= 0) return NO_VOICE;
  offline_voice v;
  v.sample = sample;
  v.volume = std::clamp(volume, 0, FULL_VOLUME);
  v.pan = std::clamp(pan, 0, FULL_PAN);
  v.loop = loop;
  // The sample's own rate times the pitch, over the output rate.
  v.step = uint64_t((unsigned __int128)(uint64_t(sample->freq) * uint64_t(frequency)) * ONE /
                    (uint64_t(m.rate) * 1000u));
  if (v.step == 0) return NO_VOICE;
  for (std::size_t i = 0; i < m.voices.size(); i++) {
    if (!m.voices[i].sample) {
      m.voices[i] = v;
      return int(i);
    }
  }
  m.voices.push_back(v);
  return int(m.voices.size() - 1);
}

void stop_voice(void *user, int voice) {
  offline_mixer &m = mixer_of(user);
  if (voice >= 0 && std::size_t(voice) < m.voices.size()) m.voices[std::size_t(voice)] = offline_voice{};
}

void stop_sample(void *user, SAMPLE *sample) {
  for (offline_voice &v : mixer_of(user).voices)
    if (v.sample == sample) v = offline_voice{};
}

int voice_position(void *user, int voice) {
  const offline_mixer &m = mixer_of(user);
  if (voice < 0 || std::size_t(voice) >= m.voices.size() || !m.voices[std::size_t(voice)].sample) return -1;
  return int(m.voices[std::size_t(voice)].position >> 32);
}

void no_midi(void *, MIDI *, int) {}
void no_midi_stop(void *) {}

}  // namespace

sound_output offline_sound_output(offline_mixer &m) {
  sound_output out;
  out.start = start_voice;
  out.stop_voice = stop_voice;
  out.stop_sample = stop_sample;
  out.position = voice_position;
  out.play_midi = no_midi;
  out.stop_midi = no_midi_stop;
  out.user = &m;
  return out;
}

void offline_mix(offline_mixer &m, int16_t *out, int frames) {
  if (frames <= 0) return;
  std::vector<int32_t> sum(std::size_t(frames) * 2, 0);
  for (offline_voice &v : m.voices) {
    if (!v.sample) continue;
    const SAMPLE &s = *v.sample;
    const unsigned long end = end_of(v);
    const unsigned long loop_start = v.loop && s.loop_start < end ? s.loop_start : 0;
    // Gains in 1/65025 steps: volume x side, so a centred voice at full volume is about half
    // on each side and a fully panned one whole on its side.
    const int32_t left_gain = v.volume * (FULL_PAN - v.pan);
    const int32_t right_gain = v.volume * v.pan;
    const bool silent = v.volume == 0;
    for (int i = 0; i < frames; i++) {
      const unsigned long frame = (unsigned long)(v.position >> 32);
      if (!silent) {
        // Linear interpolation between this frame and the next one of the voice.
        const unsigned long next = frame + 1 < end ? frame + 1 : (v.loop ? loop_start : frame);
        const int64_t fraction = int64_t((v.position & (ONE - 1)) >> 16);  // 0..65535
        for (int c = 0; c < 2; c++) {
          const int channel = s.stereo ? c : 0;
          const int64_t a = sample_value(s, frame, channel);
          const int64_t b = sample_value(s, next, channel);
          const int64_t value = a + (((b - a) * fraction) >> 16);
          const int32_t gain = c == 0 ? left_gain : right_gain;
          sum[std::size_t(i) * 2 + std::size_t(c)] += int32_t(value * gain / (FULL_VOLUME * FULL_PAN));
        }
      }
      v.position += v.step;
      // At once, as the library's mixer does, so a voice's position never reads as its end: past
      // the end a one-shot voice is over and a looped one goes back to its loop start.
      if ((v.position >> 32) >= end) {
        if (!v.loop) {
          v = offline_voice{};
          break;
        }
        v.position = (uint64_t(loop_start) << 32) + (v.position - (uint64_t(end) << 32)) % (uint64_t(end - loop_start) << 32);
      }
    }
  }
  for (std::size_t i = 0; i < sum.size(); i++)
    out[i] = int16_t(std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX));
}

int offline_voices_playing(const offline_mixer &m) {
  int n = 0;
  for (const offline_voice &v : m.voices)
    if (v.sample) n++;
  return n;
}
