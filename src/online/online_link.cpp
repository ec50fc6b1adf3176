/*
 * Maps tickets to requests sent on a lazily started http_worker. Each submitted request is
 * recorded in waiting_ with its kind. tick() drains the worker's answers, settles each one by kind
 * into uploads_, boards_ or ghosts_, and the take_ functions hand each result out once. Uploads
 * also pass through the profile's outbox, and in_flight_ tracks them from submission to answer so
 * that no outbox file is posted twice at the same time.
 */
#include "online/online_link.h"

#include "base/log.h"
#include "game/day_seed.h"
#include "online/outbox.h"
#include "online/player_token.h"

online_link::online_link(http_timeouts t) : timeouts_(t) {}
online_link::~online_link() = default;

void online_link::configure(const online_config &c) {
  config_ = c;
  address_ = server_address(c);
}

// Not starting the worker avoids creating a thread and network handles while online is off.
http_worker &online_link::worker() {
  // The thread starts the first time the player's settings send something, never before.
  if (!worker_) worker_ = std::make_unique<http_worker>(timeouts_);
  return *worker_;
}

online_ticket online_link::send_run(const std::string &profile_dir, const std::vector<uint8_t> &bytes) {
  if (!active()) return 0;
  // The run is written to the outbox before any request, so a failure anywhere after this point
  // still leaves it to be sent later.
  const std::string path = outbox_add(profile_dir, bytes);
  if (path.empty()) {
    log_msg("online: the run could not be kept in %s", outbox_dir(profile_dir).c_str());
    return 0;
  }
  const std::optional<std::string> token = profile_token(profile_dir);
  if (!token) {
    log_msg("online: no token could be made in %s; the run waits in the outbox", profile_dir.c_str());
    return 0;
  }
  // When that outbox file already has a request on its way, no second POST is made and 0 is
  // returned.
  if (in_flight_.count(path)) return 0;
  http_request r;
  r.method = http_request::verb::post;
  r.url = address_ + "/api/runs";
  r.bearer = *token;
  r.body = bytes;
  const uint64_t id = worker().submit(std::move(r));
  waiting_[id] = {ask::upload, path};
  in_flight_.insert(path);
  return id;
}

int online_link::send_outbox(const std::string &profile_dir) {
  if (!active()) return 0;
  int sent = 0;
  // Each successful send_run adds the path to in_flight_, so a second call while requests are
  // running sends nothing twice.
  for (const std::string &path : outbox_list(profile_dir)) {
    if (in_flight_.count(path)) continue;
    const std::vector<uint8_t> bytes = outbox_read(path);
    if (bytes.empty()) continue;
    if (send_run(profile_dir, bytes) != 0) ++sent;
  }
  return sent;
}

online_ticket online_link::ask_board(const std::string &board, int limit) {
  if (!active()) return 0;
  http_request r;
  r.url = address_ + "/api/boards/" + board + "?offset=0&limit=" + std::to_string(limit);
  const uint64_t id = worker().submit(std::move(r));
  waiting_[id] = {ask::board, {}};
  return id;
}

online_ticket online_link::ask_ghost(const std::string &day) {
  if (!active()) return 0;
  http_request r;
  r.url = address_ + "/api/daily/" + day + "/ghost";
  const uint64_t id = worker().submit(std::move(r));
  waiting_[id] = {ask::ghost, {}};
  return id;
}

void online_link::tick() {
  if (!worker_) return;
  for (http_answer &a : worker_->take_answers()) {
    const auto it = waiting_.find(a.id);
    // An unknown id belongs to a forgotten request, and its answer is dropped.
    if (it == waiting_.end()) continue;
    const waiting w = it->second;
    waiting_.erase(it);
    if (a.status == 0) log_msg("online: no answer from the server (%s)", a.failure.c_str());
    switch (w.kind) {
      case ask::upload: {
        // The outbox file is removed only when keep_in_outbox says the answer settled the run;
        // otherwise it stays for the next start or game end.
        in_flight_.erase(w.outbox_path);
        const upload_outcome o = read_upload_answer(a.status, a.body);
        if (!keep_in_outbox(o)) outbox_remove(w.outbox_path);
        log_msg("online: upload answered %d: %s", a.status, upload_message(o, false).c_str());
        uploads_[a.id] = o;
        break;
      }
      case ask::board: boards_[a.id] = read_board_answer(a.status, a.body); break;
      case ask::ghost:
        // Any status other than 200, including 0 for no answer, is stored as an empty vector
        // rather than left missing, so a waiting caller stops waiting.
        ghosts_[a.id] = a.status == 200 ? std::vector<uint8_t>(a.body.begin(), a.body.end()) : std::vector<uint8_t>{};
        break;
    }
  }
}

namespace {

// Moves the result out and erases it, so a second take with the same ticket gives nothing.
template <typename T>
std::optional<T> take_from(std::map<uint64_t, T> &m, uint64_t id) {
  const auto it = m.find(id);
  if (it == m.end()) return std::nullopt;
  T v = std::move(it->second);
  m.erase(it);
  return v;
}

}  // namespace

std::optional<upload_outcome> online_link::take_upload(online_ticket t) { return take_from(uploads_, t); }
std::optional<board_answer> online_link::take_board(online_ticket t) { return take_from(boards_, t); }
std::optional<std::vector<uint8_t>> online_link::take_ghost(online_ticket t) { return take_from(ghosts_, t); }

int online_link::pending() const { return int(waiting_.size()); }

void online_link::forget(online_ticket t) {
  const auto it = waiting_.find(t);
  // Uploads cannot be forgotten, because tick must still clear in_flight_ and settle their outbox
  // file.
  if (it != waiting_.end() && it->second.kind != ask::upload) waiting_.erase(it);
}

online_link &game_online() {
  // A function-local static, made on the first call and shared by every screen.
  static online_link link;
  return link;
}

std::string online_day_text(int64_t unix_seconds) {
  const std::string d = utc_day_text(unix_seconds);
  // utc_day_text is expected to give eight characters in the form YYYYMMDD. Dashes are inserted to
  // make YYYY-MM-DD, and any other length gives an empty string.
  return d.size() == 8 ? d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) : std::string();
}
