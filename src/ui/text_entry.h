// The one-line text input for profile names and a replay's name and comment.
#pragma once

#include <allegro.h>

#include <string>

#include "ui/screen.h"

inline constexpr const char *TEXT_ENTRY_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz 0123456789.!_";

inline constexpr int TEXT_ENTRY_ENTER = 0;
inline constexpr int TEXT_ENTRY_ESCAPE = -1;
inline constexpr int TEXT_ENTRY_LEAVE = -2;   // Tab, Up or Down: on to the next field
inline constexpr int TEXT_ENTRY_GOES_ON = 1;  // only from text_entry_step

struct text_entry_state {
  std::string text;        // what has been typed; continues whatever it held
  int width = 0;           // the field in pixels
  int size = 0;            // buffer size: at most size - 2 characters
  FONT *font = nullptr;
  int x = 0, y = 0;
  int colour = 0;
  int background = -1;     // negative: no fill
  int frame = 0;           // blink counter
  bool released = false;   // Enter and Space were let go since the entry opened
  // The text becomes a name or a file name: a typed character outside the alphabet is kept as
  // "_" instead of being refused.
  bool name_field = false;
  const char *alphabet = TEXT_ENTRY_ALPHABET;  // the characters it takes
};

// A Polish letter's base letter (U+0105 'a with ogonek' -> 'a', U+0141 'L with stroke' -> 'L',
// and so on for the eighteen of them); any other character as it is.
int base_letter(int unicode);

text_entry_state text_entry_open(const char *text, int width, int size, FONT *font, int x, int y, int colour,
                                 int background);

// One key as readkey gives it (scancode << 8 | ASCII), with its Unicode character when known
// (0: the ASCII byte is the character): ENTER, ESCAPE, LEAVE, or GOES_ON after it was typed,
// taken back (Backspace) or refused. Polish letters are typed as their base letters, so the
// text stays within the alphabet.
int text_entry_key(text_entry_state &s, int typed, int unicode = 0);

// One tick: the keys typed since the last, in order; TEXT_ENTRY_GOES_ON, or ENTER, ESCAPE, LEAVE when it ends.
int text_entry_step(text_entry_state &s, const screen_input &in);

// The field with the text and its blinking cursor, over whatever the buffer holds.
void draw_text_entry(const text_entry_state &s, BITMAP *buffer);

// Runs an entry on the picture last composed in back_buffer. The buffer holds the typed text
// afterwards in every case. Returns ENTER, ESCAPE or LEAVE.
int text_entry(BITMAP *bitmap, char *buffer, int width, int size, FONT *font, int x, int y, int colour,
               int background, controls &player);
