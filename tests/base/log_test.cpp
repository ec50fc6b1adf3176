/*
 * Checks the log file. log_start truncates log.txt in the working folder and writes the header.
 * log_msg formats with printf rules, appends one line and keeps up to 255 characters of it in
 * last_log_line, and check_mode silences it. The entry tests run the built game with no display
 * server, to see the header-only log the check option leaves and the messages of failed starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "base/log.h"
#include "support/game_run.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string HEADER = "Skyhop v1.4 - log file\n----------------------------\n";

class LogInTempDir : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    // check_mode is global, so each test starts and ends with it off.
    check_mode = 0;
  }
  void TearDown() override {
    check_mode = 0;
    InWorkDir::TearDown();
  }
};

TEST_F(LogInTempDir, StartTruncatesAndWritesHeader) {
  // Written before log_start, so its line must vanish when the file is truncated.
  log_msg("left over from an earlier run");
  log_start();
  EXPECT_EQ(read_file("log.txt"), HEADER);
  log_msg("\nINIT GAME");
  log_msg("   sub step %d", 3);
  EXPECT_EQ(read_file("log.txt"), HEADER + "\nINIT GAME\n   sub step 3\n");
}

TEST_F(LogInTempDir, LongMessageIsWrittenWholeButKeptCut) {
  log_start();
  std::string message(300, 'x');
  message[0] = 'A';
  log_msg("%s", message.c_str());
  EXPECT_EQ(read_file("log.txt"), HEADER + message + "\n");
  // last_log_line keeps only the first 255 characters, while the file gets all 300.
  EXPECT_EQ(std::string(last_log_line), message.substr(0, 255));
}

TEST_F(LogInTempDir, CheckModeSilencesMessages) {
  log_start();
  check_mode = 1;
  log_msg("not written");
  EXPECT_EQ(read_file("log.txt"), HEADER);
}

TEST_F(LogInTempDir, MissingLogFileIsNotAnError) {
  fs::create_directory("log.txt");  // cannot be opened as a file
  log_msg("lost silently");
  // A failed open also leaves the message out of last_log_line.
  EXPECT_EQ(std::string(last_log_line).find("lost silently"), std::string::npos);
}

// The check option in any case, anywhere, silences the log from the header on and never needs
// a display server.
TEST(EntryLog, CheckOptionInAnyCaseLeavesOnlyTheHeader) {
  for (const auto &args : std::vector<std::vector<std::string>>{
           {"-CHECK"}, {"x.skr", "-Check"}, {"-tiny", "-cHeCk", "x.skr"}}) {
    GameFolder folder;
    // DISPLAY is emptied so no display server can be reached; an exit code of -1 from run_game
    // marks a crash or hang.
    RunResult r = run_game(folder, args, {"DISPLAY="});
    EXPECT_NE(r.exit_code, -1) << "crashed or hung";
    // Only the header remains: every line after it, start-up steps included, is silenced.
    EXPECT_EQ(folder.read("log.txt"), HEADER) << args[0];
  }
}

}  // namespace

namespace {

// Without a display server a plain start cannot open its window, but it must still say why.
TEST(EntryWithoutDisplay, FailuresAreReportedNotSilent) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case &c : std::vector<Case>{
           {{"-jumps", "x.skr"}, "<-jumps>\nis not a vaild option.\n"},
           {{}, "Failed to initialize the game.\n"}}) {
    GameFolder folder;
    RunResult r = run_game(folder, c.args, {"DISPLAY="});
    // An unknown option and a failed start both end with exit code 1, the reason on standard error
    // and nothing on standard output.
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
