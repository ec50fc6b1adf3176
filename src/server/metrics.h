// The server's counters in Prometheus' text format: requests by route and status, uploads by
// outcome, and histograms of the check's time and of the database's calls.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class histogram {
 public:
  static constexpr std::array<double, 12> BOUNDS = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02,
                                                    0.05,   0.1,   0.2,   0.5,   1.0,  2.0};
  void observe(double seconds);
  // The histogram's lines under `name`, with `labels` ("" or `op="add_run"`) on each.
  void write(std::string &out, const std::string &name, const std::string &labels) const;

 private:
  std::array<uint64_t, BOUNDS.size()> buckets_{};
  uint64_t count_ = 0;
  double sum_ = 0;
};

class server_metrics {
 public:
  void request(const std::string &route, int status);
  void upload(const std::string &outcome);  // "accepted", "repeated" or the refusal's word
  void check_time(double seconds);
  void db_time(const std::string &op, double seconds);
  std::string text() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, uint64_t> requests_;
  std::map<std::string, uint64_t> uploads_;
  histogram check_;
  std::map<std::string, histogram> db_;
};
