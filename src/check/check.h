// The replay check's result record and its XML report: what a replay claims against what the
// simulation produced from its inputs, with optional lists of combos, runs, keys and timings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game_state.h"

struct replay;

inline constexpr int32_t CHECK_LIST_LIMIT = 5000;

struct check_combo {
  int32_t start = 0, end = 0, floors = 0;
};
struct check_sequence {
  int32_t start = 0, dist = 0, count = 0;
};

struct check_record {
  const replay *rep = nullptr;
  game_results actual;
  std::vector<check_combo> combos;        // at most CHECK_LIST_LIMIT
  std::vector<check_sequence> sequences;  // at most CHECK_LIST_LIMIT
  int32_t left_presses = 0, right_presses = 0, jump_presses = 0;
  // The check gave up before the player died (see check_run.h); such a game never matches.
  bool unfinished = false;
};


void check_add_combo(check_record &record, int32_t start, int32_t end, int32_t floors);
// Runs with a count of 0 are not stored.
void check_add_sequence(check_record &record, int32_t start, int32_t dist, int32_t count);
// A tick's rewarded combos and runs of equal steps.
void check_add_tick(check_record &record, const tick_events &ev);

// The actual results of the finished game, and the key presses counted from the replay's stream.
void fill_check_record(check_record &record, const game_results &actual);

struct report_options {
  bool jumps = false;    // -jumps
  bool combos = false;   // -kombos
  bool samples = false;  // -sd
  bool keys = false;     // -keys
  bool tiny = false;     // -tiny
};

// The claimed results of the record's replay.
game_results claimed_results(const replay &r);
int count_mismatches(const game_results &claimed, const game_results &actual);

// The whole report. Every text taken from the replay is escaped, so the report is well-formed XML
// whatever the file held.
std::string build_check_report(const check_record &record, const report_options &options);
// The same report written to `stream` as it is made; false when a write failed.
bool write_check_report(const check_record &record, const report_options &options, std::FILE *stream);

// The line printed for a replay that does not load; `file_name` is shown without its folder,
// escaped so that the line stays one line and names the file reversibly: & < > " ' as the
// report's texts, control bytes as &#N; (a line break &#10;), a byte of broken UTF-8 as &#xDCnn;
// (nn the byte in hex). A valid name without control bytes prints as it is.
std::string check_error_line(const std::string &file_name);

// The line before each file's report when one call checks several files: the name as given
// (folder included), escaped as in the error line, in an element no report uses, so a reader of
// the stream tells the files apart and never takes the line for a report.
std::string check_file_line(const std::string &file_name);

// `text` (up to `max_size` bytes or its terminator) as XML character data: & < > " ' escaped,
// bytes that cannot stand in an XML 1.0 document (controls, broken UTF-8) dropped.
std::string xml_escape(const char *text, std::size_t max_size);
