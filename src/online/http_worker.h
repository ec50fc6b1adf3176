// The game's one network thread. The 50 Hz loop never waits for the network: it hands requests
// over and picks finished answers up once per tick, and the worker alone blocks in libcurl. A
// request that hangs costs its time-outs (about 3 s to connect, 10 s in all) and nothing else;
// ending the worker aborts a running transfer at once, so closing the window is never held up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct http_request {
  enum class verb { get, post } method = verb::get;
  std::string url;
  std::string bearer;         // Authorization: Bearer, when not empty; never logged
  std::vector<uint8_t> body;  // POST body, sent as application/octet-stream
};

struct http_answer {
  uint64_t id = 0;
  int status = 0;      // 0: no answer (connection failed, time-out, aborted, too long)
  std::string body;    // at most HTTP_ANSWER_MAX bytes
  std::string failure; // libcurl's words when status is 0, for the log
};

inline constexpr std::size_t HTTP_ANSWER_MAX = 1024 * 1024;

struct http_timeouts {
  long connect_ms = 3000;
  long total_ms = 10000;
};

class http_worker {
 public:
  explicit http_worker(http_timeouts t = {});
  ~http_worker();  // aborts the running transfer, drops the queue, joins
  http_worker(const http_worker &) = delete;
  http_worker &operator=(const http_worker &) = delete;

  // Queues a request; its answer will carry the returned id. Never blocks on the network.
  uint64_t submit(http_request r);
  // The answers finished since the last call, oldest first. Never blocks on the network.
  std::vector<http_answer> take_answers();
  // Requests queued or running.
  int pending() const;

 private:
  void run();
  http_answer perform(const http_request &r, uint64_t id);

  http_timeouts timeouts_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<uint64_t, http_request>> queue_;
  std::vector<http_answer> done_;
  uint64_t next_id_ = 1;
  int running_ = 0;
  std::atomic<bool> stopping_{false};
  void *multi_ = nullptr;  // libcurl's multi handle: its wait can be woken from another thread
  void *easy_ = nullptr;   // one handle reused, so a keep-alive connection is kept
  std::thread thread_;
};
