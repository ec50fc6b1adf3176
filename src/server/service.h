// What the server answers, apart from HTTP: each call takes what a request carried and returns
// the status and the JSON body. The HTTP layer (http.cpp) and the operator's import (main.cpp)
// both upload through here, so an imported replay passes the same check as an uploaded one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/metrics.h"
#include "server/store.h"

// The largest file the game can write: a full recording.
std::size_t max_replay_bytes();

// 22 to 64 characters of A-Z a-z 0-9 _ -.
bool valid_token(std::string_view token);
// Hex SHA-256 of bytes.
std::string sha256_hex(std::string_view bytes);

// The owner of the names that `admin import` brings in: no token hashes to it.
inline constexpr const char *IMPORT_OWNER = "imported";

struct answer {
  int status = 200;
  std::string body;  // JSON
};

// What an upload came to, for callers that show it other than as JSON: the run's number when it
// was stored (or already was), else the refusal's sentence.
struct upload_note {
  int64_t run = 0;
  std::string detail;
};

class score_service {
 public:
  // `now_ms`: the clock uploads are received by (tests set it).
  score_service(run_store &store, server_metrics &metrics, std::function<int64_t()> now_ms);

  // token_hash: sha256_hex of the token, or IMPORT_OWNER.
  answer upload(std::string_view bytes, const std::string &token_hash, upload_note *note = nullptr);
  answer board(const std::string &board, const std::string &offset, const std::string &limit);
  answer run(const std::string &id);
  // The stored bytes, or nothing (with the answer to give instead).
  std::optional<std::vector<uint8_t>> replay(const std::string &id, answer &refusal);
  std::optional<std::vector<uint8_t>> ghost(const std::string &day, answer &refusal);
  answer delete_player(const std::string &name, const std::string &token_hash);
  answer health();

  static answer error(int status, const std::string &word, const std::string &detail);

 private:
  std::string summary(int64_t run_id);
  template <typename F>
  auto timed(const char *op, F f) -> decltype(f());

  run_store &store_;
  server_metrics &metrics_;
  std::function<int64_t()> now_ms_;
};

// A decimal number in low..high, nothing else.
std::optional<int64_t> parse_number(const std::string &text, int64_t low, int64_t high);
