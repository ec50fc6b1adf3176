/*
 * Runs video exports on one worker thread fed by a mutex-guarded deque. request queues a job and
 * marks the run in waiting_; work pops it; export_one writes the replay to a making- file, forks
 * the exporter and polls it against a time limit, and on success renames the output into the
 * run-N.webm cache, after which the folder is trimmed by modification time. child_ and stopping_
 * let the destructor kill a running export and stop the worker, and failed_ keeps runs whose
 * export failed from being queued again.
 */
#include "server/video_queue.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// True only for an existing regular file the process may execute; an empty path is refused before
// any system call.
bool is_executable(const std::string &path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Example: "skyhop" has no slash and gives ".", "/a/b" gives "/a", and "/x" gives the empty
// string.
std::string folder_of(const std::string &path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Owner-only file, truncated if present. The loop handles short writes; a failing or zero-byte
// write stops it, and the result is true only if every byte went out and close succeeded.
bool write_whole(const std::string &path, const std::vector<uint8_t> &bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  return close(fd) == 0 && done == bytes.size();
}

}  // namespace

// readlink does not terminate its result, so the string is built from the returned length; when it
// fails, self is used instead. The candidates are tried in order and the first executable one
// wins.
std::string find_exporter(const std::string &self) {
  char resolved[4096];
  const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  const std::string exe = n > 0 ? std::string(resolved, std::size_t(n)) : self;
  const std::string here = folder_of(exe);
  for (const std::string &candidate : {here + "/skyhop", folder_of(here) + "/game/skyhop", std::string("/usr/games/skyhop")})
    if (is_executable(candidate)) return candidate;
  return {};
}

video_queue::video_queue(video_options options) : options_(std::move(options)) {
  if (!enabled()) return;
  // An existing folder makes mkdir fail, which is ignored.
  mkdir(options_.cache_dir.c_str(), 0700);
  // What an export cut off by a crash or a kill left behind is never finished.
  if (DIR *dir = opendir(options_.cache_dir.c_str())) {
    while (const dirent *e = readdir(dir))
      if (std::string(e->d_name).starts_with("making-")) unlinkat(dirfd(dir), e->d_name, 0);
    closedir(dir);
  }
  // worker_ is declared last, so every other member is set up before the thread starts reading
  // them.
  worker_ = std::thread([this] { work(); });
}

video_queue::~video_queue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Only a running child is signalled. The kill happens under the lock, so child_ cannot change
    // between the test and the signal; queued jobs are dropped when the worker sees stopping_.
    if (child_ > 0) kill(child_, SIGTERM);
  }
  wake_.notify_all();
  // The worker may still be polling the killed child; join waits until it has reaped it and
  // returned from work.
  if (worker_.joinable()) worker_.join();
}

std::string video_queue::video_path(int64_t run) const {
  return options_.cache_dir + "/run-" + std::to_string(run) + ".webm";
}

// Cheap lock-free checks come first, then under the lock: already waiting, failed before, or queue
// full. With the default limit of 16 and 16 jobs queued, the next request gets busy; the running
// job is not counted, since it has left jobs_.
video_state video_queue::request(int64_t run, const std::vector<uint8_t> &replay, int64_t ticks) {
  if (!enabled()) return video_state::no_game;
  if (ticks > options_.max_ticks) return video_state::too_long;
  if (access(video_path(run).c_str(), R_OK) == 0) return video_state::ready;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.count(run)) return video_state::waiting;
    if (failed_.count(run)) return video_state::failed;
    if (jobs_.size() >= options_.queue_limit) return video_state::busy;
    jobs_.push_back({run, replay, ticks});
    waiting_.insert(run);
  }
  wake_.notify_one();
  return video_state::waiting;
}

// Setting both file times to now checks that the file exists and moves it to the back of
// trim_cache's oldest-first order.
std::string video_queue::take_file(int64_t run) {
  if (!enabled()) return {};
  const std::string path = video_path(run);
  // The cache drops the least recently served first: serving a file renews its time.
  if (utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0) return {};
  return path;
}

void video_queue::work() {
  for (;;) {
    job j;
    {
      std::unique_lock lock(mutex_);
      // The predicate guards against spurious wakeups; stopping_ is tested first, so queued jobs
      // are abandoned at shutdown.
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      j = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const bool ok = export_one(j);
    // Trimming happens only after a new file arrived, and outside the lock, so requests are not
    // held up by the directory scan.
    if (ok) trim_cache();
    std::lock_guard lock(mutex_);
    waiting_.erase(j.run);
    // waiting_ and failed_ change under one lock, so request never sees a run in neither set
    // mid-update. A job cut off by shutdown is not marked failed.
    if (!ok && !stopping_) failed_.insert(j.run);
  }
}

bool video_queue::export_one(const job &j) {
  // The making- prefix is what the constructor deletes at start-up, so a crash mid-export leaves
  // nothing named like a finished video.
  const std::string stem = options_.cache_dir + "/making-" + std::to_string(j.run);
  const std::string in = stem + ".skr", out = stem + ".webm";
  if (!write_whole(in, j.replay)) return false;
  // 30 s plus the game's seconds (50 ticks a second, one added) times the allowance. Example with
  // the default 20 and 1500 ticks: 30 + (30 + 1) * 20 = 650 s.
  const int64_t limit_s = 30 + (j.ticks / 50 + 1) * options_.job_seconds_per_game_second;
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: low priority, no terminal, the exporter with file names we made.
    setpgid(0, 0);
    // A failed priority change exits with 126 and a failed exec with 127; the parent sees either
    // as a failure.
    if (setpriority(PRIO_PROCESS, 0, options_.nice) != 0) _exit(126);
    // Only stdin and stdout go to /dev/null; stderr stays as it was.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    const char *argv[] = {options_.exporter.c_str(), "-export", in.c_str(), out.c_str(), nullptr};
    execv(argv[0], const_cast<char *const *>(argv));
    _exit(127);
  }
  bool ok = false;
  // A negative pid means fork failed: ok stays false and the temporaries are removed below.
  if (pid > 0) {
    {
      std::lock_guard lock(mutex_);
      child_ = pid;
      // The destructor may have set stopping_ before child_ was known; this check covers that gap.
      if (stopping_) kill(pid, SIGTERM);
    }
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
      // Polling with WNOHANG every 50 ms, rather than a blocking wait, lets the loop enforce the
      // time limit.
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      // A failing waitpid sets status to -1, which fails the test below.
      if (done < 0) {
        status = -1;
        break;
      }
      if (std::chrono::steady_clock::now() - started > std::chrono::seconds(limit_s)) {
        std::fprintf(stderr, "skyhop-server: the video of run %lld took too long; ended\n", static_cast<long long>(j.run));
        // Once over the limit, SIGKILL is sent again on each pass until the child is reaped; the
        // status then shows a signal, so the export fails.
        kill(pid, SIGKILL);
      }
      usleep(50 * 1000);
    }
    {
      std::lock_guard lock(mutex_);
      child_ = -1;
    }
    // The rename into run-N.webm happens only after an exit with code 0, so the cache holds only
    // finished videos.
    ok = status == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && rename(out.c_str(), video_path(j.run).c_str()) == 0;
    if (!ok) std::fprintf(stderr, "skyhop-server: no video of run %lld (exporter status %d)\n", static_cast<long long>(j.run), status);
  }
  // Both temporaries are removed on every path; after a successful rename the out name no longer
  // exists and its unlink just fails.
  unlink(in.c_str());
  unlink(out.c_str());
  return ok;
}

// Sums the sizes of run-*.webm files, sorts them by modification time in nanoseconds and deletes
// oldest first until the total fits cache_bytes. Example: cap 1000, files of 600, 500 and 100
// oldest first: total 1200, deleting the 600 leaves 600 and stops. A file that cannot be deleted
// stays counted.
void video_queue::trim_cache() {
  struct entry {
    std::string path;
    int64_t size;
    int64_t mtime;
  };
  std::vector<entry> files;
  int64_t total = 0;
  if (DIR *dir = opendir(options_.cache_dir.c_str())) {
    while (const dirent *e = readdir(dir)) {
      const std::string name = e->d_name;
      if (!name.starts_with("run-") || !name.ends_with(".webm")) continue;
      struct stat st {};
      const std::string path = options_.cache_dir + "/" + name;
      if (stat(path.c_str(), &st) != 0) continue;
      files.push_back({path, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
      total += int64_t(st.st_size);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end(), [](const entry &a, const entry &b) { return a.mtime < b.mtime; });
  for (const entry &f : files) {
    if (total <= options_.cache_bytes) break;
    if (unlink(f.path.c_str()) == 0) total -= f.size;
  }
}
