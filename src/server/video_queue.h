// Videos of stored runs, made by the game's own exporter (`skyhop -export IN.skr OUT.webm`) as
// a background job queue: one export at a time, at low priority, never for a game longer than
// the operator allows, and kept in a folder whose size is capped (the least recently served go
// first). The replay bytes are a stranger's: they reach the exporter only as a file the server
// wrote under a name of its own, passed as one argv element, never through a shell.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/pages.h"

struct video_options {
  std::string exporter;                         // the game program; empty: no videos
  std::string cache_dir;                        // created when missing
  int64_t cache_bytes = int64_t(1) << 30;       // the folder's cap
  int64_t max_ticks = int64_t(50) * 60 * 10;    // longest game rendered (ticks, 50 a second)
  std::size_t queue_limit = 16;                 // jobs waiting beyond the running one
  int nice = 15;
  int64_t job_seconds_per_game_second = 20;     // an export taking longer than this is ended
};

// The game installed beside the server program `self` (same folder, or the build tree's game/
// folder beside server/), or /usr/games/skyhop; empty when none is there.
std::string find_exporter(const std::string &self);

class video_queue {
 public:
  explicit video_queue(video_options options);
  // Ends the running export (its file is discarded) and the worker.
  ~video_queue();
  video_queue(const video_queue &) = delete;
  video_queue &operator=(const video_queue &) = delete;

  bool enabled() const { return !options_.exporter.empty(); }
  int64_t max_ticks() const { return options_.max_ticks; }

  // The state of the run's video; queues it when it neither exists nor waits and it is allowed.
  video_state request(int64_t run, const std::vector<uint8_t> &replay, int64_t ticks);
  // The finished file of the run, marked as just used; empty when there is none.
  std::string take_file(int64_t run);

 private:
  struct job {
    int64_t run;
    std::vector<uint8_t> replay;
    int64_t ticks;
  };
  std::string video_path(int64_t run) const;
  void work();
  bool export_one(const job &j);
  void trim_cache();

  const video_options options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<job> jobs_;
  std::set<int64_t> waiting_;  // queued or running
  std::set<int64_t> failed_;
  bool stopping_ = false;
  pid_t child_ = -1;
  std::thread worker_;
};
