// Runs the built game in a private copy of its folder, so tests never share or dirty files.
#pragma once

#include <map>
#include <string>
#include <vector>

// What the build ships in the game folder, relative to it: the program, then every file of data/
// and characters/ as the build made them. A player's files in the built folder (profiles,
// settings, log, screenshots, own characters) are not among them.
std::vector<std::string> shipped_game_files();

struct GameFolder {
  // Temporary folder holding the shipped files and an empty screenshots/, as a fresh install
  // does; removed by the destructor.
  std::string path;
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder &) = delete;
  GameFolder &operator=(const GameFolder &) = delete;

  std::string file(const std::string &relative) const { return path + "/" + relative; }
  std::string read(const std::string &relative) const;  // empty if missing
  bool exists(const std::string &relative) const;
  // Every regular file below the folder, relative path -> size.
  std::map<std::string, long> files() const;
};

struct RunResult {
  int exit_code = -1;  // -1: killed by a signal or the timeout
  std::string out, err;
};

// Runs the folder's skyhop with the arguments; env entries "NAME=value" are added, "NAME=" unsets.
// A program still running at the timeout is killed (exit_code -1). stdin_fd >= 0 becomes its
// standard input; otherwise it inherits ours.
RunResult run_game(const GameFolder &folder, const std::vector<std::string> &args,
                   const std::vector<std::string> &env = {}, int timeout_seconds = 60, int stdin_fd = -1);

// Runs any program (e.g. a tool) the same way, in the given working directory.
RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const std::string &working_dir, const std::vector<std::string> &env = {},
                      int timeout_seconds = 60, int stdin_fd = -1);

std::string read_file(const std::string &path);

// The program on PATH, or empty.
std::string find_program(const std::string &name);

// Skips the case, naming the Debian package to install, when a program it reads its results
// with is missing.
#define NEED_PROGRAM(var, name, package)                                                            \
  const std::string var = find_program(name);                                                       \
  if (var.empty()) GTEST_SKIP() << name << " is not installed (Debian package " << package          \
                                << "; scripts/setup.sh tests installs it)"
