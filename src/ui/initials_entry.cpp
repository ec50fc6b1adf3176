#include "ui/initials_entry.h"

#include <cstring>

#include "game/input_flags.h"

namespace {

constexpr int TYPED_DELAY = 100;  // after a letter typed or chosen with jump
constexpr int MOVE_DELAY = 8;     // after a letter step or a delete
constexpr int TITLE_Y = 80, INITIALS_Y = 120;
constexpr int INITIAL_X[INITIALS_COUNT] = {300, 320, 340};
constexpr int CONFIRM_X = 360;

// Typed characters map onto the first 28 letters (the delete mark cannot be typed): lower case
// to upper case, "." and "!" as themselves, "@" not at all. -1 when the key gives none.
int typed_letter(int32_t key) {
  const int c = key & 0xFF;
  int mapped;
  if (c == 8) mapped = static_cast<unsigned char>(INITIALS_ALPHABET[INITIALS_DELETE]);
  else if (c == '.' || c == '!') mapped = c;
  else if (c == '@') return -1;
  else mapped = c - 32;
  const void *at = std::memchr(INITIALS_ALPHABET, mapped, INITIALS_DELETE);
  return at ? static_cast<int>(static_cast<const char *>(at) - INITIALS_ALPHABET) : -1;
}

void advance(initials_state &s) {
  if (s.cursor >= INITIALS_COUNT) return;
  s.cursor++;
  if (s.cursor == INITIALS_COUNT && s.countdown == INITIALS_ENTERING) s.countdown = INITIALS_ENTERING - 1;
}

}  // namespace

void initials_step(initials_state &s, const screen_input &in) {
  for (int i = 0; i < in.keys.typed_count && s.waiting_count < tick_keys::TYPED_LIMIT; i++)
    s.waiting[std::size_t(s.waiting_count++)] = in.keys.typed[std::size_t(i)];
  const bool entering = s.countdown == INITIALS_ENTERING;

  // 1. A typed letter goes in at the cursor.
  if (entering && s.waiting_count > 0) {
    const int32_t key = s.waiting[0];
    for (int i = 1; i < s.waiting_count; i++) s.waiting[std::size_t(i - 1)] = s.waiting[std::size_t(i)];
    s.waiting_count--;
    const int letter = typed_letter(key);
    if (letter >= 0) {
      s.initials[std::size_t(s.cursor)] = INITIALS_ALPHABET[letter];
      s.letter = letter;
      s.delay = TYPED_DELAY;
      advance(s);
    }
  }

  // 2. Held input waits out the delay; letting everything go ends it at once.
  const bool delete_key = in.held(KEY_DEL) || in.held(KEY_BACKSPACE);
  if (s.delay != 0) {
    s.delay--;
    if (!(in.player & ACT_ANY_BUT_PAUSE) && !delete_key) s.delay = 0;
  }

  // 3. Choosing with the controls; the initials are final once all three are in.
  if (s.delay == 0 && s.countdown == INITIALS_ENTERING) {
    if (in.player & ACT_RIGHT) {
      s.letter = (s.letter + 1) % INITIALS_LETTERS;
      s.delay = MOVE_DELAY;
    } else if (in.player & ACT_LEFT) {
      s.letter = (s.letter + INITIALS_LETTERS - 1) % INITIALS_LETTERS;
      s.delay = MOVE_DELAY;
    } else if (in.player & ACT_JUMP) {
      if (s.letter == INITIALS_DELETE) {
        if (s.cursor != 0) {
          s.initials[std::size_t(s.cursor)] = '.';
          s.cursor--;
        }
      } else {
        advance(s);
      }
      s.delay = TYPED_DELAY;
    } else if (delete_key) {
      s.initials[std::size_t(s.cursor)] = '.';
      if (s.cursor > 0) s.cursor--;
      s.delay = MOVE_DELAY;
    }
  }

  // 4. The initial under the cursor shows the chosen letter.
  if (s.cursor < INITIALS_COUNT) s.initials[std::size_t(s.cursor)] = INITIALS_ALPHABET[s.letter];

  // 5. Once all three are in, the panel counts down to closing.
  if (s.countdown < INITIALS_ENTERING && s.countdown > 0) s.countdown--;
}

std::string initials_name(const initials_state &s) { return std::string(s.initials.begin(), s.initials.end()); }

void draw_initials_entry(const initials_state &s, BITMAP *buffer, FONT *big_font, int py, int panel_ticks) {
  textout_centre_ex(buffer, big_font, "Enter your initials", 320, 2 * py + TITLE_Y, -1, -1);
  const bool blink_on = (panel_ticks & 4) != 0;
  for (int i = 0; i < INITIALS_COUNT; i++) {
    if (i == s.cursor && !blink_on) continue;
    const char text[2] = {s.initials[std::size_t(i)], '\0'};
    textout_centre_ex(buffer, big_font, text, INITIAL_X[i], 2 * py + INITIALS_Y, -1, -1);
  }
  if (s.cursor >= INITIALS_COUNT && blink_on) textout_centre_ex(buffer, big_font, "%", CONFIRM_X, 2 * py + INITIALS_Y, -1, -1);
}

