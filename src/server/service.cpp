/*
 * Turns parsed request values into status codes and JSON bodies over a run_store, timing every
 * store call into server_metrics. An upload is size-checked, verified, stored with its boards and
 * answered with a summary read back from the store; read calls validate their text inputs with
 * parse_number, valid_board or parse_day before any query. Every refusal goes through error, so
 * all of them share one body shape. Received times come from the now_ms function given to the
 * constructor.
 */
#include "server/service.h"

#include <openssl/sha.h>

#include <chrono>

#include "replay/replay.h"
#include "server/boards.h"
#include "server/text.h"
#include "server/verify.h"

namespace {

// Default page size when the request gives no limit; BOARD_LIMIT_MAX caps a given one, and
// BOARD_OFFSET_MAX keeps an offset to ten digits, well inside parse_number's range.
constexpr int64_t BOARD_LIMIT_DEFAULT = 50;
constexpr int64_t BOARD_LIMIT_MAX = 200;
constexpr int64_t BOARD_OFFSET_MAX = 1000000000;

// Elapsed seconds on the steady clock, so a change of the wall clock during a call cannot make a
// timing negative.
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Writes the six settings plus "classic" from is_classic, so a client need not know which
// combination counts as classic.
void write_settings(json_writer &j, const game_settings &s) {
  j.key("settings").begin_object();
  j.key("floor_shrink").value(s.floor_shrink);
  j.key("floor_size").value(s.floor_size);
  j.key("start_speed").value(s.start_speed);
  j.key("speed_increase").value(s.speed_increase);
  j.key("gravity").value(s.gravity);
  j.key("rejump").value(s.rejump);
  j.key("classic").value(is_classic(s));
  j.end_object();
}

// "places": {"score": 3, ...} over the fifteen boards, then "daily": N or null.
void write_places(json_writer &j, const std::vector<run_place> &places) {
  // Keys are written in BOARD_NAMES order, not in the order the store returned the places, so
  // every run's JSON lists them the same way; a board without a place is left out.
  j.key("places").begin_object();
  std::optional<run_place> daily;
  for (const char *board : BOARD_NAMES)
    for (const run_place &p : places)
      if (p.board == board) j.key(board).value(p.place);
  // Daily boards are not among the fifteen names, so they get their own "daily" key after the
  // object; if several daily places were given, the last in the list is written.
  for (const run_place &p : places)
    if (p.board.starts_with(DAILY_PREFIX)) daily = p;
  j.end_object();
  j.key("daily");
  if (daily) j.value(daily->place);
  else j.null();
}

}  // namespace

// The header plus every entry slot filled; upload refuses anything larger before verifying, so the
// check never reads more than one full recording.
std::size_t max_replay_bytes() { return REPLAY_HEADER_SIZE + REPLAY_ENTRY_SIZE * std::size_t(REPLAY_CAPACITY); }

bool valid_token(std::string_view token) {
  // Length is checked first, so an overlong token is refused without scanning its characters.
  if (token.size() < 22 || token.size() > 64) return false;
  for (const char c : token)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  // Hash of the exact uploaded bytes; the store keeps it unique, so resending the same file finds
  // the earlier run.
  SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest);
  return hex_text(digest, sizeof digest);
}

std::optional<int64_t> parse_number(const std::string &text, int64_t low, int64_t high) {
  // Eighteen digits at most: 999999999999999999 is below INT64_MAX, so the loop below cannot
  // overflow. Signs, spaces and empty text are refused; leading zeros are accepted, so "007" reads
  // as 7.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

// store and metrics are held by reference and must outlive the service.
score_service::score_service(run_store &store, server_metrics &metrics, std::function<int64_t()> now_ms)
    : store_(store), metrics_(metrics), now_ms_(std::move(now_ms)) {}

// Runs f, records its wall time under op and returns f's result unchanged; an exception from f
// skips the timing.
template <typename F>
auto score_service::timed(const char *op, F f) -> decltype(f()) {
  const auto t0 = std::chrono::steady_clock::now();
  auto result = f();
  metrics_.db_time(op, seconds_since(t0));
  return result;
}

answer score_service::error(int status, const std::string &word, const std::string &detail) {
  json_writer j;
  // Every refusal has this body, e.g. {"error":"too_large","detail":"..."}, with the status as
  // given.
  j.begin_object().key("error").value(word).key("detail").value(detail).end_object();
  return {status, j.text()};
}

answer score_service::upload(std::string_view bytes, const std::string &token_hash, upload_note *note) {
  // A caller that passes no note gets a local one, so the steps below write to note without
  // checking for null.
  upload_note ignored;
  if (!note) note = &ignored;
  // Size first: it costs nothing and keeps oversized bodies away from verify_replay.
  if (bytes.size() > max_replay_bytes()) {
    metrics_.upload("too_large");
    note->detail = "larger than any replay the game can write";
    return error(413, "too_large", "larger than any replay the game can write");
  }
  const auto t0 = std::chrono::steady_clock::now();
  // The check is timed on its own under check_time, apart from the store work.
  verdict v = verify_replay(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  metrics_.check_time(seconds_since(t0));
  if (!v.ok) {
    // The check's error word serves both as the metric label and as the JSON "error".
    metrics_.upload(v.error);
    note->detail = v.detail;
    return error(422, v.error, v.detail);
  }
  new_run run;
  // Name, comment, results, settings and seed come from the verified file, not from the request;
  // received_ms comes from the injected clock, and boards_for_run derives the board entries from
  // those values.
  run.bytes.assign(bytes.begin(), bytes.end());
  run.sha256 = sha256_hex(bytes);
  run.name = v.run.name;
  run.token_hash = token_hash;
  run.comment = v.run.comment;
  run.results = v.run.results;
  run.settings = v.run.settings;
  run.seed = v.run.seed;
  run.received_ms = now_ms_();
  run.boards = boards_for_run(run.results, run.settings, run.seed, run.received_ms);
  // The store answers added, already present (same bytes) or name held by another token.
  const add_result added = timed("add_run", [&] { return store_.add_run(run); });
  if (added.outcome == add_outcome::name_taken) {
    metrics_.upload("name_taken");
    note->detail = "this name belongs to another player's token";
    return error(409, "name_taken", "this name belongs to another player's token");
  }
  // 201 for a new run, 200 when the identical file was stored before; both answer with the same
  // summary.
  const bool fresh = added.outcome == add_outcome::added;
  metrics_.upload(fresh ? "accepted" : "repeated");
  note->run = added.run;
  return {fresh ? 201 : 200, summary(added.run)};
}

std::string score_service::summary(int64_t run_id) {
  // Two separate store reads; if the run row is not found the body still has "run" and "places"
  // but no name or scores.
  const std::optional<stored_run> r = timed("run", [&] { return store_.run(run_id); });
  const std::vector<run_place> places = timed("places", [&] { return store_.places(run_id); });
  json_writer j;
  j.begin_object();
  j.key("run").value(run_id);
  if (r) {
    j.key("name").value(r->name);
    j.key("score").value(r->results.score);
    j.key("floor").value(r->results.floor);
    j.key("combo").value(r->results.combo);
  }
  write_places(j, places);
  j.end_object();
  return j.text();
}

answer score_service::board(const std::string &board, const std::string &offset_text, const std::string &limit_text) {
  if (!valid_board(board)) return error(404, "no_such_board", "boards: the fifteen tables or daily-YYYY-MM-DD");
  // Empty text means the default, so no offset and no limit ask for rows 0 to 49; a limit of "0"
  // or "201" is refused with 400.
  const auto offset = offset_text.empty() ? std::optional<int64_t>(0) : parse_number(offset_text, 0, BOARD_OFFSET_MAX);
  const auto limit =
      limit_text.empty() ? std::optional<int64_t>(BOARD_LIMIT_DEFAULT) : parse_number(limit_text, 1, BOARD_LIMIT_MAX);
  if (!offset || !limit)
    return error(400, "bad_range", "offset is 0 or more, limit 1 to " + std::to_string(BOARD_LIMIT_MAX));
  // page.total is the number of players on the board, not the number of rows returned.
  const board_page page = timed("board", [&] { return store_.board(board, *offset, *limit); });
  json_writer j;
  j.begin_object().key("board").value(board).key("total").value(page.total).key("rows").begin_array();
  for (const board_row &row : page.rows) {
    j.begin_object();
    j.key("place").value(row.place).key("name").value(row.name).key("value").value(row.value);
    j.key("run").value(row.run).key("date").value(time_text(row.received_ms));
    j.end_object();
  }
  j.end_array().end_object();
  return {200, j.text()};
}

answer score_service::run(const std::string &id_text) {
  // An id that is not a decimal from 1 up gives the same 404 as an unknown id, without a store
  // query.
  const auto id = parse_number(id_text, 1, INT64_MAX / 10);
  const std::optional<stored_run> r = id ? timed("run", [&] { return store_.run(*id); }) : std::nullopt;
  if (!r) return error(404, "no_such_run", "no run has this number");
  const std::vector<run_place> places = timed("places", [&] { return store_.places(*id); });
  json_writer j;
  j.begin_object();
  j.key("run").value(r->id).key("name").value(r->name).key("comment").value(r->comment);
  j.key("received").value(time_text(r->received_ms));
  j.key("seed").value(r->seed);
  // Hidden runs are still returned here, marked; their places come back empty because the store
  // counts places only for visible runs.
  j.key("hidden").value(r->hidden);
  write_settings(j, r->settings);
  j.key("results").begin_object();
  // One entry per board, taken from the results by board index.
  for (int i = 0; i < BOARD_COUNT; i++) j.key(BOARD_NAMES[i]).value(board_value(r->results, i));
  j.end_object();
  write_places(j, places);
  j.end_object();
  return {200, j.text()};
}

std::optional<std::vector<uint8_t>> score_service::replay(const std::string &id_text, answer &refusal) {
  const auto id = parse_number(id_text, 1, INT64_MAX / 10);
  // Same id rules as run; a stored row without bytes is also a 404.
  auto bytes = id ? timed("replay", [&] { return store_.replay_bytes(*id); }) : std::nullopt;
  if (!bytes) refusal = error(404, "no_such_run", "no run has this number");
  return bytes;
}

std::optional<std::vector<uint8_t>> score_service::ghost(const std::string &day_text_in, answer &refusal) {
  int64_t day;
  // Text that parse_day rejects is answered with 404, not 400.
  if (!parse_day(day_text_in, day)) {
    refusal = error(404, "no_such_day", "days are YYYY-MM-DD");
    return std::nullopt;
  }
  // The ghost is the leader of that day's board: highest value, then earliest received, then
  // lowest run id.
  const std::optional<int64_t> best = timed("leader", [&] { return store_.leader(daily_board(day)); });
  auto bytes = best ? timed("replay", [&] { return store_.replay_bytes(*best); }) : std::nullopt;
  if (!bytes) refusal = error(404, "no_run", "no run is on that day's board");
  return bytes;
}

answer score_service::delete_player(const std::string &name, const std::string &token_hash) {
  // The store checks ownership and removes everything in one write; its two refusals map to 404
  // and 403.
  const delete_outcome out = timed("delete_player", [&] { return store_.delete_player(name, token_hash); });
  if (out == delete_outcome::no_such_name) return error(404, "no_such_name", "no runs are stored under this name");
  if (out == delete_outcome::wrong_token) return error(403, "wrong_token", "this name belongs to another token");
  json_writer j;
  j.begin_object().key("deleted").value(name).end_object();
  return {200, j.text()};
}

answer score_service::health() {
  // A real store query, timed like any other, so a broken connection throws here instead of
  // answering ok; its result is ignored.
  timed("health", [&] { return store_.leader("score"); });
  return {200, "{\"ok\":true}"};
}
