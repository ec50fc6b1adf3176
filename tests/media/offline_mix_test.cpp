// The sounds of an exported video, mixed in memory: volume and pan as the library's mixer applies
// them, the pitch as a change of speed, one-shot voices ending, looped ones wrapping, stopping by
// voice and by sample, and the sum clipped rather than wrapped.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/game_sound.h"
#include "media/offline_mix.h"

namespace {

// A 16-bit mono sample at the mixing rate holding one value (signed) throughout.
struct constant_sample {
  SAMPLE *s = nullptr;
  constant_sample(int value, int frames, int bits = 16, int rate = OFFLINE_MIX_RATE) {
    s = create_sample(bits, 0, rate, frames);
    for (int i = 0; i < frames; i++) {
      if (bits == 16) static_cast<uint16_t *>(s->data)[i] = uint16_t(value + 0x8000);
      else static_cast<uint8_t *>(s->data)[i] = uint8_t(value / 256 + 0x80);
    }
  }
  ~constant_sample() { destroy_sample(s); }
};

std::vector<int16_t> mix(offline_mixer &m, int frames) {
  std::vector<int16_t> out(std::size_t(frames) * 2);
  offline_mix(m, out.data(), frames);
  return out;
}

TEST(OfflineMix, VolumeAndPanScaleEachSideAsTheMixerDoes) {
  constant_sample tone(20000, 100);
  struct case_t {
    int volume, pan, left, right;
  };
  // left = value x volume x (255 - pan) / 255^2, right = value x volume x pan / 255^2
  const case_t cases[] = {
      {255, 128, 20000 * 127 / 255, 20000 * 128 / 255},
      {255, 0, 20000, 0},
      {255, 255, 0, 20000},
      {150, 128, 20000 * 150 * 127 / 65025, 20000 * 150 * 128 / 65025},
      {0, 128, 0, 0},
  };
  for (const case_t &c : cases) {
    offline_mixer m;
    const sound_output out = offline_sound_output(m);
    ASSERT_GE(out.start(out.user, tone.s, c.volume, c.pan, 1000, false), 0);
    const std::vector<int16_t> pcm = mix(m, 10);
    EXPECT_EQ(pcm[0], c.left) << "volume " << c.volume << " pan " << c.pan;
    EXPECT_EQ(pcm[1], c.right) << "volume " << c.volume << " pan " << c.pan;
  }
}

TEST(OfflineMix, PitchChangesHowLongAOneShotPlays) {
  constexpr int FRAMES = 1000;
  constant_sample tone(8000, FRAMES);
  struct case_t {
    int frequency;
    int frames_heard;
  };
  const case_t cases[] = {{1000, FRAMES}, {2000, FRAMES / 2}, {4000, FRAMES / 4}, {500, FRAMES * 2}};
  for (const case_t &c : cases) {
    offline_mixer m;
    const sound_output out = offline_sound_output(m);
    out.start(out.user, tone.s, 255, 0, c.frequency, false);
    const std::vector<int16_t> pcm = mix(m, FRAMES * 3);
    int heard = 0;
    for (int i = 0; i < FRAMES * 3; i++) heard += pcm[std::size_t(i) * 2] != 0;
    EXPECT_EQ(heard, c.frames_heard) << "frequency " << c.frequency;
    EXPECT_EQ(offline_voices_playing(m), 0) << "a finished one-shot frees its voice";
  }
}

TEST(OfflineMix, ASampleAtAnotherRateIsResampled) {
  constant_sample tone(8000, 22050, 16, 22050);  // one second at 22050 Hz
  offline_mixer m;
  const sound_output out = offline_sound_output(m);
  out.start(out.user, tone.s, 255, 0, 1000, false);
  const std::vector<int16_t> pcm = mix(m, OFFLINE_MIX_RATE + 100);
  EXPECT_NE(pcm[std::size_t(OFFLINE_MIX_RATE - 10) * 2], 0);
  EXPECT_EQ(pcm[std::size_t(OFFLINE_MIX_RATE + 10) * 2], 0);
}

TEST(OfflineMix, LoopedVoicesWrapAndReportTheirPosition) {
  constant_sample tone(8000, 300);
  offline_mixer m;
  const sound_output out = offline_sound_output(m);
  const int voice = out.start(out.user, tone.s, 0, 128, 1000, true);  // silent, as the reference copy
  mix(m, 1000);
  EXPECT_EQ(out.position(out.user, voice), 1000 % 300);
  EXPECT_EQ(offline_voices_playing(m), 1);
}

// A looped voice plays the sample from its start once, then repeats only the part between its
// loop points, as the library's mixer does: the part before the loop start is never heard again,
// the part after the loop end never at all.
TEST(OfflineMix, ALoopRepeatsFromItsLoopStart) {
  constexpr int FRAMES = 300;
  constexpr int HEARD = 1000;
  constant_sample ramp(0, FRAMES);
  // Every frame its own value, so each output frame tells which sample frame it came from.
  auto value_of = [](int frame) { return frame * 50 - 7000; };
  for (int i = 0; i < FRAMES; i++) static_cast<uint16_t *>(ramp.s->data)[i] = uint16_t(value_of(i) + 0x8000);
  struct case_t {
    unsigned long loop_start, loop_end;
  };
  const case_t cases[] = {{0, FRAMES}, {100, FRAMES}, {100, 250}, {299, FRAMES}};
  for (const case_t &c : cases) {
    ramp.s->loop_start = c.loop_start;
    ramp.s->loop_end = c.loop_end;
    offline_mixer m;
    const sound_output out = offline_sound_output(m);
    const int voice = out.start(out.user, ramp.s, 255, 0, 1000, true);
    const std::vector<int16_t> pcm = mix(m, HEARD);
    const int start = int(c.loop_start), end = int(c.loop_end);
    auto frame_at = [&](int i) { return i < end ? i : start + (i - end) % (end - start); };
    int wrong = 0, first_wrong = -1;
    for (int i = 0; i < HEARD; i++) {
      if (pcm[std::size_t(i) * 2] == value_of(frame_at(i))) continue;
      if (wrong++ == 0) first_wrong = i;
    }
    EXPECT_EQ(wrong, 0) << "loop " << start << ".." << end << ", first at output frame " << first_wrong;
    EXPECT_EQ(out.position(out.user, voice), frame_at(HEARD)) << "loop " << start << ".." << end;
  }
}

TEST(OfflineMix, StoppingByVoiceOrBySampleSilencesOnlyThose) {
  constant_sample a(4000, 500), b(6000, 500);
  offline_mixer m;
  const sound_output out = offline_sound_output(m);
  const int first = out.start(out.user, a.s, 255, 0, 1000, true);
  out.start(out.user, a.s, 255, 0, 1000, true);
  const int other = out.start(out.user, b.s, 255, 0, 1000, true);
  out.stop_sample(out.user, a.s);
  EXPECT_EQ(out.position(out.user, first), -1);
  EXPECT_EQ(mix(m, 1)[0], 6000);
  out.stop_voice(out.user, other);
  EXPECT_EQ(mix(m, 1)[0], 0);
  // Freed slots are used again.
  EXPECT_EQ(out.start(out.user, b.s, 255, 0, 1000, false), first);
}

TEST(OfflineMix, LoudVoicesClipInsteadOfWrapping) {
  constant_sample loud(30000, 100), quiet(-30000, 100);
  offline_mixer m;
  const sound_output out = offline_sound_output(m);
  out.start(out.user, loud.s, 255, 0, 1000, false);
  out.start(out.user, loud.s, 255, 0, 1000, false);
  out.start(out.user, quiet.s, 255, 255, 1000, false);
  out.start(out.user, quiet.s, 255, 255, 1000, false);
  const std::vector<int16_t> pcm = mix(m, 1);
  EXPECT_EQ(pcm[0], INT16_MAX);
  EXPECT_EQ(pcm[1], INT16_MIN);
}

TEST(OfflineMix, EightBitSamplesAndUnplayableRequests) {
  constant_sample tone(-12800, 100, 8);
  offline_mixer m;
  const sound_output out = offline_sound_output(m);
  out.start(out.user, tone.s, 255, 0, 1000, false);
  EXPECT_EQ(mix(m, 1)[0], -12800);
  EXPECT_EQ(out.start(out.user, nullptr, 255, 128, 1000, false), NO_VOICE);
  EXPECT_EQ(out.start(out.user, tone.s, 255, 128, 0, false), NO_VOICE);
}

}  // namespace
