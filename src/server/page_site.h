// The pages on the HTTP server: routes, the data each page asks of the store, and what makes the
// pages cheap and safe to serve (ETag and Cache-Control, a Content-Security-Policy without inline
// script, the upload form's same-origin rule).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/pages.h"
#include "server/service.h"
#include "server/store.h"
#include "server/video_queue.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// The check of stored bytes, as a run's page shows it.
struct run_check {
  std::string report;  // as skyhop-check -all prints it
  game_results claims;
  int64_t ticks = 0;
};
// Plays the bytes through the check (their report is a pure function of them); nothing for
// bytes that do not load.
std::optional<run_check> check_stored_replay(const std::vector<uint8_t> &bytes);

// A form POST may act only when the browser says it comes from this site: Origin equal to the
// Host it was sent to, or Sec-Fetch-Site: same-origin. Anything else (another site, no word at
// all) is refused.
bool same_origin_post(const std::string &origin, const std::string &sec_fetch_site, const std::string &host);

class page_site {
 public:
  // `now_ms`: the clock the daily pages tell "today" by (the service's).
  page_site(run_store &store, score_service &service, video_queue &videos, std::function<int64_t()> now_ms);

  // Adds the page routes. `allow_upload` is the server's per-address upload rate.
  void add_routes(httplib::Server &server, std::function<bool(const std::string &)> allow_upload);
  // The HTML answer for an error status on a page path; false for the API's paths.
  bool error_page(const httplib::Request &req, httplib::Response &res);

 private:
  std::optional<run_check> check_of(int64_t run, const std::vector<uint8_t> &bytes);
  void serve_run(const httplib::Request &req, httplib::Response &res, int64_t id);

  run_store &store_;
  score_service &service_;
  video_queue &videos_;
  std::function<int64_t()> now_ms_;

  // The reports of recently shown runs: the check is a whole game's simulation.
  static constexpr std::size_t CHECK_CACHE_SIZE = 64;
  std::mutex checks_mutex_;
  std::list<std::pair<int64_t, run_check>> checks_;  // most recent first
};
