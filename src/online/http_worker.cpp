#include "online/http_worker.h"

#include <curl/curl.h>

namespace {

struct transfer {
  std::string *body;
  bool too_long = false;
};

size_t collect(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<transfer *>(user);
  const size_t n = size * count;
  if (t->body->size() + n > HTTP_ANSWER_MAX) {
    t->too_long = true;
    return 0;  // libcurl ends the transfer
  }
  t->body->append(data, n);
  return n;
}

std::once_flag curl_started;

}  // namespace

http_worker::http_worker(http_timeouts t) : timeouts_(t) {
  // Not thread-safe in libcurl, so it runs here, on the caller's thread, before any worker runs.
  std::call_once(curl_started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  thread_ = std::thread([this] { run(); });
}

http_worker::~http_worker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  // A transfer waiting on a silent server wakes now rather than at its time-out.
  if (multi_) curl_multi_wakeup(static_cast<CURLM *>(multi_));
  thread_.join();
  if (easy_) curl_easy_cleanup(static_cast<CURL *>(easy_));
  if (multi_) curl_multi_cleanup(static_cast<CURLM *>(multi_));
}

uint64_t http_worker::submit(http_request r) {
  uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    queue_.emplace_back(id, std::move(r));
  }
  wake_.notify_one();
  return id;
}

std::vector<http_answer> http_worker::take_answers() {
  std::lock_guard lock(mutex_);
  std::vector<http_answer> out;
  out.swap(done_);
  return out;
}

int http_worker::pending() const {
  std::lock_guard lock(mutex_);
  return int(queue_.size()) + running_;
}

void http_worker::run() {
  for (;;) {
    std::pair<uint64_t, http_request> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
      running_ = 1;
    }
    http_answer a = perform(job.second, job.first);
    std::lock_guard lock(mutex_);
    running_ = 0;
    done_.push_back(std::move(a));
  }
}

http_answer http_worker::perform(const http_request &r, uint64_t id) {
  http_answer a;
  a.id = id;
  CURL *curl = static_cast<CURL *>(easy_);
  CURLM *multi = static_cast<CURLM *>(multi_);
  if (!curl || !multi) {
    a.failure = "no libcurl handle";
    return a;
  }
  curl_easy_reset(curl);
  transfer t{&a.body, false};
  curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
  // Only the server's own scheme; a redirect is never followed (the token must not travel on).
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // No signals from libcurl's resolver: the game owns its signal handlers.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connect_ms);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeouts_.total_ms);
  // HTTPS checks the server against the system's certificates (libcurl's default store).
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "skyhop");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_slist *headers = nullptr;
  std::string authorization;
  if (!r.bearer.empty()) {
    authorization = "Authorization: Bearer " + r.bearer;
    headers = curl_slist_append(headers, authorization.c_str());
  }
  if (r.method == http_request::verb::post) {
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
  }
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // The multi interface instead of a plain perform: its wait is what the destructor wakes.
  CURLcode rc = CURLE_ABORTED_BY_CALLBACK;
  curl_multi_add_handle(multi, curl);
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    int left = 0;
    if (CURLMsg *m = curl_multi_info_read(multi, &left); m && m->msg == CURLMSG_DONE) {
      rc = m->data.result;
      break;
    }
    if (stopping_) break;
    curl_multi_poll(multi, nullptr, 0, 200, nullptr);
  }
  curl_multi_remove_handle(multi, curl);
  if (rc == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    a.status = int(status);
  } else {
    a.status = 0;
    a.body.clear();
    a.failure = t.too_long ? "answer too long" : curl_easy_strerror(rc);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  // The header held the token; wipe our copy's bytes before the memory is reused.
  for (char &c : authorization) c = 0;
  return a;
}
