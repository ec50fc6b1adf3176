// Online on, through the real keyboard, against a real skyhop-server on SQLite: a classic game
// ends on the server's score board with the results the local check finds, and the panel's band
// tells its place; a server that accepts and never answers leaves the run in the outbox, and the
// next start with a real server sends it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "game/bot.h"
#include "game/day_seed.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"
#include "support/game_run.h"
#include "window/window_fixture.h"

namespace {

namespace fs = std::filesystem;

// A skyhop-server on SQLite in the given folder, on a free loopback port.
struct online_score_server {
  pid_t pid = -1;
  int port = 0;
  explicit online_score_server(const std::string &dir) {
    const std::string log = dir + "/server.log";
    pid = fork();
    if (pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      if (chdir(dir.c_str()) != 0) _exit(126);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execl(SKYHOP_SERVER_PROGRAM, SKYHOP_SERVER_PROGRAM, "--db", "sqlite:scores.db", "--listen", "127.0.0.1:0",
            static_cast<char *>(nullptr));
      _exit(127);
    }
    const std::string mark = "listening on 127.0.0.1:";
    wait_until(
        [&] {
          const std::string text = read_file(log);
          const auto at = text.find(mark);
          if (at != std::string::npos) port = std::atoi(text.c_str() + at + mark.size());
          return port > 0;
        },
        30);
  }
  ~online_score_server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
  std::string get(const std::string &path) const {
    return command_output({"/usr/bin/curl", "-s", "--max-time", "10", address() + path});
  }
};

// A listener that accepts connections and never answers them.
struct silent_listener {
  int fd = -1, port = 0;
  silent_listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(fd, 16);  // the kernel completes the handshakes; nobody ever reads
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~silent_listener() { close(fd); }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
};

void write_online_on(const GameFolder &folder) {
  const std::string text = "skyhop-online 1\nenabled=1\ntold=1\naddress=\n";
  FILE *f = std::fopen(folder.file("online.cfg").c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A first start: the profile "Racer" made through the first-run dialog.
void make_racer(GameWindow &game, const GameFolder &folder) {
  ASSERT_TRUE(wait_until([&] { return count_in_log(folder, "\nMOJE MENU LOOP\n") >= 1; }, 60)) << folder.read("log.txt");
  auto dialog_up = [&] {
    const Rgb panel = game.pixel(300, 230);
    return panel.r > 200 && panel.g > 200;
  };
  ASSERT_TRUE(wait_until(dialog_up, 20));
  for (const char *k : {"R", "a", "c", "e", "r", "Return"}) game.press(k, 0.08);
  ASSERT_TRUE(wait_until([&] { return folder.exists("profiles/Racer/Racer.skp"); }, 20)) << folder.read("log.txt");
  ASSERT_TRUE(wait_until([&] { return !dialog_up(); }, 20, [&] { game.press("Return"); }));
}

// "Graj", "Klasyczna Gra", a short climb, and the fall out of the shaft.
void play_classic_game(GameWindow &game, const GameFolder &folder, int ended_before) {
  pause_ms(500);
  for (const char *k : {"Return", "Return"}) {
    game.press(k);
    pause_ms(250);
  }
  ASSERT_TRUE(wait_until([&] { return count_in_log(folder, " play started\n") > ended_before; }, 30))
      << folder.read("log.txt");
  auto ended = [&] { return count_in_log(folder, " play ended\n") > ended_before; };
  for (int attempt = 0; attempt < 12 && !ended(); attempt++) {
    for (int burst = 0; burst < 8 && !ended(); burst++) {
      const char *side = burst % 4 < 2 ? "Right" : "Left";
      hold(side, true);
      for (int jump = 0; jump < 3; jump++) {
        hold("space", true);
        pause_ms(120);
        hold("space", false);
        pause_ms(40);
      }
      hold(side, false);
    }
    if (wait_until(ended, 10)) return;
  }
  ASSERT_TRUE(ended()) << folder.read("log.txt");
}

void quit_game(GameWindow &game) {
  int exit_code = -1;
  for (int i = 0; i < 60 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  EXPECT_EQ(exit_code, 0);
}

std::string keep_picture(const GameFolder &folder, GameWindow &game, const std::string &name) {
  const std::string shot = folder.file(name);
  game.screenshot(shot);
  if (const char *dir = std::getenv("SKYHOP_ONLINE_PICTURES"))
    fs::copy_file(shot, std::string(dir) + "/" + name, fs::copy_options::overwrite_existing);
  return shot;
}

TEST(OnlineWindow, AClassicGameEndsOnTheServersBoardAndThePanelTellsItsPlace) {
  GameFolder folder;
  online_score_server server(folder.path);
  ASSERT_GT(server.port, 0) << folder.read("server.log");
  write_online_on(folder);
  setenv("SKYHOP_SERVER", server.address().c_str(), 1);
  GameWindow game(folder);
  unsetenv("SKYHOP_SERVER");
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  make_racer(game, folder);
  play_classic_game(game, folder, 0);
  // The band's line: the score board's place, or the floor board's for a game without points.
  ASSERT_TRUE(wait_until([&] {
    return count_in_log(folder, "  ONLINE: WYNIKI 1. MIEJSCE\n") + count_in_log(folder, "  ONLINE: WYSOKOSC 1. MIEJSCE\n") == 1;
  }, 30)) << folder.read("log.txt");
  pause_ms(4000);  // the band scrolls the server's line in
  keep_picture(folder, game, "online_panel.png");

  // The board holds the run with the score the game's own check finds in the saved replay.
  const std::string replay_bytes = folder.read("profiles/Racer/replays/last_game.skr");
  replay_ptr r(replay_from_bytes(reinterpret_cast<const uint8_t *>(replay_bytes.data()), replay_bytes.size()));
  ASSERT_TRUE(r);
  const std::string report = run_game(folder, {"-check", "-tiny", folder.file("profiles/Racer/replays/last_game.skr")}).out;
  EXPECT_NE(report.find("match"), std::string::npos) << report;
  ASSERT_GT(r->floor, 0) << "the climb reached no floor";
  const bool points = r->score > 0;
  const std::string board = server.get(points ? "/api/boards/score" : "/api/boards/floor");
  EXPECT_NE(board.find("\"name\":\"Racer\""), std::string::npos) << board;
  EXPECT_NE(board.find("\"value\":" + std::to_string(points ? r->score : r->floor) + ","), std::string::npos) << board;
  EXPECT_TRUE(fs::is_empty(folder.file("profiles/Racer/outbox")));
  const auto mode = fs::status(folder.file("profiles/Racer/online.key")).permissions();
  EXPECT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write);
  quit_game(game);
}

TEST(OnlineWindow, ASilentServerLeavesTheRunInTheOutboxAndTheNextStartSendsIt) {
  GameFolder folder;
  write_online_on(folder);
  {
    silent_listener silent;
    setenv("SKYHOP_SERVER", silent.address().c_str(), 1);
    GameWindow game(folder);
    unsetenv("SKYHOP_SERVER");
    ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    make_racer(game, folder);
    play_classic_game(game, folder, 0);
    ASSERT_TRUE(wait_until([&] { return count_in_log(folder, "ONLINE: BRAK POLACZENIA - WYSLE POZNIEJ\n") >= 1; }, 30))
        << folder.read("log.txt");
    keep_picture(folder, game, "online_panel_no_server.png");
    quit_game(game);
  }
  ASSERT_EQ(std::distance(fs::directory_iterator(folder.file("profiles/Racer/outbox")), fs::directory_iterator()), 1);

  online_score_server server(folder.path);
  ASSERT_GT(server.port, 0);
  setenv("SKYHOP_SERVER", server.address().c_str(), 1);
  GameWindow game(folder);
  unsetenv("SKYHOP_SERVER");
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  EXPECT_TRUE(wait_until([&] { return fs::is_empty(folder.file("profiles/Racer/outbox")); }, 30)) << folder.read("log.txt");
  EXPECT_NE(server.get("/api/boards/score").find("\"name\":\"Racer\""), std::string::npos);
  quit_game(game);
}

// The day's best on the server: a bot's climb of today's shaft, sent under the name "Chmura".
void send_days_best(const online_score_server &server, const GameFolder &folder) {
  int64_t played = 0;
  recorded_game game = record_live_game(
      daily_seed(std::time(nullptr)), classic_settings(1), "Chmura",
      [&](const game_state &g, uint8_t &flags) {
        if (played++ >= 1500) return false;
        flags = bot_input(g);
        return true;
      },
      30000);
  ASSERT_TRUE(game.ended);
  game.rec->checksum = replay_checksum(*game.rec);
  const std::vector<uint8_t> bytes = replay_to_bytes(*game.rec);
  const std::string path = folder.file("chmura.skr");
  FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const std::string answer =
      command_output({"/usr/bin/curl", "-s", "--max-time", "10", "-H", "Authorization: Bearer chmura-token-0123456789abcdef",
                      "--data-binary", "@" + path, server.address() + "/api/runs"});
  ASSERT_NE(answer.find("\"daily\":1"), std::string::npos) << answer;
}

TEST(OnlineWindow, ADailyClimbRacesTheServersGhost) {
  GameFolder folder;
  online_score_server server(folder.path);
  ASSERT_GT(server.port, 0) << folder.read("server.log");
  send_days_best(server, folder);
  write_online_on(folder);
  setenv("SKYHOP_SERVER", server.address().c_str(), 1);
  GameWindow game(folder);
  unsetenv("SKYHOP_SERVER");
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  make_racer(game, folder);
  // "Graj", down twice to "Wyzwanie Dnia", and in.
  pause_ms(500);
  for (const char *k : {"Return", "Down", "Down", "Return"}) {
    game.press(k);
    pause_ms(250);
  }
  ASSERT_TRUE(wait_until([&] { return count_in_log(folder, " play started\n") >= 1; }, 30)) << folder.read("log.txt");
  // Kept in the daily folder under the server's player name, checked and chosen like any file there.
  EXPECT_EQ(count_in_log(folder, "  the server's ghost kept as profiles/Racer/replays/daily/daily_"), 1)
      << folder.read("log.txt");
  EXPECT_EQ(count_in_log(folder, "_Chmura.skr (Chmura, "), 1) << folder.read("log.txt");
  pause_ms(300);
  keep_picture(folder, game, "online_daily_ghost.png");
  bool kept = false;
  for (const auto &e : fs::directory_iterator(folder.file("profiles/Racer/replays/daily")))
    kept = kept || e.path().filename().string().ends_with("_Chmura.skr");
  EXPECT_TRUE(kept);
  game.press("Escape");
  pause_ms(300);
  game.press("Escape");
}

}  // namespace
