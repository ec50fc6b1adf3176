// The guest's three initials on the game-over panel. Whether a game asks for them and which name
// it enters the tables under is the tables' policy (profile/game_outcome.h).
#pragma once

#include <allegro.h>

#include <array>
#include <string>

#include "ui/screen.h"

// The letters to choose from; the last, byte 0xA4, is drawn by the big font as a delete mark.
inline constexpr char INITIALS_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ .\xA4";
inline constexpr int INITIALS_LETTERS = 29;
inline constexpr int INITIALS_DELETE = 28;  // index of the delete mark
inline constexpr int INITIALS_COUNT = 3;
// The panel's countdown stays here while the initials are being entered; once the third is in
// it runs down and the panel closes at 0.
inline constexpr int INITIALS_ENTERING = 20;

struct initials_state {
  std::array<char, INITIALS_COUNT> initials{'.', '.', '.'};
  int cursor = 0;      // 0-2 on an initial, 3 when all are entered
  int letter = 0;      // index into INITIALS_ALPHABET, kept when the cursor moves
  int delay = 0;       // ticks before held input acts again
  int countdown = INITIALS_ENTERING;
  // Keys typed but not yet read: one is read per tick, as from the key buffer.
  std::array<int32_t, tick_keys::TYPED_LIMIT> waiting{};
  int waiting_count = 0;
};

// One tick: typed letters, then the player's action bits (in.player) and the Delete and
// Backspace keys. Once all three are in, only the countdown moves.
void initials_step(initials_state &s, const screen_input &in);

// The panel has closed (the countdown ran out).
inline bool initials_closed(const initials_state &s) { return s.countdown <= 0; }

// The three initials as the name entered into the tables.
std::string initials_name(const initials_state &s);

// "Enter your initials" and the initials in the big font, for a panel at py; the initial under
// the cursor blinks with the panel's tick counter, and a blinking confirmation mark follows
// once all three are in.
void draw_initials_entry(const initials_state &s, BITMAP *buffer, FONT *big_font, int py, int panel_ticks);
