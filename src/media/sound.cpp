/*
 * Decodes the standard sounds from a password-protected datafile into the effects table at
 * start-up. It plays them, and the looped menu music, at the volumes and speeds held in
 * sound_state. It also loads single character sound files, either as Ogg Vorbis through
 * media/ogg.h or through the game library's sample loader. load_effects fills the table and
 * release_effects empties it, and the play functions return quietly for an empty slot.
 */
#include "media/sound.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/data_password.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/timing.h"
#include "media/data_index.h"
#include "media/ogg.h"

SAMPLE *effects[SFX_COUNT] = {};
sound_conditions sound_state;

namespace {

// This is set only while load_effects loads the datafile, since the library's per-object callback
// takes nothing but the object.
void (*bar_callback)() = nullptr;
void on_effects_object(DATAFILE *) {
  if (bar_callback) bar_callback();
}

}  // namespace

bool has_extension(const char *path, const char *ext) {
  const char *dot = std::strrchr(path, '.');
  const char *slash = std::strrchr(path, '/');
  // A dot before the last slash belongs to a folder name: "sfx.d/click" has no extension, while
  // "a/b.OGG" matches "ogg".
  if (!dot || (slash && dot < slash)) return false;
  return strcasecmp(dot + 1, ext) == 0;
}

int effect_frequency() {
  int f = 1000;
  if (sound_state.fast_forward) f *= 2;
  // With both flags set this gives 4000, so the effect plays four times as fast and lasts a
  // quarter as long.
  if (sound_state.skip_ahead) f *= 2;
  return f;
}

namespace {

// Objects the library (or loadpng) turns into its own structures on loading. Their memory is not
// the bytes of the file, and the recorded size is the size on disk, so reading that many bytes
// from them would run past the structure; every other type is kept as its raw bytes.
bool holds_raw_bytes(const DATAFILE &object) {
  switch (object.type) {
    case DAT_FILE: case DAT_FONT: case DAT_SAMPLE: case DAT_MIDI: case DAT_BITMAP:
    case DAT_RLE_SPRITE: case DAT_C_SPRITE: case DAT_XC_SPRITE: case DAT_PALETTE:
    case DAT_ID('P', 'N', 'G', ' '):
      return false;
    default:
      return object.dat != nullptr;
  }
}

}  // namespace

SAMPLE *sample_from_datafile_ogg(DATAFILE *datafile, int index) {
  // The recorded size is used only for raw-byte objects, and a refused type is logged like bytes
  // that would not decode. The source is released at once because the sample is a new block of its
  // own.
  ogg_source *source = holds_raw_bytes(datafile[index])
                           ? ogg_from_memory(datafile[index].dat, int(datafile[index].size))
                           : nullptr;
  if (!source) {
    log_msg("   *** sound %d: failed to create ogg from buffer", index);
    return nullptr;
  }
  SAMPLE *sample = sample_from_ogg(source);
  ogg_release(source);
  if (!sample) log_msg("   *** sound %d: failed to create sample from ogg", index);
  return sample;
}

int load_effects(void (*bar_step)()) {
  log_msg("Laduje  SFX");
  if (bar_step) bar_step();
  log_msg(" laduje  sounds");
  bar_callback = bar_step;
  packfile_password(data_password());
  // The password is set only around this load and cleared right after, so later packfile reads do
  // not use it.
  DATAFILE *sfx = load_datafile_callback(game_file(EFFECTS_DATAFILE).c_str(), on_effects_object);
  packfile_password(nullptr);
  bar_callback = nullptr;
  if (!sfx) {
    log_msg(" could not load %s", EFFECTS_DATAFILE);
    log_msg(" no sounds loaded");
    return 0;
  }
  log_msg(" sfx13.dat loaded");

  int count = 0;
  while (sfx[count].type != DAT_END) count++;
  log_msg("Ladowanie dzwiekow z pliku   ");
  if (bar_step) bar_step();
  int filled = 0;
  for (int object : SFX_LOAD_ORDER) {
    // Example: a file of 10 objects decodes objects 8, 9, 1, 5, 6, 2, 3, 7, 0 and 4 in that order
    // and logs each of the other twelve.
    if (object >= count) {  // a short file: the missing objects stay silent
      log_msg("   *** sound %d: failed to create ogg from buffer", object);
      continue;
    }
    effects[object] = sample_from_datafile_ogg(sfx, object);
    if (effects[object]) filled++;
  }
  log_msg("Releasing ogg datafile.");
  // The samples hold their own decoded copies, so the datafile can be unloaded once every object
  // is decoded.
  unload_datafile(sfx);
  return filled;
}

void release_effects() {
  for (int i = 0; i < SFX_COUNT; i++) {
    if (i == SFX_MENU_MUSIC || !effects[i]) continue;
    destroy_sample(effects[i]);
    effects[i] = nullptr;
  }
  if (effects[SFX_MENU_MUSIC]) {
    destroy_sample(effects[SFX_MENU_MUSIC]);
    effects[SFX_MENU_MUSIC] = nullptr;
  }
}

void play_effect(int object, int pan, int frequency) {
  if (check_mode || object < 0 || object >= SFX_COUNT || !effects[object]) return;
  if (sound_state.sound_volume == 0) return;
  // A negative frequency takes the current replay speed, and an effect never loops.
  play_sample(effects[object], sound_state.sound_volume, pan,
              frequency < 0 ? effect_frequency() : frequency, 0);
}

void play_menu_move() { play_effect(SFX_MENU_MOVE); }
void play_menu_select() { play_effect(SFX_MENU_SELECT); }

void menu_music_start() {
  SAMPLE *music = effects[SFX_MENU_MUSIC];
  if (check_mode || !music || sound_state.music_volume == 0) return;
  play_sample(music, sound_state.music_volume, 128, 1000, 1);
}

void menu_music_stop() {
  if (effects[SFX_MENU_MUSIC]) stop_sample(effects[SFX_MENU_MUSIC]);
}

void menu_music_volume(int volume) {
  if (effects[SFX_MENU_MUSIC]) adjust_sample(effects[SFX_MENU_MUSIC], volume, 128, 1000, 1);
}

void menu_music_follow_focus() {
  switch (take_focus_change()) {
    case FOCUS_LOST: menu_music_stop(); break;
    case FOCUS_REGAINED:
      // The music is stopped before it starts again, so it comes back from its beginning at the
      // current music volume.
      menu_music_stop();
      menu_music_start();
      break;
    case FOCUS_SAME: break;
  }
}

SAMPLE *load_sound_file(const char *tag, const char *path) {
  log_msg("   %-12s loading sound %s", tag, path);
  if (has_extension(path, "ogg")) {
    FILE *file = std::fopen(path, "rb");
    if (!file) {
      log_msg("   %-12s could not open OGG %s", tag, path);
      return nullptr;
    }
    ogg_source *source = ogg_from_file(file);
    if (!source) {
      // ogg_from_file leaves the file to its caller when it fails, so it is closed here; on
      // success ogg_release closes it.
      std::fclose(file);
      log_msg("   %-12s could not load %s as ogg", tag, path);
      return nullptr;
    }
    SAMPLE *sample = sample_from_ogg(source);
    ogg_release(source);  // closes the file
    return sample;
  }
  SAMPLE *sample = load_sample(path);
  if (!sample) log_msg("   %-12s could not open %s", tag, path);
  return sample;
}
