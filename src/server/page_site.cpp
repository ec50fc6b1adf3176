/*
 * Turns stored runs and board rows into HTML answers on the httplib server and accepts replay
 * uploads from the site's own form. Each route validates its path and `?strona` parameter, reads
 * from the run store, fills a view struct and hands it to a render function; send_page then adds
 * security headers, Cache-Control and, for 200 answers, a body-hash ETag that can turn the answer
 * into 304. Replay checks are whole-game simulations, so check_of keeps the latest results in a
 * mutex-guarded recently-used list shared by the run page and its text report. Videos come from
 * the video queue and are streamed from disk in pieces.
 */
#include "server/page_site.h"

#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "check/check.h"
#include "check/check_run.h"
#include "replay/replay.h"
#include "server/boards.h"
#include "server/text.h"

namespace {

// Milliseconds per UTC day: dividing a time in ms by it gives the day number, so 90,000,000 ms
// falls on day 1.
constexpr int64_t DAY_MS = int64_t(86400) * 1000;
// Row counts of the three lists on the home page.
constexpr int64_t HOME_DAILY_ROWS = 20, HOME_SCORE_ROWS = 10, HOME_LATEST_ROWS = 10;
// Upper bound passed to parse_number for `?strona`, which keeps the row offset (page − 1) ·
// PAGE_ROWS bounded.
constexpr int64_t MAX_PAGE = 1000000;

// No script at all, no inline style, nothing from elsewhere, no framing.
constexpr const char *CSP =
    "default-src 'none'; style-src 'self'; img-src 'self'; media-src 'self'; form-action 'self'; "
    "base-uri 'none'; frame-ancestors 'none'";

// FNV-1a 64 of the body: the ETag of a page is its bytes' fingerprint.
std::string etag_of(const std::string &body) {
  // Standard FNV-1a 64 offset basis and prime; each byte is XORed in, then the hash is multiplied
  // by the prime.
  uint64_t h = 1469598103934665603ull;
  for (const char c : body) h = (h ^ uint8_t(c)) * 1099511628211ull;
  char text[24];
  // Sixteen hex digits wrapped in double quotes, the quoted form an ETag header needs.
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
  return text;
}

// Set on every HTML answer and on the report and video files.
void security_headers(httplib::Response &res) {
  res.set_header("Content-Security-Policy", CSP);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "same-origin");
}

// A page with its validators; a request that already holds these bytes gets 304.
void send_page(const httplib::Request &req, httplib::Response &res, const std::string &html, const char *cache_control,
               int status = 200) {
  // Headers go on before the 304 check so that a 304 also carries the policy and Cache-Control.
  security_headers(res);
  res.set_header("Cache-Control", cache_control);
  // Only successful pages get an ETag; error pages with their own status always send their body.
  if (status == 200) {
    const std::string etag = etag_of(html);
    res.set_header("ETag", etag);
    // Exact string comparison: a header listing several tags, or a weak tag, does not match and
    // gets the full page.
    if (req.get_header_value("If-None-Match") == etag) {
      res.status = 304;
      return;
    }
  }
  // Status is set only when the body goes out; the 304 branch returns without a body.
  res.status = status;
  res.set_content(html, "text/html; charset=utf-8");
}

void send_error(const httplib::Request &req, httplib::Response &res, int status, const std::string &message) {
  // Errors are never cached, so a run that later appears is not hidden by a stored 404.
  send_page(req, res, render_error(status, message), "no-store", status);
}

// ?strona=N (from 1); nothing for a value that is not a page number.
std::optional<int64_t> page_param(const httplib::Request &req) {
  // No parameter means page 1, so "/boards/score" and "/boards/score?strona=1" show the same rows.
  if (!req.has_param("strona")) return int64_t(1);
  // A present but unparsable value, or one outside 1..MAX_PAGE, yields nothing, and each caller
  // answers 404.
  return parse_number(req.get_param_value("strona"), 1, MAX_PAGE);
}

}  // namespace

// The report comes only from the stored bytes, so the cache in check_of and the day-long immutable
// report header rely on the same bytes always giving the same result.
std::optional<run_check> check_stored_replay(const std::vector<uint8_t> &bytes) {
  // replay_ptr owns the loaded replay and frees it on every return path; a null pointer means the
  // bytes did not load.
  replay_ptr r(replay_from_bytes(bytes.data(), bytes.size()));
  if (!r) return std::nullopt;
  // As skyhop-check -all: every list of the report.
  report_options options;
  // All four optional lists are switched on, so the page shows the full report.
  options.jumps = options.combos = options.samples = options.keys = true;
  check_record record;
  const check_run_stats stats = play_replay_check(*r, record);
  run_check out;
  out.report = build_check_report(record, options);
  out.claims = claimed_results(*r);
  out.ticks = stats.ticks;
  return out;
}

bool same_origin_post(const std::string &origin, const std::string &sec_fetch_site, const std::string &host) {
  // An absent Origin, or the literal "null" that browsers send for opaque origins, falls through
  // to Sec-Fetch-Site.
  if (!origin.empty() && origin != "null") {
    const auto scheme = origin.find("://");
    return scheme != std::string::npos && !host.empty() && origin.substr(scheme + 3) == host;
  }
  // With neither header sent, the empty string is not "same-origin", so the post is refused.
  return sec_fetch_site == "same-origin";
}

page_site::page_site(run_store &store, score_service &service, video_queue &videos, std::function<int64_t()> now_ms)
    : store_(store), service_(service), videos_(videos), now_ms_(std::move(now_ms)) {}

// Recently-used cache: a hit moves its entry to the front, a miss simulates the replay and pushes
// the result at the front, and the list is trimmed back to CHECK_CACHE_SIZE from the least recent
// end.
std::optional<run_check> page_site::check_of(int64_t run, const std::vector<uint8_t> &bytes) {
  {
    std::lock_guard lock(checks_mutex_);
    // Linear search; with at most CHECK_CACHE_SIZE entries this stays cheap, and it runs under the
    // mutex because requests are handled concurrently.
    for (auto it = checks_.begin(); it != checks_.end(); ++it)
      if (it->first == run) {
        // splice moves the node without copying it, so `it` still points at the entry now at the
        // front.
        checks_.splice(checks_.begin(), checks_, it);
        return it->second;
      }
  }
  // The simulation runs without the lock, so other pages are not held up; two simultaneous misses
  // for the same run both simulate and both insert, and the older copy later falls off the end.
  std::optional<run_check> made = check_stored_replay(bytes);
  // Bytes that do not load are not cached and are retried on every request.
  if (!made) return made;
  std::lock_guard lock(checks_mutex_);
  checks_.emplace_front(run, *made);
  if (checks_.size() > CHECK_CACHE_SIZE) checks_.pop_back();
  return made;
}

bool page_site::error_page(const httplib::Request &req, httplib::Response &res) {
  // API and monitoring paths keep whatever body their own handlers wrote; false tells the caller
  // nothing was replaced.
  if (req.path.starts_with("/api/") || req.path == "/healthz" || req.path == "/metrics") return false;
  // The status already set on the response is kept; only the body and headers are rewritten as an
  // HTML page.
  const int status = res.status;
  send_error(req, res, status,
             status == 404   ? "Pod tym adresem nic nie ma. Może to przejście zostało usunięte?"
             : status == 413 ? "Plik jest większy niż jakakolwiek powtórka, którą gra zapisuje."
                             : "Serwer nie mógł odpowiedzieć na to żądanie.");
  return true;
}

void page_site::serve_run(const httplib::Request &req, httplib::Response &res, int64_t id) {
  const std::optional<stored_run> run = store_.run(id);
  // Replay bytes are read only when the run's record exists.
  const auto bytes = run ? store_.replay_bytes(id) : std::nullopt;
  if (!run || !bytes) return send_error(req, res, 404, "Nie ma przejścia o tym numerze.");
  // The cached check supplies the claims, report and tick count for the page and the video
  // request.
  const std::optional<run_check> check = check_of(id, *bytes);
  if (!check) return send_error(req, res, 500, "Zapisanej powtórki nie da się wczytać.");
  run_view v;
  v.run = *run;
  v.claims = check->claims;
  // In the game's table order, the day's board last.
  const std::vector<run_place> places = store_.places(id);
  // Places on the fixed boards are shown in BOARD_NAMES order, whatever order the store returns
  // them in.
  for (const char *board : BOARD_NAMES)
    for (const run_place &p : places)
      if (p.board == board) v.places.push_back(p);
  // Daily places follow, in the order the store gave them.
  for (const run_place &p : places)
    if (p.board.starts_with(DAILY_PREFIX)) v.places.push_back(p);
  v.report = check->report;
  v.ticks = check->ticks;
  // The video queue is given the bytes and tick count; the state it returns picks the video part
  // of the page and the cache time below.
  v.video = videos_.request(id, *bytes, check->ticks);
  v.max_video_ticks = videos_.max_ticks();
  // The places move as others climb, and the video appears: a short life.
  send_page(req, res, render_run(v), v.video == video_state::waiting ? "no-cache" : "public, max-age=60");
}

void page_site::add_routes(httplib::Server &svr, std::function<bool(const std::string &)> allow_upload) {
  // The home page shows the first HOME_DAILY_ROWS of today's daily board, the first
  // HOME_SCORE_ROWS of the score board, and the HOME_LATEST_ROWS newest runs.
  svr.Get("/", [this](const httplib::Request &req, httplib::Response &res) {
    home_view v;
    // Today is computed from the injected clock, so it is the UTC day number.
    const int64_t today = now_ms_() / DAY_MS;
    v.today = day_text(today);
    v.daily = store_.board(daily_board(today), 0, HOME_DAILY_ROWS);
    v.score = store_.board("score", 0, HOME_SCORE_ROWS);
    v.latest = store_.latest_runs(0, HOME_LATEST_ROWS);
    send_page(req, res, render_home(v), "no-cache");
  });

  svr.Get(R"(/boards/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
    board_view v;
    v.board = req.matches[1];
    const auto page = page_param(req);
    // Daily boards are refused here because they have their own /daily/ pages; the board check
    // comes before the page check, so an unknown board gets that message even when the page is
    // also bad.
    if (!valid_board(v.board) || v.board.starts_with(DAILY_PREFIX))
      return send_error(req, res, 404, "Nie ma takiej tablicy.");
    if (!page) return send_error(req, res, 404, "Nie ma takiej strony tablicy.");
    v.page = *page;
    // Page N starts at row (N − 1) · PAGE_ROWS; for example, page 3 skips 2 · PAGE_ROWS rows.
    v.rows = store_.board(v.board, (v.page - 1) * PAGE_ROWS, PAGE_ROWS);
    send_page(req, res, render_board(v), "no-cache");
  });

  svr.Get(R"(/daily/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
    int64_t day = 0;
    const auto page = page_param(req);
    // A bad day text and a bad page number get the same 404.
    if (!parse_day(req.matches[1].str(), day) || !page) return send_error(req, res, 404, "Nie ma takiego dnia.");
    const int64_t now = now_ms_();
    day_view v;
    v.day = day_text(day);
    v.previous = day_text(day - 1);
    // The next-day link appears only for days before today, so the current day's page has none;
    // the previous-day link is always there.
    if (day < now / DAY_MS) v.next = day_text(day + 1);
    v.page = *page;
    v.rows = store_.board(daily_board(day), (v.page - 1) * PAGE_ROWS, PAGE_ROWS);
    // A day whose grace hour has passed takes no more runs: its page changes only if the
    // operator hides a run.
    const bool closed = now >= (day + 1) * DAY_MS + DAILY_GRACE_MS;
    send_page(req, res, render_day(v), closed ? "public, max-age=3600" : "no-cache");
  });

  // `.+` also matches names containing slashes; the captured name goes to the store unchanged.
  svr.Get(R"(/players/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
    const auto page = page_param(req);
    if (!page) return send_error(req, res, 404, "Nie ma takiej strony.");
    player_view v;
    v.name = req.matches[1];
    v.page = *page;
    // One row more than a page is asked for: if it arrives, there is a next page, and it is
    // dropped before rendering.
    v.runs = store_.player_runs(v.name, (v.page - 1) * PAGE_ROWS, PAGE_ROWS + 1);
    v.more = int64_t(v.runs.size()) > PAGE_ROWS;
    if (v.more) v.runs.pop_back();
    // A name with no runs at all is a 404, but an empty later page is still rendered, with an
    // empty table.
    if (v.runs.empty() && v.page == 1) return send_error(req, res, 404, "Nikt o tym imieniu nie wysłał przejścia.");
    // The heading and the bests lookup use the name as stored on the newest run rather than the
    // text from the URL.
    v.name = v.runs.empty() ? v.name : v.runs.front().name;
    // The fifteen boards in the game's order, then the daily ones newest first.
    const std::vector<player_best> bests = store_.player_bests(v.name);
    for (const char *board : BOARD_NAMES)
      for (const player_best &b : bests)
        if (b.board == board) v.bests.push_back(b);
    std::vector<player_best> days;
    for (const player_best &b : bests)
      if (b.board.starts_with(DAILY_PREFIX)) days.push_back(b);
    // Daily entries are sorted by board name in descending order, and only the first ten are kept.
    std::sort(days.begin(), days.end(), [](const auto &a, const auto &b) { return a.board > b.board; });
    if (days.size() > 10) days.resize(10);
    v.bests.insert(v.bests.end(), days.begin(), days.end());
    send_page(req, res, render_player(v), "no-cache");
  });

  // At most 17 digits, so std::stoll cannot overflow int64 (17 nines is below 9.2·10¹⁸).
  svr.Get(R"(/runs/(\d{1,17}))", [this](const httplib::Request &req, httplib::Response &res) {
    serve_run(req, res, std::stoll(req.matches[1].str()));
  });

  svr.Get(R"(/runs/(\d{1,17})/check\.txt)", [this](const httplib::Request &req, httplib::Response &res) {
    const int64_t id = std::stoll(req.matches[1].str());
    const auto bytes = store_.replay_bytes(id);
    // Shares the cache with the run page, so opening the report after the page costs no new
    // simulation.
    const std::optional<run_check> check = bytes ? check_of(id, *bytes) : std::nullopt;
    if (!check) return send_error(req, res, 404, "Nie ma przejścia o tym numerze.");
    security_headers(res);
    // Sent without an ETag; the one-day immutable caching relies on the report depending only on
    // the stored bytes.
    res.set_header("Cache-Control", "public, max-age=86400, immutable");
    res.set_content(check->report, "text/plain; charset=utf-8");
  });

  svr.Get(R"(/runs/(\d{1,17})/video\.webm)", [this](const httplib::Request &req, httplib::Response &res) {
    // An empty path means no finished video; stat must also succeed, because its size is the
    // declared content length.
    const std::string path = videos_.take_file(std::stoll(req.matches[1].str()));
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return send_error(req, res, 404, "Tego filmu jeszcze nie ma.");
    security_headers(res);
    res.set_header("Cache-Control", "public, max-age=86400");
    // Streamed in pieces (and in the ranges a player asks for): a long game's video is tens of
    // megabytes, which no request should hold in memory. The file is opened once per answer;
    // the cache may replace or remove the name meanwhile, never the open file.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    // The content length is fixed at the size stat saw when the answer began.
    res.set_content_provider(std::size_t(st.st_size), "video/webm",
                             [file](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                               // At most 64 KiB per call, on the stack; httplib calls again with
                               // the next offset until the declared length is sent.
                               char piece[64 * 1024];
                               // A short read at end of file sets eofbit, and a failed read also
                               // sets failbit; clear() resets both so the seek in the next call
                               // works.
                               file->clear();
                               file->seekg(std::streamoff(offset));
                               file->read(piece, std::streamsize(std::min(length, sizeof piece)));
                               // Returning false ends the answer when nothing more can be read.
                               if (file->gcount() <= 0) return false;
                               sink.write(piece, std::size_t(file->gcount()));
                               return true;
                             });
  });

  svr.Get("/upload", [](const httplib::Request &req, httplib::Response &res) {
    send_page(req, res, render_upload({}), "no-cache");
  });

  // Checks run in this order: form type and same origin, per-address rate, token, file. Only posts
  // that pass the origin check reach allow_upload.
  svr.Post("/upload", [this, allow_upload](const httplib::Request &req, httplib::Response &res) {
    upload_view v;
    // Every return below renders the refusal block, except the redirect on success.
    v.refused = true;
    const httplib::MultipartFormData file = req.get_file_value("replay");
    // The file name is taken before any check, so refusals can name the file.
    v.file_name = file.filename;
    // The form carries no cookie and acts on no session, but a page elsewhere must not be able
    // to post a stranger's file with a token it learnt: only this site's own form is taken.
    if (!req.is_multipart_form_data() ||
        !same_origin_post(req.get_header_value("Origin"), req.get_header_value("Sec-Fetch-Site"),
                          req.get_header_value("Host"))) {
      v.why = "formularz przyjmuje tylko pliki wysłane z tej strony (multipart/form-data z tego samego źródła).";
      return send_page(req, res, render_upload(v), "no-store", 403);
    }
    if (!allow_upload(req.remote_addr)) {
      v.why = "za dużo przesłań z tego adresu; spróbuj za minutę.";
      res.set_header("Retry-After", "60");
      return send_page(req, res, render_upload(v), "no-store", 429);
    }
    // A missing token field becomes an empty string, which valid_token then judges.
    const std::string token = req.has_file("token") ? req.get_file_value("token").content : std::string();
    if (!valid_token(token)) {
      v.why = "żeton to od 22 do 64 znaków A–Z a–z 0–9 _ -.";
      return send_page(req, res, render_upload(v), "no-store", 400);
    }
    if (!req.has_file("replay") || file.content.empty()) {
      v.why = "nie wybrano pliku.";
      return send_page(req, res, render_upload(v), "no-store", 400);
    }
    upload_note note;
    // Only the token's SHA-256 hex is passed to the service; the token itself goes no further.
    const answer a = service_.upload(file.content, sha256_hex(token), &note);
    // A positive run id means the service accepted the file, and 303 makes the browser fetch the
    // run page with GET.
    if (note.run > 0) {
      res.set_redirect("/runs/" + std::to_string(note.run), 303);
      security_headers(res);
      return;
    }
    v.reason = note.detail;
    // The service's status becomes the page's status; each known code gets its own explanation,
    // and any other code gets the generic one.
    switch (a.status) {
      case 409: v.why = "to imię należy do innego gracza, z innym żetonem."; break;
      case 413: v.why = "plik jest większy niż jakakolwiek powtórka, którą gra zapisuje."; break;
      case 422: v.why = "sprawdzenie go nie przepuściło."; break;
      default: v.why = "serwer nie mógł go teraz przyjąć."; break;
    }
    send_page(req, res, render_upload(v), "no-store", a.status);
  });

  // Sent as a file with its own URL because the CSP allows stylesheets only from 'self' and no
  // inline style.
  svr.Get("/static/skyhop.css", [](const httplib::Request &, httplib::Response &res) {
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_content(page_stylesheet(), "text/css; charset=utf-8");
  });
  // Builds a handler from a function that returns the picture's bytes; the handler calls that
  // function on every request.
  const auto png = [](const std::string &(*picture)()) {
    return [picture](const httplib::Request &, httplib::Response &res) {
      res.set_header("Cache-Control", "public, max-age=86400");
      res.set_content(picture(), "image/png");
    };
  };
  svr.Get("/static/skoczek.png", png(&art_character_png));
  // The browser's default icon path gets the same character picture.
  svr.Get("/favicon.ico", png(&art_character_png));
  svr.Get("/static/podloga.png", png(&art_floor_png));
}
