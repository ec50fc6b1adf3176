// Characters: folders under characters/ whose text file names a sprite sheet or a datafile with
// the 15 frames, and optionally the character's own sounds and music.
#pragma once

#include <allegro.h>

inline constexpr int CHARACTER_FRAME_COUNT = 15;
inline constexpr int CHARACTER_NAME_SIZE = 128;
inline constexpr const char *DEFAULT_CHARACTER = "hopster_the_hopper";

// Frames by the role the play screen gives them.
enum character_frame : int {
  FRAME_STAND = 0,
  FRAME_RUN_1 = 1,  // 1-4: the running steps
  FRAME_RISE = 5,
  FRAME_AIR = 6,
  FRAME_FALL = 7,
  FRAME_JUMP_STRAIGHT = 8,
  FRAME_IDLE_1 = 9,
  FRAME_IDLE_2 = 10,
  FRAME_SCARED = 11,
  FRAME_SOMERSAULT = 12,
  FRAME_BALANCE_1 = 13,
  FRAME_BALANCE_2 = 14,
};

// Objects of a character datafile.
inline constexpr int CHARACTER_DAT_PALETTE = 0;
inline constexpr int CHARACTER_DAT_FIRST_FRAME = 1;
inline constexpr int CHARACTER_DAT_FIRST_SOUND = 16;  // 16-23: jump lo, med, hi, greeting,
inline constexpr int CHARACTER_DAT_LAST_SOUND = 23;   // pause, death, edge, game music

struct character_entry {
  BITMAP *preview = nullptr;
  int usable = 0;
  char name[CHARACTER_NAME_SIZE] = {};
  int uses_datafile = 0;
  PALETTE palette = {};
};

struct character {
  char name[CHARACTER_NAME_SIZE] = {};
  BITMAP *frames[CHARACTER_FRAME_COUNT] = {};
  PALETTE palette = {};
  SAMPLE *jump_lo = nullptr, *jump_med = nullptr, *jump_hi = nullptr;
  SAMPLE *death = nullptr, *edge = nullptr, *greeting = nullptr, *pause = nullptr;
  SAMPLE *music = nullptr;
  MIDI *music_midi = nullptr;
  int uses_datafile = 0;
  DATAFILE *datafile = nullptr;
};

// The list found at start-up, in folder-listing order.
extern character_entry *characters;
extern int character_count;
extern int character_max_index;  // character_count - 1
extern int character_selected;   // the option "Postac"

// Lists and checks the folders; false when no usable character exists.
bool scan_characters();
// Releases the previews and the list (shutdown).
void release_characters();

// The first frame of the named character as a 16-bit picture, or none.
BITMAP *character_preview(const char *name, int *uses_datafile_out, RGB *palette_out);

void character_init(character *c, const char *name, int uses_datafile);
// True when all 15 frames are loaded.
bool character_load_frames(character *c);
// Loads the optional sounds; false only if the text file cannot be opened.
bool character_load_sounds(character *c);
// Releases everything and resets the record (name "brak").
void character_free(character *c);

// Index of the entry named like name (without regard to case), or -1.
int find_character(const char *name);
