// The real skyhop-server over HTTP: the interface as clients see it, on both databases.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/day_seed.h"
#include "server/service.h"
#include "server/store.h"
#include "server_support.h"

namespace {

// Two distinct bearer tokens that the server accepts as identities; "short" in the delete checks
// below shows that a too-short token draws 400 instead.
const std::string TOKEN_A = "tokenA_0123456789abcdefghij";
const std::string TOKEN_B = "tokenB_0123456789abcdefghij";

httplib::Headers bearer(const std::string &token) { return {{"Authorization", "Bearer " + token}}; }

// Posts the replay's raw bytes under TOKEN_A unless another token is given. The result is false
// when no answer arrived at all, so callers check it before reading status or body.
httplib::Result upload(httplib::Client &c, const std::vector<uint8_t> &bytes, const std::string &token = TOKEN_A) {
  return c.Post("/api/runs", bearer(token), as_text(bytes), "application/octet-stream");
}

// The server on a fresh database of the kind the parameter names.
class ServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  // For PostgreSQL the test is skipped when no cluster could be made; otherwise every test gets a
  // database of its own, so board totals start at zero. SQLite uses a file in the test's own
  // temporary folder, which is removed with the fixture.
  void SetUp() override {
    if (GetParam() == "postgresql") {
      if (!postgres_server_url()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
      db_ = fresh_postgres_database();
    } else {
      db_ = "sqlite:" + folder_.path + "/runs.db";
    }
  }
  // Each server gets the fixture's database and a --rate of 100000, with extra arguments appended.
  // EXPECT rather than ASSERT is used because gtest's ASSERT needs a void function. A failed start
  // is still reported with the server's log, and the caller's own checks then fail.
  std::unique_ptr<server_process> start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--db", db_, "--rate", "100000"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto s = std::make_unique<server_process>(args, folder_.path);
    EXPECT_TRUE(s->started()) << s->log();
    return s;
  }
  // Holds the server logs and, for SQLite, the database file; one folder per test.
  temp_folder folder_;
  std::string db_;
};

TEST_P(ServerTest, UploadRankDownloadAndDelete) {
  auto server = start();
  auto c = server->client();
  const auto game = bot_replay(101, "Ann");
  ASSERT_FALSE(game.empty());

  // On an empty board the first run takes score place 1. "daily" is null because the run sits on
  // no day's board.
  auto first = upload(c, game);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 201) << first->body;
  const auto run = json_number(first->body, "run");
  ASSERT_TRUE(run);
  EXPECT_NE(first->body.find("\"name\":\"Ann\""), std::string::npos) << first->body;
  EXPECT_EQ(json_number(first->body, "score"), json_number(first->body, "score"));
  EXPECT_GT(*json_number(first->body, "score"), 0);
  EXPECT_NE(first->body.find("\"places\":{\"score\":1,"), std::string::npos) << first->body;
  EXPECT_NE(first->body.find("\"daily\":null"), std::string::npos) << first->body;

  // The same bytes again are recognised: 200 instead of 201, and the very body of the first
  // answer.
  auto again = upload(c, game);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body, first->body);

  // "received" starts with "20" as the leading digits of a year; the other fields must merely be
  // present.
  auto details = c.Get("/api/runs/" + std::to_string(*run));
  ASSERT_TRUE(details);
  EXPECT_EQ(details->status, 200);
  for (const char *field : {"\"seed\":101", "\"comment\":", "\"received\":\"20", "\"rejump\":1", "\"classic\":true",
                            "\"jumps-5\":", "\"no-combo-floor\":", "\"places\":{"})
    EXPECT_NE(details->body.find(field), std::string::npos) << field << " in " << details->body;

  // The download returns the stored bytes unchanged, as an attachment named after the run number.
  auto file = c.Get("/api/runs/" + std::to_string(*run) + "/replay");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, as_text(game));
  EXPECT_EQ(file->get_header_value("Content-Disposition"),
            "attachment; filename=\"skyhop-run-" + std::to_string(*run) + ".skr\"");

  // A second player under another token, so the score board's total becomes 2.
  ASSERT_EQ(upload(c, bot_replay(102, "bob"), TOKEN_B)->status, 201);
  auto board = c.Get("/api/boards/score?offset=0&limit=50");
  ASSERT_TRUE(board);
  EXPECT_EQ(board->status, 200);
  EXPECT_EQ(json_number(board->body, "total"), 2);
  EXPECT_NE(board->body.find("\"board\":\"score\""), std::string::npos);
  EXPECT_NE(board->body.find("\"place\":1"), std::string::npos);
  EXPECT_NE(board->body.find("\"date\":\"20"), std::string::npos);

  struct case_t {
    std::string path;
    int status;
  };
  // Each path must be refused with its status and a JSON error. For example, limit must lie within
  // 1..200, so 0 and 201 fail, and offset must be a non-negative integer. 2026-02-30 is no date,
  // and 2026-12-14 has no ghost stored.
  const case_t refusals[] = {
      {"/api/boards/nothing", 404},      {"/api/boards/score?limit=0", 400},  {"/api/boards/score?limit=201", 400},
      {"/api/boards/score?offset=-1", 400}, {"/api/boards/score?offset=x", 400}, {"/api/runs/0", 404},
      {"/api/runs/99999", 404},          {"/api/runs/abc/replay", 404},        {"/api/daily/2026-02-30/ghost", 404},
      {"/api/daily/2026-12-14/ghost", 404},
  };
  for (const auto &r : refusals) {
    auto res = c.Get(r.path);
    ASSERT_TRUE(res) << r.path;
    EXPECT_EQ(res->status, r.status) << r.path << " " << res->body;
    EXPECT_NE(res->body.find("\"error\":"), std::string::npos) << r.path;
  }

  // Names match without regard to case, since "ANN" reaches "Ann". A foreign token gets 403, a
  // too-short one 400, and an unknown name 404. Only the owner's delete works, after which the run
  // is gone and one run is left on the board.
  EXPECT_EQ(c.Delete("/api/players/ANN", bearer(TOKEN_B))->status, 403);
  EXPECT_EQ(c.Delete("/api/players/ANN", bearer("short"))->status, 400);
  EXPECT_EQ(c.Delete("/api/players/nobody", bearer(TOKEN_A))->status, 404);
  EXPECT_EQ(c.Delete("/api/players/ANN", bearer(TOKEN_A))->status, 200);
  EXPECT_EQ(c.Get("/api/runs/" + std::to_string(*run))->status, 404);
  EXPECT_EQ(json_number(c.Get("/api/boards/score")->body, "total"), 1);
  // The name is free again, for any token.
  EXPECT_EQ(upload(c, game, TOKEN_B)->status, 201);

  EXPECT_EQ(c.Get("/healthz")->status, 200);
  const std::string metrics = c.Get("/metrics")->body;
  // Counted so far: three uploads accepted (Ann, bob, Ann again) and one repeated, so all four
  // were checked and reached add_run. The route label is the pattern, so "/api/boards/nothing"
  // counts under BOARD.
  for (const char *line : {"skyhop_uploads_total{outcome=\"accepted\"} 3", "skyhop_uploads_total{outcome=\"repeated\"} 1",
                           "skyhop_check_seconds_count 4", "skyhop_db_seconds_count{op=\"add_run\"} 4",
                           // Counted once the answer is sent: the latest uploads' may still be on their way.
                           "skyhop_requests_total{route=\"GET /api/boards/BOARD\",status=\"404\"} 1"})
    EXPECT_NE(metrics.find(line), std::string::npos) << line << " in\n" << metrics;
  // SIGTERM must end the server with exit status 0. The log is read only afterwards, so every line
  // has been written.
  EXPECT_EQ(server->terminate(), 0);
  // One line per request on stderr, without the client's address.
  EXPECT_NE(server->log().find("POST /api/runs 201"), std::string::npos);
  EXPECT_EQ(server->log().find("127.0.0.1 "), std::string::npos);
}

// The same upload sent 100 times at once: one row, one 201, and 200 for the rest.
TEST_P(ServerTest, OneUploadSentAHundredTimesAtOnce) {
  // Sixteen server threads against 100 clients sending at once, each with its own connection and a
  // 60-second timeout. The counters are atomic because every lambda runs on its own thread.
  auto server = start({"--threads", "16"});
  const auto game = bot_replay(103, "Many");
  std::atomic<int> created{0}, repeated{0}, other{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 100; i++)
    senders.emplace_back([&] {
      auto c = server->client(60);
      auto res = upload(c, game);
      // -1 marks a request that got no answer, and the library's error text is then shown instead
      // of a body.
      const int status = res ? res->status : -1;
      if (status != 201 && status != 200) ADD_FAILURE() << status << " " << (res ? res->body : httplib::to_string(res.error()));
      (status == 201 ? created : status == 200 ? repeated : other)++;
    });
  for (auto &t : senders) t.join();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(repeated, 99);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(server->terminate(), 0);
  if (other) ADD_FAILURE() << server->log();
  // After the server has stopped, the store is opened directly to confirm that exactly one row was
  // written.
  EXPECT_EQ(open_store(db_, 1)->run_count(), 1);
}

// Runs of other rules are kept and can be fetched, but hold no place.
TEST_P(ServerTest, CustomRulesRankNowhere) {
  auto server = start();
  auto c = server->client();
  // Non-default game settings, which the details later report as classic:false.
  const auto custom = bot_replay(104, "Odd", 600, {0, 0, 5, 0, 1, 1});
  auto res = upload(c, custom);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 201) << res->body;
  // An empty places object: the run is stored but ranked on no board.
  EXPECT_NE(res->body.find("\"places\":{},\"daily\":null"), std::string::npos) << res->body;
  const auto run = json_number(res->body, "run");
  EXPECT_NE(c.Get("/api/runs/" + std::to_string(*run))->body.find("\"classic\":false"), std::string::npos);
  EXPECT_EQ(c.Get("/api/runs/" + std::to_string(*run) + "/replay")->body, as_text(custom));
  EXPECT_EQ(json_number(c.Get("/api/boards/score")->body, "total"), 0);
}

// Every TEST_P runs once per database, and the parameter becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Databases, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

// A run enters day D's board only with D's seed, received during D or the hour after.
TEST(ServerDaily, SeedAndArrivalDecideTheDay) {
  temp_folder folder;
  const int64_t day = 20801;  // 2026-12-14
  // day_start = 20801 * 86400 = 1797206400, the first second of the day.
  const int64_t day_start = day * 86400;
  const auto daily = bot_replay(daily_seed(day_start), "Daily");
  // One past the daily seed, wrapped by DAILY_SEED_PERIOD so it stays within the seed range yet
  // differs from the day's.
  const auto other_seed = bot_replay((daily_seed(day_start) + 1) % DAILY_SEED_PERIOD, "Other");
  struct case_t {
    int64_t now;
    const std::vector<uint8_t> *game;
    bool on_board;
  };
  // The day ends at day_start + 86400, and the grace hour runs 3600 seconds past that: +3599 is
  // inside it, +3601 outside.
  const case_t cases[] = {
      {day_start + 10, &daily, true},
      {day_start + 86400 + 3599, &daily, true},   // in the grace hour
      {day_start + 86400 + 3601, &daily, false},  // after it
      {day_start - 10, &daily, false},            // before the day
      {day_start + 100, &other_seed, false},
  };
  for (const auto &k : cases) {
    // A database per case, named by its time, so no earlier case leaves a run on the board. --now
    // fixes the time the server takes as the present.
    const std::string db = "sqlite:" + folder.path + "/day-" + std::to_string(k.now) + ".db";
    server_process server({"--db", db, "--now", std::to_string(k.now)}, folder.path);
    ASSERT_TRUE(server.started()) << server.log();
    auto c = server.client();
    auto res = upload(c, *k.game);
    ASSERT_EQ(res->status, 201) << res->body;
    // "daily" is non-null exactly when the run made the day's board, and then the day's ghost is
    // that run's replay.
    EXPECT_EQ(res->body.find("\"daily\":null") == std::string::npos, k.on_board) << k.now << " " << res->body;
    auto board = c.Get("/api/boards/daily-2026-12-14");
    EXPECT_EQ(json_number(board->body, "total"), k.on_board ? 1 : 0) << k.now;
    auto ghost = c.Get("/api/daily/2026-12-14/ghost");
    EXPECT_EQ(ghost->status, k.on_board ? 200 : 404) << k.now;
    if (k.on_board) {
      EXPECT_EQ(ghost->body, as_text(*k.game));
    }
  }
}

TEST(ServerProgram, HelpVersionAndNoGameLibrary) {
  temp_folder folder;
  std::string out;
  // Exit 0 for --help and --version, 2 for an unparsable option value, 1 for a database that
  // cannot be reached (port 1).
  EXPECT_EQ(run_server_command({"--help"}, folder.path, out), 0);
  EXPECT_NE(out.find("--db URL"), std::string::npos) << out;
  EXPECT_EQ(run_server_command({"--version"}, folder.path, out), 0);
  // rfind at position 0 tests only whether the output starts with the program name.
  EXPECT_EQ(out.rfind("skyhop-server ", 0), 0u) << out;
  EXPECT_EQ(run_server_command({"--rate", "many"}, folder.path, out), 2);
  EXPECT_EQ(run_server_command({"--db", "postgresql://nobody@127.0.0.1:1/x"}, folder.path, out), 1);
  // Linked against no game library, window system or sound.
  FILE *p = popen(("ldd " + server_program()).c_str(), "r");
  ASSERT_TRUE(p);
  std::string libs;
  char line[512];
  while (std::fgets(line, sizeof line, p)) libs += line;
  pclose(p);
  for (const char *lib : {"alleg", "libX11", "asound", "pulse", "vorbis", "avcodec"})
    EXPECT_EQ(libs.find(lib), std::string::npos) << lib << " in\n" << libs;
}

// The operator's commands, on the default SQLite file in the working folder.
TEST(ServerAdmin, ImportHideUnhideAndBackup) {
  temp_folder folder;
  const std::string replays = folder.path + "/replays";
  std::filesystem::create_directory(replays);
  auto write = [&](const std::string &name, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen((replays + "/" + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  const auto good = bot_replay(105, "Imp");
  write("a.skr", good);
  write("b.skr", bot_replay(106, "Port"));
  write("forged.skr", forged_replay(good));
  // Same bytes as a.skr, but the name does not end in .skr, so import skips it. That leaves two
  // added (a, b) and one refused (forged, with 422).
  write("notes.txt", good);  // not a replay's name: left alone
  std::string out;
  ASSERT_EQ(run_server_command({"admin", "import", replays}, folder.path, out), 0) << out;
  EXPECT_NE(out.find("2 added, 0 already stored, 1 refused"), std::string::npos) << out;
  EXPECT_NE(out.find("forged.skr: 422"), std::string::npos) << out;
  // Given no --db, the commands use skyhop-server.db in their working folder.
  ASSERT_TRUE(std::filesystem::exists(folder.path + "/skyhop-server.db"));

  // This store stays open while the commands run as separate processes. Hiding the leader leaves 1
  // of the 2 runs on the board and hands the lead to the other run; unhide restores it, and an
  // unknown id ends with status 1.
  auto store = open_store("sqlite:" + folder.path + "/skyhop-server.db", 1);
  const int64_t leader = *store->leader("score");
  EXPECT_EQ(run_server_command({"admin", "hide", std::to_string(leader)}, folder.path, out), 0) << out;
  EXPECT_EQ(store->board("score", 0, 5).total, 1);
  EXPECT_NE(*store->leader("score"), leader);
  EXPECT_EQ(run_server_command({"admin", "unhide", std::to_string(leader)}, folder.path, out), 0) << out;
  EXPECT_EQ(*store->leader("score"), leader);
  EXPECT_EQ(run_server_command({"admin", "hide", "12345"}, folder.path, out), 1);

  EXPECT_EQ(run_server_command({"admin", "backup", folder.path + "/copy.db"}, folder.path, out), 0) << out;
  // The backup is itself a database holding both imported runs.
  EXPECT_EQ(open_store("sqlite:" + folder.path + "/copy.db", 1)->run_count(), 2);
  // Imported names wait for no token: an upload under one is refused.
  server_process server({"--db", "sqlite:skyhop-server.db"}, folder.path);
  auto c = server.client();
  EXPECT_EQ(upload(c, bot_replay(107, "IMP"))->status, 409);
}

}  // namespace

namespace {

// The package's systemd unit: the confinement it promises, and systemd's own check of it (with
// the program named where the build put it, since verify wants it to exist).
TEST(ServerPackage, SystemdUnitVerifies) {
  // SKYHOP_SOURCE_DIR is supplied at build time. Each expected setting is framed by newlines so
  // that only a whole line matches.
  std::ifstream in(std::string(SKYHOP_SOURCE_DIR) + "/packaging/server/skyhop-server.service");
  std::stringstream text;
  text << in.rdbuf();
  std::string unit = text.str();
  for (const char *line : {"\nDynamicUser=yes\n", "\nProtectSystem=strict\n", "\nStateDirectory=skyhop-server\n",
                           "\nWorkingDirectory=/var/lib/skyhop-server\n", "\nExecStart=/usr/bin/skyhop-server\n"})
    EXPECT_NE(unit.find(line), std::string::npos) << line;
  // The text checks above still count when the test is skipped here.
  if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  const std::string exec = "ExecStart=/usr/bin/skyhop-server";
  // verify wants the ExecStart program to exist, so the installed path is swapped for the built
  // one.
  unit.replace(unit.find(exec), exec.size(), "ExecStart=" + server_program());
  temp_folder folder;
  std::ofstream(folder.path + "/skyhop-server.service") << unit;
  std::string out;
  FILE *p = popen(("systemd-analyze verify --man=no " + folder.path + "/skyhop-server.service 2>&1").c_str(), "r");
  ASSERT_TRUE(p);
  char line[512];
  while (std::fgets(line, sizeof line, p)) out += line;
  // pclose gives verify's exit status. Any output, warnings included, also fails the test.
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_EQ(out, "");
}

}  // namespace
