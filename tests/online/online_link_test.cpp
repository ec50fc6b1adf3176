// The game's client against a real skyhop-server on SQLite, and against loopback sockets that
// misbehave: one that accepts and never answers, one that answers garbage or 500.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/log.h"
#include "game/bot.h"
#include "game/day_seed.h"
#include "online/online_link.h"
#include "online/outbox.h"
#include "online/player_token.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"
#include "support/work_dir.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Returns the bytes of a finished bot run, or an empty vector when the recorded game has not
// ended; the daily run below asserts it is not empty.
std::vector<uint8_t> bot_run(int32_t seed, const std::string &name, int64_t bot_ticks = 400) {
  int64_t played = 0;
  recorded_game game = record_live_game(
      seed, classic_settings(1), name,
      [&](const game_state &g, uint8_t &flags) {
        // The bot supplies input for the first bot_ticks calls; from then on the callback answers
        // false.
        if (played++ >= bot_ticks) return false;
        flags = bot_input(g);
        return true;
      },
      30000);
  if (!game.ended) return {};
  // The checksum is computed over the finished replay before it is serialized, the same way the
  // forged run below has its checksum recomputed.
  game.rec->checksum = replay_checksum(*game.rec);
  return replay_to_bytes(*game.rec);
}

// A skyhop-server on SQLite in its own folder, on a free loopback port.
struct real_server {
  // Stays -1 if fork fails, and the destructor only signals and reaps a positive pid.
  pid_t pid = -1;
  // Stays 0 until the server's log shows its listening line; the tests assert it is above 0 before
  // they use the address.
  int port = 0;
  std::string folder;

  explicit real_server(const std::string &dir) : folder(dir) {
    std::filesystem::create_directories(dir);
    const std::string log = dir + "/server.log";
    // The child sends its stderr into server.log and runs inside the folder, so that
    // sqlite:runs.db lands there; it exits with 126 when chdir fails and 127 when execl fails.
    pid = fork();
    if (pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      if (chdir(dir.c_str()) != 0) _exit(126);
      sigset_t none;
      sigemptyset(&none);
      // A blocked signal mask is inherited across fork and exec, so clearing it lets the
      // destructor's SIGTERM reach the server.
      sigprocmask(SIG_SETMASK, &none, nullptr);
      // Listening on port 0 lets the system choose a free port, and the server reports the chosen
      // one in its log.
      execl(SKYHOP_SERVER_PROGRAM, SKYHOP_SERVER_PROGRAM, "--db", "sqlite:runs.db", "--listen", "127.0.0.1:0",
            static_cast<char *>(nullptr));
      _exit(127);
    }
    const std::string mark = "listening on 127.0.0.1:";
    // Polls the log every 10 ms for up to 30 s; on time-out the constructor returns with port
    // still 0.
    for (const auto deadline = clock_type::now() + std::chrono::seconds(30); clock_type::now() < deadline;) {
      const std::string text = slurp(log);
      if (const auto at = text.find(mark); at != std::string::npos) {
        // atoi reads the digits right after the mark and stops at the first non-digit.
        port = std::atoi(text.c_str() + at + mark.size());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~real_server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      // Reaping the child here means each test's server is gone before the next one starts.
      waitpid(pid, nullptr, 0);
    }
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// A loopback listener run by a thread: `answer` is written to every connection once its request
// has arrived; empty means the connection is held open and never answered.
struct bad_server {
  int listener = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
  // Connections accepted while the answer is empty; they stay open until the destructor, so the
  // client never sees the peer close.
  std::vector<int> held;

  // The zeroed sin_port asks for any free port, and getsockname reads back the one chosen.
  explicit bad_server(std::string answer) {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listener, 8);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    // A non-blocking listener makes accept return at once, so the thread rechecks stop every 5 ms
    // and the destructor's join can finish.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    thread = std::thread([this, answer] {
      while (!stop) {
        const int c = accept(listener, nullptr, nullptr);
        if (c < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        if (answer.empty()) {
          held.push_back(c);
          continue;
        }
        char buffer[65536];
        std::string got;
        // Reads until the blank line that ends the request headers, or until the peer closes or
        // errs, before writing the fixed answer and closing.
        while (got.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = read(c, buffer, sizeof buffer);
          if (n <= 0) break;
          got.append(buffer, std::size_t(n));
        }
        if (write(c, answer.data(), answer.size()) < 0) {
        }
        close(c);
      }
    });
  }
  ~bad_server() {
    // The thread is joined before the held connections and the listener are closed, so it never
    // uses a closed descriptor.
    stop = true;
    thread.join();
    for (const int c : held) close(c);
    close(listener);
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// Sets enabled, told and the address; every other field keeps online_config's defaults.
online_config config_for(const std::string &address) {
  online_config c;
  c.enabled = true;
  c.told = true;
  c.address = address;
  return c;
}

// Ticks the link as the game does (every 20 ms) until `done` or the time runs out.
template <typename Done>
bool tick_until(online_link &link, Done done, double seconds = 15) {
  // Each round ticks, then asks done, then sleeps 20 ms; false means the deadline passed without
  // done becoming true.
  for (const auto deadline = clock_type::now() + std::chrono::duration<double>(seconds); clock_type::now() < deadline;) {
    link.tick();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// take is a member such as take_upload or take_board; got is reassigned on each poll, and polling
// stops at the first value, so a time-out returns an empty optional.
template <typename T>
std::optional<T> wait_result(online_link &link, std::optional<T> (online_link::*take)(online_ticket), online_ticket t,
                             double seconds = 15) {
  std::optional<T> got;
  tick_until(link, [&] { return bool(got = (link.*take)(t)); }, seconds);
  return got;
}

class OnlineLink : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    // The variable is removed before each test; Ola and Other are two profiles, each with its own
    // token, used for the name-taken case.
    unsetenv("SKYHOP_SERVER");
    log_start();
    std::filesystem::create_directories("profiles/Ola");
    std::filesystem::create_directories("profiles/Other");
  }
};

TEST_F(OnlineLink, RunsPlacesBoardsAndTheDaysGhostFromARealServer) {
  real_server server(dir_.string() + "/server");
  ASSERT_GT(server.port, 0) << slurp(server.folder + "/server.log");
  online_link link;
  // Before configure the link sends nothing: the ticket is 0 and the outbox stays empty.
  EXPECT_EQ(link.send_run("profiles/Ola/", bot_run(5, "Ola")), 0u);  // off by default: nothing is sent
  EXPECT_TRUE(outbox_list("profiles/Ola/").empty());
  link.configure(config_for(server.address()));
  ASSERT_TRUE(link.active());

  const int64_t now = std::time(nullptr);
  // The same now gives the run's seed, the daily board's name and the ghost's day, so all three
  // refer to one day.
  const std::vector<uint8_t> daily = bot_run(daily_seed(now), "Ola", 600);
  ASSERT_FALSE(daily.empty());
  const online_ticket first = link.send_run("profiles/Ola/", daily);
  ASSERT_NE(first, 0u);
  const auto placed = wait_result(link, &online_link::take_upload, first);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->what, upload_outcome::kind::placed) << slurp(server.folder + "/server.log");
  EXPECT_EQ(placed->score_place, 1);
  EXPECT_EQ(placed->daily_place, 1);
  EXPECT_TRUE(outbox_list("profiles/Ola/").empty());

  // The same bytes again are the same run (the server's 200), and leave the outbox too.
  const auto again = wait_result(link, &online_link::take_upload, link.send_run("profiles/Ola/", daily));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->what, upload_outcome::kind::placed);
  // Sending identical bytes twice yields the same run id as the first upload.
  EXPECT_EQ(again->run, placed->run);

  // Another profile's token cannot take the name; a forged claim is refused in the check's words.
  const auto taken = wait_result(link, &online_link::take_upload, link.send_run("profiles/Other/", bot_run(9, "OLA")));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->what, upload_outcome::kind::name_taken);
  replay_ptr forged(replay_from_bytes(daily.data(), daily.size()));
  // Raising the score and recomputing the checksum leaves a replay that is consistent in itself,
  // so the refusal reason must come from the server's replay check.
  forged->score += 1;
  forged->checksum = replay_checksum(*forged);
  const auto refused =
      wait_result(link, &online_link::take_upload, link.send_run("profiles/Ola/", replay_to_bytes(*forged)));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->what, upload_outcome::kind::refused);
  EXPECT_EQ(refused->reason, "mismatch");
  EXPECT_TRUE(outbox_list("profiles/Ola/").empty());  // refused for good: not sent again
  EXPECT_TRUE(outbox_list("profiles/Other/").empty());

  // The boards, and the day's ghost: the very bytes sent.
  const auto score = wait_result(link, &online_link::take_board, link.ask_board("score"));
  ASSERT_TRUE(score && score->ok);
  ASSERT_EQ(score->rows.size(), 1u);
  EXPECT_EQ(score->rows[0].name, "Ola");
  const auto today = wait_result(link, &online_link::take_board, link.ask_board("daily-" + online_day_text(now)));
  ASSERT_TRUE(today && today->ok);
  EXPECT_EQ(today->rows.size(), 1u);
  const auto ghost = wait_result(link, &online_link::take_ghost, link.ask_ghost(online_day_text(now)));
  ASSERT_TRUE(ghost);
  EXPECT_EQ(*ghost, daily);
  // A day with no runs still gives a result, and that ghost is empty.
  const auto none = wait_result(link, &online_link::take_ghost, link.ask_ghost("2001-01-01"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // The secret travels in the header only: neither our log nor the server's holds it.
  const auto token = read_token_file("profiles/Ola/" + std::string(TOKEN_FILE_NAME));
  ASSERT_TRUE(token);
  // Neither the client's log nor the server's log contains the token file's contents.
  EXPECT_EQ(slurp("log.txt").find(*token), std::string::npos);
  EXPECT_EQ(slurp(server.folder + "/server.log").find(*token), std::string::npos);
}

TEST_F(OnlineLink, UnsentRunsWaitInTheOutboxAndGoWhenAServerAppears) {
  online_link link;
  {
    // Nothing listens on a port just closed: the run is kept.
    bad_server gone("x");
    link.configure(config_for(gone.address()));
  }
  const std::vector<uint8_t> run = bot_run(11, "Ola");
  const auto unreachable = wait_result(link, &online_link::take_upload, link.send_run("profiles/Ola/", run));
  ASSERT_TRUE(unreachable);
  EXPECT_EQ(unreachable->what, upload_outcome::kind::unreachable);
  EXPECT_EQ(outbox_list("profiles/Ola/").size(), 1u);

  // A 500, a 201 whose JSON body is cut off, and text that is not HTTP all count as outcomes that
  // keep the run; the outbox stays at one entry each time, so a resend does not store the run
  // twice.
  for (const char *answer : {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops",
                             "HTTP/1.1 201 Created\r\nContent-Length: 9\r\nConnection: close\r\n\r\n{\"run\":[}",
                             "this is not HTTP at all\r\n\r\n"}) {
    bad_server bad(answer);
    link.configure(config_for(bad.address()));
    const auto o = wait_result(link, &online_link::take_upload, link.send_run("profiles/Ola/", run));
    ASSERT_TRUE(o) << answer;
    EXPECT_TRUE(keep_in_outbox(*o)) << answer;
    EXPECT_EQ(outbox_list("profiles/Ola/").size(), 1u) << answer;
  }

  // The next start: a real server, and the outbox goes out by itself.
  real_server server(dir_.string() + "/server");
  ASSERT_GT(server.port, 0);
  online_link next_start;
  next_start.configure(config_for(server.address()));
  // The first call queues the one stored run; the second returns 0 because that run is already in
  // flight.
  EXPECT_EQ(next_start.send_outbox("profiles/Ola/"), 1);
  EXPECT_EQ(next_start.send_outbox("profiles/Ola/"), 0);  // already on its way
  // pending drops to 0 once the worker has finished the upload, and only then is the outbox
  // checked empty.
  ASSERT_TRUE(tick_until(next_start, [&] { return next_start.pending() == 0; }));
  EXPECT_TRUE(outbox_list("profiles/Ola/").empty());
  const auto score = wait_result(next_start, &online_link::take_board, next_start.ask_board("score"));
  ASSERT_TRUE(score && score->ok);
  ASSERT_EQ(score->rows.size(), 1u);
  EXPECT_EQ(score->rows[0].name, "Ola");
}

TEST_F(OnlineLink, AServerThatNeverAnswersCostsATimeOutAndNeverTheLoop) {
  bad_server silent("");
  {
    online_link link(http_timeouts{3000, 1500});
    link.configure(config_for(silent.address()));
    const online_ticket t = link.send_run("profiles/Ola/", bot_run(12, "Ola"));
    // Every call the loop makes returns at once while the request hangs.
    double worst_ms = 0;
    std::optional<upload_outcome> o;
    const auto started = clock_type::now();
    // Each tick and take is timed on its own; a worst case under 5 ms shows neither waits on the
    // request that never gets an answer.
    while (!o && clock_type::now() - started < std::chrono::seconds(10)) {
      const auto before = clock_type::now();
      link.tick();
      o = link.take_upload(t);
      worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(clock_type::now() - before).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(o);
    EXPECT_EQ(o->what, upload_outcome::kind::unreachable);
    const double waited = std::chrono::duration<double>(clock_type::now() - started).count();
    // With these time-outs the silent server yields unreachable after more than 1.3 s and less
    // than 4 s, and the run stays in the outbox.
    EXPECT_GT(waited, 1.3);
    EXPECT_LT(waited, 4.0);
    EXPECT_LT(worst_ms, 5.0);
    EXPECT_EQ(outbox_list("profiles/Ola/").size(), 1u);
  }
  // Closing the game mid-request (the default 10 s time-out) ends the worker at once.
  auto link = std::make_unique<online_link>();
  link->configure(config_for(silent.address()));
  link->send_run("profiles/Ola/", bot_run(13, "Ola"));
  // The 300 ms pause lets the request reach the silent server, so it is still pending when the
  // link is destroyed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(link->pending(), 1);
  const auto before = clock_type::now();
  // Destroying the link must return within 0.5 s, not wait out the request's time-out.
  link.reset();
  EXPECT_LT(std::chrono::duration<double>(clock_type::now() - before).count(), 0.5);
  // Two runs now wait: the one that timed out above and the one cut off by destroying the link.
  EXPECT_EQ(outbox_list("profiles/Ola/").size(), 2u);
}

}  // namespace
