#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/platform.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

// A stand-in xdg-open early on PATH that records the arguments it was given, one per line.
class FakeBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("skyhop-xdg-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    record_ = (dir_ / "args.txt").string();
    std::ofstream script(dir_ / "xdg-open");
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record_ << ".tmp\n"
           << "mv " << record_ << ".tmp " << record_ << "\n";
    script.close();
    chmod((dir_ / "xdg-open").c_str(), 0755);
    old_path_ = std::getenv("PATH");
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  std::string wait_for_record() {
    for (int i = 0; i < 200 && !fs::exists(record_); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return read_file(record_);
  }
  fs::path dir_;
  std::string record_, old_path_;
};

TEST_F(FakeBrowser, AddressReachesTheBrowserAsOneUntouchedArgument) {
  const std::string address = "http://example.invalid/a b;touch pwned$(id)&x='1'";
  ASSERT_TRUE(open_web_address(address.c_str()));
  EXPECT_EQ(wait_for_record(), address + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(FakeBrowser, NoOpenerOnThePathIsAFailure) {
  fs::remove(dir_ / "xdg-open");
  setenv("PATH", dir_.c_str(), 1);  // nothing else to find it in
  EXPECT_FALSE(open_web_address("http://example.invalid/"));
  // A helper that cannot be run (not executable) is no better.
  std::ofstream(dir_ / "xdg-open") << "#!/bin/sh\n";
  chmod((dir_ / "xdg-open").c_str(), 0644);
  EXPECT_FALSE(open_web_address("http://example.invalid/"));
}

TEST_F(FakeBrowser, HelperIsNotLeftAsAZombie) {
  ASSERT_TRUE(open_web_address("http://example.invalid/"));
  wait_for_record();
  // Every child the call made has been reaped: none is left for us to wait for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(FakeBrowser, EmptyAddressStartsNothing) {
  EXPECT_FALSE(open_web_address(""));
  EXPECT_FALSE(open_web_address(nullptr));
}

TEST(PerfCounter, IsMonotonicAndCountsInItsFrequency) {
  ASSERT_GT(perf_frequency(), 0);
  int64_t a = perf_counter();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int64_t b = perf_counter();
  double seconds = double(b - a) / double(perf_frequency());
  EXPECT_GE(seconds, 0.019);
  EXPECT_LT(seconds, 5.0);
}

TEST(TextModeMessage, UnattendedGoesToStandardErrorAndReturns) {
  // The unit tests run with the no-display driver, so this must never wait for a click.
  ASSERT_TRUE(running_unattended());
  testing::internal::CaptureStderr();
  text_mode_message("Failed to initialize the game.");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to initialize the game.\n");
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningBinary) {
  std::string folder = executable_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::exists(folder + "unit_tests"));
}

// Where the game reads its data from: beside the program, or for a program in a games/ folder
// (a Debian package: /usr/games/skyhop) in share/games/skyhop of the same prefix.
const char *const *existing_folders = nullptr;
bool listed_folder(const std::string &path) {
  for (const char *const *f = existing_folders; *f; f++)
    if (path == *f) return true;
  return false;
}

TEST(DataFolder, BesideTheProgramElseTheGamesDataFolderOfItsPrefix) {
  const char *const build[] = {"/home/ola/skyhop/build/game/data", nullptr};
  const char *const package[] = {"/usr/share/games/skyhop/data", nullptr};
  const char *const both[] = {"/usr/games/data", "/usr/share/games/skyhop/data", nullptr};
  const char *const other_prefix[] = {"/opt/arcade/share/games/skyhop/data", nullptr};
  const char *const none[] = {nullptr};
  struct Case {
    const char *executable_folder;
    const char *const *folders;
    const char *data;
  } cases[] = {
      {"/home/ola/skyhop/build/game/", build, "/home/ola/skyhop/build/game/"},
      {"/usr/games/", package, "/usr/share/games/skyhop/"},
      {"/usr/games/", both, "/usr/games/"},                       // data beside the program wins
      {"/opt/arcade/games/", other_prefix, "/opt/arcade/share/games/skyhop/"},
      {"/usr/games/", none, "/usr/games/"},                       // nothing found: as before
      {"/usr/local/bin/", package, "/usr/local/bin/"},            // only a games/ folder looks further
      {"/usr/mygames/", package, "/usr/mygames/"},
      {"/usr/games/", other_prefix, "/usr/games/"},               // the same prefix only
      {"", package, ""},                                          // the program's folder unknown
  };
  for (const Case &c : cases) {
    existing_folders = c.folders;
    EXPECT_EQ(data_folder_for(c.executable_folder, listed_folder), c.data) << c.executable_folder;
  }
  existing_folders = nullptr;
}

}  // namespace
