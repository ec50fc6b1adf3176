// Where the player's files go: beside the game when its folder is writable, else in the user's
// data folder, SKYHOP_HOME first; and the lock that keeps a second copy off the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/folder_lock.h"
#include "base/paths.h"
#include "build_config.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

// Runs body in a child process that cannot write what it does not own (root drops to nobody,
// since root may write anywhere); the child's answer is body's result.
bool as_unprivileged(const std::function<bool()> &body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (getuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(3);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Folders : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    base = fs::current_path().string() + "/";
    // Every test folder is open to the unprivileged child but the game folder, which is not its.
    fs::permissions(base, fs::perms::all);
    fs::create_directories(base + "game");
    fs::create_directories(base + "home");
    fs::permissions(base + "game", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(base + "home", fs::perms::all);
    if (getuid() != 0) fs::permissions(base + "game", fs::perms::owner_write, fs::perm_options::remove);
  }
  folder_sources sources() const {
    folder_sources src;
    src.program_folder = base + "game/";
    src.home = base + "home";
    src.cwd = base + "home";
    return src;
  }
  std::string base;
};

TEST_F(Folders, AWritableGameFolderKeepsThePlayersFiles) {
  fs::permissions(base + "game", fs::perms::all);
  const game_folders f = choose_game_folders(sources(), true);
  EXPECT_EQ(f.game, base + "game/");
  EXPECT_EQ(f.player, base + "game/");
  EXPECT_EQ(f.place, player_place::game_folder);
  EXPECT_FALSE(fs::exists(base + "home/.local"));
}

// A shared game folder: the user's data folder, made on the first start with its parents.
TEST_F(Folders, ASharedGameFolderSendsThemToTheUsersDataFolder) {
  struct row {
    const char *xdg, *skyhop_home;
    std::string expected;
    player_place place;
  };
  const std::string b = base;
  for (const row &r : {row{"", "", b + "home/.local/share/skyhop/", player_place::user_folder},
                       row{"relative/data", "", b + "home/.local/share/skyhop/", player_place::user_folder},
                       row{"XDG", "", b + "xdg/data/skyhop/", player_place::user_folder},
                       row{"", "saves", b + "home/saves/", player_place::skyhop_home},
                       row{"XDG", "ABS", b + "elsewhere/skyhop files/", player_place::skyhop_home}}) {
    fs::remove_all(b + "home/.local");
    fs::remove_all(b + "home/saves");
    fs::remove_all(b + "xdg");
    fs::create_directories(b + "xdg");
    fs::permissions(b + "xdg", fs::perms::all);
    fs::create_directories(b + "elsewhere");
    fs::permissions(b + "elsewhere", fs::perms::all);
    folder_sources src = sources();
    src.xdg_data_home = std::string(r.xdg) == "XDG" ? b + "xdg/data" : r.xdg;
    src.skyhop_home = std::string(r.skyhop_home) == "ABS" ? b + "elsewhere/skyhop files" : r.skyhop_home;
    EXPECT_TRUE(as_unprivileged([&] {
      const game_folders f = choose_game_folders(src, true);
      const bool ok = f.game == b + "game/" && f.player == r.expected && f.place == r.place &&
                      folder_writable(f.player);
      if (!ok) std::fprintf(stderr, "player %s place %d\n", f.player.c_str(), int(f.place));
      return ok;
    })) << r.expected;
    EXPECT_TRUE(fs::is_directory(r.expected)) << r.expected;
  }
}

// The replay check makes no folder: it names the one a game would make.
TEST_F(Folders, WithoutCreatingNothingIsMade) {
  const std::string b = base;
  EXPECT_TRUE(as_unprivileged([&] {
    const game_folders f = choose_game_folders(sources(), false);
    return f.player == b + "home/.local/share/skyhop/" && f.place == player_place::user_folder;
  }));
  EXPECT_FALSE(fs::exists(b + "home/.local"));
}

// Nowhere to write: the game goes on, and the message names every folder it tried.
TEST_F(Folders, NothingWritableIsSaidInPlainWords) {
  fs::permissions(base + "home", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  if (getuid() != 0) fs::permissions(base + "home", fs::perms::owner_write, fs::perm_options::remove);
  const std::string b = base;
  EXPECT_TRUE(as_unprivileged([&] {
    const game_folders f = choose_game_folders(sources(), true);
    const std::string message = nowhere_message(f);
    return f.place == player_place::nowhere && f.player == b + "home/.local/share/skyhop/" &&
           message == "Skyhop cannot write to " + b + "game and " + b +
                          "home/.local/share/skyhop, so your scores, profiles and settings will not be kept this "
                          "time.";
  }));
  fs::permissions(base + "home", fs::perms::all);
}

TEST(GameFolder, IsTheProgramsFolderUnlessTheBuildNamesAnother) {
  const std::string setting = SKYHOP_GAME_DATA_DIR;
  if (setting.empty()) {
    EXPECT_EQ(game_folder_for("/opt/skyhop/"), "/opt/skyhop/");
    EXPECT_EQ(game_folder_for("/opt/skyhop"), "/opt/skyhop/");
  } else if (setting[0] == '/') {
    EXPECT_EQ(game_folder_for("/usr/games/").rfind(setting, 0), 0u);
  } else {
    EXPECT_EQ(game_folder_for("/usr/games/").rfind("/usr/games/" + setting, 0), 0u);
  }
}

// The lock: a second holder is refused while the first lives and let in once it is gone, however
// it ended; the test for a holder takes nothing and makes no file.
TEST_F(Folders, OneHolderOfTheLockAtATime) {
  EXPECT_FALSE(player_folder_locked("game"));
  EXPECT_FALSE(fs::exists("game/skyhop.lock"));

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The first holder waits until killed: a failed assertion must not leave it running, holding
  // the test runner's output open for ever.
  struct child_guard {
    pid_t pid = -1;
    ~child_guard() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } holder;
  const pid_t first = fork();
  holder.pid = first;
  if (first == 0) {
    close(ready[0]);
    const char answer = lock_player_folder("game") == lock_result::taken ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    pause();  // until killed
    _exit(0);
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  EXPECT_EQ(answer, 'y');
  EXPECT_TRUE(player_folder_locked("game"));
  EXPECT_TRUE(player_folder_locked("game/"));
  EXPECT_EQ(fs::file_size("game/skyhop.lock"), 0u);
  const pid_t second = fork();
  if (second == 0) _exit(lock_player_folder("game") == lock_result::held ? 0 : 1);
  int status = 0;
  waitpid(second, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  kill(first, SIGKILL);  // dies without a word: the kernel drops the lock
  waitpid(first, &status, 0);
  holder.pid = -1;
  EXPECT_FALSE(player_folder_locked("game"));
  const pid_t third = fork();
  if (third == 0) _exit(lock_player_folder("game") == lock_result::taken ? 0 : 1);
  waitpid(third, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
