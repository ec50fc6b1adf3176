// The program's start in a folder of player files held by another copy, and the replay check
// beside it; the player's folder of a game folder nobody may write. Headless: what is shown here
// happens before the game asks for a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/folder_lock.h"
#include "support/game_run.h"
#include "support/replay_files.h"

namespace fs = std::filesystem;

namespace {

const std::string HEADER = "Skyhop v1.4 - log file\n----------------------------\n";

// Another process holding the folder's lock, as a running game does, until the object ends.
class LockHolder {
 public:
  explicit LockHolder(const std::string &folder) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const char answer = lock_player_folder(folder.c_str()) == lock_result::taken ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(2);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char answer = 0;
    taken = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool taken = false;

 private:
  pid_t pid_ = -1;
};

std::map<std::string, std::string> contents(const GameFolder &folder) {
  std::map<std::string, std::string> out;
  for (const auto &[name, size] : folder.files()) out[name] = folder.read(name);
  return out;
}

TEST(PlayerFolder, ASecondCopySaysTheGameRunsAndWritesNothing) {
  GameFolder folder;
  std::FILE *f = std::fopen(folder.file("log.txt").c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("the running game's log\n", f);
  std::fclose(f);
  {
    LockHolder running(folder.path);
    ASSERT_TRUE(running.taken);
    const auto before = contents(folder);
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, std::vector<std::string>{"Ola.skp"}}) {
      const RunResult r = run_game(folder, args, {"DISPLAY="});
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, "Skyhop is already running with the player files in\n" + folder.path +
                           "/\nOnly one game at a time can use them.\n");
      EXPECT_EQ(contents(folder), before);
    }
  }
  // Once the first copy is gone the same start goes on (and fails later, for want of a display).
  const RunResult r = run_game(folder, {}, {"DISPLAY="});
  EXPECT_EQ(r.err.find("already running"), std::string::npos) << r.err;
  EXPECT_EQ(folder.read("log.txt").substr(0, HEADER.size()), HEADER);
}

// The check takes no lock, so it runs beside a game, and then leaves that game's log alone;
// without a game it starts the log afresh as ever.
TEST(PlayerFolder, TheCheckBesideARunningGameLeavesItsLog) {
  GameFolder folder;
  ASSERT_TRUE(write_test_replay(folder.path + "/", "t.skr", "Ola", 0, 0, 0));
  const std::string replay = folder.file("t.skr");
  const std::string game_log = "the running game's log\n";
  std::FILE *f = std::fopen(folder.file("log.txt").c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs(game_log.c_str(), f);
  std::fclose(f);
  {
    LockHolder running(folder.path);
    ASSERT_TRUE(running.taken);
    const RunResult r = run_game(folder, {"-check", "-tiny", replay});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("<skrcheck_results"), std::string::npos) << r.out;
    EXPECT_EQ(folder.read("log.txt"), game_log);
  }
  const RunResult r = run_game(folder, {"-check", "-tiny", replay});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(folder.read("log.txt"), HEADER);
}

// A game folder the player cannot write: the player's folder is made under XDG_DATA_HOME on the
// first start, the log and the lock go there, and the game folder is left as it was. A check
// makes no folder.
TEST(PlayerFolder, AGameFolderNobodyMayWriteSendsTheFilesToTheUsersFolder) {
  if (getuid() != 0) GTEST_SKIP() << "runs the game as another user";
  GameFolder folder;
  const std::string data_home = folder.path + "-xdg";
  fs::create_directories(data_home);
  ASSERT_EQ(chown(data_home.c_str(), 65534, 65534), 0);
  chmod(folder.path.c_str(), 0755);
  ASSERT_TRUE(write_test_replay(folder.path + "/", "t.skr", "Ola", 0, 0, 0));
  const auto before = contents(folder);
  const std::vector<std::string> env = {"DISPLAY=", "XDG_DATA_HOME=" + data_home, "HOME=/nonexistent", "SKYHOP_HOME="};
  const std::string as_nobody = "/usr/bin/setpriv";
  const std::vector<std::string> drop = {"--reuid=65534", "--regid=65534", "--clear-groups", folder.file("skyhop")};

  std::vector<std::string> check = drop;
  check.insert(check.end(), {"-check", "-tiny", folder.file("t.skr")});
  RunResult r = run_program(as_nobody, check, "/", env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(data_home + "/skyhop"));

  r = run_program(as_nobody, drop, "/", env);
  EXPECT_EQ(r.exit_code, 1);  // no display
  const std::string mine = data_home + "/skyhop/";
  const std::string log = read_file(mine + "log.txt");
  EXPECT_EQ(log.substr(0, HEADER.size()), HEADER);
  EXPECT_NE(log.find("Player files are kept in the user's folder (the game folder cannot be written):\n   " + mine +
                     "\nGame files are read from:\n   " + folder.path + "/\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Working directory is:\n   " + data_home + "/skyhop\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(mine + "skyhop.lock"));
  struct stat st {};
  ASSERT_EQ(stat(mine.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(contents(folder), before);
  fs::remove_all(data_home);
}

}  // namespace
