// The sounds of a game: the events each tick asks for, the character's own sounds, and the game
// music with its silent reference copy (whose play position measures real time for the replay's
// timing samples). Everything goes through one output, the library's mixer unless a test
// installs a recorder, and follows the same rules: volumes from the settings, pan 128 or by the
// character's x, the pitch doubled while a shown replay fast-forwards and again while it skips
// ahead, nothing at all in the replay check.
#pragma once

#include <allegro.h>

#include "game/game_state.h"
#include "media/character.h"

// The library calls the sounds are made of. Voices started looped belong to the caller until it
// stops them; one-shot sounds free their voice themselves.
struct sound_output {
  // Returns the voice, or -1 when none could be had.
  int (*start)(void *user, SAMPLE *sample, int volume, int pan, int frequency, bool loop) = nullptr;
  void (*stop_voice)(void *user, int voice) = nullptr;
  void (*stop_sample)(void *user, SAMPLE *sample) = nullptr;  // every voice playing it
  int (*position)(void *user, int voice) = nullptr;          // in samples, -1 if unknown
  void (*play_midi)(void *user, MIDI *midi, int volume) = nullptr;  // looped
  void (*stop_midi)(void *user) = nullptr;
  void *user = nullptr;
};
void install_sound_output(const sound_output &output);
void restore_sound_output();

inline constexpr int NO_VOICE = -1;

// The frequency of a sound whose normal pitch is base: doubled while fast-forwarding, doubled
// again while skipping ahead.
int pitched(int base);

// A one-shot sound at the sound volume and the pitch rule; nothing in the check run, for no
// sample or at volume 0.
void play_once(SAMPLE *sample, int pan, int base_frequency = 1000);

// The sounds one tick asked for: effects from the effects table, the others from the character.
// A sound that stops the death sound does so first.
void play_tick_sounds(const tick_events &events, const character &c);

// The character's own sounds the play loop starts: the greeting at centre, the pause sound panned
// by the character's x.
void play_greeting(const character &c);
void play_pause_sound(const character &c, double player_x);

// The game's music and its reference copy.
struct game_music {
  int music_voice = NO_VOICE;      // the audible music when it is a sample
  int reference_voice = NO_VOICE;  // the default music, looped at volume 0
  int reference_rate = 0;          // its samples per second (its positions count these)
};

// Unless the music volume is 0: the character's music sample, else its MIDI music (at the music
// volume), else the game-music slot; samples looped, centre, normal pitch.
void start_game_music(game_music &m, const character &c);
// The default music looped at volume 0; it plays whatever the music volume is.
void start_reference_voice(game_music &m);
// Stops the music voice, the character's music sample, the MIDI music and the reference copy.
void stop_game_music(game_music &m, const character &c);
// Play position of the reference copy in samples, or -1 when it is not playing.
int reference_position(const game_music &m);
