// The score server benchmark's helper (bench/server/run.sh drives it):
//
//   server-bench-tool record DIR N       N bot games of 5,000 to 10,000 ticks (about 7,000 on
//                                        average) as DIR/game-SEED.skr, and DIR/list.txt
//   server-bench-tool fill DB RUNS PLAYERS  RUNS runs of PLAYERS players written into DB through
//                                        the store as uploads and `admin import` write them
//                                        (their boards decided by the same rules), in bulk
//                                        transactions; the bytes are short stand-ins, not games
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/bot.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"
#include "server/boards.h"
#include "server/service.h"
#include "server/store.h"

namespace {

// Tries seeds from 1 upward until count games are kept or the seeds run out; a game that did not
// end or lasted under 5000 or over 10000 ticks is skipped, so list.txt has gaps in its seeds.
// Returns 1 when fewer were made.
int record(const std::string &dir, int count) {
  std::ofstream list(dir + "/list.txt");
  int64_t ticks = 0;
  int made = 0;
  for (int32_t seed = 1; seed < 32768 && made < count; seed++) {
    int64_t played = 0;
    // The bot's cut-off for this seed, from 4800 to 9599: for seed 1, 7919 % 4800 is 3119, so stop
    // is 7919.
    const int64_t stop = 4800 + (seed * 7919) % 4800;
    recorded_game game = record_live_game(
        seed, classic_settings(1), "Bench" + std::to_string(seed % 500),
        [&](const game_state &g, uint8_t &flags) {
          // played counts the callback's calls; once it reaches stop the callback returns false.
          if (played++ >= stop) return false;
          flags = bot_input(g);
          return true;
        },
        30000);
    if (!game.ended || game.ticks < 5000 || game.ticks > 10000) continue;
    // The checksum is set before the bytes are made, so the written file carries it.
    game.rec->checksum = replay_checksum(*game.rec);
    const std::vector<uint8_t> bytes = replay_to_bytes(*game.rec);
    const std::string name = dir + "/game-" + std::to_string(seed) + ".skr";
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    list << name << "\n";
    ticks += game.ticks;
    made++;
  }
  std::printf("%d games, %.0f ticks on average\n", made, made ? double(ticks) / made : 0.0);
  return made == count ? 0 : 1;
}

// Runs go to players in turn, run done to player done % players (with 3 players, runs 0, 3 and 6
// are player0's), and reach the store 5000 at a time.
int fill(const std::string &db, int64_t runs, int64_t players) {
  auto store = open_store(db, 1);
  std::mt19937_64 rng(42);
  const int64_t base_ms = int64_t(20801) * 86400 * 1000;
  constexpr int64_t BATCH = 5000;
  const auto t0 = std::chrono::steady_clock::now();
  for (int64_t done = 0; done < runs;) {
    std::vector<new_run> batch;
    for (int64_t i = 0; i < BATCH && done < runs; i++, done++) {
      new_run r;
      const int64_t player = done % players;
      r.name = "player" + std::to_string(player);
      // The token hash comes from the name alone, so all runs of one player share it.
      r.token_hash = sha256_hex("token of " + r.name);
      const std::string bytes = "stand-in replay " + std::to_string(done);
      r.bytes.assign(bytes.begin(), bytes.end());
      r.sha256 = sha256_hex(bytes);
      r.results.floor = int32_t(10 + rng() % 400);
      // floor runs from 10 to 409, and score adds under 2000 to ten times it, so floor 10 gives a
      // score of 100 to 2099.
      r.results.score = r.results.floor * 10 + int32_t(rng() % 2000);
      r.results.combo = int32_t(rng() % 120);
      r.results.no_combo_floor = int32_t(rng() % 60);
      r.results.lost_combo = int32_t(rng() % 40);
      for (int k = 0; k < 5; k++) r.results.ccc[k] = int32_t(rng() % 300), r.results.js[k] = int32_t(rng() % 20);
      r.settings = classic_settings(1);
      r.seed = int32_t(rng() % 32768);
      // Runs are received one second apart from the base, in the order they are made.
      r.received_ms = base_ms + done * 1000;
      r.boards = boards_for_run(r.results, r.settings, r.seed, r.received_ms);
      batch.push_back(std::move(r));
    }
    store->add_runs(batch);
    // done grows in steps of 5000, which divide 100000, so progress shows at each exact multiple
    // and once at the end.
    if (done % 100000 == 0 || done == runs) {
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::fprintf(stderr, "%lld runs in %.0f s\n", static_cast<long long>(done), s);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  check_mode = 1;
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "record" && argc == 4) return record(argv[2], std::atoi(argv[3]));
  if (what == "fill" && argc == 5) return fill(argv[2], std::atoll(argv[3]), std::atoll(argv[4]));
  std::fprintf(stderr, "usage: server-bench-tool record DIR N | fill DB RUNS PLAYERS\n");
  return 2;
}
