// The standard sounds and music (data/sfx13.dat, decoded once at start-up) and the loading of
// character sound files.
#pragma once

#include <allegro.h>

// Object indices of data/sfx13.dat; each object is the complete bytes of one Ogg Vorbis file.
enum sfx_object : int {
  SFX_MILESTONE = 0,
  SFX_COMBO_5 = 1,
  SFX_GAME_MUSIC = 2,
  SFX_MENU_MUSIC = 3,
  SFX_HISCORE = 4,
  SFX_COMBO_6 = 5,
  SFX_COMBO_7 = 6,
  SFX_DEEP_FALL = 7,
  SFX_COMBO_0 = 8,
  SFX_COMBO_2 = 9,
  SFX_HURRY_UP = 10,
  SFX_MENU_SELECT = 11,
  SFX_MENU_MOVE = 12,
  SFX_CLOCK = 13,
  SFX_IMPACT = 14,
  SFX_COMBO_8 = 15,
  SFX_LANDING = 16,
  SFX_COMBO_3 = 17,
  SFX_COMBO_1 = 18,
  SFX_LEAVE = 19,
  SFX_COMBO_9 = 20,
  SFX_COMBO_4 = 21,
};
inline constexpr int SFX_COUNT = 22;

// Object of the combo sound for combo levels 0 to 9.
inline constexpr int SFX_COMBO[10] = {SFX_COMBO_0, SFX_COMBO_1, SFX_COMBO_2, SFX_COMBO_3,
                                      SFX_COMBO_4, SFX_COMBO_5, SFX_COMBO_6, SFX_COMBO_7,
                                      SFX_COMBO_8, SFX_COMBO_9};

// The order in which start-up decodes the objects: the combo sounds, the two pieces of music,
// then the effects.
inline constexpr int SFX_LOAD_ORDER[SFX_COUNT] = {8, 18, 9, 17, 21, 1, 5, 6, 15, 20, 2,
                                                  3, 10, 7, 19, 0, 13, 14, 4, 16, 11, 12};

// The decoded samples by object index; none where the object was missing or damaged.
extern SAMPLE *effects[SFX_COUNT];

// The playing conditions every sound follows. The shell keeps the volumes equal to the
// settings' (0-255; 0 means not started at all) and the play loop sets the two speed flags
// while a viewed replay is fast-forwarded or skips ahead.
struct sound_conditions {
  int sound_volume = 255;
  int music_volume = 255;
  int fast_forward = 0;
  int skip_ahead = 0;
};
extern sound_conditions sound_state;

// Frequency in thousandths for effects: 1000, doubled while fast-forwarding, doubled again
// while skipping ahead.
int effect_frequency();

// Start-up: decodes data/sfx13.dat into `effects`. bar_step, when given, draws one step of the
// loading bar before the file and for every object of it. Returns the number of filled slots.
int load_effects(void (*bar_step)() = nullptr);

// Destroys every filled slot, the menu music last.
void release_effects();

// Plays an effect slot once at the sound volume; does nothing in the replay check, for an
// empty slot or at volume 0.
void play_effect(int object, int pan = 128, int frequency = -1);
void play_menu_move();
void play_menu_select();

// The menu music: the menu-music slot looped at the music volume, centre pan, normal pitch.
// Starting does nothing in the replay check, for an empty slot or at music volume 0.
void menu_music_start();
void menu_music_stop();
// Sets the volume of the playing menu music (looped, centre, normal pitch); nothing if silent.
void menu_music_volume(int volume);
// Screens that play the menu music stop it when the window loses the focus and start it again
// from its beginning when the focus comes back.
void menu_music_follow_focus();

// One character sound file: Ogg Vorbis by its extension, anything else through the library's
// sample loader. tag is the character-file tag, for the log. Returns the sample or none.
SAMPLE *load_sound_file(const char *tag, const char *path);

// Decodes the Ogg Vorbis bytes of one datafile object; logs its failure with the index.
SAMPLE *sample_from_datafile_ogg(DATAFILE *datafile, int index);

// True when the file name ends in ".<ext>", compared without regard to case.
bool has_extension(const char *path, const char *ext);
