// What strangers can send: lies, damaged files, too much, too slowly, bad tokens, names made to
// break a page; and the server under many processes and at its stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "replay/replay.h"
#include "server/boards.h"
#include "server/service.h"
#include "server/store.h"
#include "server_support.h"

namespace {

// Twenty-four characters from the set the server accepts, within the lengths
// TooLargeBodiesAndBadTokens probes, so default uploads pass the token check.
const std::string TOKEN = "hostile_token_0123456789";

// Sends the raw replay bytes as the body with a Bearer token; the result is empty when no answer
// arrives.
httplib::Result send_run(httplib::Client &c, const std::string &body, const std::string &token = TOKEN) {
  return c.Post("/api/runs", {{"Authorization", "Bearer " + token}}, body, "application/octet-stream");
}

// Parses, edits and re-seals a replay: recomputing the checksum keeps the file well formed, so
// only replaying its inputs can expose the edited result.
std::vector<uint8_t> edited(const std::vector<uint8_t> &bytes, void (*edit)(replay &)) {
  replay_ptr r(replay_from_bytes(bytes.data(), bytes.size()));
  edit(*r);
  r->checksum = replay_checksum(*r);
  return replay_to_bytes(*r);
}

// A standing player in a shaft that never moves: the check gives up on it.
std::vector<uint8_t> endless_replay() {
  // Room for two entries: one input entry and the end mark.
  replay_ptr r(replay_create(2));
  std::snprintf(r->name, sizeof r->name, "Still");
  r->floor_shrink = 1, r->floor_size = 1, r->start_speed = 5, r->speed_increase = 0, r->gravity = 1, r->rejump = 1;
  r->entries[0] = {0x00, 40};
  r->entries[1] = {REPLAY_END_MARK, 0};
  r->entry_count = 2;
  // A valid checksum lets the file pass the format checks, so it is refused as unfinished rather
  // than as a bad file.
  r->checksum = replay_checksum(*r);
  return replay_to_bytes(*r);
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The high rate keeps the upload limit out of these tests, and the one-second read timeout is
    // what BodyThatTricklesIsCutOff relies on.
    server_ = std::make_unique<server_process>(
        std::vector<std::string>{"--db", "sqlite:" + folder_.path + "/runs.db", "--rate", "100000", "--read-timeout", "1"},
        folder_.path);
    // Stops the test if the process did not come up, printing its log.
    ASSERT_TRUE(server_->started()) << server_->log();
  }
  temp_folder folder_;
  std::unique_ptr<server_process> server_;
};

TEST_F(HostileTest, LiesAndDamagedFilesAreRefusedInTheChecksWords) {
  const auto good = bot_replay(201, "Liar");
  ASSERT_FALSE(good.empty());
  // Takes the bytes by value, so each case edits its own copy, and writes the four bytes of v in
  // host order at the offset.
  auto set_int = [](std::vector<uint8_t> b, std::size_t at, int32_t v) {
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  struct case_t {
    const char *what;
    std::string body;
    const char *error;
  };
  // mismatch marks a well-formed file whose replay disagrees with its stated result, unfinished a
  // replay that never ends, and bad_file every structural fault: size, magic, checksum, input
  // edited without a new checksum, or settings outside the allowed ones.
  std::vector<case_t> cases = {
      {"forged score", as_text(forged_replay(good)), "mismatch"},
      {"forged floor", as_text(edited(good, [](replay &r) { r.floor += 3; })), "mismatch"},
      {"forged jumps", as_text(edited(good, [](replay &r) { r.js[4] += 1; })), "mismatch"},
      {"standing forever", as_text(endless_replay()), "unfinished"},
      {"empty", "", "bad_file"},
      {"not a replay", "GIF89a and so on", "bad_file"},
      {"cut inside the header", as_text(good).substr(0, 100), "bad_file"},
      {"short by a byte", as_text(good).substr(0, good.size() - 1), "bad_file"},
      {"a byte too many", as_text(good) + "x", "bad_file"},
      {"older format", "SKR130" + as_text(good).substr(6), "bad_file"},
      {"checksum broken", as_text(set_int(good, 6 + 4 + 32 + 32, 12345)), "bad_file"},
      {"input changed", [&] { auto b = good; b[REPLAY_HEADER_SIZE] ^= 0x10; return as_text(b); }(), "bad_file"},
      {"settings no game has", as_text(edited(good, [](replay &r) { r.gravity = 3; })), "bad_file"},
  };
  // Entry counts that are negative, one past capacity or at the int32 extremes, in a file cut to
  // its header, must all be refused as bad files.
  for (int32_t count : {-1, REPLAY_CAPACITY + 1, INT32_MAX, INT32_MIN}) {
    auto b = set_int(good, 6, count);
    b.resize(REPLAY_HEADER_SIZE);
    cases.push_back({"entry count", as_text(b), "bad_file"});
  }
  auto c = server_->client();
  for (const auto &k : cases) {
    auto res = send_run(c, k.body);
    ASSERT_TRUE(res) << k.what;
    EXPECT_EQ(res->status, 422) << k.what << ": " << res->body;
    EXPECT_NE(res->body.find(std::string("\"error\":\"") + k.error + "\""), std::string::npos) << k.what << ": " << res->body;
  }
  // None of the refused uploads reached a board.
  EXPECT_EQ(json_number(c.Get("/api/boards/score")->body, "total"), 0);
  // The untouched file is still accepted with 201 after all the refusals.
  EXPECT_EQ(send_run(c, as_text(good))->status, 201);
  const std::string metrics = c.Get("/metrics")->body;
  // The three forged cases count as mismatch and the endless one as unfinished.
  EXPECT_NE(metrics.find("skyhop_uploads_total{outcome=\"mismatch\"} 3"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("skyhop_uploads_total{outcome=\"unfinished\"} 1"), std::string::npos) << metrics;
}

TEST_F(HostileTest, TooLargeBodiesAndBadTokens) {
  auto c = server_->client();
  // A body of exactly max_replay_bytes is still read and refused by the checks with 422; one byte
  // more is refused by size alone with 413.
  const std::string largest(max_replay_bytes(), 'x');
  EXPECT_EQ(send_run(c, largest)->status, 422) << "the largest size is still read and checked";
  auto big = send_run(c, largest + "x");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_NE(big->body.find("too_large"), std::string::npos) << big->body;

  const auto good = bot_replay(202, "Tok");
  auto fresh = server_->client();
  // Missing header, empty token, too short, 65 and 21 characters, spaces, '/' and '+', and a
  // scheme other than Bearer all get 400.
  for (const std::string &auth : std::vector<std::string>{"", std::string("Bearer "), std::string("Bearer short"),
                                  "Bearer " + std::string(65, 'a'), "Bearer " + std::string(21, 'a'),
                                  "Bearer bad token with spaces_0123", "Bearer tok/en+0123456789abcdefgh",
                                  "Basic " + TOKEN}) {
    httplib::Headers h;
    if (!auth.empty()) h.emplace("Authorization", auth);
    auto res = fresh.Post("/api/runs", h, as_text(good), "application/octet-stream");
    ASSERT_TRUE(res) << auth;
    EXPECT_EQ(res->status, 400) << "[" << auth << "] " << res->body;
  }
  // 22 characters is the shortest length accepted here and 64 the longest: the 64-dash token
  // passes the format check and gets 409, not 400.
  EXPECT_EQ(send_run(fresh, as_text(good), std::string(22, 'Z'))->status, 201);
  EXPECT_EQ(send_run(fresh, as_text(bot_replay(203, "tok")), std::string(64, '-'))->status, 409);
}

// Headers, then a byte now and then: cut off by the read timeout, and nothing stored.
TEST_F(HostileTest, BodyThatTricklesIsCutOff) {
  // A raw socket lets the body arrive one byte at a time, which the HTTP client cannot do.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(server_->port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  const std::string head = "POST /api/runs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + TOKEN +
                           "\r\nContent-Length: 3000\r\n\r\n";
  ASSERT_EQ(send(s, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
  const auto t0 = std::chrono::steady_clock::now();
  bool closed = false;
  // Ten rounds of 1.5 seconds would take 15 seconds, so the check under ten seconds passes only if
  // the server gives up early.
  for (int i = 0; i < 10 && !closed; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    send(s, "x", 1, MSG_NOSIGNAL);
    pollfd p{s, POLLIN, 0};
    // A zero timeout only asks whether something is readable now.
    if (poll(&p, 1, 0) > 0) {
      char buf[512];
      closed = recv(s, buf, sizeof buf, MSG_DONTWAIT) >= 0;  // an answer or the end of the stream
    }
  }
  close(s);
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  auto c = server_->client();
  // The stalled connection must not take the server down.
  EXPECT_EQ(c.Get("/healthz")->status, 200) << "the server serves on";
  // The cut-off upload stored no run.
  EXPECT_EQ(open_store("sqlite:" + folder_.path + "/runs.db", 1)->run_count(), 0);
}

TEST_F(HostileTest, NamesAndCommentsCannotBreakTheJson) {
  // Characters that could open a tag or end a JSON string.
  const std::string name = "<b>\"Q'&</b>";
  const auto game = edited(bot_replay(204, name), [](replay &r) {
    static const char comment[] = "x\"\\\n\x01\xFF</script>";
    // sizeof includes the terminator, so the copied comment ends right after the closing tag.
    std::memcpy(r.comment, comment, sizeof comment);
  });
  auto c = server_->client();
  auto res = send_run(c, as_text(game));
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 201) << res->body;
  const std::string escaped_name = "\\u003cb\\u003e\\\"Q'\\u0026\\u003c/b\\u003e";
  const auto run = json_number(res->body, "run");
  // The name is checked in the upload answer, the score board and the run's own page.
  for (const std::string &body : {res->body, c.Get("/api/boards/score")->body, c.Get("/api/runs/" + std::to_string(*run))->body}) {
    EXPECT_NE(body.find(escaped_name), std::string::npos) << body;
    EXPECT_EQ(body.find('<'), std::string::npos) << body;
    // No raw byte below space may appear, so the comment's newline and 0x01 cannot leak through.
    for (const char ch : body) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << body;
  }
  // The comment is stored cleaned: controls and broken bytes gone, the rest escaped.
  EXPECT_NE(c.Get("/api/runs/" + std::to_string(*run))->body.find("\"comment\":\"x\\\"\\\\\\u003c/script\\u003e\""),
            std::string::npos);
}

TEST(ServerRate, UploadsPerAddressAreLimited) {
  temp_folder folder;
  // A limit of three uploads per address.
  server_process server({"--db", "sqlite:" + folder.path + "/runs.db", "--rate", "3"}, folder.path);
  auto c = server.client();
  // Refused uploads count too: the three junk bodies use up the allowance.
  for (int i = 0; i < 3; i++) EXPECT_EQ(send_run(c, "junk")->status, 422);
  auto res = send_run(c, "junk");
  EXPECT_EQ(res->status, 429);
  // The fourth gets 429 with a one-minute Retry-After.
  EXPECT_EQ(res->get_header_value("Retry-After"), "60");
  EXPECT_EQ(c.Get("/api/boards/score")->status, 200) << "reading is not limited";
}

std::vector<std::vector<uint8_t>> many_games(int first_seed, int count, const std::string &prefix) {
  std::vector<std::vector<uint8_t>> out;
  // Seeds and names differ per game, so every body is distinct.
  for (int i = 0; i < count; i++) out.push_back(bot_replay(first_seed + i, prefix + std::to_string(i), 300 + i % 50));
  return out;
}

// Two processes on one PostgreSQL, the same and different runs sent to both at once.
TEST(ServerTwoProcesses, ShareOneDatabaseWithoutLosingOrDoubling) {
  // Skipped where no PostgreSQL server is available.
  if (!postgres_server_url()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
  temp_folder folder;
  const std::string db = fresh_postgres_database();
  server_process one({"--db", db, "--rate", "0"}, folder.path), two({"--db", db, "--rate", "0"}, folder.path);
  ASSERT_TRUE(one.started() && two.started()) << one.log() << two.log();
  const auto shared = many_games(1000, 30, "Both");
  const auto only_one = many_games(2000, 15, "One"), only_two = many_games(3000, 15, "Two");
  std::mutex mutex;
  std::map<std::string, std::vector<int>> statuses;  // body -> statuses it got
  // Sends every step-th game starting at index from; the token depends only on the index, so both
  // servers see each game under the same owner.
  auto sender = [&](server_process &s, const std::vector<std::vector<uint8_t>> &games, int from, int step) {
    auto c = s.client(60);
    for (std::size_t i = std::size_t(from); i < games.size(); i += std::size_t(step)) {
      auto res = send_run(c, as_text(games[i]), "owner_" + std::to_string(i) + "_token_padding_xx");
      // The lock covers only the map, so the requests themselves run in parallel.
      std::lock_guard lock(mutex);
      statuses[as_text(games[i])].push_back(res ? res->status : -1);
    }
  };
  std::vector<std::thread> threads;
  // Server one's thread k and server two's thread 2 - k start on different thirds of the shared
  // games, yet each third goes to both servers from threads running at once, so every shared game
  // reaches each server once, often concurrently.
  for (int k = 0; k < 3; k++) {
    threads.emplace_back(sender, std::ref(one), std::cref(shared), k, 3);
    threads.emplace_back(sender, std::ref(two), std::cref(shared), 2 - k, 3);
  }
  threads.emplace_back(sender, std::ref(one), std::cref(only_one), 0, 1);
  threads.emplace_back(sender, std::ref(two), std::cref(only_two), 0, 1);
  for (auto &t : threads) t.join();
  // The shared games were sent three times each to each server.
  for (const auto &[body, got] : statuses) {
    // Exactly one upload of a game creates it; every repeat, on either process, is answered 200
    // without a second run.
    EXPECT_EQ(std::count(got.begin(), got.end(), 201), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 200), int(got.size()) - 1);
  }
  // 30 shared plus 15 and 15 single games.
  EXPECT_EQ(statuses.size(), 60u);
  EXPECT_EQ(open_store(db, 1)->run_count(), 60);
  auto c1 = one.client(), c2 = two.client();
  // Both processes must show identical boards, since they read the same rows.
  for (const char *board : BOARD_NAMES) {
    const std::string path = std::string("/api/boards/") + board + "?limit=200";
    const auto a = c1.Get(path), b = c2.Get(path);
    EXPECT_EQ(a->body, b->body) << board;
  }
  EXPECT_EQ(json_number(c1.Get("/api/boards/floor?limit=1")->body, "total"), 60);
  // A clean stop exits with status 0.
  EXPECT_EQ(one.terminate(), 0);
  EXPECT_EQ(two.terminate(), 0);
}

// Parameterised by the database kind, sqlite or postgresql.
class StopTest : public ::testing::TestWithParam<std::string> {};

// SIGTERM while uploads stream in: the server ends with 0 and every acknowledged run is stored.
TEST_P(StopTest, EveryAcknowledgedRunSurvivesSigterm) {
  temp_folder folder;
  std::string db = "sqlite:" + folder.path + "/runs.db";
  if (GetParam() == "postgresql") {
    if (!postgres_server_url()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
    db = fresh_postgres_database();
  }
  const auto games = many_games(4000, 120, "Stop");
  server_process server({"--db", db, "--rate", "0"}, folder.path);
  ASSERT_TRUE(server.started()) << server.log();
  std::mutex mutex;
  std::map<int64_t, int> acknowledged;  // run -> game
  // Hands out game indices: each next++ claims an index no other sender takes.
  std::atomic<int> next{0};
  std::vector<std::thread> senders;
  for (int k = 0; k < 4; k++)
    senders.emplace_back([&] {
      auto c = server.client(30);
      for (int i; (i = next++) < int(games.size());) {
        auto res = send_run(c, as_text(games[std::size_t(i)]), "stopper_token_0123456789");
        if (!res) continue;  // the server has stopped: refused, never acknowledged
        if (res->status == 201) {
          std::lock_guard lock(mutex);
          // Maps run id to game index, for comparing bytes after the stop.
          acknowledged[*json_number(res->body, "run")] = i;
        }
      }
    });
  while (next < 30) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(server.terminate(), 0) << server.log();
  for (auto &t : senders) t.join();
  // At least 20 runs must be acknowledged and not all 120, or the stop hit nothing in flight.
  EXPECT_GE(acknowledged.size(), 20u);
  EXPECT_LT(acknowledged.size(), games.size()) << "the stop came too late to test anything";
  auto store = open_store(db, 1);
  for (const auto &[run, game] : acknowledged) {
    const auto bytes = store->replay_bytes(run);
    ASSERT_TRUE(bytes) << "run " << run << " was acknowledged and is gone";
    // The stored bytes must equal the sent file exactly.
    EXPECT_EQ(*bytes, games[std::size_t(game)]);
  }
}

// Names each instance after its parameter.
INSTANTIATE_TEST_SUITE_P(Databases, StopTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

}  // namespace
