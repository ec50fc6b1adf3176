// The game's sounds mixed in memory instead of through the sound card: a sound_output
// (media/game_sound.h) that keeps its own voices and renders them, tick by tick, into 16-bit
// stereo at a fixed rate. The video export hears through it exactly what the viewer would start,
// stop and pitch, with no sound driver at all.
//
// The mix follows the library's mixer as its manual describes it: a voice's volume 0-255 scales
// it linearly, a centred voice (pan 128) plays at about half level on both sides and a voice
// panned fully to one side at full level on that side only, and the frequency in thousandths
// resamples the sample (2000: an octave up, half as long). Voices add up and the sum is clipped.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

#include "media/game_sound.h"

inline constexpr int OFFLINE_MIX_RATE = 48000;

struct offline_voice {
  SAMPLE *sample = nullptr;  // none: the slot is free
  int volume = 0;
  int pan = 128;
  bool loop = false;
  uint64_t position = 0;     // in sample frames, 32.32 fixed point
  uint64_t step = 0;         // frames advanced per output frame, 32.32 fixed point
};

struct offline_mixer {
  int rate = OFFLINE_MIX_RATE;
  std::vector<offline_voice> voices;  // a voice number is an index here
};

// The output that plays into m; install it with install_sound_output and put the mixer back with
// restore_sound_output before m goes away. MIDI music is not rendered (it needs the library's
// MIDI driver): a character with only MIDI music exports without music.
sound_output offline_sound_output(offline_mixer &m);

// Renders the next `frames` frames of every playing voice into out (interleaved left, right),
// and moves the voices on: a one-shot voice that has played to its end is freed, a looped one
// goes back from the sample's loop end to its loop start (the whole sample unless the sample sets
// loop points), as the library's mixer loops a voice.
void offline_mix(offline_mixer &m, int16_t *out, int frames);

// The number of voices still playing.
int offline_voices_playing(const offline_mixer &m);
