// Whose files and where: a second copy on a folder in use stays off it, and an install shared by
// every user (root to a prefix) keeps each user's progress in their own folder across restarts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "support/game_run.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

// Waits until the file holds the text; false after the timeout.
bool wait_for_text(const std::string &file, const std::string &text, int timeout_seconds = 40) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool wait_for_file(const fs::path &file, int timeout_seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Escape until the game has gone through "Wyjdz" and the credits; its exit code.
int quit_with_escape(GameWindow &game) {
  int exit_code = -1;
  for (int i = 0; i < 40 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  return exit_code;
}

std::map<std::string, std::string> contents_below(const fs::path &root) {
  std::map<std::string, std::string> out;
  for (const auto &e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).string()] = e.is_regular_file() ? read_file(e.path().string()) : "<dir>";
  return out;
}

TEST(PlayerFolderWindow, ASecondCopyOnTheSameFolderSaysSoAndTheFirstPlaysOn) {
  GameFolder folder;
  GameWindow first(folder);
  ASSERT_TRUE(first.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  ASSERT_TRUE(wait_for_text(folder.file("log.txt"), "\nMOJE MENU LOOP\n")) << folder.read("log.txt");

  const auto before = contents_below(folder.path);
  const RunResult second = run_game(folder, {}, {"SKYHOP_HEADLESS=1"}, 30);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.err, "Skyhop is already running with the player files in\n" + folder.path +
                            "/\nOnly one game at a time can use them.\n");
  EXPECT_EQ(contents_below(folder.path), before) << "the second copy wrote something";
  EXPECT_TRUE(first.running());

  // With a display the same words come in a box that carries the game's name (the test command
  // runs the window tests with SKYHOP_HEADLESS set, which would send them to standard error).
  {
    GameWindow boxed(folder.file("skyhop"), folder.file("second_stderr.txt"), {}, {"SKYHOP_HEADLESS="});
    std::string box;
    ASSERT_TRUE(wait_until([&] {
      box = command_output({"/usr/bin/xdotool", "search", "--class", "^Xmessage$"});
      return !box.empty();
    }, 20)) << "no message box";
    box = box.substr(0, box.find('\n'));
    EXPECT_EQ(command_output({"/usr/bin/xprop", "-id", box, "WM_NAME"}), "WM_NAME(STRING) = \"Skyhop\"\n");
    command_output({"/usr/bin/xdotool", "windowfocus", "--sync", box});
    EXPECT_TRUE(wait_until([&] { return boxed.wait_exit(1) == 1; }, 10, [&] { boxed.press("Return"); }));
  }
  fs::remove(folder.file("second_stderr.txt"));
  command_output({"/usr/bin/xdotool", "windowfocus", "--sync", first.window_id});

  // The first one goes on and saves as ever: Escape takes the guest in the first start's
  // question, then "Wyjdz".
  EXPECT_EQ(quit_with_escape(first), 0) << folder.read("stderr.txt");
  EXPECT_NE(folder.read("log.txt").find("\nUNINIT\nSaving config\nSaving profile 'guest'\n"), std::string::npos);
  EXPECT_TRUE(folder.exists("profiles/guest/guest.skp"));
}

// `cmake --install` as root, then a user who cannot write the game folder plays: the first start
// makes ~/.local/share/skyhop, asks for a name and keeps the profile there; the next start finds
// it. The game folder stays as installed and nothing is written outside the user's home.
TEST(PlayerFolderWindow, ARootInstallKeepsEachUsersProgressInTheirOwnFolder) {
  if (getuid() != 0) GTEST_SKIP() << "installing for every user and playing as another one needs root";
  std::string tmpl = (fs::temp_directory_path() / "skyhop-shared-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(tmpl.data()));
  const fs::path root = tmpl;
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const fs::path prefix = root / "usr-local", home = root / "home-nobody";
  const RunResult install =
      run_program(SKYHOP_CMAKE_COMMAND, {"--install", SKYHOP_BINARY_DIR, "--prefix", prefix.string()}, "/", {}, 120);
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  fs::create_directories(home);
  ASSERT_EQ(chown(home.c_str(), NOBODY, NOBODY), 0);
  const auto installed = contents_below(prefix);
  const fs::path mine = home / ".local/share/skyhop";
  const std::vector<std::string> env = {"HOME=" + home.string(), "XDG_DATA_HOME=", "SKYHOP_HOME="};
  const std::string program = (prefix / "bin/skyhop").string();  // the link on the PATH

  {
    GameWindow game(program, (root / "err1.txt").string(), {}, env, NOBODY);
    ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << read_file((root / "err1.txt").string());
    ASSERT_TRUE(wait_for_text((mine / "log.txt").string(), "\nMOJE MENU LOOP\n"))
        << read_file((mine / "log.txt").string());
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the question fades in
    for (const char *k : {"a", "n", "n"}) game.press(k);
    game.press("Return");
    ASSERT_TRUE(wait_for_file(mine / "profiles/ann/ann.skp"));
    // The settings name the new profile at once, while "Witaj   ann!" is still up.
    EXPECT_TRUE(wait_for_file(mine / "skyhop.cfg"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    game.press("Return");
    EXPECT_EQ(quit_with_escape(game), 0) << read_file((root / "err1.txt").string());
  }
  std::string log = read_file((mine / "log.txt").string());
  EXPECT_NE(log.find("Player files are kept in the user's folder (the game folder cannot be written):\n   " +
                     mine.string() + "/\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Saving profile 'ann'"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_regular_file(mine / "profiles/ann/ann.skp"));
  EXPECT_TRUE(fs::is_regular_file(mine / "skyhop.cfg"));

  {
    GameWindow game(program, (root / "err2.txt").string(), {}, env, NOBODY);
    ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << read_file((root / "err2.txt").string());
    ASSERT_TRUE(wait_for_text((mine / "log.txt").string(), "\nMOJE MENU LOOP\n"));
    EXPECT_EQ(quit_with_escape(game), 0);
  }
  log = read_file((mine / "log.txt").string());
  EXPECT_NE(log.find("Game started 2 times"), std::string::npos) << log;
  EXPECT_NE(log.find(" laduje  'ann'\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("profile not found"), std::string::npos) << log;

  EXPECT_EQ(contents_below(prefix), installed) << "the shared install changed";
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
    if (st.st_uid == NOBODY) {
      EXPECT_EQ(e.path().string().rfind(home.string(), 0), 0u) << e.path();
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
