/*
 * Plays the game's sounds through one swappable output table, which starts as the library's mixer
 * callbacks and which install_sound_output and restore_sound_output replace. Tick events, the
 * greeting and the pause sound all go through play_once, which applies the settings' sound volume
 * and the pitch rule. Music and its silent reference copy keep their voices in a game_music record
 * that stop_game_music clears. Nothing is started while check_mode is set.
 */
#include "media/game_sound.h"

#include "base/log.h"
#include "game/rules.h"
#include "media/sound.h"

namespace {

int mixer_start(void *, SAMPLE *sample, int volume, int pan, int frequency, bool loop) {
  // One-shot sounds go to play_sample, which frees its voice when the sound ends.
  if (!loop) return play_sample(sample, volume, pan, frequency, 0);
  // A voice of our own, so stopping this music never stops another voice of the same sample
  // (the game music and its reference copy are one sample).
  const int voice = allocate_voice(sample);
  if (voice < 0) return NO_VOICE;
  voice_set_volume(voice, volume);
  voice_set_pan(voice, pan);
  // Frequency is in thousandths of the sample's own rate: 1000 plays at sample->freq and 4000 at
  // four times it; the 64-bit product keeps large rates from overflowing.
  voice_set_frequency(voice, int(int64_t(sample->freq) * frequency / 1000));
  voice_set_playmode(voice, PLAYMODE_LOOP);
  voice_start(voice);
  return voice;
}
void mixer_stop_voice(void *, int voice) { deallocate_voice(voice); }
void mixer_stop_sample(void *, SAMPLE *sample) { stop_sample(sample); }
int mixer_position(void *, int voice) { return voice_get_position(voice); }
void mixer_play_midi(void *, MIDI *midi, int volume) {
  set_volume(-1, volume);
  play_midi(midi, 1);
}
void mixer_stop_midi(void *) { stop_midi(); }

const sound_output MIXER = {mixer_start, mixer_stop_voice, mixer_stop_sample, mixer_position,
                            mixer_play_midi, mixer_stop_midi, nullptr};
// Every call reads this table, so an installed output takes effect from the next sound on.
sound_output out = MIXER;

SAMPLE *sound_of_character(const character &c, int32_t id) {
  switch (id) {
    case CHAR_SOUND_JUMP_LO: return c.jump_lo;
    case CHAR_SOUND_JUMP_MED: return c.jump_med;
    case CHAR_SOUND_JUMP_HI: return c.jump_hi;
    case CHAR_SOUND_DEATH: return c.death;
    case CHAR_SOUND_EDGE: return c.edge;
    default: return nullptr;
  }
}

// Always leaves NO_VOICE behind, so stopping twice does nothing the second time.
void stop(int &voice) {
  if (voice != NO_VOICE) out.stop_voice(out.user, voice);
  voice = NO_VOICE;
}

}  // namespace

void install_sound_output(const sound_output &output) { out = output; }
void restore_sound_output() { out = MIXER; }

int pitched(int base) {
  // With both flags set, a base of 1000 becomes 4000.
  if (sound_state.fast_forward) base *= 2;
  if (sound_state.skip_ahead) base *= 2;
  return base;
}

void play_once(SAMPLE *sample, int pan, int base_frequency) {
  if (check_mode || !sample || sound_state.sound_volume == 0) return;
  out.start(out.user, sample, sound_state.sound_volume, pan, pitched(base_frequency), false);
}

void play_tick_sounds(const tick_events &events, const character &c) {
  // Capped at MAX_TICK_SOUNDS even when sound_count claims more.
  for (int32_t i = 0; i < events.sound_count && i < MAX_TICK_SOUNDS; i++) {
    const sound_event &e = events.sounds[std::size_t(i)];
    // Happens before this event's own sound, even when that event finds no sample.
    if (e.stop_death_sound && c.death) out.stop_sample(out.user, c.death);
    SAMPLE *sample = nullptr;
    if (e.source == SOUND_FROM_EFFECTS) {
      // An id outside the effects table plays nothing.
      if (e.id >= 0 && e.id < SFX_COUNT) sample = effects[e.id];
    } else {
      sample = sound_of_character(c, e.id);
    }
    play_once(sample, e.pan, e.frequency);
  }
}

void play_greeting(const character &c) { play_once(c.greeting, PAN_CENTRE_VALUE); }

void play_pause_sound(const character &c, double player_x) {
  play_once(c.pause, pan_from_x(player_x));
}

void start_game_music(game_music &m, const character &c) {
  // Reset first, so a later stop finds no stale voice when nothing was started.
  m.music_voice = NO_VOICE;
  if (check_mode || sound_state.music_volume == 0) return;
  const int volume = sound_state.music_volume;
  if (c.music) {
    m.music_voice = out.start(out.user, c.music, volume, PAN_CENTRE_VALUE, 1000, true);
  } else if (c.music_midi) {
    out.play_midi(out.user, c.music_midi, volume);
  } else if (effects[SFX_GAME_MUSIC]) {
    m.music_voice = out.start(out.user, effects[SFX_GAME_MUSIC], volume, PAN_CENTRE_VALUE, 1000, true);
  }
}

void start_reference_voice(game_music &m) {
  m.reference_voice = NO_VOICE;
  m.reference_rate = 0;
  if (check_mode || !effects[SFX_GAME_MUSIC]) return;
  // Volume 0 still plays, so its position keeps advancing whatever the music volume is.
  m.reference_voice = out.start(out.user, effects[SFX_GAME_MUSIC], 0, PAN_CENTRE_VALUE, 1000, true);
  m.reference_rate = effects[SFX_GAME_MUSIC]->freq;
}

void stop_game_music(game_music &m, const character &c) {
  stop(m.music_voice);
  if (c.music) out.stop_sample(out.user, c.music);
  if (c.music_midi) out.stop_midi(out.user);
  stop(m.reference_voice);
}

int reference_position(const game_music &m) {
  if (m.reference_voice == NO_VOICE) return -1;
  return out.position(out.user, m.reference_voice);
}
