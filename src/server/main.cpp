// skyhop-server: the score server. Every place on its boards is a result it played itself.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server/http.h"
#include "server/page_site.h"
#include "server/video_queue.h"
#include "server/service.h"
#include "server/store.h"

#ifndef SKYHOP_SERVER_VERSION
#define SKYHOP_SERVER_VERSION "0"
#endif

namespace {

const char *USAGE =
    "usage: skyhop-server [OPTIONS]                 serve the score service over HTTP\n"
    "       skyhop-server [--db URL] admin hide RUN | unhide RUN | backup FILE | import DIR\n"
    "\n"
    "Options (each also from the environment variable in brackets):\n"
    "  --db URL           sqlite:PATH (default sqlite:skyhop-server.db in the working folder)\n"
    "                     or postgresql://USER@HOST:PORT/DB   [SKYHOP_SERVER_DB]\n"
    "  --listen HOST:PORT address to serve on (default 127.0.0.1:8080; port 0: any free one)\n"
    "                     [SKYHOP_SERVER_LISTEN]\n"
    "  --threads N        requests served at once, and database connections (default 8)\n"
    "  --rate N           uploads per minute from one client address (default 30; 0: no limit)\n"
    "  --read-timeout S   seconds a sender may stay silent (default 5)\n"
    "  --now UNIX_SECONDS start the server's clock at this time (for tests of the daily boards)\n"
    "  --game PATH        the game, whose exporter makes the runs' videos (default: skyhop beside\n"
    "                     this program, or /usr/games/skyhop; 'none': no videos)  [SKYHOP_SERVER_GAME]\n"
    "  --video-cache DIR  where videos are kept (default skyhop-videos in the working folder)\n"
    "  --video-cache-mb N the videos' folder is kept under this size (default 1024)\n"
    "  --video-max-seconds N  longest game made into a video, in game seconds (default 600)\n"
    "  --video-nice N     the exporter's nice level (default 15)\n"
    "  --help, --version\n"
    "\n"
    "admin hide RUN / unhide RUN   take a run off every board, or put it back\n"
    "admin backup FILE             copy a SQLite database while the servers run (PostgreSQL: pg_dump)\n"
    "admin import DIR              add every .skr file of a folder, checked as uploads are\n";

// The reason goes first, then the full usage, both on stderr; status 2 tells a bad command line
// apart from the 1 of a failed run.
[[noreturn]] void usage_error(const std::string &why) {
  std::fprintf(stderr, "skyhop-server: %s\n%s", why.c_str(), USAGE);
  std::exit(2);
}

// Any text parse_number gives no value for ends the program here, with a message naming the option
// and its allowed range.
int64_t parse_option(const std::string &option, const std::string &text, int64_t low, int64_t high) {
  const auto v = parse_number(text, low, high);
  if (!v) usage_error(option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
  return *v;
}

// Calendar time from the system clock, which main shifts by --now's offset to make the service's
// clock.
int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Returns the process's exit status: 0 on success, 1 when the run, folder or backup fails; a wrong
// argument count or unknown command exits with 2 through usage_error.
int admin(run_store &store, score_service &service, const std::vector<std::string> &args) {
  if (args.size() != 2) usage_error("admin takes a command and one argument");
  const std::string &what = args[0], &arg = args[1];
  if (what == "hide" || what == "unhide") {
    // A text that is no number in range and an id the store does not change both give the same "no
    // run" message.
    const auto id = parse_number(arg, 1, INT64_MAX / 10);
    if (!id || !store.set_hidden(*id, what == "hide")) {
      std::fprintf(stderr, "skyhop-server: no run %s\n", arg.c_str());
      return 1;
    }
    std::printf("run %lld %s\n", static_cast<long long>(*id), what == "hide" ? "hidden" : "shown");
    return 0;
  }
  if (what == "backup") {
    std::string error;
    if (!store.backup(arg, error)) {
      std::fprintf(stderr, "skyhop-server: %s\n", error.c_str());
      return 1;
    }
    std::printf("backed up to %s\n", arg.c_str());
    return 0;
  }
  if (what == "import") {
    DIR *dir = opendir(arg.c_str());
    if (!dir) {
      std::fprintf(stderr, "skyhop-server: cannot read the folder %s\n", arg.c_str());
      return 1;
    }
    std::vector<std::string> files;
    // Only names ending in .skr with at least one character before it are taken, so a file named
    // just ".skr" is skipped.
    while (const dirent *e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.ends_with(".skr")) files.push_back(name);
    }
    closedir(dir);
    // Files are uploaded in name order, not in the order readdir happens to list them.
    std::sort(files.begin(), files.end());
    int added = 0, repeated = 0, refused = 0;
    for (const std::string &name : files) {
      std::ifstream in(arg + "/" + name, std::ios::binary);
      std::string bytes;
      // One byte more than the largest replay is enough to know a file is too large.
      bytes.resize(max_replay_bytes() + 1);
      in.read(bytes.data(), std::streamsize(bytes.size()));
      // The string is cut to the bytes actually read; a file that cannot be opened gives an empty
      // body, judged by upload like any other.
      bytes.resize(std::size_t(in.gcount()));
      const answer a = service.upload(bytes, IMPORT_OWNER);
      // 201 counts as added and 200 as already stored; any other status prints the file's name and
      // the service's answer, yet the command still returns 0.
      if (a.status == 201) added++;
      else if (a.status == 200) repeated++;
      else {
        refused++;
        std::fprintf(stderr, "%s: %d %s\n", name.c_str(), a.status, a.body.c_str());
      }
    }
    std::printf("%d added, %d already stored, %d refused\n", added, repeated, refused);
    return 0;
  }
  usage_error("unknown admin command " + what);
}

}  // namespace

// Signals are set up first, then the environment and arguments are read, the store is opened, and
// either one admin command runs or the video queue and pages are built and HTTP is served until a
// signal.
int main(int argc, char **argv) {
  // Blocked before any thread starts, so only the server's signal thread ever takes them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A write to a peer that has closed its end then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  const char *env_db = std::getenv("SKYHOP_SERVER_DB");
  const char *env_listen = std::getenv("SKYHOP_SERVER_LISTEN");
  // An environment variable counts only when set and non-empty; a command-line option parsed below
  // replaces it.
  std::string db = env_db && *env_db ? env_db : "sqlite:skyhop-server.db";
  std::string listen = env_listen && *env_listen ? env_listen : "127.0.0.1:8080";
  http_options options;
  int64_t clock_offset_ms = 0;
  const char *env_game = std::getenv("SKYHOP_SERVER_GAME");
  std::string game = env_game && *env_game ? env_game : "";
  video_options video;
  video.cache_dir = "skyhop-videos";
  std::vector<std::string> admin_args;
  bool is_admin = false;
  // Once "admin" is seen every later argument, even one that looks like an option, goes to the
  // admin command, so options must come before it.
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and moves i past it.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(arg + " needs a value");
      return argv[++i];
    };
    if (is_admin) admin_args.push_back(arg);
    else if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("skyhop-server %s\n", SKYHOP_SERVER_VERSION);
      return 0;
    } else if (arg == "--db") db = value();
    else if (arg == "--listen") listen = value();
    else if (arg == "--threads") options.threads = int(parse_option(arg, value(), 1, 256));
    else if (arg == "--rate") options.uploads_per_minute = int(parse_option(arg, value(), 0, 1000000));
    else if (arg == "--read-timeout") options.read_timeout_seconds = int(parse_option(arg, value(), 1, 3600));
    else if (arg == "--now") clock_offset_ms = parse_option(arg, value(), 0, int64_t(1) << 40) * 1000 - wall_ms();
    else if (arg == "--game") game = value();
    else if (arg == "--video-cache") video.cache_dir = value();
    else if (arg == "--video-cache-mb") video.cache_bytes = parse_option(arg, value(), 1, 1 << 24) << 20;
    else if (arg == "--video-max-seconds") video.max_ticks = parse_option(arg, value(), 1, 3 * 3600) * 50;
    else if (arg == "--video-nice") video.nice = int(parse_option(arg, value(), 0, 19));
    else if (arg == "admin") is_admin = true;
    else usage_error("unknown argument " + arg);
  }
  // The last colon splits host from port, so a host holding colons keeps them; an empty host
  // before the colon is refused, and the port may be 0 to 65535.
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0) usage_error("--listen takes HOST:PORT");
  options.host = listen.substr(0, colon);
  options.port = int(parse_option("--listen's port", listen.substr(colon + 1), 0, 65535));

  std::unique_ptr<run_store> store;
  try {
    // An admin command needs a single connection; the server opens one per request thread.
    store = open_store(db, is_admin ? 1 : options.threads);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "skyhop-server: %s\n", e.what());
    return 1;
  }
  server_metrics metrics;
  // One clock, shifted by --now, is shared by the service and the pages.
  const auto now_ms = [clock_offset_ms] { return wall_ms() + clock_offset_ms; };
  score_service service(*store, metrics, now_ms);
  try {
    // Admin commands return before any video queue or HTTP server is started.
    if (is_admin) return admin(*store, service, admin_args);
    // "none" leaves the exporter empty and turns videos off, an explicit path is used as given,
    // otherwise find_exporter looks from this program's own path.
    video.exporter = game == "none" ? "" : !game.empty() ? game : find_exporter(argv[0]);
    if (video.exporter.empty()) std::fprintf(stderr, "skyhop-server: no game beside the server: runs' pages go without videos\n");
    else std::fprintf(stderr, "skyhop-server: videos made by %s into %s\n", video.exporter.c_str(), video.cache_dir.c_str());
    video_queue videos(video);
    page_site pages(*store, service, videos, now_ms);
    return serve_http(service, metrics, options, &pages);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "skyhop-server: %s\n", e.what());
    return 1;
  }
}
