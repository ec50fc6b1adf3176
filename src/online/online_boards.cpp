/*
 * Runs the online boards screen. online_boards_open asks the link for today's daily board and the
 * score board, then online_boards_step, called once per tick, pumps the link and keeps each answer
 * the first time it arrives. draw_online_boards turns each column's answer into lines through
 * online_board_lines, then draws every padded row line as three separately aligned cells.
 */
#include "online/online_boards.h"

#include <strings.h>

#include <cstdio>

online_boards_screen online_boards_open(online_link &link, const std::string &day, const std::string &own_name) {
  online_boards_screen s;
  s.day = day;
  s.own_name = own_name;
  // When the link is off, no tickets are taken, so both tickets stay 0 and nothing is ever
  // collected.
  s.offline = !link.active();
  if (!s.offline) {
    s.daily_ticket = link.ask_board("daily-" + day, ONLINE_BOARD_ASKED);
    s.score_ticket = link.ask_board("score", ONLINE_BOARD_ASKED);
  }
  return s;
}

bool online_boards_step(online_boards_screen &s, online_link &link, const tick_keys &keys) {
  link.tick();
  // Each answer is kept once; take_board hands a result out only once, so later ticks leave the
  // stored one in place.
  if (!s.daily) s.daily = link.take_board(s.daily_ticket);
  if (!s.score) s.score = link.take_board(s.score_ticket);
  const bool leave_held = keys.down(KEY_ESC) || keys.down(KEY_ENTER) || keys.down(KEY_SPACE);
  // Keys still held from the screen that opened this one must first be let go; otherwise that same
  // Enter would close this screen on its first tick.
  if (!s.released) {
    s.released = !leave_held;
    return false;
  }
  return leave_held;
}

std::vector<std::string> online_board_lines(const std::optional<board_answer> &b, bool offline,
                                            const std::string &own_name) {
  // The checks run in order: off, no answer yet, failed answer, empty board. Only a good answer
  // with rows yields row lines.
  if (offline) return {"ONLINE JEST WYLACZONY"};
  if (!b) return {"CZEKAM NA SERWER..."};
  if (!b->ok) return {"SERWER NIE ODPOWIADA"};
  if (b->rows.empty()) return {"NIKT JESZCZE NIE GRAL"};
  std::vector<std::string> lines;
  auto line = [](const board_row &r) {
    char text[64];
    // With a place of at most 3 digits and a value of at most 7 digits, the row is 3+2+16+1+7 = 29
    // characters. The name is cut or padded to 16.
    std::snprintf(text, sizeof text, "%3lld. %-16.16s %7lld", static_cast<long long>(r.place), r.name.c_str(),
                  static_cast<long long>(r.value));
    return std::string(text);
  };
  for (std::size_t i = 0; i < b->rows.size() && i < std::size_t(ONLINE_BOARD_TOP); ++i) lines.push_back(line(b->rows[i]));
  // Rows past the top ten are searched case-insensitively for the player's name. Only the first
  // match is added, after a blank line.
  for (std::size_t i = ONLINE_BOARD_TOP; i < b->rows.size(); ++i)
    if (!own_name.empty() && strcasecmp(b->rows[i].name.c_str(), own_name.c_str()) == 0) {
      lines.push_back("");
      lines.push_back(line(b->rows[i]));
      break;
    }
  return lines;
}

namespace {

// A row as online_board_lines writes it: "%3lld. %-16.16s %7lld", 29 characters.
bool board_row_line(const std::string &line) { return line.size() == 29 && line[3] == '.' && line[4] == ' '; }

// Trims spaces at both ends; an all-space cell gives an empty string.
std::string board_cell(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void draw_online_boards(const online_boards_screen &s, BITMAP *buffer, FONT *text_font) {
  clear_to_color(buffer, makecol(8, 12, 40));
  const int white = makecol(255, 255, 255), gold = makecol(255, 210, 80), grey = makecol(150, 160, 190);
  textout_centre_ex(buffer, text_font, "TABLICE ONLINE", 320, 24, gold, -1);
  const struct {
    int x;
    std::string title;
    const std::optional<board_answer> *rows;
  } columns[] = {{20, "DZIS " + s.day, &s.daily}, {330, "WYNIKI WSZECHCZASOW", &s.score}};
  for (const auto &c : columns) {
    textout_ex(buffer, text_font, c.title.c_str(), c.x, 70, gold, -1);
    int y = 100;
    for (const std::string &line : online_board_lines(*c.rows, s.offline, s.own_name)) {
      // A line is the player's when the name starts at offset 5, ignoring case, and is followed by
      // a space or the end of the line.
      const bool own = !s.own_name.empty() && line.size() > 5 &&
                       strncasecmp(line.c_str() + 5, s.own_name.c_str(), s.own_name.size()) == 0 &&
                       (line.size() == 5 + s.own_name.size() || line[5 + s.own_name.size()] == ' ');
      const int colour = own ? gold : white;
      // The font is proportional, so the padded columns of a row line are drawn apart: the place
      // and the value right-aligned, the name after the place.
      if (board_row_line(line)) {
        // Characters 0 to 3 hold the place with its dot, 5 to 20 the name, and 22 onward the
        // value.
        textout_right_ex(buffer, text_font, board_cell(line.substr(0, 4)).c_str(), c.x + 34, y, colour, -1);
        textout_ex(buffer, text_font, board_cell(line.substr(5, 16)).c_str(), c.x + 42, y, colour, -1);
        textout_right_ex(buffer, text_font, board_cell(line.substr(22)).c_str(), c.x + 270, y, colour, -1);
      } else {
        textout_ex(buffer, text_font, line.c_str(), c.x, y, colour, -1);
      }
      // 22 pixels per line starting at y = 100, so the eleventh line of a column sits at y = 320.
      y += 22;
    }
  }
  textout_centre_ex(buffer, text_font, "ESC / ENTER - POWROT", 320, 440, grey, -1);
}
