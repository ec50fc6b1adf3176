/*
 * Counts requests, uploads and timings for the /metrics page in Prometheus' text format. Each
 * recording method takes the one shared mutex, so request threads can call them at once, and
 * text() holds it while writing out every series. Histograms keep cumulative buckets, and the maps
 * come out sorted by key.
 */
#include "server/metrics.h"

#include <cstdio>

namespace {

std::string number_text(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

}  // namespace

void histogram::observe(double seconds) {
  for (std::size_t i = 0; i < BOUNDS.size(); i++)
    if (seconds <= BOUNDS[i]) buckets_[i]++;
  count_++;
  sum_ += seconds;
}

// Extra labels come before le, joined with a comma only when there are any.
void histogram::write(std::string &out, const std::string &name, const std::string &labels) const {
  const std::string sep = labels.empty() ? "" : ",";
  for (std::size_t i = 0; i < BOUNDS.size(); i++)
    out += name + "_bucket{" + labels + sep + "le=\"" + number_text(BOUNDS[i]) + "\"} " + std::to_string(buckets_[i]) + "\n";
  out += name + "_bucket{" + labels + sep + "le=\"+Inf\"} " + std::to_string(count_) + "\n";
  const std::string braces = labels.empty() ? "" : "{" + labels + "}";
  out += name + "_sum" + braces + " " + number_text(sum_) + "\n";
  out += name + "_count" + braces + " " + std::to_string(count_) + "\n";
}

void server_metrics::request(const std::string &route, int status) {
  std::lock_guard lock(mutex_);
  // The pair (route, status) is the key, so each status of a route is its own series.
  requests_[{route, status}]++;
}

void server_metrics::upload(const std::string &outcome) {
  std::lock_guard lock(mutex_);
  uploads_[outcome]++;
}

void server_metrics::check_time(double seconds) {
  std::lock_guard lock(mutex_);
  check_.observe(seconds);
}

void server_metrics::db_time(const std::string &op, double seconds) {
  std::lock_guard lock(mutex_);
  // The first call for an operation creates its histogram.
  db_[op].observe(seconds);
}

std::string server_metrics::text() const {
  std::lock_guard lock(mutex_);
  std::string out;
  out += "# HELP skyhop_requests_total HTTP requests answered, by route and status.\n";
  out += "# TYPE skyhop_requests_total counter\n";
  for (const auto &[key, n] : requests_)
    out += "skyhop_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"} " +
           std::to_string(n) + "\n";
  out += "# HELP skyhop_uploads_total Uploads by outcome: accepted, repeated, or the reason of a refusal.\n";
  out += "# TYPE skyhop_uploads_total counter\n";
  for (const auto &[outcome, n] : uploads_)
    out += "skyhop_uploads_total{outcome=\"" + outcome + "\"} " + std::to_string(n) + "\n";
  out += "# HELP skyhop_check_seconds Time of the replay check of an upload.\n";
  out += "# TYPE skyhop_check_seconds histogram\n";
  check_.write(out, "skyhop_check_seconds", "");
  out += "# HELP skyhop_db_seconds Time of the database calls, by operation.\n";
  out += "# TYPE skyhop_db_seconds histogram\n";
  for (const auto &[op, h] : db_) h.write(out, "skyhop_db_seconds", "op=\"" + op + "\"");
  return out;
}
