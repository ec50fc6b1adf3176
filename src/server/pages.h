// The server's pages as pure functions: plain data from the store in, a whole HTML document out.
// No page reads the database, the clock or a file, so each can be tested from a literal, and
// every stored text on it passes through html_text (html.h) where it is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "server/store.h"

// Rows on one page of a board.
inline constexpr int64_t PAGE_ROWS = 50;

// The Polish heading of a board: one of the fifteen, or "Dzienna YYYY-MM-DD".
std::string board_title(const std::string &board);

struct home_view {
  std::string today;             // YYYY-MM-DD
  board_page daily;              // its top 20
  board_page score;              // the all-time top 10
  std::vector<stored_run> latest;
};

struct board_view {
  std::string board;  // one of the fifteen
  int64_t page = 1;   // from 1
  board_page rows;
};

struct day_view {
  std::string day, previous, next;  // next empty when the day is today or later
  int64_t page = 1;
  board_page rows;
};

struct player_view {
  std::string name;
  std::vector<player_best> bests;
  std::vector<stored_run> runs;  // newest first, one page of them
  int64_t page = 1;
  bool more = false;             // an older page exists
};

enum class video_state {
  no_game,   // no exporter beside the server: no videos at all
  too_long,  // longer than the server renders
  waiting,   // queued or being made
  busy,      // the queue is full; asked again on a later visit
  failed,
  ready,
};

struct run_view {
  stored_run run;
  game_results claims;          // what the file says it scored
  std::vector<run_place> places;
  std::string report;           // the check's report as skyhop-check -all prints it; linked
                                // instead of shown when the page would pass 40 KB
  int64_t ticks = 0;            // the game's length in ticks (50 a second)
  video_state video = video_state::no_game;
  int64_t max_video_ticks = 0;
};

struct upload_view {
  bool refused = false;
  std::string file_name;  // as the browser sent it
  std::string why;        // in Polish, for a person
  std::string reason;     // the check's own words (English, as the API gives them); may be empty
};

std::string render_home(const home_view &v);
std::string render_board(const board_view &v);
std::string render_day(const day_view &v);
std::string render_player(const player_view &v);
std::string render_run(const run_view &v);
std::string render_upload(const upload_view &v);
std::string render_error(int status, const std::string &message);

// The stylesheet and the pixel art (PNG), served under /static/.
const std::string &page_stylesheet();
const std::string &art_character_png();
const std::string &art_floor_png();
