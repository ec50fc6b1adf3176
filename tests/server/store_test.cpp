// The run store's behaviour, the same cases on SQLite and on a real PostgreSQL.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>

#include "server/service.h"
#include "server/store.h"
#include "server_support.h"

namespace {

// Each case runs once per parameter, "sqlite" and "postgresql". Every case gets its own temporary
// folder or PostgreSQL database, so runs never carry over from one case to the next.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      if (!postgres_server_url()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
      // A new database per case gives a PostgreSQL case the same empty starting point that the new
      // SQLite file gives.
      url_ = fresh_postgres_database();
    } else {
      url_ = "sqlite:" + folder_.path + "/runs.db";
    }
    store_ = open_store(url_, 4);
  }

  // A run of `name` under `token` with these values; its bytes are unique per call.
  new_run make(const std::string &name, const std::string &token, int32_t score, int64_t received_ms,
               int32_t floor = 10) {
    new_run r;
    // The counter makes each call's bytes differ ("run 1", "run 2", ...) and so its sha256 too.
    // Bytes that are the same would be stored as one run.
    const std::string text = "run " + std::to_string(++made_);
    r.bytes.assign(text.begin(), text.end());
    r.sha256 = sha256_hex(text);
    r.name = name;
    // Only the token's hash is handed to the store. delete_player is likewise given sha256_hex of
    // the token.
    r.token_hash = sha256_hex(token);
    r.results.score = score;
    r.results.floor = floor;
    r.received_ms = received_ms;
    // Each run counts on two boards: "score" with its score and "floor" with its floor.
    r.boards = {{"score", score}, {"floor", floor}};
    return r;
  }

  std::vector<std::string> names(const board_page &p) {
    std::vector<std::string> out;
    // Rows are rendered as "name:place", for example "Ann:2", so a whole page can be compared in
    // one assertion.
    for (const auto &row : p.rows) out.push_back(row.name + ":" + std::to_string(row.place));
    return out;
  }

  // folder_ is declared before store_, so store_ is destroyed first and the database closes before
  // the folder is removed.
  temp_folder folder_;
  std::string url_;
  std::unique_ptr<run_store> store_;
  int made_ = 0;
};

TEST_P(StoreTest, SameBytesAreOneRowAndANameHasOneOwner) {
  const new_run first = make("Ann", "token-a", 100, 1000);
  const add_result a = store_->add_run(first);
  ASSERT_EQ(a.outcome, add_outcome::added);
  const add_result again = store_->add_run(first);
  EXPECT_EQ(again.outcome, add_outcome::existing);
  EXPECT_EQ(again.run, a.run);
  // Another token under the same name, in any case, stores nothing.
  EXPECT_EQ(store_->add_run(make("aNN", "token-b", 500, 2000)).outcome, add_outcome::name_taken);
  // The owner is recognised by token hash, and names match in any case. run_count is therefore 2
  // while the board counts one player, because only Ann's best run appears there.
  EXPECT_EQ(store_->add_run(make("ANN", "token-a", 50, 3000)).outcome, add_outcome::added);
  EXPECT_EQ(store_->run_count(), 2);
  EXPECT_EQ(store_->board("score", 0, 10).total, 1);

  const auto bytes = store_->replay_bytes(a.run);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(as_text(*bytes), "run 1");
  const auto stored = store_->run(a.run);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "Ann");
  EXPECT_EQ(stored->results.score, 100);
  EXPECT_EQ(stored->received_ms, 1000);
  // An id that was never stored yields no run.
  EXPECT_FALSE(store_->run(a.run + 100));
}

TEST_P(StoreTest, BoardShowsEachPlayersBestWithSharedPlaces) {
  store_->add_run(make("Ann", "a", 100, 1000));
  store_->add_run(make("Bob", "b", 200, 2000));
  store_->add_run(make("Cid", "c", 100, 3000));  // equal to Ann, later: after her
  store_->add_run(make("Dee", "d", 50, 4000));
  store_->add_run(make("Ann", "a", 80, 5000));   // worse: Ann keeps 100
  store_->add_run(make("Dee", "d", 50, 6000));   // equal: Dee keeps her earlier run
  const board_page page = store_->board("score", 0, 10);
  EXPECT_EQ(page.total, 4);
  // Ann and Cid tie at 100 and share place 2. Dee gets place 4 because three players are above
  // her, not place 3.
  EXPECT_EQ(names(page), (std::vector<std::string>{"Bob:1", "Ann:2", "Cid:2", "Dee:4"}));
  // A received_ms of 4000 shows that Dee's earlier run of 50 is kept over her equal later one.
  EXPECT_EQ(page.rows[3].received_ms, 4000);
  // A page that starts among equals names their shared place.
  EXPECT_EQ(names(store_->board("score", 2, 1)), (std::vector<std::string>{"Cid:2"}));
  EXPECT_EQ(names(store_->board("score", 3, 5)), (std::vector<std::string>{"Dee:4"}));
  // An offset past the last player gives an empty page.
  EXPECT_TRUE(store_->board("score", 4, 5).rows.empty());
  EXPECT_EQ(store_->board("combo", 0, 5).total, 0);

  const add_result better = store_->add_run(make("Cid", "c", 300, 7000));
  EXPECT_EQ(names(store_->board("score", 0, 10)), (std::vector<std::string>{"Cid:1", "Bob:2", "Ann:3", "Dee:4"}));
  // leader returns the run id of the board's first row, here Cid's new 300.
  EXPECT_EQ(store_->leader("score"), better.run);
  // Places of a run count the players above its value, whether or not it is its player's best.
  const add_result low = store_->add_run(make("Bob", "b", 90, 8000));
  bool on_score = false;
  for (const run_place &p : store_->places(low.run)) {
    if (p.board != "score") continue;
    on_score = true;
    // Cid's 300, Bob's own best of 200 and Ann's 100 lie above 90, so three players are above and
    // the place is 4.
    EXPECT_EQ(p.place, 4);
  }
  EXPECT_TRUE(on_score);
}

TEST_P(StoreTest, HiddenRunsLeaveTheBoardsAndComeBack) {
  const add_result high = store_->add_run(make("Ann", "a", 300, 1000));
  const add_result mid = store_->add_run(make("Ann", "a", 200, 2000));
  store_->add_run(make("Bob", "b", 250, 3000));
  ASSERT_TRUE(store_->set_hidden(high.run, true));
  // With 300 hidden, Ann's best falls back to 200, which is below Bob's 250.
  EXPECT_EQ(names(store_->board("score", 0, 10)), (std::vector<std::string>{"Bob:1", "Ann:2"}));
  EXPECT_EQ(store_->board("score", 0, 10).rows[1].run, mid.run);
  EXPECT_TRUE(store_->places(high.run).empty());
  ASSERT_TRUE(store_->set_hidden(mid.run, true));
  EXPECT_EQ(names(store_->board("score", 0, 10)), (std::vector<std::string>{"Bob:1"}));
  EXPECT_EQ(store_->board("score", 0, 10).total, 1);
  ASSERT_TRUE(store_->set_hidden(high.run, false));
  EXPECT_EQ(names(store_->board("score", 0, 10)), (std::vector<std::string>{"Ann:1", "Bob:2"}));
  EXPECT_EQ(store_->board("score", 0, 10).total, 2);
  // Both remaining players have floor 10, so the floor board counts 2.
  EXPECT_EQ(store_->board("floor", 0, 10).total, 2);
  EXPECT_FALSE(store_->set_hidden(high.run + 100, true));
  // Unhiding high leaves mid's flag untouched.
  EXPECT_TRUE(store_->run(mid.run)->hidden);
}

TEST_P(StoreTest, LatestRunsAndAPlayersRunsAreNewestFirstWithoutHiddenOnes) {
  const int64_t a1 = store_->add_run(make("Ann", "a", 100, 1000)).run;
  const int64_t b1 = store_->add_run(make("Bob", "b", 300, 2000)).run;
  const int64_t a2 = store_->add_run(make("Ann", "a", 200, 3000, 4)).run;
  const int64_t a3 = store_->add_run(make("Ann", "a", 50, 4000)).run;
  ASSERT_TRUE(store_->set_hidden(a3, true));
  auto ids = [](const std::vector<stored_run> &runs) {
    std::vector<int64_t> out;
    for (const auto &r : runs) out.push_back(r.id);
    return out;
  };
  // a3 is hidden and left out. The rest come newest first.
  EXPECT_EQ(ids(store_->latest_runs(0, 10)), (std::vector<int64_t>{a2, b1, a1}));
  // Offset 1 skips a2 and limit 1 keeps only b1.
  EXPECT_EQ(ids(store_->latest_runs(1, 1)), (std::vector<int64_t>{b1}));
  // The name is looked up in any case of its letters.
  const auto anns = store_->player_runs("aNN", 0, 10);
  EXPECT_EQ(ids(anns), (std::vector<int64_t>{a2, a1}));
  ASSERT_FALSE(anns.empty());
  EXPECT_EQ(anns[0].results.score, 200);
  EXPECT_EQ(anns[0].received_ms, 3000);
  EXPECT_TRUE(store_->player_runs("Nobody", 0, 10).empty());

  // Ann's best score is her second run, behind Bob's; her best floor the first run's 10.
  std::map<std::string, player_best> bests;
  for (const player_best &b : store_->player_bests("ann")) bests[b.board] = b;
  ASSERT_EQ(bests.size(), 2u);
  EXPECT_EQ(bests["score"].run, a2);
  EXPECT_EQ(bests["score"].value, 200);
  EXPECT_EQ(bests["score"].place, 2);
  EXPECT_EQ(bests["floor"].run, a1);
  // a1 and Bob's run both reach floor 10 and no player is above that value, so Ann's best floor is
  // place 1.
  EXPECT_EQ(bests["floor"].place, 1);
  EXPECT_TRUE(store_->player_bests("Nobody").empty());
}

TEST_P(StoreTest, DeletingAPlayerTakesEveryRunAndFreesTheName) {
  const add_result a = store_->add_run(make("Ann", "a", 300, 1000));
  store_->add_run(make("Ann", "a", 200, 2000));
  store_->add_run(make("Bob", "b", 250, 3000));
  // Deletion needs the hash of the token that owns the name. Another token's hash is refused even
  // though that token owns a different name.
  EXPECT_EQ(store_->delete_player("ann", sha256_hex("b")), delete_outcome::wrong_token);
  EXPECT_EQ(store_->delete_player("Nobody", sha256_hex("a")), delete_outcome::no_such_name);
  EXPECT_EQ(store_->delete_player("ANN", sha256_hex("a")), delete_outcome::deleted);
  EXPECT_EQ(store_->run_count(), 1);
  EXPECT_FALSE(store_->replay_bytes(a.run));
  EXPECT_EQ(names(store_->board("score", 0, 10)), (std::vector<std::string>{"Bob:1"}));
  EXPECT_EQ(store_->board("score", 0, 10).total, 1);
  // After the deletion the name can be claimed again under a new token.
  EXPECT_EQ(store_->add_run(make("Ann", "new owner", 10, 4000)).outcome, add_outcome::added);
}

TEST_P(StoreTest, ReopeningKeepsTheRunsAndANewerSchemaIsRefused) {
  store_->add_run(make("Ann", "a", 300, 1000));
  // The first store is closed before the same URL is opened again.
  store_.reset();
  store_ = open_store(url_, 2);
  EXPECT_EQ(store_->run_count(), 1);
  // Only SQLite's file is edited directly through the sqlite3 API.
  if (GetParam() != "sqlite") return;
  // The store is closed first, so the direct edit does not run alongside its open connection.
  store_.reset();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_.path + "/runs.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // A schema_version row above what this code knows makes open_store throw store_error.
  EXPECT_THROW(open_store(url_, 1), store_error);
}

// Each test's name ends with the parameter, for example "/sqlite".
INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

}  // namespace
