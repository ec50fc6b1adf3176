// The HTTP front of the score service (cpp-httplib): routes, the per-address upload rate, the
// limits on what a sender may cost, the request log and the orderly stop on SIGTERM.
#pragma once

#include <string>

#include "server/metrics.h"
#include "server/page_site.h"
#include "server/service.h"

struct http_options {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port, named in the "listening on" line
  int threads = 8;
  int uploads_per_minute = 30;
  int read_timeout_seconds = 5;  // a sender silent this long is cut off
  int body_seconds = 20;         // and a body still arriving after this long too
};

// Serves until SIGTERM or SIGINT: then takes no new connection, answers the requests already
// read and returns 0. Returns 1 when it cannot listen. SIGTERM and SIGINT must be blocked in
// every thread before the call (main does it first thing).
// `pages`: the web pages beside the API, or none.
int serve_http(score_service &service, server_metrics &metrics, const http_options &options,
               page_site *pages = nullptr);
