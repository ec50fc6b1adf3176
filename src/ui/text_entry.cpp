/*
 * Runs a one-line text field. Open copies and trims the starting text, and each tick the step
 * feeds the typed keys through text_entry_key until one of them ends the entry. Draw shows the
 * text with a blinking cursor. The step takes no keys until a tick arrives with neither Enter nor
 * Space held. text_entry runs these through run_screen over a saved copy of the picture, copies
 * the text into the caller's buffer every tick, and on the way out redraws the field without its
 * cursor.
 */
#include "ui/text_entry.h"

#include <cstdio>
#include <cstring>

#include "base/display.h"
#include "base/frame_driver.h"
#include "base/screen_fades.h"
#include "media/sound.h"

namespace {

// The cursor blinks every 8 frames.
char cursor_of(int frame) { return (frame & 8) ? '|' : ' '; }

// text_entry_key measures this same text-plus-cursor string, so a character is accepted only if it
// still fits with the cursor after it.
std::string with_cursor(const text_entry_state &s) { return s.text + cursor_of(s.frame); }

}  // namespace

text_entry_state text_entry_open(const char *text, int width, int size, FONT *font, int x, int y, int colour,
                                 int background) {
  text_entry_state s;
  s.text = text ? text : "";
  // The starting text keeps at most size - 1 characters, but typing adds only while fewer than
  // size - 2 are held. So with size 10, a 9-character starting text is kept, while typed text
  // grows only to 8.
  if (size > 0 && static_cast<int>(s.text.size()) > size - 1) s.text.resize(size - 1);
  s.width = width;
  s.size = size;
  s.font = font;
  s.x = x;
  s.y = y;
  s.colour = colour;
  s.background = background;
  return s;
}

int base_letter(int unicode) {
  struct pair {
    int letter;
    char base;
  };
  static constexpr pair POLISH[] = {
      {0x104, 'A'}, {0x105, 'a'}, {0x106, 'C'}, {0x107, 'c'}, {0x118, 'E'}, {0x119, 'e'},
      {0x141, 'L'}, {0x142, 'l'}, {0x143, 'N'}, {0x144, 'n'}, {0x0D3, 'O'}, {0x0F3, 'o'},
      {0x15A, 'S'}, {0x15B, 's'}, {0x179, 'Z'}, {0x17A, 'z'}, {0x17B, 'Z'}, {0x17C, 'z'},
  };
  // Codes with no pair, ASCII among them, come back unchanged.
  for (const pair &p : POLISH)
    if (p.letter == unicode) return p.base;
  return unicode;
}

int text_entry_key(text_entry_state &s, int typed, int unicode) {
  const int scancode = typed >> 8;
  // The Unicode character is used when known, otherwise the low byte of readkey's value.
  const int typed_char = base_letter(unicode != 0 ? unicode : (typed & 0xFF));
  const bool in_alphabet =
      typed_char > 0 && typed_char < 128 && std::strchr(s.alphabet, typed_char) != nullptr;
  // Keys that type nothing (arrows, function keys, controls) never become a character.
  const bool printable = typed_char >= 32 && typed_char != 127;
  // A printable character outside the alphabet becomes '_' only in a name field. Otherwise, and
  // for keys that type nothing, c is 0 and nothing is added.
  const char c = in_alphabet ? static_cast<char>(typed_char) : (s.name_field && printable ? '_' : '\0');
  // Command keys are matched by scancode, so they act whatever character they carry.
  switch (scancode) {
    case KEY_ESC: return TEXT_ENTRY_ESCAPE;
    case KEY_BACKSPACE:
      if (!s.text.empty()) s.text.pop_back();
      return TEXT_ENTRY_GOES_ON;
    case KEY_TAB:
    case KEY_UP:
    case KEY_DOWN: return TEXT_ENTRY_LEAVE;
    case KEY_ENTER: return TEXT_ENTRY_ENTER;
    default: break;
  }
  // Example: size 32 admits up to 30 characters, and with size 0 or less nothing fits.
  const bool fits = static_cast<int>(s.text.size()) < s.size - 2;
  const bool allowed = c != '\0';
  const bool leading_blank = c == ' ' && s.text.empty();
  if (fits && allowed && !leading_blank) {
    const std::string longer = s.text + c + cursor_of(s.frame);
    // The width test counts the cursor and keeps a 10-pixel margin. Without a font, only the size
    // limit applies.
    if (!s.font || text_length(s.font, longer.c_str()) <= s.width - 10) s.text += c;
  }
  return TEXT_ENTRY_GOES_ON;
}

int text_entry_step(text_entry_state &s, const screen_input &in) {
  if (!s.released) {
    // The Enter or Space that opened the field must not type into it or close it.
    if (in.held(KEY_ENTER) || in.held(KEY_SPACE)) return TEXT_ENTRY_GOES_ON;
    s.released = true;
    return TEXT_ENTRY_GOES_ON;
  }
  // The blink counter advances once per tick, and only after release.
  s.frame++;
  for (int i = 0; i < in.keys.typed_count; i++) {
    const int r = text_entry_key(s, in.keys.typed[std::size_t(i)], in.keys.typed_chars[std::size_t(i)]);
    // Keys typed after an ending key in the same tick are dropped.
    if (r != TEXT_ENTRY_GOES_ON) return r;
  }
  return TEXT_ENTRY_GOES_ON;
}

void draw_text_entry(const text_entry_state &s, BITMAP *buffer) {
  if (!s.font) return;
  if (s.background >= 0)
    rectfill(buffer, s.x, s.y, s.x + s.width - 1, s.y + text_height(s.font) - 1, s.background);
  textout_ex(buffer, s.font, with_cursor(s).c_str(), s.x + 2, s.y, s.colour, -1);
}

int text_entry(BITMAP *bitmap, char *buffer, int width, int size, FONT *font, int x, int y, int colour,
               int background, controls &player) {
  // Each frame redraws the field over this copy, so the moving cursor leaves no trace.
  const bitmap_owner under = copy_picture(bitmap);
  text_entry_state s = text_entry_open(buffer, width, size, font, x, y, colour, background);
  // Empties the library's key queue, so keys pressed before the entry opened are not typed into
  // it.
  clear_keybuf();
  int result = TEXT_ENTRY_GOES_ON;
  run_screen(
      {&player, 0, nullptr},
      [&](const screen_input &in) {
        menu_music_follow_focus();
        result = text_entry_step(s, in);
        // Copied every tick and cut to size by snprintf, so the buffer has the latest text even
        // when a close request ends run_screen before a final step.
        if (size > 0) std::snprintf(buffer, size, "%s", s.text.c_str());
        return result == TEXT_ENTRY_GOES_ON ? screen_next::go_on : screen_next::done;
      },
      [&](BITMAP *out) {
        if (under) blit(under.get(), out, 0, 0, 0, 0, out->w, out->h);
        draw_text_entry(s, out);
      });
  // The field stays on the picture without its cursor.
  if (under) {
    blit(under.get(), back_buffer, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    // The field is refilled and its text written without the cursor, from the same arguments
    // stored in s.
    if (s.background >= 0 && font)
      rectfill(back_buffer, x, y, x + width - 1, y + text_height(font) - 1, background);
    if (font) textout_ex(back_buffer, font, s.text.c_str(), x + 2, y, colour, -1);
    present(back_buffer);
  }
  return result;
}
