#include "server/http.h"

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

constexpr int LISTEN_BACKLOG = 1024;

// Tokens per address, refilled continuously up to a minute's worth; addresses live only here.
class rate_limiter {
 public:
  explicit rate_limiter(int per_minute) : per_minute_(per_minute) {}

  bool allow(const std::string &address) {
    if (per_minute_ <= 0) return true;
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard lock(mutex_);
    if (buckets_.size() > MAX_ADDRESSES) forget_full(now);
    auto [it, fresh] = buckets_.try_emplace(address, bucket{double(per_minute_), now});
    bucket &b = it->second;
    if (!fresh) {
      b.tokens = std::min(double(per_minute_), b.tokens + (now - b.at) * per_minute_ / 60.0);
      b.at = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
  }

 private:
  static constexpr std::size_t MAX_ADDRESSES = 100000;
  struct bucket {
    double tokens;
    double at;
  };
  // An address whose bucket has filled again is no different from one never seen.
  void forget_full(double now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      if (it->second.tokens + (now - it->second.at) * per_minute_ / 60.0 >= per_minute_) it = buckets_.erase(it);
      else ++it;
    }
  }
  const int per_minute_;
  std::mutex mutex_;
  std::unordered_map<std::string, bucket> buckets_;
};

// The route a path belongs to, for the log and the metrics: a fixed set of labels.
std::string route_of(const std::string &method, const std::string &path) {
  auto starts = [&](const char *p) { return path.rfind(p, 0) == 0; };
  if (path == "/api/runs") return method + " /api/runs";
  if (starts("/api/runs/")) return method + (path.ends_with("/replay") ? " /api/runs/ID/replay" : " /api/runs/ID");
  if (starts("/api/boards/")) return method + " /api/boards/BOARD";
  if (starts("/api/daily/")) return method + " /api/daily/DAY/ghost";
  if (starts("/api/players/")) return method + " /api/players/NAME";
  if (path == "/healthz" || path == "/metrics") return method + " " + path;
  if (path == "/" || path == "/upload") return method + " " + path;
  for (const char *page : {"/boards/", "/daily/", "/players/", "/runs/", "/static/"})
    if (starts(page)) return method + " " + page + "...";
  return method + " other";
}

// A stranger's path in the log: printable ASCII only, the rest as %XX, and not too long.
std::string log_text(const std::string &text) {
  std::string out;
  char esc[4];
  for (const unsigned char c : text.substr(0, 200)) {
    if (c < 0x21 || c > 0x7E || c == '%') {
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
    } else {
      out += char(c);
    }
  }
  return out;
}

thread_local std::chrono::steady_clock::time_point request_start;

void send(httplib::Response &res, const answer &a) {
  res.status = a.status;
  res.set_content(a.body, "application/json");
}

std::string bearer_token(const httplib::Request &req) {
  const std::string auth = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  return auth.rfind(prefix, 0) == 0 ? auth.substr(prefix.size()) : std::string();
}

httplib::Server *running_server = nullptr;

}  // namespace

int serve_http(score_service &service, server_metrics &metrics, const http_options &options, page_site *pages) {
  httplib::Server svr;
  const int threads = options.threads;
  svr.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
  // Without it every small answer waits for the peer's delayed acknowledgement.
  svr.set_tcp_nodelay(true);
  // The upload form's multipart wrapping and token come on top of the largest replay; the API's
  // own route still refuses a body over max_replay_bytes() as it reads it.
  svr.set_payload_max_length(max_replay_bytes() + 8192);
  svr.set_read_timeout(options.read_timeout_seconds, 0);
  svr.set_write_timeout(options.read_timeout_seconds, 0);
  svr.set_keep_alive_max_count(1000);
  svr.set_keep_alive_timeout(5);

  rate_limiter limiter(options.uploads_per_minute);

  svr.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
    request_start = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  svr.set_logger([&metrics](const httplib::Request &req, const httplib::Response &res) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - request_start).count();
    const std::string route = route_of(req.method, req.path);
    metrics.request(route, res.status);
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(stderr, "%s %s %s %d %.1fms\n", when, req.method.c_str(), log_text(req.path).c_str(), res.status, ms);
  });
  // httplib's own refusals (413 for a declared length too large, 400 for a broken request) get a
  // JSON body as ours do.
  svr.set_error_handler([pages](const httplib::Request &req, httplib::Response &res) {
    if (!res.body.empty()) return;
    if (pages && pages->error_page(req, res)) return;
    const char *word = res.status == 413 ? "too_large" : res.status == 404 ? "not_found" : "bad_request";
    send(res, score_service::error(res.status, word, "refused by the HTTP layer"));
  });

  svr.Post("/api/runs", [&](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
    // The body is read whole (bounded) before any answer, so a refusal leaves the connection usable.
    std::string body;
    bool too_large = false, too_slow = false;
    const auto started = std::chrono::steady_clock::now();
    const bool read = reader([&](const char *data, std::size_t length) {
      if (body.size() + length > max_replay_bytes()) {
        too_large = true;
        return false;
      }
      if (std::chrono::steady_clock::now() - started > std::chrono::seconds(options.body_seconds)) {
        too_slow = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (too_large || (!read && res.status == 413)) {
      res.set_header("Connection", "close");
      return send(res, score_service::error(413, "too_large", "larger than any replay the game can write"));
    }
    if (!read || too_slow) {
      res.set_header("Connection", "close");
      return send(res, score_service::error(408, "too_slow", "the body did not arrive in time"));
    }
    if (!limiter.allow(req.remote_addr)) {
      res.set_header("Retry-After", "60");
      return send(res, score_service::error(429, "too_many", "too many uploads from this address; wait a minute"));
    }
    const std::string token = bearer_token(req);
    if (!valid_token(token))
      return send(res, score_service::error(400, "bad_token",
                                            "Authorization: Bearer and 22 to 64 characters of A-Z a-z 0-9 _ -"));
    send(res, service.upload(body, sha256_hex(token)));
  });

  svr.Get(R"(/api/boards/([^/]+))", [&](const httplib::Request &req, httplib::Response &res) {
    send(res, service.board(req.matches[1], req.get_param_value("offset"), req.get_param_value("limit")));
  });
  svr.Get(R"(/api/runs/([^/]+))", [&](const httplib::Request &req, httplib::Response &res) {
    send(res, service.run(req.matches[1]));
  });
  svr.Get(R"(/api/runs/([^/]+)/replay)", [&](const httplib::Request &req, httplib::Response &res) {
    answer refusal;
    const std::string id = req.matches[1];
    const auto bytes = service.replay(id, refusal);
    if (!bytes) return send(res, refusal);
    // The file's name is made of the run's number only: nothing a stranger chose reaches a header.
    res.set_header("Content-Disposition", "attachment; filename=\"skyhop-run-" + id + ".skr\"");
    res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
  });
  svr.Get(R"(/api/daily/([^/]+)/ghost)", [&](const httplib::Request &req, httplib::Response &res) {
    answer refusal;
    const std::string day = req.matches[1];
    const auto bytes = service.ghost(day, refusal);
    if (!bytes) return send(res, refusal);
    res.set_header("Content-Disposition", "attachment; filename=\"skyhop-daily-" + day + ".skr\"");
    res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
  });
  svr.Delete(R"(/api/players/([^/]+))", [&](const httplib::Request &req, httplib::Response &res) {
    const std::string token = bearer_token(req);
    if (!valid_token(token))
      return send(res, score_service::error(400, "bad_token",
                                            "Authorization: Bearer and 22 to 64 characters of A-Z a-z 0-9 _ -"));
    send(res, service.delete_player(req.matches[1], sha256_hex(token)));
  });
  if (pages) pages->add_routes(svr, [&limiter](const std::string &address) { return limiter.allow(address); });
  svr.Get("/healthz", [&](const httplib::Request &, httplib::Response &res) { send(res, service.health()); });
  svr.Get("/metrics", [&](const httplib::Request &, httplib::Response &res) {
    res.set_content(metrics.text(), "text/plain; version=0.0.4");
  });
  svr.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
    std::string what = "?";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception &e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "error: %s\n", what.c_str());
    send(res, score_service::error(503, "unavailable", "the database could not be reached"));
  });

  // httplib listens with a backlog of 5: a burst of clients connecting at once (a load balancer's
  // pool, a hundred players at the end of a daily) would see connections dropped. The listening
  // socket is taken as httplib makes it and its backlog raised after the bind.
  int listening = -1;
  svr.set_socket_options([&listening](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  int port = options.port;
  if (port == 0) port = svr.bind_to_any_port(options.host);
  else if (!svr.bind_to_port(options.host, port)) port = -1;
  if (port <= 0) {
    std::fprintf(stderr, "skyhop-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  if (listening >= 0) ::listen(listening, LISTEN_BACKLOG);
  std::fprintf(stderr, "skyhop-server: listening on %s:%d\n", options.host.c_str(), port);

  // SIGTERM and SIGINT are blocked in every thread; this one waits for them and stops the
  // server, which closes the listening socket, lets the workers finish what they read and returns.
  running_server = &svr;
  std::thread signals([] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    int sig = 0;
    sigwait(&set, &sig);
    std::fprintf(stderr, "skyhop-server: signal %d, finishing the requests in hand\n", sig);
    running_server->stop();
  });
  signals.detach();
  const bool ok = svr.listen_after_bind();
  running_server = nullptr;
  std::fprintf(stderr, "skyhop-server: stopped\n");
  return ok ? 0 : 1;
}
