// The sounds of a game as they reach the mixer: which sample, at which volume, pan and pitch, and
// which music starts and stops.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "media/game_sound.h"
#include "media/sound.h"

namespace {

// One request that reached the sound output. The defaulted == compares every field, so a whole
// expected sequence is checked with one EXPECT_EQ. Fields a request doesn't use stay zero or null,
// and a stop_voice puts its voice number in volume.
struct Call {
  std::string what;  // start, stop_voice, stop_sample, midi, stop_midi
  const void *object = nullptr;
  int volume = 0, pan = 0, frequency = 0;
  bool loop = false;
  bool operator==(const Call &) const = default;
};

// Global because RECORDER's callbacks are captureless lambdas that cannot reach the fixture.
std::vector<Call> calls;
// Reset in SetUp so the first started voice is 10, which the stop test expects.
int next_voice = 10;

// Records requests instead of playing them. Its position callback answers voice × 100, so
// reference_position can be checked against the voice it used.
const sound_output RECORDER = {
    [](void *, SAMPLE *s, int volume, int pan, int frequency, bool loop) {
      calls.push_back({"start", s, volume, pan, frequency, loop});
      return next_voice++;
    },
    [](void *, int voice) { calls.push_back({"stop_voice", nullptr, voice}); },
    [](void *, SAMPLE *s) { calls.push_back({"stop_sample", s}); },
    [](void *, int voice) { return voice * 100; },
    [](void *, MIDI *m, int volume) { calls.push_back({"midi", m, volume}); },
    [](void *) { calls.push_back({"stop_midi"}); },
    nullptr,
};

struct GameSound : ::testing::Test {
  SAMPLE *samples[6] = {};
  character c{};
  MIDI *midi = reinterpret_cast<MIDI *>(&calls);  // only its address travels
  SAMPLE *landing = nullptr, *game_music_slot = nullptr;

  void SetUp() override {
    for (SAMPLE *&s : samples) s = create_sample(16, 0, 22050, 100);
    c.jump_lo = samples[0];
    c.death = samples[1];
    c.greeting = samples[2];
    c.pause = samples[3];
    // The landing and game-music effect slots get samples; the pointers are kept to build expected
    // calls.
    landing = effects[SFX_LANDING] = create_sample(16, 0, 22050, 100);
    game_music_slot = effects[SFX_GAME_MUSIC] = create_sample(16, 0, 22050, 100);
    // Every test starts from default conditions, with volumes 200 and 90 so sound and music
    // volumes can be told apart.
    sound_state = sound_conditions{};
    sound_state.sound_volume = 200;
    sound_state.music_volume = 90;
    calls.clear();
    next_voice = 10;
    install_sound_output(RECORDER);
  }
  // check_mode is reset here because one test sets it.
  void TearDown() override {
    restore_sound_output();
    release_effects();
    for (SAMPLE *s : samples) destroy_sample(s);
    sound_state = sound_conditions{};
    check_mode = 0;
  }
};

// The pan comes from each request (50, 200) and the volume from sound_volume (200). Fast forward
// and skip ahead scale the pitch, e.g. case {5, 2, 4} plays 950 at 3800. The edge sound has no
// sample in c, so it adds no call.
TEST_F(GameSound, TickSoundsTakeTheirSampleVolumePanAndPitch) {
  tick_events ev;
  ev.sound_count = 3;
  ev.sounds[0] = {SOUND_FROM_EFFECTS, EFFECT_LANDING, PAN_FROM_X, 50, PITCH_VARIED, 950, 0};
  ev.sounds[1] = {SOUND_FROM_CHARACTER, CHAR_SOUND_JUMP_LO, PAN_FROM_X, 200, PITCH_VARIED, 1100, 0};
  ev.sounds[2] = {SOUND_FROM_CHARACTER, CHAR_SOUND_EDGE, PAN_FROM_X, 200, PITCH_NORMAL, 1000, 0};  // none
  struct Case {
    int fast_forward, skip_ahead, factor;
  } cases[] = {{0, 0, 1}, {3, 0, 2}, {0, 1, 2}, {5, 2, 4}};
  for (const Case &k : cases) {
    calls.clear();
    sound_state.fast_forward = k.fast_forward;
    sound_state.skip_ahead = k.skip_ahead;
    play_tick_sounds(ev, c);
    EXPECT_EQ(calls, (std::vector<Call>{{"start", landing, 200, 50, 950 * k.factor, false},
                                        {"start", samples[0], 200, 200, 1100 * k.factor, false}}))
        << k.fast_forward << " " << k.skip_ahead;
  }
}

// This impact request stops the character's death sample (samples[1]) before anything else.
TEST_F(GameSound, ImpactStopsTheDeathSoundFirst) {
  tick_events ev;
  ev.sound_count = 1;
  ev.sounds[0] = {SOUND_FROM_EFFECTS, EFFECT_IMPACT, PAN_FROM_X, 128, PITCH_NORMAL, 1000, 1};
  play_tick_sounds(ev, c);  // the impact slot is empty: only the stop remains
  EXPECT_EQ(calls, (std::vector<Call>{{"stop_sample", samples[1]}}));
}

// A zero sound volume and check_mode each silence everything, and check_mode also leaves the
// reference voice unset.
TEST_F(GameSound, NothingPlaysAtSoundVolumeZeroOrInTheCheck) {
  tick_events ev;
  ev.sound_count = 1;
  ev.sounds[0] = {SOUND_FROM_EFFECTS, EFFECT_LANDING, PAN_CENTRE, 128, PITCH_NORMAL, 1000, 0};
  sound_state.sound_volume = 0;
  play_tick_sounds(ev, c);
  play_greeting(c);
  play_pause_sound(c, 320);
  EXPECT_TRUE(calls.empty());
  sound_state.sound_volume = 200;
  check_mode = 1;
  play_tick_sounds(ev, c);
  play_greeting(c);
  game_music m;
  start_game_music(m, c);
  start_reference_voice(m);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(m.reference_voice, NO_VOICE);
}

// Fast forward 1 doubles the pitch to 2000. The greeting is centred at pan 128, while the pause
// sound's pan follows x: 0 gives 32 and 639 gives 223.
TEST_F(GameSound, GreetingAtCentrePauseSoundPannedByTheCharacter) {
  sound_state.fast_forward = 1;
  play_greeting(c);
  play_pause_sound(c, 0);
  play_pause_sound(c, 639);
  EXPECT_EQ(calls, (std::vector<Call>{{"start", samples[2], 200, 128, 2000, false},
                                      {"start", samples[3], 200, 32, 2000, false},
                                      {"start", samples[3], 200, 223, 2000, false}}));
}

TEST_F(GameSound, GameMusicByWhatTheCharacterBrings) {
  SAMPLE *own = samples[4];
  struct Case {
    const char *what;
    SAMPLE *music;
    MIDI *music_midi;
    int volume;
    std::vector<Call> expected;
  };
  // Tried in order: the character's own looped sample, then its MIDI, then the game-music slot. At
  // music volume 0 nothing starts, and music keeps pitch 1000 despite fast forward.
  const Case cases[] = {
      {"its own sample first", own, midi, 90, {{"start", own, 90, 128, 1000, true}}},
      {"then its MIDI", nullptr, midi, 90, {{"midi", midi, 90}}},
      {"else the game music", nullptr, nullptr, 90, {{"start", game_music_slot, 90, 128, 1000, true}}},
      {"none at music volume 0", own, midi, 0, {}},
  };
  for (const Case &k : cases) {
    calls.clear();
    sound_state.music_volume = k.volume;
    sound_state.fast_forward = 1;  // music keeps its pitch
    c.music = k.music;
    c.music_midi = k.music_midi;
    game_music m;
    start_game_music(m, c);
    EXPECT_EQ(calls, k.expected) << k.what;
    // music_voice is set only when a sample was started; MIDI music leaves it at NO_VOICE.
    EXPECT_EQ(m.music_voice != NO_VOICE, !k.expected.empty() && k.expected[0].what == "start") << k.what;
  }
  c.music = nullptr;
  c.music_midi = nullptr;
}

// With music volume 0, the character's music stays off, but the game-music slot still starts
// looped at volume 0 as voice 10. Its position is 10 × 100 = 1000 from the recorder, and its rate
// is the slot's 22050.
TEST_F(GameSound, ReferenceCopyRunsSilentlyEvenWithoutMusicAndEverythingStops) {
  sound_state.music_volume = 0;
  c.music = samples[4];
  c.music_midi = midi;
  game_music m;
  start_game_music(m, c);
  start_reference_voice(m);
  EXPECT_EQ(calls, (std::vector<Call>{{"start", game_music_slot, 0, 128, 1000, true}}));
  EXPECT_EQ(reference_position(m), m.reference_voice * 100);
  EXPECT_EQ(m.reference_rate, 22050) << "positions count the slot's own samples";
  calls.clear();
  stop_game_music(m, c);
  // Stopping clears the own sample, then the MIDI, then the reference voice 10.
  EXPECT_EQ(calls, (std::vector<Call>{{"stop_sample", samples[4]}, {"stop_midi"}, {"stop_voice", nullptr, 10}}));
  EXPECT_EQ(m.reference_voice, NO_VOICE);
  EXPECT_EQ(reference_position(m), -1);
  c.music = nullptr;
  c.music_midi = nullptr;
}

// With the effect slots released, neither music, reference voice nor effects start.
TEST_F(GameSound, WithoutTheEffectsFileTheGameIsSilent) {
  release_effects();
  game_music m;
  start_game_music(m, c);
  start_reference_voice(m);
  tick_events ev;
  ev.sound_count = 1;
  ev.sounds[0] = {SOUND_FROM_EFFECTS, EFFECT_LANDING, PAN_CENTRE, 128, PITCH_NORMAL, 1000, 0};
  play_tick_sounds(ev, c);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(m.music_voice, NO_VOICE);
  EXPECT_EQ(m.reference_voice, NO_VOICE);
}

}  // namespace
