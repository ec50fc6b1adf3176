// What the score server's answers mean to the game, and how the game says it to the player.
// Every answer is read defensively: a status or body that does not fit what the server is known to
// send is "garbage", which costs the player a message and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What became of one uploaded run.
struct upload_outcome {
  enum class kind {
    placed,        // 200 or 201: on the boards (or stored, for custom rules)
    name_taken,    // 409: another token owns the name
    refused,       // 400, 413 or 422: the server will never take these bytes
    busy,          // 429: over the rate, try later
    server_error,  // 5xx or another unexpected status
    unreachable,   // no answer at all (down, time-out, refused connection)
    garbage,       // an answer that is not what the server sends
  } what = kind::garbage;
  int64_t run = 0;
  std::optional<int64_t> score_place;  // on the all-time score board
  std::optional<int64_t> floor_place;  // on the highest-floor board (a game without points)
  std::optional<int64_t> daily_place;  // on the day's board
  std::string reason;                  // the server's error word, for refused
};

// status 0 means the request got no answer.
upload_outcome read_upload_answer(int status, const std::string &body);

// Whether a run that met this outcome has to stay in the outbox to be sent again.
bool keep_in_outbox(const upload_outcome &o);

// The message band's line for an outcome, Polish without diacritics; `daily` when the game was a
// daily climb.
std::string upload_message(const upload_outcome &o, bool daily);

// One row of a board, as the server ranks it.
struct board_row {
  int64_t place = 0;
  std::string name;  // at most BOARD_NAME_MAX printable ASCII characters, others as '?'
  int64_t value = 0;
};
inline constexpr std::size_t BOARD_NAME_MAX = 30;

struct board_answer {
  bool ok = false;  // false: no answer or garbage
  int64_t total = 0;
  std::vector<board_row> rows;
};

board_answer read_board_answer(int status, const std::string &body);
