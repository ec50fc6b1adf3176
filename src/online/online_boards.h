// The online boards: today's daily board and the all-time score board side by side, the top ten
// of each and the player's own row under them when they are further down. The rows arrive while
// the screen is open; until then, or when no answer comes, the column says so.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/frame_driver.h"
#include "online/online_link.h"

inline constexpr int ONLINE_BOARD_TOP = 10;
// Rows asked for, so the player's own place shows when it is below the top ten.
inline constexpr int ONLINE_BOARD_ASKED = 200;

struct online_boards_screen {
  std::string day;       // YYYY-MM-DD, the day of the daily board
  std::string own_name;  // the player's name on the server (the replays' name)
  bool offline = false;  // the link is off: nothing was asked
  online_ticket daily_ticket = 0, score_ticket = 0;
  std::optional<board_answer> daily, score;
  bool released = false;  // Escape, Enter and Space were all up since the screen opened
};

online_boards_screen online_boards_open(online_link &link, const std::string &day, const std::string &own_name);

// One tick: collects answers that came, reads the keys. True once the player leaves (Escape,
// Enter or Space).
bool online_boards_step(online_boards_screen &s, online_link &link, const tick_keys &keys);

// One column's lines as drawn: a title, then "place. name value" rows, a blank and the player's
// own row when it is beyond the top, or a single line saying why there are none.
std::vector<std::string> online_board_lines(const std::optional<board_answer> &b, bool offline,
                                            const std::string &own_name);

void draw_online_boards(const online_boards_screen &s, BITMAP *buffer, FONT *text_font);
